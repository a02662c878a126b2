#include "kit/components/edit/editablemodelcombobox.h"

#include "kit/common/stylesheet.h"
#include "kit/components/edit/editmenus.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPixmap>
#include <QStandardItemModel>

namespace SableQt {

EditableModelComboBox::EditableModelComboBox(QWidget *parent)
    : LineEdit(parent),
      m_dropButton(new LineEditButton(SableIcon::ChevronDown, this))
{
    applyStyleClass(this, QStringLiteral("EditableModelComboBox"));
    setTextMargins(0, 0, 29, 0);
    m_dropButton->setFixedSize(30, 25);
    hBoxLayout()->addWidget(m_dropButton, 0, Qt::AlignRight);

    connect(m_dropButton, &QToolButton::clicked, this, &EditableModelComboBox::toggleComboMenu);
    connect(this, &QLineEdit::textChanged, this, &EditableModelComboBox::onComboTextChanged);
    connect(this, &QLineEdit::returnPressed, this, &EditableModelComboBox::onReturnPressed);
    disconnect(clearButton(), &QToolButton::clicked, this, &QLineEdit::clear);
    connect(clearButton(), &QToolButton::clicked, this, &EditableModelComboBox::onClearButtonClicked);
    setModel(new QStandardItemModel(this));
}

EditableModelComboBox::~EditableModelComboBox() = default;

QAbstractItemModel *EditableModelComboBox::model() const
{
    return m_link.model();
}

void EditableModelComboBox::setModel(QAbstractItemModel *model)
{
    if (model == m_link.model())
        return;
    m_link.follow(this, model);
    renewSelection();
}

int EditableModelComboBox::count() const
{
    return m_link.model() ? m_link.model()->rowCount() : 0;
}

QString EditableModelComboBox::itemText(int index) const
{
    if (index < 0 || index >= count())
        return QString();
    const QModelIndex i = m_link.model()->index(index, 0);
    const QVariant edit = m_link.model()->data(i, Qt::EditRole);
    return (edit.isValid() ? edit : m_link.model()->data(i, Qt::DisplayRole)).toString();
}

QIcon EditableModelComboBox::itemIcon(int index) const
{
    if (index < 0 || index >= count())
        return QIcon();
    const QVariant deco = m_link.model()->data(m_link.model()->index(index, 0), Qt::DecorationRole);
    if (deco.metaType().id() == QMetaType::QIcon)
        return deco.value<QIcon>();
    if (deco.metaType().id() == QMetaType::QPixmap)
        return QIcon(deco.value<QPixmap>());
    return QIcon();
}

QVariant EditableModelComboBox::itemData(int index) const
{
    if (index < 0 || index >= count())
        return QVariant();
    return m_link.model()->data(m_link.model()->index(index, 0), Qt::UserRole);
}

bool EditableModelComboBox::isItemEnabled(int index) const
{
    return index >= 0 && index < count() && (m_link.model()->flags(m_link.model()->index(index, 0)) & Qt::ItemIsEnabled);
}

int EditableModelComboBox::findText(const QString &text, Qt::MatchFlags flags) const
{
    if (count() == 0)
        return -1;
    // A recursive match also answers with child rows, which are no items: the first root hit counts.
    const QModelIndexList hits =
        m_link.model()->match(m_link.model()->index(0, 0), Qt::EditRole, text, -1, flags | Qt::MatchRecursive);
    for (const QModelIndex &hit : hits) {
        if (!hit.parent().isValid())
            return hit.row();
    }
    return -1;
}

int EditableModelComboBox::findData(const QVariant &data) const
{
    for (int i = 0; i < count(); ++i) {
        if (itemData(i) == data)
            return i;
    }
    return -1;
}

void EditableModelComboBox::addItem(const QString &text, const QIcon &icon, const QVariant &userData)
{
    insertItem(count(), text, icon, userData);
}

void EditableModelComboBox::addItems(const QStringList &texts)
{
    for (const QString &text : texts)
        addItem(text);
}

void EditableModelComboBox::insertItem(int index, const QString &text, const QIcon &icon, const QVariant &userData)
{
    // Without a model (the caller's was destroyed) a new text still needs a home.
    if (!m_link.model())
        setModel(new QStandardItemModel(this));
    const int row = std::clamp(index, 0, count());
    m_changingModel = true;
    bool inserted = false;
    if (auto *standard = qobject_cast<QStandardItemModel *>(m_link.model())) {
        auto *item = new QStandardItem(text);
        item->setData(text, Qt::EditRole);
        if (!icon.isNull())
            item->setData(icon, Qt::DecorationRole);
        if (userData.isValid())
            item->setData(userData, Qt::UserRole);
        standard->insertRow(row, item);
        inserted = true;
    } else if (m_link.model()->insertRow(row)) {
        const QModelIndex i = m_link.model()->index(row, 0);
        m_link.model()->setData(i, text, Qt::EditRole);
        m_link.model()->setData(i, text, Qt::DisplayRole);
        if (!icon.isNull())
            m_link.model()->setData(i, icon, Qt::DecorationRole);
        if (userData.isValid())
            m_link.model()->setData(i, userData, Qt::UserRole);
        inserted = true;
    }
    m_changingModel = false;
    if (!inserted || !m_link.model())
        return;
    if (m_currentIndex >= row) {
        ++m_currentIndex;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (m_currentIndex < 0 && count() == 1 && this->text().isEmpty()) {
        setCurrentIndex(0);
    }
}

void EditableModelComboBox::clear()
{
    if (m_link.model() && count() > 0) {
        m_changingModel = true;
        m_link.model()->removeRows(0, count());
        m_changingModel = false;
    }
    QLineEdit::clear();
    if (m_currentIndex != -1) {
        m_currentIndex = -1;
        Q_EMIT currentIndexChanged(-1);
    }
}

void EditableModelComboBox::setCurrentText(const QString &text)
{
    if (text == this->text())
        return;
    const int index = findText(text);
    if (index >= 0)
        setCurrentIndex(index);
    else
        setText(text);
}

void EditableModelComboBox::setPlaceholderText(const QString &text)
{
    m_placeholderText = text;
    LineEdit::setPlaceholderText(text);
    setPlaceholderTextFlag(this->text().isEmpty());
}

void EditableModelComboBox::setPlaceholderTextFlag(bool isPlaceholder)
{
    if (m_isPlaceholderText == isPlaceholder)
        return;
    m_isPlaceholderText = isPlaceholder;
    setProperty("isPlaceholderText", isPlaceholder);
    repolish(this);
    Q_EMIT placeholderTextChanged(isPlaceholder);
}

void EditableModelComboBox::setCurrentIndex(int index)
{
    if (index >= count() || index == m_currentIndex)
        return;
    if (index < 0) {
        const int old = m_currentIndex;
        m_currentIndex = -1;
        const bool blocked = blockSignals(true);
        QLineEdit::clear();
        blockSignals(blocked);
        setPlaceholderTextFlag(true);
        if (old != -1)
            Q_EMIT currentIndexChanged(-1);
        return;
    }
    const QString oldText = text();
    m_currentIndex = index;
    showRowText(index);
    if (text() != oldText)
        Q_EMIT currentTextChanged(text());
    Q_EMIT currentIndexChanged(index);
}

void EditableModelComboBox::showRowText(int row)
{
    setPlaceholderTextFlag(false);
    const bool blocked = blockSignals(true);
    setText(itemText(row));
    blockSignals(blocked);
    setPlaceholderTextFlag(text().isEmpty());
}

void EditableModelComboBox::onComboTextChanged(const QString &text)
{
    setPlaceholderTextFlag(text.isEmpty());
    const int old = m_currentIndex;
    m_currentIndex = findText(text);
    Q_EMIT currentTextChanged(text);
    if (m_currentIndex != old)
        Q_EMIT currentIndexChanged(m_currentIndex);
}

void EditableModelComboBox::onReturnPressed()
{
    const QString text = this->text();
    if (text.isEmpty())
        return;
    const int index = findText(text);
    if (index >= 0) {
        setCurrentIndex(index);
        return;
    }
    addItem(text);
    // A model that refuses new rows keeps the text as it is: free, and not lost.
    const int added = findText(text);
    if (added >= 0)
        setCurrentIndex(added);
}

void EditableModelComboBox::onClearButtonClicked()
{
    QLineEdit::clear();
    if (m_currentIndex != -1) {
        m_currentIndex = -1;
        Q_EMIT currentIndexChanged(-1);
    }
}

// After a new model or a reset: the first row for an empty edit, else the row of the edit's text.
// Typed text is never replaced.
void EditableModelComboBox::renewSelection()
{
    const int old = m_currentIndex;
    if (count() == 0) {
        m_currentIndex = -1;
    } else if (text().isEmpty()) {
        m_currentIndex = -1;
        setCurrentIndex(0);
        return;
    } else {
        m_currentIndex = findText(text());
    }
    if (m_currentIndex != old)
        Q_EMIT currentIndexChanged(m_currentIndex);
}

// The selected row is gone and nothing replaces it: back to an empty edit. The text handler
// reports the emptied text; the index change is said here, the handler seeing -1 on both sides.
void EditableModelComboBox::showEmpty()
{
    m_currentIndex = -1;
    QLineEdit::clear();
    setPlaceholderTextFlag(true);
    Q_EMIT currentIndexChanged(-1);
}

void EditableModelComboBox::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (m_changingModel || parent.isValid())
        return;
    if (m_currentIndex >= 0 && first <= m_currentIndex) {
        m_currentIndex += last - first + 1;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (m_currentIndex < 0 && count() > 0 && text().isEmpty()) {
        setCurrentIndex(0);
    }
}

void EditableModelComboBox::onRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (m_changingModel || parent.isValid() || m_currentIndex < 0)
        return;
    if (count() == 0) {
        showEmpty();
        return;
    }
    if (last < m_currentIndex) {
        m_currentIndex -= last - first + 1;
        Q_EMIT currentIndexChanged(m_currentIndex);
        return;
    }
    if (first > m_currentIndex)
        return;
    // The current row went: the row now at its place, or the last one.
    const QString oldText = text();
    m_currentIndex = std::min(first, count() - 1);
    showRowText(m_currentIndex);
    if (text() != oldText)
        Q_EMIT currentTextChanged(text());
    Q_EMIT currentIndexChanged(m_currentIndex);
}

void EditableModelComboBox::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                          const QList<int> &roles)
{
    if (m_changingModel || m_currentIndex < 0 || topLeft.parent().isValid() || m_currentIndex < topLeft.row()
        || m_currentIndex > bottomRight.row())
        return;
    if (roles.isEmpty() || roles.contains(Qt::EditRole) || roles.contains(Qt::DisplayRole))
        showRowText(m_currentIndex);
}

void EditableModelComboBox::onModelReset()
{
    if (m_changingModel)
        return;
    if (m_currentIndex >= 0 && count() == 0) {
        showEmpty();
        return;
    }
    renewSelection();
}

void EditableModelComboBox::onModelDestroyed()
{
    m_link.cut();
    if (m_currentIndex < 0)
        return;
    showEmpty();
}

ComboBoxMenu *EditableModelComboBox::createComboMenu()
{
    return new ComboBoxMenu(this);
}

void EditableModelComboBox::toggleComboMenu()
{
    if (m_drop.swallowClick() || m_drop.closeOpen())
        return;
    if (count() == 0)
        return;
    QList<ComboBoxItem> items;
    for (int i = 0; i < count(); ++i)
        items.append({itemText(i), itemIcon(i), QVariant(), isItemEnabled(i)});
    ComboBoxMenu *menu = createComboMenu();
    m_drop.track(menu, this);
    fillComboMenu(menu, this, items, m_currentIndex, m_maxVisibleItems, [this](int i) { onItemPicked(i); });
    menu->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    execComboMenu(menu, this);
}

void EditableModelComboBox::onItemPicked(int index)
{
    // The model may have shrunk while the list was open.
    if (index >= count())
        return;
    if (index != m_currentIndex)
        setCurrentIndex(index);
    Q_EMIT activated(index);
    Q_EMIT textActivated(text());
}

void EditableModelComboBox::setCompleterMenu(CompleterMenu *menu)
{
    LineEdit::setCompleterMenu(menu);
    if (!menu)
        return;
    connect(menu, &CompleterMenu::activated, this, [this](const QString &text) {
        const int index = findText(text);
        if (index >= 0)
            setCurrentIndex(index);
    });
}

bool EditableModelComboBox::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        m_isPressed = true;
        update();
        break;
    case QEvent::MouseButtonRelease:
        m_isPressed = false;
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
    return LineEdit::event(e);
}

} // namespace SableQt
