/*
 * Implements a button that owns a list of items and offers them in a popup menu built anew for
 * each opening. A click passes through the drop state, which decides whether to ignore it, close
 * the open list or show a new one; a triggered row comes back as an index and goes through
 * setCurrentIndex(). The current index, the button text and the placeholder flag change together
 * there, and index -1 means that no item is selected. Changes to the selection are stored before
 * the signals go out, so handlers read the new index. The arrow is painted over the button at an
 * offset driven by a small animation.
 */
#include "kit/components/edit/combobox.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"
#include "kit/components/menu/menuitemdelegate.h"
#include "kit/components/menu/menuvariants.h"
#include "kit/components/scroll/scrollbar.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace SableQt {

// ---------------------------------------------------------------- ArrowAnimation

ArrowAnimation::ArrowAnimation(QObject *parent)
    : QVariantAnimation(parent)
{
    setStartValue(0.0);
    // The value is mirrored in m_y so that it outlives stop(); restartArrow() reads it to continue
    // from where the arrow stands.
    connect(this, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_y = value.toReal();
        Q_EMIT yChanged(m_y);
    });
}

// ---------------------------------------------------------------- ComboBoxMenu

ComboBoxMenu::ComboBoxMenu(QWidget *parent)
    : RoundMenu(QString(), parent)
{
    view()->setItemsViewportMargins(0, 2, 0, 6);
    setUpList();
    applyStyleClass(this, QStringLiteral("ComboBoxMenu"));
}

// Works on whatever view() returns at the time, so it has to run again after the list has been
// replaced.
void ComboBoxMenu::setUpList()
{
    MenuActionListWidget *list = view();
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list scrolls with the kit's overlay bar, which plain menus keep hidden.
    const QList<ScrollBar *> bars = list->findChildren<ScrollBar *>();
    for (ScrollBar *bar : bars) {
        if (bar->orientation() == Qt::Vertical)
            bar->setForceHidden(false);
    }
    list->setItemDelegate(new IndicatorMenuItemDelegate(list));
    list->setObjectName(QStringLiteral("comboListWidget"));
    setItemHeight(33);
}

AcrylicComboBoxMenu::AcrylicComboBoxMenu(QWidget *parent)
    : ComboBoxMenu(parent)
{
    // The base constructor has already prepared the plain list. The replacement starts without
    // those settings, so margins and setUpList() are applied to it as well.
    auto *list = new AcrylicComboMenuActionListWidget(this);
    list->setItemsViewportMargins(0, 2, 0, 6);
    setView(list);
    setUpList();
    applyStyleClass(this, QStringLiteral("AcrylicComboBoxMenu"));
}

// ---------------------------------------------------------------- shared drop-down placement

void fillComboMenu(RoundMenu *menu, QWidget *anchor, const QList<ComboBoxItem> &items, int currentIndex,
                   int maxVisibleItems, const std::function<void(int)> &pick)
{
    // In one pass: a long list of items opens in time linear in its length.
    QList<MenuRow> rows;
    rows.reserve(items.size());
    for (const ComboBoxItem &item : items)
        rows.append(MenuRow{item.icon, item.text, item.isEnabled});
    const QList<QAction *> actions = menu->addActionRows(rows);
    // Row i of the menu is item i of the list, so the position alone identifies the pick. With the
    // anchor as context object, the connections end when the box is destroyed.
    for (int i = 0; i < actions.size(); ++i)
        QObject::connect(actions.at(i), &QAction::triggered, anchor, [pick, i] { pick(i); });
    // Only a list narrower than the box is widened; longer item texts may make it wider than the
    // box.
    if (menu->view()->width() < anchor->width()) {
        menu->view()->setMinimumWidth(anchor->width());
        menu->view()->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    }
    if (maxVisibleItems > 0)
        menu->setMaxVisibleItems(maxVisibleItems);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The range test also covers -1, where no row is highlighted.
    if (currentIndex >= 0 && currentIndex < actions.size())
        menu->setDefaultAction(actions.at(currentIndex));
}

void execComboMenu(RoundMenu *menu, QWidget *anchor)
{
    // Centres the menu on the anchor, shifted by the menu's left margin, in anchor coordinates.
    // With a margin of 12, an anchor 200 wide and a menu 224 wide, x is 12 + 100 - 112 = 0. The
    // menu must have its final width by now.
    const int x = menu->hBoxLayout()->contentsMargins().left() + anchor->width() / 2 - menu->width() / 2;
    const QPoint down = anchor->mapToGlobal(QPoint(x, anchor->height()));
    const QPoint up = anchor->mapToGlobal(QPoint(x, 0));
    const int downHeight = menu->view()->visibleItemsHeight(down, MenuAnimationType::DropDown);
    const int upHeight = menu->view()->visibleItemsHeight(up, MenuAnimationType::PullUp);
    // The list is sized for the same position and direction it is then opened with. If 200 pixels
    // of rows fit below and 330 above, it opens upwards.
    if (downHeight < upHeight) {
        menu->adjustSizeAt(up, MenuAnimationType::PullUp);
        menu->exec(up, true, MenuAnimationType::PullUp);
    } else {
        menu->adjustSizeAt(down, MenuAnimationType::DropDown);
        menu->exec(down, true, MenuAnimationType::DropDown);
    }
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(QWidget *parent)
    : QPushButton(parent),
      m_arrowAni(new ArrowAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFont(getFont(14, 400));
    applyStyleClass(this, QStringLiteral("ComboBox"));
    connect(m_arrowAni, &ArrowAnimation::yChanged, this, [this] { update(); });
    connect(this, &QPushButton::clicked, this, &ComboBox::toggleComboMenu);
}

void ComboBox::addItem(const QString &text, const QIcon &icon, const QVariant &userData)
{
    m_items.append({text, icon, userData, true});
    // The first item becomes current by itself, which ends the placeholder state and emits the
    // change signals.
    if (m_items.size() == 1)
        setCurrentIndex(0);
}

void ComboBox::addItems(const QStringList &texts)
{
    for (const QString &text : texts)
        addItem(text);
}

void ComboBox::insertItem(int index, const QString &text, const QIcon &icon, const QVariant &userData)
{
    const bool wasEmpty = m_items.isEmpty();
    // Out-of-range positions are clamped: with 3 items, -5 inserts at the front and 99 appends.
    index = qBound(0, index, count());
    m_items.insert(index, {text, icon, userData, true});
    if (wasEmpty) {
        setCurrentIndex(0);
    } else if (m_currentIndex >= 0 && m_currentIndex >= index) {
        // An item inserted at or before the current one pushes it back: with current 2, inserting
        // at 1 makes it 3. The selected text is the same, so only the index signal is sent.
        ++m_currentIndex;
        Q_EMIT currentIndexChanged(m_currentIndex);
    }
}

// Callers set m_currentIndex to -1 first and pass the text that was selected before, since
// currentText() is already empty here. The text signal is skipped if that text was empty too.
void ComboBox::showPlaceholder(const QString &oldText)
{
    setPlaceholderTextFlag(true);
    setText(m_placeholderText);
    adjustSize();
    if (!oldText.isEmpty())
        Q_EMIT currentTextChanged(QString());
    Q_EMIT currentIndexChanged(-1);
}

void ComboBox::removeItem(int index)
{
    if (index < 0 || index >= count())
        return;
    // Read before the removal, because afterwards the same index may name another item or none.
    const QString oldText = currentText();
    m_items.removeAt(index);

    if (m_items.isEmpty()) {
        if (m_currentIndex >= 0) {
            m_currentIndex = -1;
            showPlaceholder(oldText);
        }
        return;
    }
    if (m_currentIndex < 0 || index > m_currentIndex)
        return;
    // The same item stays selected under a lower number: with current 3, removing item 1 makes it
    // 2.
    if (index < m_currentIndex) {
        --m_currentIndex;
        Q_EMIT currentIndexChanged(m_currentIndex);
        return;
    }
    // The current item went: its predecessor (or the new first item) takes its place.
    m_currentIndex = index == 0 ? 0 : index - 1;
    // Removing the current item 2 of A, B, C selects B at index 1. Removing a current item 0
    // leaves the number at 0, but the index signal is still sent because a different item now
    // stands behind it.
    setPlaceholderTextFlag(false);
    const QString newText = m_items.at(m_currentIndex).text;
    setText(newText);
    adjustSize();
    if (newText != oldText)
        Q_EMIT currentTextChanged(newText);
    Q_EMIT currentIndexChanged(m_currentIndex);
}

void ComboBox::clear()
{
    // Index and text are saved before the list is emptied; without a selection, clearing emits
    // nothing.
    const int oldIndex = m_currentIndex;
    const QString oldText = currentText();
    m_items.clear();
    m_currentIndex = -1;
    if (oldIndex >= 0)
        showPlaceholder(oldText);
}

QString ComboBox::currentText() const
{
    return itemText(m_currentIndex);
}

QVariant ComboBox::currentData() const
{
    return itemData(m_currentIndex);
}

// Text that matches no item leaves the selection alone; among duplicates the first match is
// chosen.
void ComboBox::setCurrentText(const QString &text)
{
    if (text == currentText())
        return;
    const int index = findText(text);
    if (index >= 0)
        setCurrentIndex(index);
}

QString ComboBox::itemText(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).text : QString();
}

QVariant ComboBox::itemData(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).userData : QVariant();
}

void ComboBox::setItemText(int index, const QString &text)
{
    if (index < 0 || index >= count())
        return;
    m_items[index].text = text;
    if (index == m_currentIndex)
        setText(text);
}

void ComboBox::setItemData(int index, const QVariant &value)
{
    if (index >= 0 && index < count())
        m_items[index].userData = value;
}

// The flag is copied into the menu rows when the list opens, so a change shows at the next
// opening. It governs picking from the list only: setCurrentIndex() accepts a disabled item.
void ComboBox::setItemEnabled(int index, bool enabled)
{
    if (index >= 0 && index < count())
        m_items[index].isEnabled = enabled;
}

bool ComboBox::isItemEnabled(int index) const
{
    return index >= 0 && index < count() && m_items.at(index).isEnabled;
}

int ComboBox::findText(const QString &text) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_items.at(i).text == text)
            return i;
    }
    return -1;
}

int ComboBox::findData(const QVariant &data) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_items.at(i).userData == data)
            return i;
    }
    return -1;
}

void ComboBox::setPlaceholderText(const QString &text)
{
    m_placeholderText = text;
    setPlaceholderTextFlag(true);
    setText(text);
}

void ComboBox::setPlaceholderTextFlag(bool isPlaceholder)
{
    if (m_isPlaceholderText == isPlaceholder)
        return;
    // The member has to be set before setProperty(): the name is a declared property whose setter
    // is this very function, and the nested call returns at the comparison above. Repolishing is
    // needed because style sheet rules that select on a property are not re-evaluated when it
    // changes.
    m_isPlaceholderText = isPlaceholder;
    setProperty("isPlaceholderText", isPlaceholder);
    repolish(this);
    update();
    Q_EMIT placeholderTextChanged(isPlaceholder);
}

// A negative index clears the selection, while one past the end or equal to the current one is
// ignored. The text signal precedes the index signal and is left out when both items have the same
// text.
void ComboBox::setCurrentIndex(int index)
{
    if (index < 0) {
        if (m_currentIndex < 0)
            return;
        const QString oldText = currentText();
        m_currentIndex = -1;
        showPlaceholder(oldText);
        return;
    }
    if (index >= count() || index == m_currentIndex)
        return;
    const QString oldText = currentText();
    m_currentIndex = index;
    setPlaceholderTextFlag(false);
    const QString newText = m_items.at(index).text;
    setText(newText);
    adjustSize();
    if (newText != oldText)
        Q_EMIT currentTextChanged(newText);
    Q_EMIT currentIndexChanged(index);
}

ComboBoxMenu *ComboBox::createComboMenu()
{
    return new ComboBoxMenu(this);
}

bool ComboDropState::swallowClick()
{
    if (!closedByPress)
        return false;
    // The flag is used up by the first click that asks. The time limit keeps an old press, whose
    // click never came, from swallowing a later, unrelated click.
    closedByPress = false;
    return closedTimer.isValid() && closedTimer.elapsed() <= QApplication::doubleClickInterval();
}

bool ComboDropState::closeOpen()
{
    if (!menu)
        return false;
    // The state is reset before close(), because the handler installed by track() writes to the
    // same fields.
    RoundMenu *open = menu;
    menu = nullptr;
    closedByPress = false;
    open->close();
    return true;
}

void ComboDropState::track(RoundMenu *opened, QWidget *box)
{
    menu = opened;
    // The lambda keeps a pointer to this state while its connection lives as long as box, so the
    // state must not be destroyed before box. ComboBox meets this by holding it as a member.
    QObject::connect(opened, &RoundMenu::closedSignal, box, [this, box] {
        const QPoint pos = box->mapFromGlobal(QCursor::pos());
        // A left button held over the box at this moment means that the press on the box closed
        // the list. Its release will produce a click, which swallowClick() then drops; closing by
        // a pick or a press elsewhere leaves the flag false.
        closedByPress = box->rect().contains(pos) && (QApplication::mouseButtons() & Qt::LeftButton);
        closedTimer.restart();
        menu = nullptr;
    });
}

void ComboBox::toggleComboMenu()
{
    // The order matters: the click of a closing press is consumed first, then an open list is
    // closed, and only if neither applies is a new one shown.
    if (!m_drop.swallowClick() && !m_drop.closeOpen())
        showComboMenu();
}

void ComboBox::onItemPicked(int index)
{
    if (index != m_currentIndex)
        setCurrentIndex(index);
    // Sent even when the current item is picked again, unlike the change signals. The selection is
    // updated first, so currentText() is the picked text.
    Q_EMIT activated(index);
    Q_EMIT textActivated(currentText());
}

void ComboBox::showComboMenu()
{
    if (m_items.isEmpty())
        return;
    ComboBoxMenu *menu = createComboMenu();
    // Tracking starts before the menu is executed so that its closing cannot be missed.
    m_drop.track(menu, this);
    fillComboMenu(menu, this, m_items, m_currentIndex, m_maxVisibleItems, [this](int i) { onItemPicked(i); });
    // The filled menu is sized here because execComboMenu() centres it by its width.
    menu->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    execComboMenu(menu, this);
}

void ComboBox::restartArrow(qreal target, int duration, QEasingCurve::Type curve)
{
    // Starting from the present offset avoids a jump when a press is released early: at 1.2 the
    // arrow goes back from 1.2 to 0, not from 2.
    m_arrowAni->stop();
    m_arrowAni->setStartValue(m_arrowAni->y());
    m_arrowAni->setEndValue(target);
    m_arrowAni->setDuration(duration);
    m_arrowAni->setEasingCurve(curve);
    m_arrowAni->start();
}

bool ComboBox::event(QEvent *e)
{
    // The events are only observed here and still go to the button, whose own handling produces
    // clicked(). A press moves the arrow down 2 pixels in 150 ms, and the release lets it spring
    // back over 500 ms.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        m_isPressed = true;
        restartArrow(2.0, 150, QEasingCurve::OutQuad);
        update();
        break;
    case QEvent::MouseButtonRelease:
        m_isPressed = false;
        restartArrow(0.0, 500, QEasingCurve::OutElastic);
        update();
        break;
    case QEvent::Enter:
        m_isHover = true;
        update();
        break;
    case QEvent::Leave:
        m_isHover = false;
        update();
        break;
    default:
        break;
    }
    return QPushButton::event(e);
}

void ComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
}

void ComboBox::paintEvent(QPaintEvent *event)
{
    // The button draws its background and text first, otherwise it would cover the arrow.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing);
    if (m_isHover)
        painter.setOpacity(0.8);
    else if (m_isPressed)
        painter.setOpacity(0.7);
    // In a box of 200 x 33 the 10-pixel glyph starts at x = 178, leaving 12 pixels to the right
    // edge, and at y = 11.5 at rest or 13.5 when fully pressed, before rounding.
    const QRectF rect(width() - 22, height() * 0.5 - 5 + m_arrowAni->y(), 10, 10);
    const QIcon icon = ThemeManager::instance()->effectiveTheme() == Theme::Dark
        ? sableIconToIcon(SableIcon::ChevronDown, Theme::Dark)
        : sableIconToThemedColoredIcon(SableIcon::ChevronDown, Theme::Light, QColor(0x64, 0x64, 0x64));
    icon.paint(&painter, rect.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

// ---------------------------------------------------------------- AcrylicComboBox

AcrylicComboBox::AcrylicComboBox(QWidget *parent)
    : ComboBox(parent)
{
    applyStyleClass(this, QStringLiteral("AcrylicComboBox"));
}

ComboBoxMenu *AcrylicComboBox::createComboMenu()
{
    // Replacing just the menu is enough: filling, placing and tracking work on it through the base
    // class.
    return new AcrylicComboBoxMenu(this);
}

} // namespace SableQt
