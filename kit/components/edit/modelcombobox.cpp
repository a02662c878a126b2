/*
 * Shows the root rows of an item model as a push button that opens a drop-down menu.
 * m_currentIndex holds the selection, and the button's text and icon are copies of that row. Model
 * changes reach the private on... handlers, which move the index, refresh the copies and signal. A
 * click builds a fresh menu from the rows, and a pick comes back through onItemPicked to
 * setCurrentIndex. Where the index changes, currentIndexChanged goes out last, once index, text
 * and icon agree.
 */
#include "kit/components/edit/modelcombobox.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>

namespace SableQt {

ModelComboBox::ModelComboBox(QWidget *parent)
    : QPushButton(parent),
      m_arrowAni(new ArrowAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFont(getFont(14, 400));
    applyStyleClass(this, QStringLiteral("ModelComboBox"));
    // The field starts as false, so this first call gets past the equality guard and the
    // placeholder look is applied.
    setPlaceholderTextFlag(true);
    connect(m_arrowAni, &ArrowAnimation::yChanged, this, [this] { update(); });
    connect(this, &QPushButton::clicked, this, &ModelComboBox::toggleComboMenu);
    setModel(new QStandardItemModel(this));
}

ModelComboBox::~ModelComboBox() = default;

QAbstractItemModel *ModelComboBox::model() const
{
    return m_link.model();
}

void ModelComboBox::setModel(QAbstractItemModel *model)
{
    if (model == m_link.model())
        return;
    m_link.follow(this, model);
    // Run by hand, since swapping models is no reset of either one; it selects the new model's
    // first row or falls back to the placeholder.
    onModelReset();
}

int ModelComboBox::count() const
{
    return m_link.model() ? m_link.model()->rowCount() : 0;
}

QString ModelComboBox::itemText(int index) const
{
    // An index of -1 yields an empty string, which is what lets currentText() work with nothing
    // selected.
    if (!m_link.model() || index < 0 || index >= count())
        return QString();
    const QModelIndex i = m_link.model()->index(index, 0);
    const QVariant edit = m_link.model()->data(i, Qt::EditRole);
    // The display text stands in only when the model has no edit value at all; an empty but valid
    // edit string is returned as it is.
    return (edit.isValid() ? edit : m_link.model()->data(i, Qt::DisplayRole)).toString();
}

QIcon ModelComboBox::itemIcon(int index) const
{
    if (!m_link.model() || index < 0 || index >= count())
        return QIcon();
    const QVariant deco = m_link.model()->data(m_link.model()->index(index, 0), Qt::DecorationRole);
    // Only a real QIcon or QPixmap counts. Other decorations, such as a QColor, give an empty
    // icon.
    if (deco.canConvert<QIcon>() && deco.metaType().id() == QMetaType::QIcon)
        return deco.value<QIcon>();
    if (deco.metaType().id() == QMetaType::QPixmap)
        return QIcon(deco.value<QPixmap>());
    return QIcon();
}

bool ModelComboBox::isItemEnabled(int index) const
{
    return m_link.model() && index >= 0 && index < count()
        && (m_link.model()->flags(m_link.model()->index(index, 0)) & Qt::ItemIsEnabled);
}

int ModelComboBox::findText(const QString &text, Qt::MatchFlags flags) const
{
    if (!m_link.model() || count() == 0)
        return -1;
    // Stops at one hit, so among rows with the same text the first one the model finds wins.
    const QModelIndexList hits =
        m_link.model()->match(m_link.model()->index(0, 0), Qt::EditRole, text, 1, flags | Qt::MatchRecursive);
    return hits.isEmpty() ? -1 : hits.first().row();
}

void ModelComboBox::setPlaceholderText(const QString &text)
{
    m_placeholderText = text;
    setPlaceholderTextFlag(true);
    setText(text);
}

void ModelComboBox::setPlaceholderTextFlag(bool isPlaceholder)
{
    if (m_isPlaceholderText == isPlaceholder)
        return;
    // Must be set before setProperty: the property is declared with this method as its writer, so
    // the call below re-enters here and ends at the guard. With the order swapped it would recurse
    // without end.
    m_isPlaceholderText = isPlaceholder;
    setProperty("isPlaceholderText", isPlaceholder);
    // Style rules that depend on the property are matched again only after a repolish.
    repolish(this);
    update();
    Q_EMIT placeholderTextChanged(isPlaceholder);
}

void ModelComboBox::setIconVisible(bool visible)
{
    if (visible == m_iconVisible)
        return;
    m_iconVisible = visible;
    refreshShown();
}

void ModelComboBox::refreshShown()
{
    setText(m_currentIndex >= 0 ? itemText(m_currentIndex) : m_placeholderText);
    setIcon(m_iconVisible && m_currentIndex >= 0 ? itemIcon(m_currentIndex) : QIcon());
}

void ModelComboBox::showPlaceholder(const QString &oldText)
{
    // Callers set m_currentIndex to -1 beforehand, because refreshShown picks the placeholder by
    // that value. The old text is passed in, as it can't be looked up once the index is gone.
    setPlaceholderTextFlag(true);
    refreshShown();
    adjustSize();
    if (!oldText.isEmpty())
        Q_EMIT currentTextChanged(QString());
    Q_EMIT currentIndexChanged(-1);
}

void ModelComboBox::setCurrentIndex(int index)
{
    // Any negative index clears the selection, so -5 acts like -1. An index past the end is
    // ignored instead: with 3 rows, 3 changes nothing.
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
    // Read before the index moves, since currentText() looks it up through m_currentIndex.
    const QString oldText = currentText();
    m_currentIndex = index;
    setPlaceholderTextFlag(false);
    refreshShown();
    adjustSize();
    const QString newText = currentText();
    if (newText != oldText)
        Q_EMIT currentTextChanged(newText);
    Q_EMIT currentIndexChanged(index);
}

void ModelComboBox::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    // The selection sticks to its row, not its number. With row 2 current, inserting rows 1 to 2
    // gives 2 + (2 - 1 + 1) = 4; the text stays, so only the index is signalled.
    if (m_currentIndex >= 0 && first <= m_currentIndex) {
        m_currentIndex += last - first + 1;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (m_currentIndex < 0 && count() > 0) {
        // A box without a selection picks the first row as soon as there is one.
        setCurrentIndex(0);
    }
}

void ModelComboBox::onRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || m_currentIndex < 0)
        return;
    if (count() == 0) {
        // The text can no longer be read from the model: the button still shows it.
        const QString oldText = text();
        m_currentIndex = -1;
        showPlaceholder(oldText);
        return;
    }
    // Rows above the current one went: with row 5 current, removing 1 to 2 leaves it at 3.
    if (last < m_currentIndex) {
        m_currentIndex -= last - first + 1;
        Q_EMIT currentIndexChanged(m_currentIndex);
        return;
    }
    if (first > m_currentIndex)
        return;
    // The current row went: the row now at its place, or the last one.
    const QString oldText = text();
    // The count is already the new one here. With 5 rows and row 3 current, removing 2 to 4 leaves
    // 2 rows, so min(2, 1) selects row 1.
    m_currentIndex = std::min(first, count() - 1);
    refreshShown();
    if (currentText() != oldText)
        Q_EMIT currentTextChanged(currentText());
    Q_EMIT currentIndexChanged(m_currentIndex);
}

void ModelComboBox::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (m_currentIndex < 0 || topLeft.parent().isValid() || m_currentIndex < topLeft.row()
        || m_currentIndex > bottomRight.row())
        return;
    // An empty role list is Qt's way of saying that any role may have changed.
    if (roles.isEmpty() || roles.contains(Qt::EditRole) || roles.contains(Qt::DisplayRole)) {
        setText(currentText());
        Q_EMIT currentTextChanged(currentText());
    }
    if (roles.isEmpty() || roles.contains(Qt::DecorationRole))
        setIcon(m_iconVisible ? itemIcon(m_currentIndex) : QIcon());
}

void ModelComboBox::onModelReset()
{
    const QString oldText = text();
    const bool wasSelected = m_currentIndex >= 0;
    m_currentIndex = -1;
    if (count() > 0) {
        setPlaceholderTextFlag(false);
        m_currentIndex = 0;
        refreshShown();
        adjustSize();
        // Without a former selection the old text was the placeholder, so the change is signalled
        // even if the first row happens to read the same.
        if (currentText() != oldText || !wasSelected)
            Q_EMIT currentTextChanged(currentText());
        Q_EMIT currentIndexChanged(0);
    } else if (wasSelected) {
        showPlaceholder(oldText);
    } else {
        refreshShown();
    }
}

void ModelComboBox::onModelDestroyed()
{
    m_link.cut();
    if (m_currentIndex < 0)
        return;
    // Taken from the button, as the model can no longer be asked.
    const QString oldText = text();
    m_currentIndex = -1;
    showPlaceholder(oldText);
}

ComboBoxMenu *ModelComboBox::createComboMenu()
{
    return new ComboBoxMenu(this);
}

void ModelComboBox::toggleComboMenu()
{
    // A click that either call reports as handled ends here and opens no new menu.
    if (m_drop.swallowClick() || m_drop.closeOpen())
        return;
    if (count() == 0)
        return;
    QList<ComboBoxItem> items;
    // The entries are a snapshot taken at each opening, so they reflect the rows as they are now.
    for (int i = 0; i < count(); ++i)
        items.append({itemText(i), itemIcon(i), QVariant(), isItemEnabled(i)});
    ComboBoxMenu *menu = createComboMenu();
    m_drop.track(menu, this);
    fillComboMenu(menu, this, items, m_currentIndex, m_maxVisibleItems, [this](int i) { onItemPicked(i); });
    menu->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    execComboMenu(menu, this);
}

void ModelComboBox::onItemPicked(int index)
{
    if (index != m_currentIndex)
        setCurrentIndex(index);
    // Sent even when the current row is picked again, unlike the change signals.
    Q_EMIT activated(index);
    Q_EMIT textActivated(currentText());
}

bool ModelComboBox::event(QEvent *e)
{
    // Starts from the arrow's present offset, so a release during the press animation carries on
    // from there without a jump. A press moves the arrow 2 pixels down; a release springs it back
    // to 0.
    auto restart = [this](qreal target, int duration, QEasingCurve::Type curve) {
        m_arrowAni->stop();
        m_arrowAni->setStartValue(m_arrowAni->y());
        m_arrowAni->setEndValue(target);
        m_arrowAni->setDuration(duration);
        m_arrowAni->setEasingCurve(curve);
        m_arrowAni->start();
    };
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        m_isPressed = true;
        restart(2.0, 150, QEasingCurve::OutQuad);
        update();
        break;
    case QEvent::MouseButtonRelease:
        m_isPressed = false;
        restart(0.0, 500, QEasingCurve::OutElastic);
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

void ModelComboBox::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing);
    if (m_isHover)
        painter.setOpacity(0.8);
    else if (m_isPressed)
        painter.setOpacity(0.7);
    // At a width of 200 the box covers x 178 to 188, leaving 12 pixels to the right edge. The
    // animated offset only shifts y.
    const QRectF rect(width() - 22, height() * 0.5 - 5 + m_arrowAni->y(), 10, 10);
    const QIcon icon = ThemeManager::instance()->effectiveTheme() == Theme::Dark
        ? sableIconToIcon(SableIcon::ChevronDown, Theme::Dark)
        : sableIconToThemedColoredIcon(SableIcon::ChevronDown, Theme::Light, QColor(0x64, 0x64, 0x64));
    icon.paint(&painter, rect.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

} // namespace SableQt
