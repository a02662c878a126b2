#include "kit/components/picker/pickerpanel.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/picker/cyclelistwidget.h"
#include "kit/components/popupsurface.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

namespace SableQt {

// ---------------------------------------------------------------- SeparatorWidget

SeparatorWidget::SeparatorWidget(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
    setProperty("pickerSeparator", true);
    setAttribute(Qt::WA_StyledBackground);
    applyStyleClass(this, QStringLiteral("SeparatorWidget"));
}

// ---------------------------------------------------------------- ItemMaskWidget

ItemMaskWidget::ItemMaskWidget(const QList<QListWidget *> &lists, QWidget *parent)
    : QWidget(parent)
{
    setListWidgets(lists);
    setFixedHeight(37);
    applyStyleClass(this, QStringLiteral("ItemMaskWidget"));
}

QList<QListWidget *> ItemMaskWidget::listWidgets() const
{
    QList<QListWidget *> lists;
    for (const QPointer<QListWidget> &list : m_lists) {
        if (list)
            lists << list;
    }
    return lists;
}

void ItemMaskWidget::setListWidgets(const QList<QListWidget *> &lists)
{
    m_lists.clear();
    for (QListWidget *list : lists)
        m_lists << list;
    update();
}

void ItemMaskWidget::setLightBackgroundColor(const QColor &color)
{
    m_light = color;
    update();
}

void ItemMaskWidget::setDarkBackgroundColor(const QColor &color)
{
    m_dark = color;
    update();
}

void ItemMaskWidget::setCustomBackgroundColor(const QColor &light, const QColor &dark)
{
    m_light = light;
    m_dark = dark;
    update();
}

QColor ItemMaskWidget::bandColor() const
{
    const QColor chosen = ThemeManager::instance()->effectiveTheme() == Theme::Dark ? m_dark : m_light;
    return chosen.isValid() ? chosen : themeColor();
}

void ItemMaskWidget::drawRow(QPainter *painter, QListWidget *list, const QPoint &viewportPos, int y)
{
    QListWidgetItem *item = list->itemAt(viewportPos);
    if (!item)
        return;
    const QSize hint = item->sizeHint();
    const Qt::Alignment align = Qt::Alignment(item->textAlignment());
    int w = hint.width();
    int tx = 4;
    if (align & Qt::AlignLeft)
        tx = 15;
    else if (align & Qt::AlignRight)
        w = std::max(0, w - 15);
    painter->drawText(QRect(tx, y, w, hint.height()), int(align), item->text());
}

void ItemMaskWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bandColor());
    painter.drawRoundedRect(rect().adjusted(4, 0, -3, 0), 5, 5);

    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    painter.setPen(dark ? Qt::black : Qt::white);
    painter.setFont(font());

    int offset = 0;
    for (QListWidget *list : listWidgets()) {
        QListWidgetItem *first = list->count() > 0 ? list->item(0) : nullptr;
        const int itemWidth = first ? first->sizeHint().width() : 0;
        const int x = itemWidth / 2 + this->x() + 4;
        QListWidgetItem *item = list->itemAt(QPoint(x, this->y() + 6));
        if (!item)
            continue;
        painter.save();
        painter.translate(offset, list->visualItemRect(item).y() - this->y() + 7);
        drawRow(&painter, list, QPoint(x, this->y() + 6), 0);
        // The row entering the band from below.
        drawRow(&painter, list, QPoint(x + this->x(), height() + this->y() - 6), height());
        painter.restore();
        offset += itemWidth + 8;
    }
}

// ---------------------------------------------------------------- PickerPanel

PickerPanel::PickerPanel(QWidget *parent)
    : QWidget(parent),
      m_hBoxLayout(new QHBoxLayout(this)),
      m_view(new QFrame(this)),
      m_columnLayout(new QHBoxLayout),
      m_mask(new ItemMaskWidget({}, this)),
      m_separator(new SeparatorWidget(Qt::Horizontal, m_view)),
      m_confirmButton(new TransparentToolButton(sableIconToIcon(SableIcon::Accept), m_view)),
      m_resetButton(new TransparentToolButton(sableIconToIcon(SableIcon::Cancel), m_view)),
      m_cancelButton(new TransparentToolButton(sableIconToIcon(SableIcon::Close), m_view))
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    applyStyleClass(m_view, QStringLiteral("TimePickerPanel"));

    auto *shadow = new QGraphicsDropShadowEffect(m_view);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 30));
    m_view->setGraphicsEffect(shadow);
    new PopupSurface(this, m_view);

    m_confirmButton->setIconSize(QSize(16, 16));
    m_confirmButton->setObjectName(QStringLiteral("pickerConfirmButton"));
    m_resetButton->setIconSize(QSize(16, 16));
    m_resetButton->setObjectName(QStringLiteral("pickerResetButton"));
    m_resetButton->hide();
    m_cancelButton->setIconSize(QSize(13, 13));
    m_cancelButton->setObjectName(QStringLiteral("pickerCancelButton"));
    for (TransparentToolButton *button : {m_confirmButton, m_resetButton, m_cancelButton}) {
        button->setFixedHeight(33);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    m_hBoxLayout->setContentsMargins(12, 8, 12, 20);
    m_hBoxLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_hBoxLayout->addWidget(m_view, 1, Qt::AlignCenter);

    auto *viewLayout = new QVBoxLayout(m_view);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->setSpacing(0);
    viewLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    auto *buttonLayout = new QHBoxLayout;
    buttonLayout->setContentsMargins(3, 3, 3, 3);
    buttonLayout->setSpacing(6);
    buttonLayout->addWidget(m_confirmButton);
    buttonLayout->addWidget(m_resetButton);
    buttonLayout->addWidget(m_cancelButton);
    viewLayout->addLayout(m_columnLayout, 1);
    viewLayout->addWidget(m_separator);
    viewLayout->addLayout(buttonLayout, 1);

    m_mask->raise();

    // A second click while the panel fades out must not announce the choice again.
    connect(m_confirmButton, &QToolButton::clicked, this, [this] {
        if (m_closing)
            return;
        Q_EMIT confirmed(value());
        closeAnimated();
    });
    connect(m_resetButton, &QToolButton::clicked, this, [this] {
        if (m_closing)
            return;
        Q_EMIT resetted();
        closeAnimated();
    });
    connect(m_cancelButton, &QToolButton::clicked, this, &PickerPanel::closeAnimated);
}

void PickerPanel::addColumn(const QStringList &items, int width, Qt::Alignment alignment)
{
    if (!m_columns.isEmpty())
        m_columnLayout->addWidget(new SeparatorWidget(Qt::Vertical, m_view));
    auto *list = new CycleListWidget(items, QSize(width, 37), alignment, m_view);
    list->setScrollButtonRepeatEnabled(m_repeatEnabled);
    const int index = int(m_columns.size());
    connect(list, qOverload<QListWidgetItem *>(&CycleListWidget::currentItemChanged), this,
            [this, index](QListWidgetItem *item) {
                if (item)
                    Q_EMIT columnValueChanged(index, item->text());
                m_mask->update();
            });
    m_columns.append(list);
    QList<QListWidget *> lists;
    for (CycleListWidget *column : std::as_const(m_columns))
        lists << column;
    m_mask->setListWidgets(lists);
    m_columnLayout->addWidget(list);
}

CycleListWidget *PickerPanel::column(int index) const
{
    return index >= 0 && index < m_columns.size() ? m_columns.at(index) : nullptr;
}

QString PickerPanel::columnValue(int index) const
{
    CycleListWidget *list = column(index);
    if (!list)
        return QString();
    QListWidgetItem *item = list->item(list->currentIndex());
    return item ? item->text() : QString();
}

QStringList PickerPanel::value() const
{
    QStringList values;
    for (int i = 0; i < columnCount(); ++i)
        values << columnValue(i);
    return values;
}

void PickerPanel::setValue(const QStringList &values)
{
    if (values.isEmpty() || values.size() != m_columns.size())
        return;
    for (int i = 0; i < values.size(); ++i)
        m_columns.at(i)->setSelectedItem(values.at(i));
}

void PickerPanel::setColumnItems(int index, const QStringList &items)
{
    CycleListWidget *list = column(index);
    if (!list)
        return;
    const QString current = columnValue(index);
    list->setItems(items);
    if (items.contains(current))
        list->setSelectedItem(current);
    else if (!items.isEmpty())
        list->setSelectedItem(items.last());
    m_mask->update();
}

void PickerPanel::setColumnValue(int index, const QString &value)
{
    if (CycleListWidget *list = column(index))
        list->setSelectedItem(value);
}

bool PickerPanel::isResetEnabled() const
{
    return !m_resetButton->isHidden();
}

void PickerPanel::setResetEnabled(bool enabled)
{
    m_resetButton->setVisible(enabled);
}

void PickerPanel::setScrollButtonRepeatEnabled(bool enabled)
{
    m_repeatEnabled = enabled;
    for (CycleListWidget *list : std::as_const(m_columns))
        list->setScrollButtonRepeatEnabled(enabled);
}

void PickerPanel::setSelectedBackgroundColor(const QColor &light, const QColor &dark)
{
    m_mask->setCustomBackgroundColor(light, dark);
}

void PickerPanel::setPanelRole(const QString &role)
{
    applyStyleClass(this, role);
}

void PickerPanel::setViewRole(const QString &role)
{
    applyStyleClass(m_view, role);
}

void PickerPanel::exec(const QPoint &pos, bool animated)
{
    adjustSize();
    const QRect screen = availableScreenGeometry(pos);
    const QMargins m = m_hBoxLayout->contentsMargins();
    QPoint target = pos;
    if (!screen.isEmpty()) {
        target.setX(std::max(screen.left(), std::min(pos.x() - m.left(), screen.right() - width() - 5)));
        target.setY(std::max(screen.top(), std::min(pos.y() - 4, screen.bottom() - height() + 5)));
    }
    move(target);
    show();
    raise();
    if (!animated)
        return;
    m_closing = false;
    // Only the value drives the reveal; a child frame has no window opacity to change.
    auto *ani = new QPropertyAnimation(m_view, "windowOpacity", this);
    ani->setDuration(150);
    ani->setStartValue(0.0);
    ani->setEndValue(1.0);
    ani->setEasingCurve(QEasingCurve::OutQuad);
    connect(ani, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { updateRevealMask(v.toReal()); });
    ani->start(QAbstractAnimation::DeleteWhenStopped);
}

void PickerPanel::updateRevealMask(qreal value)
{
    if (!layout())
        return;
    const QMargins m = m_hBoxLayout->contentsMargins();
    const int w = std::max(1, m.left() + m.right() + m_view->width() + 120);
    const int h = std::max(1, m.top() + m.bottom() + m_view->height() + 12);
    const int e = int(std::trunc((1 - value) * (m_closing ? h / 3 : h / 2)));
    PopupSurface::of(this)->setWindowMask(QRegion(0, std::max(0, e), w, std::max(1, h - 2 * e)));
}

void PickerPanel::closeAnimated()
{
    if (m_closing)
        return;
    m_closing = true;
    auto *ani = new QPropertyAnimation(this, "windowOpacity", this);
    ani->setDuration(150);
    ani->setStartValue(1.0);
    ani->setEndValue(0.0);
    ani->setEasingCurve(QEasingCurve::OutQuad);
    connect(ani, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { updateRevealMask(v.toReal()); });
    connect(ani, &QAbstractAnimation::finished, this, &QObject::deleteLater);
    ani->start(QAbstractAnimation::DeleteWhenStopped);
}

void PickerPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QMargins m = m_hBoxLayout->contentsMargins();
    m_mask->resize(std::max(0, m_view->width() - 3), 37);
    m_mask->move(m.left() + 2, m.top() + 148);
    m_mask->raise();
}

} // namespace SableQt
