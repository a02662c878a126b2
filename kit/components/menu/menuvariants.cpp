#include "kit/components/menu/menuvariants.h"

#include "kit/common/stylesheet.h"
#include "kit/components/acrylic/acrylicbrush.h"
#include "kit/components/kitpaint.h"
#include "kit/components/menu/menuitemdelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace SableQt {

namespace {

void makeCheckable(MenuActionListWidget *view, MenuIndicatorType type)
{
    if (type == MenuIndicatorType::Radio)
        view->setItemDelegate(new RadioIndicatorMenuItemDelegate(view));
    else
        view->setItemDelegate(new CheckIndicatorMenuItemDelegate(view));
    view->setObjectName(QStringLiteral("checkableListWidget"));
}

QSize trayMenuSizeHint(const QHBoxLayout *layout)
{
    const QSize s = layout->sizeHint();
    const QMargins m = layout->contentsMargins();
    return QSize(s.width() - m.right() + 5, s.height() - m.bottom());
}

} // namespace

QPoint systemTrayMenuPosition(const QMenu *menu, const QHBoxLayout *layout, const QRect &a)
{
    const QMargins m = layout->contentsMargins();
    const QSize s = layout->sizeHint();
    const int x = std::min(menu->x() - m.left(), a.right() - (s.width() + 5));
    int y = menu->y();
    if (y > a.bottom() - s.height())
        y = y + m.bottom() - s.height();
    return QPoint(x, y);
}

// ---------------------------------------------------------------- checkable and tray menus

CheckableMenu::CheckableMenu(QWidget *parent)
    : CheckableMenu(QString(), parent, MenuIndicatorType::CheckMark)
{
}

CheckableMenu::CheckableMenu(const QString &title, QWidget *parent, MenuIndicatorType indicatorType)
    : RoundMenu(title, parent)
{
    makeCheckable(view(), indicatorType);
    applyStyleClass(this, QStringLiteral("CheckableMenu"));
}

SystemTrayMenu::SystemTrayMenu(QWidget *parent)
    : RoundMenu(parent)
{
    applyStyleClass(this, QStringLiteral("SystemTrayMenu"));
}

QSize SystemTrayMenu::sizeHint() const
{
    return trayMenuSizeHint(hBoxLayout());
}

CheckableSystemTrayMenu::CheckableSystemTrayMenu(QWidget *parent)
    : CheckableMenu(parent)
{
}

QSize CheckableSystemTrayMenu::sizeHint() const
{
    return trayMenuSizeHint(hBoxLayout());
}

// ---------------------------------------------------------------- acrylic lists

AcrylicMenuActionListWidget::AcrylicMenuActionListWidget(QWidget *parent)
    : MenuActionListWidget(parent),
      m_acrylicBrush(std::make_unique<AcrylicBrush>(this, 35, QColor(242, 242, 242, 150),
                                                    QColor(255, 255, 255, 10), 0.03))
{
    setProperty("transparent", true);
    repolish(this);
}

AcrylicMenuActionListWidget::~AcrylicMenuActionListWidget() = default;

QPainterPath AcrylicMenuActionListWidget::clipPath() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, -2.5, -2.5), 8, 8);
    return path;
}

bool AcrylicMenuActionListWidget::event(QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        painter.translate(contentsRect().topLeft());
        m_acrylicBrush->setClipPath(clipPath());
        const bool dark = isDarkTheme();
        m_acrylicBrush->setTintColor(dark ? QColor(32, 32, 32, 200) : QColor(255, 255, 255, 160));
        m_acrylicBrush->setLuminosityColor(dark ? QColor(0, 0, 0, 0) : QColor(255, 255, 255, 50));
        m_acrylicBrush->paint(&painter);
    }
    return MenuActionListWidget::event(event);
}

AcrylicCompleterMenuActionListWidget::AcrylicCompleterMenuActionListWidget(QWidget *parent)
    : AcrylicMenuActionListWidget(parent)
{
}

QPainterPath AcrylicCompleterMenuActionListWidget::clipPath() const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -2.5, -2.5), 8, 8);
    // Square off the two corners next to the edit.
    if (property("dropDown").toBool()) {
        path.addRect(1, 1, 11, 11);
        path.addRect(width() - 12, 1, 11, 11);
    } else {
        path.addRect(1, height() - 11, 11, 11);
        path.addRect(width() - 12, height() - 11, 11, 11);
    }
    return path;
}

AcrylicComboMenuActionListWidget::AcrylicComboMenuActionListWidget(QWidget *parent)
    : AcrylicMenuActionListWidget(parent)
{
}

// ---------------------------------------------------------------- acrylic menus

AcrylicMenu::AcrylicMenu(QWidget *parent)
    : RoundMenu(parent)
{
    setView(new AcrylicMenuActionListWidget(this));
    applyStyleClass(this, QStringLiteral("AcrylicMenu"));
}

AcrylicCheckableMenu::AcrylicCheckableMenu(QWidget *parent)
    : CheckableMenu(parent)
{
    auto *list = new AcrylicMenuActionListWidget(this);
    setView(list);
    makeCheckable(list, MenuIndicatorType::CheckMark);
    applyStyleClass(this, QStringLiteral("AcrylicCheckableMenu"));
}

AcrylicSystemTrayMenu::AcrylicSystemTrayMenu(QWidget *parent)
    : AcrylicMenu(parent)
{
    applyStyleClass(this, QStringLiteral("AcrylicSystemTrayMenu"));
}

void AcrylicSystemTrayMenu::showEvent(QShowEvent *event)
{
    AcrylicMenu::showEvent(event);
    move(systemTrayMenuPosition(this, hBoxLayout(), availableScreenGeometry(QCursor::pos())));
    if (auto *list = qobject_cast<AcrylicMenuActionListWidget *>(view()))
        list->acrylicBrush()->grabImage(QRect(pos(), hBoxLayout()->sizeHint()));
}

AcrylicCheckableSystemTrayMenu::AcrylicCheckableSystemTrayMenu(QWidget *parent)
    : AcrylicCheckableMenu(parent)
{
    applyStyleClass(this, QStringLiteral("AcrylicCheckableSystemTrayMenu"));
}

void AcrylicCheckableSystemTrayMenu::showEvent(QShowEvent *event)
{
    AcrylicCheckableMenu::showEvent(event);
    move(systemTrayMenuPosition(this, hBoxLayout(), availableScreenGeometry(QCursor::pos())));
}

// ---------------------------------------------------------------- label context menu

LabelContextMenu::LabelContextMenu(QLabel *label)
    : RoundMenu(QString(), label),
      m_label(label),
      m_selectedText(label ? label->selectedText() : QString()),
      m_copyAct(new QAction(tr("Copy"), this)),
      m_selectAllAct(new QAction(tr("Select all"), this))
{
    m_copyAct->setShortcut(QKeySequence::Copy);
    m_selectAllAct->setShortcut(QKeySequence::SelectAll);
    // The actions are their own context: clearing the menu releases connections to the menu.
    connect(m_copyAct, &QAction::triggered, m_copyAct, [this] {
        if (QClipboard *clipboard = QApplication::clipboard())
            clipboard->setText(m_selectedText);
    });
    connect(m_selectAllAct, &QAction::triggered, m_selectAllAct, [this] {
        if (m_label)
            m_label->setSelection(0, int(m_label->text().length()));
    });
}

void LabelContextMenu::setUp()
{
    clear();
    if (!m_label)
        return;
    m_selectedText = m_label->selectedText();
    if (!m_selectedText.isEmpty())
        addMenuAction(m_copyAct);
    addMenuAction(m_selectAllAct);
}

QAction *LabelContextMenu::exec(const QPoint &pos, bool ani, MenuAnimationType aniType)
{
    setUp();
    if (!menuActions().isEmpty())
        return RoundMenu::exec(pos, ani, aniType);
    close();
    return nullptr;
}

} // namespace SableQt
