#include "kit/components/edit/lineedit.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/edit/editmenus.h"
#include "kit/components/tooltip/tooltip.h"

#include <QAction>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace SableQt {

// ---------------------------------------------------------------- LineEditButton

LineEditButton::LineEditButton(const QIcon &icon, QWidget *parent)
    : QToolButton(parent),
      m_icon(icon)
{
    setUp();
}

LineEditButton::LineEditButton(SableIcon icon, QWidget *parent)
    : QToolButton(parent),
      m_icon(sableIconToIcon(icon, Theme::Auto)),
      m_sableIcon(icon),
      m_isSableIcon(true)
{
    setUp();
}

void LineEditButton::setUp()
{
    setFixedSize(31, 23);
    setIconSize(QSize(10, 10));
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("lineEditButton"));
    applyStyleClass(this, QStringLiteral("LineEdit"));
    installEventFilter(new ToolTipFilter(this, 300));
}

void LineEditButton::setAction(QAction *action)
{
    if (m_action == action)
        return;
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    disconnect(this, &QToolButton::clicked, nullptr, nullptr);
    m_action = action;
    if (!action)
        return;
    copyAction();
    connect(this, &QToolButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::toggled, this, &QToolButton::setChecked);
    connect(action, &QAction::changed, this, &LineEditButton::copyAction);
}

void LineEditButton::copyAction()
{
    if (!m_action)
        return;
    m_icon = m_action->icon();
    m_isSableIcon = false;
    // Only our own painting shows the icon.
    QToolButton::setIcon(QIcon());
    update();
    setToolTip(m_action->toolTip());
    setEnabled(m_action->isEnabled());
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
}

void LineEditButton::mousePressEvent(QMouseEvent *event)
{
    m_isPressed = true;
    QToolButton::mousePressEvent(event);
}

void LineEditButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_isPressed = false;
    QToolButton::mouseReleaseEvent(event);
}

void LineEditButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QSize s = iconSize();
    const QRect r((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    if (m_isPressed)
        painter.setOpacity(0.7);
    QIcon icon = m_icon;
    if (m_isSableIcon) {
        icon = ThemeManager::instance()->effectiveTheme() == Theme::Dark
            ? sableIconToIcon(m_sableIcon, Theme::Dark)
            : sableIconToThemedColoredIcon(m_sableIcon, Theme::Light, QColor(0x65, 0x65, 0x65));
    }
    icon.paint(&painter, r, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

// ---------------------------------------------------------------- LineEdit

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setUp();
}

LineEdit::LineEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    setUp();
}

LineEdit::~LineEdit()
{
    // The completion drop-down is a window of its own, without a parent.
    if (m_completerMenu && !m_completerMenu->parent())
        delete m_completerMenu.data();
}

void LineEdit::setUp()
{
    setProperty("transparent", true);
    applyStyleClass(this, QStringLiteral("LineEdit"));
    setFixedHeight(33);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(getFont(14, 400));

    m_hBoxLayout = new QHBoxLayout(this);
    m_clearButton = new LineEditButton(SableIcon::Close, this);
    m_clearButton->setFixedSize(29, 25);
    m_clearButton->hide();

    m_hBoxLayout->setSpacing(3);
    m_hBoxLayout->setContentsMargins(4, 4, 4, 4);
    m_hBoxLayout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_hBoxLayout->addWidget(m_clearButton, 0, Qt::AlignRight);

    connect(m_clearButton, &QToolButton::clicked, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, &LineEdit::onTextChanged);
    connect(this, &QLineEdit::textEdited, this, &LineEdit::onTextEdited);
}

void LineEdit::updateTextMargins()
{
    const QMargins m = textMargins();
    setTextMargins(30 * int(m_leftButtons.size()), m.top(),
                   30 * int(m_rightButtons.size()) + (m_isClearButtonEnabled ? 28 : 0), m.bottom());
}

void LineEdit::setClearButtonEnabled(bool enabled)
{
    m_isClearButtonEnabled = enabled;
    updateTextMargins();
}

void LineEdit::addAction(QAction *action, QLineEdit::ActionPosition position)
{
    QWidget::addAction(action);
    auto *button = new LineEditButton(action->icon(), this);
    button->setAction(action);
    button->setFixedWidth(29);
    if (position == QLineEdit::TrailingPosition) {
        m_rightButtons.append(button);
        m_hBoxLayout->addWidget(button, 0, Qt::AlignRight);
    } else {
        m_hBoxLayout->insertWidget(int(m_leftButtons.size()), button, 0, Qt::AlignLeft);
        // Leading buttons stay left, the rest right.
        if (m_leftButtons.isEmpty())
            m_hBoxLayout->insertStretch(1, 1);
        m_leftButtons.append(button);
    }
    updateTextMargins();
}

void LineEdit::setError(bool isError)
{
    if (m_isError == isError)
        return;
    m_isError = isError;
    update();
}

void LineEdit::setLightFocusedBorderColor(const QColor &color)
{
    if (m_lightFocusedBorderColor == color)
        return;
    m_lightFocusedBorderColor = color;
    update();
}

void LineEdit::setDarkFocusedBorderColor(const QColor &color)
{
    if (m_darkFocusedBorderColor == color)
        return;
    m_darkFocusedBorderColor = color;
    update();
}

QColor LineEdit::focusedBorderColor() const
{
    if (m_isError)
        return systemColor(SystemColor::Critical, ThemeManager::instance()->effectiveTheme());
    return pickThemeColor(m_lightFocusedBorderColor, m_darkFocusedBorderColor);
}

void LineEdit::setCompleter(QCompleter *completer)
{
    m_completer = completer;
}

QCompleter *LineEdit::completer() const
{
    return m_completer;
}

CompleterMenu *LineEdit::completerMenu() const
{
    return m_completerMenu;
}

void LineEdit::setCompleterMenu(CompleterMenu *menu)
{
    if (!m_completer)
        return;
    QPointer<QCompleter> completer = m_completer;
    connect(menu, &CompleterMenu::activated, this, [completer](const QString &text) {
        if (completer)
            Q_EMIT completer->activated(text);
    });
    connect(menu, &CompleterMenu::indexActivated, this, [completer](const QModelIndex &index) {
        if (completer)
            Q_EMIT completer->activated(index);
    });
    m_completerMenu = menu;
}

CompleterMenu *LineEdit::createCompleterMenu()
{
    return new CompleterMenu(this);
}

LineEditMenu *LineEdit::createContextMenu()
{
    return new LineEditMenu(this);
}

void LineEdit::onTextChanged(const QString &text)
{
    if (m_isClearButtonEnabled)
        m_clearButton->setVisible(!text.isEmpty() && hasFocus());
}

void LineEdit::onTextEdited(const QString &text)
{
    if (!m_completer)
        return;
    if (text.isEmpty()) {
        if (m_completerMenu)
            m_completerMenu->close();
        return;
    }
    QTimer::singleShot(50, this, &LineEdit::showCompleterMenu);
}

void LineEdit::showCompleterMenu()
{
    if (!m_completer || text().isEmpty())
        return;
    if (!m_completerMenu) {
        CompleterMenu *menu = createCompleterMenu();
        setCompleterMenu(menu);
        // Not taken (no completer any more): nobody else owns it.
        if (m_completerMenu != menu) {
            delete menu;
            return;
        }
    }
    m_completer->setCompletionPrefix(text());
    const bool changed = m_completerMenu->setCompletion(m_completer->completionModel(), m_completer->completionColumn());
    m_completerMenu->setMaxVisibleItems(m_completer->maxVisibleItems());
    if (changed)
        m_completerMenu->popup();
}

void LineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focusIn();
    if (m_isClearButtonEnabled)
        m_clearButton->setVisible(!text().isEmpty());
}

void LineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusOut();
    m_clearButton->hide();
}

void LineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QMargins m = contentsMargins();
    const qreal w = width() - m.right() - m.left();
    QPainterPath path;
    path.addRoundedRect(QRectF(m.left(), height() - 10, w, 10), 5, 5);
    QPainterPath cut;
    cut.addRect(QRectF(m.left(), height() - 10, w, 8));
    painter.fillPath(path.subtracted(cut), focusedBorderColor());
}

void LineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    LineEditMenu *menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(event->globalPos(), true, MenuAnimationType::FadeInDropDown);
}

// ---------------------------------------------------------------- SearchLineEdit

SearchLineEdit::SearchLineEdit(QWidget *parent)
    : LineEdit(parent),
      m_searchButton(new LineEditButton(SableIcon::Search, this))
{
    hBoxLayout()->addWidget(m_searchButton, 0, Qt::AlignRight);
    // Set directly: the margins below are this field's own.
    LineEdit::setClearButtonEnabled(true);
    setTextMargins(0, 0, 58, 0);
    setTextMargins(0, 0, 59, 0);
    connect(m_searchButton, &QToolButton::clicked, this, &SearchLineEdit::search);
    connect(clearButton(), &QToolButton::clicked, this, &SearchLineEdit::clearSignal);
    applyStyleClass(this, QStringLiteral("SearchLineEdit"));
}

void SearchLineEdit::search()
{
    const QString text = this->text().trimmed();
    if (text.isEmpty())
        Q_EMIT clearSignal();
    else
        Q_EMIT searchSignal(text);
}

void SearchLineEdit::setClearButtonEnabled(bool enabled)
{
    LineEdit::setClearButtonEnabled(enabled);
    setTextMargins(0, 0, 30 + (enabled ? 28 : 0), 0);
}

// ---------------------------------------------------------------- PasswordLineEdit

PasswordLineEdit::PasswordLineEdit(QWidget *parent)
    : LineEdit(parent),
      m_viewButton(new LineEditButton(SableIcon::View, this))
{
    setEchoMode(QLineEdit::Password);
    // No Cut/Copy menu on a secret.
    setContextMenuPolicy(Qt::NoContextMenu);
    hBoxLayout()->addWidget(m_viewButton, 0, Qt::AlignRight);
    LineEdit::setClearButtonEnabled(false);
    setTextMargins(0, 0, m_viewButton->isHidden() ? 0 : 30, 0);
    m_viewButton->installEventFilter(this);
    m_viewButton->setIconSize(QSize(13, 13));
    m_viewButton->setFixedSize(29, 25);
    applyStyleClass(this, QStringLiteral("PasswordLineEdit"));
}

bool PasswordLineEdit::isPasswordVisible() const
{
    return echoMode() == QLineEdit::Normal;
}

void PasswordLineEdit::setPasswordVisible(bool visible)
{
    setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
}

bool PasswordLineEdit::isViewPasswordButtonVisible() const
{
    return !m_viewButton->isHidden();
}

void PasswordLineEdit::setViewPasswordButtonVisible(bool visible)
{
    m_viewButton->setVisible(visible);
    setClearButtonEnabled(isClearButtonEnabled());
}

void PasswordLineEdit::setClearButtonEnabled(bool enabled)
{
    LineEdit::setClearButtonEnabled(enabled);
    setTextMargins(0, 0, (enabled ? 28 : 0) + (m_viewButton->isHidden() ? 0 : 30), 0);
}

QVariant PasswordLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // No input method composes into a secret.
    if (query == Qt::ImEnabled)
        return false;
    return LineEdit::inputMethodQuery(query);
}

bool PasswordLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewButton && isEnabled()) {
        if (event->type() == QEvent::MouseButtonPress)
            setEchoMode(QLineEdit::Normal);
        else if (event->type() == QEvent::MouseButtonRelease)
            setEchoMode(QLineEdit::Password);
    }
    return LineEdit::eventFilter(watched, event);
}

// ---------------------------------------------------------------- acrylic variants

AcrylicLineEdit::AcrylicLineEdit(QWidget *parent)
    : LineEdit(parent)
{
    applyStyleClass(this, QStringLiteral("AcrylicLineEdit"));
}

CompleterMenu *AcrylicLineEdit::createCompleterMenu()
{
    return new AcrylicCompleterMenu(this);
}

LineEditMenu *AcrylicLineEdit::createContextMenu()
{
    return new AcrylicLineEditMenu(this);
}

AcrylicSearchLineEdit::AcrylicSearchLineEdit(QWidget *parent)
    : SearchLineEdit(parent)
{
    applyStyleClass(this, QStringLiteral("AcrylicSearchLineEdit"));
}

CompleterMenu *AcrylicSearchLineEdit::createCompleterMenu()
{
    return new AcrylicCompleterMenu(this);
}

LineEditMenu *AcrylicSearchLineEdit::createContextMenu()
{
    return new AcrylicLineEditMenu(this);
}

} // namespace SableQt
