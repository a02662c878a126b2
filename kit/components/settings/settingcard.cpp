#include "kit/components/settings/settingcard.h"

#include "kit/common/configitem.h"
#include "kit/common/sableconfig.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/slider.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/dialogs/colordialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/kitpaint.h"
#include "kit/components/layout/expandlayout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cmath>

namespace SableQt {

namespace {

// Keeps a 16-pixel right margin after the control row, and none when the row is empty.
class TrailingSpace : public QLayoutItem
{
public:
    explicit TrailingSpace(QLayout *widgetLayout) : m_widgetLayout(widgetLayout) {}

    QSize sizeHint() const override { return m_widgetLayout->isEmpty() ? QSize(0, 0) : QSize(16, 0); }
    QSize minimumSize() const override { return sizeHint(); }
    QSize maximumSize() const override { return sizeHint(); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return m_widgetLayout->isEmpty(); }
    void setGeometry(const QRect &rect) override { m_geometry = rect; }
    QRect geometry() const override { return m_geometry; }

private:
    QLayout *m_widgetLayout;
    QRect m_geometry;
};

void paintCardTile(QWidget *widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    painter.setBrush(dark ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 170));
    painter.setPen(dark ? QColor(0, 0, 0, 50) : QColor(0, 0, 0, 19));
    painter.drawRoundedRect(widget->rect().adjusted(1, 1, -1, -1), 6, 6);
}

} // namespace

// ---------------------------------------------------------------- SettingIconLabel

SettingIconLabel::SettingIconLabel(QWidget *parent)
    : QLabel(parent)
{
}

void SettingIconLabel::paintEvent(QPaintEvent *)
{
    const QPixmap pm = pixmap();
    if (pm.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(0.36);
    const double ratio = pm.devicePixelRatio();
    const int w = int(std::lround(pm.width() / ratio));
    const int h = int(std::lround(pm.height() / ratio));
    painter.drawPixmap(QRect((width() - w) / 2, (height() - h) / 2, w, h), pm);
}

// ---------------------------------------------------------------- SettingCard

SettingCard::SettingCard(QWidget *parent)
    : QFrame(parent)
{
    build(QIcon(), QString(), QString());
}

SettingCard::SettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent)
    : QFrame(parent)
{
    build(icon, title, content);
}

SettingCard::SettingCard(SableIcon icon, const QString &title, const QString &content, QWidget *parent)
    : QFrame(parent)
{
    build(sableIconToIcon(icon, Theme::Auto), title, content);
}

void SettingCard::build(const QIcon &icon, const QString &title, const QString &content)
{
    m_iconLabel = new SettingIconLabel(this);
    m_iconLabel->setFixedSize(m_iconSize);
    m_iconLabel->setScaledContents(false);
    m_iconLabel->hide();
    m_titleLabel = new QLabel(this);
    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setWordWrap(false);
    m_contentLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_iconSpacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);

    m_vBoxLayout = new QVBoxLayout(this);
    m_vBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_vBoxLayout->setSpacing(0);
    m_hBoxLayout = new QHBoxLayout;
    m_hBoxLayout->setContentsMargins(16, 0, 0, 0);
    m_hBoxLayout->setSpacing(0);
    m_hBoxLayout->setAlignment(Qt::AlignVCenter);
    m_textLayout = new QVBoxLayout;
    m_textLayout->setContentsMargins(0, 0, 0, 0);
    m_textLayout->setSpacing(0);
    m_textLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_widgetLayout = new QHBoxLayout;
    m_widgetLayout->setContentsMargins(0, 0, 0, 0);
    m_widgetLayout->setSpacing(8);
    m_widgetLayout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_vBoxLayout->addLayout(m_hBoxLayout);
    m_textLayout->addWidget(m_titleLabel, 0, Qt::AlignLeft);
    m_textLayout->addWidget(m_contentLabel, 0, Qt::AlignLeft);
    m_hBoxLayout->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    m_hBoxLayout->addItem(m_iconSpacer);
    m_hBoxLayout->addLayout(m_textLayout, 1);
    m_hBoxLayout->addSpacing(16);
    m_hBoxLayout->addLayout(m_widgetLayout, 0);
    m_hBoxLayout->addItem(new TrailingSpace(m_widgetLayout));
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyContentRule();

    applyStyleClass(this, QStringLiteral("SettingCard"));
    connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, [this] { refreshIcon(); });
    setIcon(icon);
    setTitle(title);
    setContent(content);
}

QString SettingCard::title() const
{
    return m_titleLabel ? m_titleLabel->text() : QString();
}

QString SettingCard::content() const
{
    return m_contentLabel ? m_contentLabel->text() : QString();
}

void SettingCard::applyContentRule()
{
    const bool hasContent = !m_contentLabel->text().isEmpty();
    m_contentLabel->setVisible(hasContent);
    setFixedHeight(hasContent ? 70 : 50);
}

void SettingCard::setTitle(const QString &title)
{
    if (m_titleLabel->text() == title)
        return;
    m_titleLabel->setText(title);
    Q_EMIT titleChanged(title);
}

void SettingCard::setContent(const QString &content)
{
    if (m_contentLabel->text() == content)
        return;
    m_contentLabel->setText(content);
    applyContentRule();
    Q_EMIT contentChanged(content);
}

void SettingCard::setIcon(const QIcon &icon)
{
    if (icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    refreshIcon();
}

void SettingCard::setIcon(SableIcon icon)
{
    setIcon(sableIconToIcon(icon, Theme::Auto));
}

void SettingCard::setIconSize(const QSize &size)
{
    if (!size.isValid() || size == m_iconSize)
        return;
    m_iconSize = size;
    m_iconLabel->setFixedSize(size);
    refreshIcon();
}

void SettingCard::refreshIcon()
{
    if (m_icon.isNull()) {
        m_iconLabel->clear();
        m_iconLabel->hide();
        m_iconSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    } else {
        m_iconLabel->setPixmap(m_icon.pixmap(m_iconSize, devicePixelRatioF()));
        m_iconLabel->show();
        m_iconSpacer->changeSize(16, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    m_hBoxLayout->invalidate();
}

void SettingCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        refreshIcon();
    QFrame::changeEvent(event);
}

void SettingCard::paintEvent(QPaintEvent *)
{
    paintCardTile(this);
}

// ---------------------------------------------------------------- simple variants

SwitchSettingCard::SwitchSettingCard(SableIcon icon, const QString &title, const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent),
      m_switchButton(new SwitchButton(this, IndicatorPosition::Right))
{
    m_widgetLayout->addWidget(m_switchButton, 0, Qt::AlignRight);
    connect(m_switchButton, &SwitchButton::checkedChanged, this, &SwitchSettingCard::checkedChanged);
    applyStyleClass(this, QStringLiteral("SwitchSettingCard"));
}

bool SwitchSettingCard::isChecked() const
{
    return m_switchButton && m_switchButton->isChecked();
}

void SwitchSettingCard::setChecked(bool checked)
{
    m_switchButton->setChecked(checked);
}

PushSettingCard::PushSettingCard(const QString &text, SableIcon icon, const QString &title, const QString &content,
                                 QWidget *parent)
    : PushSettingCard(false, text, sableIconToIcon(icon, Theme::Auto), title, content, parent)
{
}

PushSettingCard::PushSettingCard(bool primary, const QString &text, const QIcon &icon, const QString &title,
                                 const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent),
      m_button(new QPushButton(text, this))
{
    if (primary)
        m_button->setObjectName(QStringLiteral("primaryButton"));
    m_widgetLayout->addWidget(m_button, 0, Qt::AlignRight);
    connect(m_button, &QPushButton::clicked, this, [this] { Q_EMIT clicked(); });
    applyStyleClass(this, primary ? QStringLiteral("PrimaryPushSettingCard") : QStringLiteral("PushSettingCard"));
}

PrimaryPushSettingCard::PrimaryPushSettingCard(const QString &text, SableIcon icon, const QString &title,
                                               const QString &content, QWidget *parent)
    : PushSettingCard(true, text, sableIconToIcon(icon, Theme::Auto), title, content, parent)
{
}

ComboBoxSettingCard::ComboBoxSettingCard(OptionsConfigItem *configItem, SableIcon icon, const QString &title,
                                         const QString &content, const QStringList &texts, QWidget *parent)
    : SettingCard(icon, title, content, parent),
      m_comboBox(new ComboBox(this)),
      m_configItem(configItem)
{
    m_widgetLayout->addWidget(m_comboBox, 0, Qt::AlignRight);
    if (configItem) {
        const QVariantList options = configItem->options();
        const int n = int(std::min(texts.size(), options.size()));
        for (int i = 0; i < n; ++i)
            m_comboBox->addItem(texts.at(i), QIcon(), options.at(i));
        m_comboBox->setCurrentIndex(m_comboBox->findData(configItem->value()));
        connect(m_comboBox, &ComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0 && m_configItem)
                m_configItem->setValue(m_comboBox->itemData(index));
        });
        connect(configItem, &ConfigItem::valueChanged, this, &ComboBoxSettingCard::setValue);
    }
    applyStyleClass(this, QStringLiteral("ComboBoxSettingCard"));
}

void ComboBoxSettingCard::setValue(const QVariant &value)
{
    const int index = m_comboBox->findData(value);
    if (index < 0)
        return;
    m_comboBox->setCurrentIndex(index);
    if (m_configItem)
        m_configItem->setValue(value);
}

// ---------------------------------------------------------------- RangeSettingCard

RangeSettingCard::RangeSettingCard(SableIcon icon, const QString &title, const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent),
      m_slider(new Slider(Qt::Horizontal, this)),
      m_valueLabel(new QLabel(this))
{
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    m_slider->setMinimumWidth(268);
    m_widgetLayout->addWidget(m_valueLabel, 0, Qt::AlignRight);
    m_widgetLayout->addWidget(m_slider, 0, Qt::AlignRight);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        showValue();
        Q_EMIT valueChanged(value);
    });
    showValue();
    applyStyleClass(this, QStringLiteral("RangeSettingCard"));
}

int RangeSettingCard::value() const
{
    return m_slider ? m_slider->value() : 0;
}

void RangeSettingCard::showValue()
{
    m_valueLabel->setNum(m_slider->value());
    m_valueLabel->adjustSize();
}

void RangeSettingCard::setValue(int value)
{
    if (value != m_slider->value())
        m_slider->setValue(value);
    else
        showValue();
}

void RangeSettingCard::setRange(int minimum, int maximum)
{
    m_slider->setRange(minimum, maximum);
    showValue();
}

// ---------------------------------------------------------------- ColorPickerButton

ColorPickerButton::ColorPickerButton(const QColor &color, QWidget *parent)
    : QToolButton(parent),
      m_color(color.isValid() ? color : ThemeManager::instance()->accentColor())
{
    applyStyleClass(this, QStringLiteral("ColorPickerButton"));
    setFixedSize(96, 32);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QToolButton::clicked, this, &ColorPickerButton::chooseColor);
}

void ColorPickerButton::setColor(const QColor &color)
{
    const QColor c = color.isValid() ? color : ThemeManager::instance()->accentColor();
    if (c == m_color)
        return;
    m_color = c;
    update();
    Q_EMIT colorChanged(c);
}

void ColorPickerButton::setTitle(const QString &title)
{
    m_title = title;
    setToolTip(title.isEmpty() ? QString() : tr("Choose %1").arg(title));
}

void ColorPickerButton::setAlphaEnabled(bool enabled)
{
    m_alphaEnabled = enabled;
}

void ColorPickerButton::chooseColor()
{
    const QString title = m_title.isEmpty() ? tr("Choose color") : tr("Choose %1").arg(m_title);
    auto *dialog = new ColorDialog(m_color, title, window(), m_alphaEnabled);
    // Deleted once finished, so repeated choices leave nothing behind.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ColorDialog::colorChanged, this, [this](const QColor &c) { setColor(c); });
    dialog->exec();
}

void ColorPickerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.36);
    painter.setPen(isDarkTheme() ? QColor(255, 255, 255, 10) : QColor(234, 234, 234));
    QColor fill = m_color;
    if (!m_alphaEnabled)
        fill.setAlpha(255);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 5, 5);
}

ColorSettingCard::ColorSettingCard(const QColor &color, SableIcon icon, const QString &title, const QString &content,
                                   QWidget *parent, bool alphaEnabled)
    : SettingCard(icon, title, content, parent),
      m_colorPicker(new ColorPickerButton(color, this))
{
    m_colorPicker->setTitle(title);
    m_colorPicker->setAlphaEnabled(alphaEnabled);
    m_widgetLayout->addWidget(m_colorPicker, 0, Qt::AlignRight);
    connect(m_colorPicker, &ColorPickerButton::colorChanged, this, &ColorSettingCard::colorChanged);
    applyStyleClass(this, QStringLiteral("ColorSettingCard"));
}

void ColorSettingCard::setColor(const QColor &color)
{
    m_colorPicker->setColor(color);
}

// ---------------------------------------------------------------- HyperlinkCard

HyperlinkCard::HyperlinkCard(const QString &url, const QString &text, SableIcon icon, const QString &title,
                             const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent),
      m_linkButton(new HyperlinkButton(url, text, this))
{
    m_widgetLayout->addWidget(m_linkButton, 0, Qt::AlignRight);
    applyStyleClass(this, QStringLiteral("HyperlinkCard"));
}

QUrl HyperlinkCard::url() const
{
    return m_linkButton ? m_linkButton->url() : QUrl();
}

void HyperlinkCard::setUrl(const QUrl &url)
{
    m_linkButton->setUrl(url);
}

void HyperlinkCard::setUrl(const QString &url)
{
    m_linkButton->setUrl(QUrl(url));
}

// ---------------------------------------------------------------- SettingCardGroup

SettingCardGroup::SettingCardGroup(const QString &title, QWidget *parent)
    : QWidget(parent),
      m_titleLabel(new QLabel(title, this)),
      m_cardLayout(new ExpandLayout),
      m_vBoxLayout(new QVBoxLayout(this))
{
    m_vBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_vBoxLayout->setSpacing(0);
    m_vBoxLayout->setAlignment(Qt::AlignTop);
    QFont font;
    font.setFamilies(resolveFontFamilies(SableConfig::instance()->fontFamilies()));
    font.setPixelSize(20);
    font.setWeight(QFont::Weight(400));
    m_titleLabel->setFont(font);
    m_titleLabel->adjustSize();
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(2);
    m_vBoxLayout->addWidget(m_titleLabel);
    m_vBoxLayout->addSpacing(12);
    m_vBoxLayout->addLayout(m_cardLayout, 1);
    applyStyleClass(this, QStringLiteral("SettingCardGroup"));
}

QString SettingCardGroup::title() const
{
    return m_titleLabel->text();
}

void SettingCardGroup::setTitle(const QString &title)
{
    if (m_titleLabel->text() == title)
        return;
    m_titleLabel->setText(title);
    Q_EMIT titleChanged(title);
}

void SettingCardGroup::addSettingCard(QWidget *card)
{
    if (!card)
        return;
    card->setParent(this);
    m_cardLayout->addWidget(card);
    adjustSize();
}

void SettingCardGroup::addSettingCards(const QList<QWidget *> &cards)
{
    for (QWidget *card : cards)
        addSettingCard(card);
}

void SettingCardGroup::adjustSize()
{
    resize(width(), m_cardLayout->heightForWidth(width()) + 46);
    updateGeometry();
}

} // namespace SableQt
