#include "kit/components/edit/editablecombobox.h"

#include "kit/common/stylesheet.h"
#include "kit/components/edit/editmenus.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>

namespace SableQt {

EditableComboBox::EditableComboBox(QWidget *parent)
    : LineEdit(parent),
      m_dropButton(new LineEditButton(SableIcon::ChevronDown, this))
{
    applyStyleClass(this, QStringLiteral("EditableComboBox"));
    setTextMargins(0, 0, 29, 0);
    m_dropButton->setFixedSize(30, 25);
    hBoxLayout()->addWidget(m_dropButton, 0, Qt::AlignRight);

    connect(m_dropButton, &QToolButton::clicked, this, &EditableComboBox::toggleComboMenu);
    connect(this, &QLineEdit::textChanged, this, &EditableComboBox::onComboTextChanged);
    connect(this, &QLineEdit::returnPressed, this, &EditableComboBox::onReturnPressed);
    disconnect(clearButton(), &QToolButton::clicked, this, &QLineEdit::clear);
    connect(clearButton(), &QToolButton::clicked, this, &EditableComboBox::onClearButtonClicked);
}

void EditableComboBox::addItem(const QString &text, const QIcon &icon, const QVariant &userData)
{
    m_items.append({text, icon, userData, true});
    if (m_items.size() == 1 && this->text().isEmpty())
        setCurrentIndex(0);
}

void EditableComboBox::addItems(const QStringList &texts)
{
    for (const QString &text : texts)
        addItem(text);
}

void EditableComboBox::clear()
{
    m_items.clear();
    QLineEdit::clear();
    if (m_currentIndex != -1) {
        m_currentIndex = -1;
        Q_EMIT currentIndexChanged(-1);
    }
}

void EditableComboBox::setCurrentText(const QString &text)
{
    if (text == this->text())
        return;
    const int index = findText(text);
    if (index >= 0)
        setCurrentIndex(index);
    else
        setText(text);
}

int EditableComboBox::findText(const QString &text) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_items.at(i).text == text)
            return i;
    }
    return -1;
}

int EditableComboBox::findData(const QVariant &data) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_items.at(i).userData == data)
            return i;
    }
    return -1;
}

QString EditableComboBox::itemText(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).text : QString();
}

QVariant EditableComboBox::itemData(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).userData : QVariant();
}

void EditableComboBox::setPlaceholderText(const QString &text)
{
    m_placeholderText = text;
    LineEdit::setPlaceholderText(text);
    setPlaceholderTextFlag(this->text().isEmpty());
}

void EditableComboBox::setPlaceholderTextFlag(bool isPlaceholder)
{
    if (m_isPlaceholderText == isPlaceholder)
        return;
    m_isPlaceholderText = isPlaceholder;
    setProperty("isPlaceholderText", isPlaceholder);
    repolish(this);
    Q_EMIT placeholderTextChanged(isPlaceholder);
}

void EditableComboBox::setCurrentIndex(int index)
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
    setPlaceholderTextFlag(false);
    const QString newText = m_items.at(index).text;
    const bool blocked = blockSignals(true);
    setText(newText);
    blockSignals(blocked);
    if (newText != oldText)
        Q_EMIT currentTextChanged(newText);
    Q_EMIT currentIndexChanged(index);
}

void EditableComboBox::onComboTextChanged(const QString &text)
{
    setPlaceholderTextFlag(text.isEmpty());
    const int old = m_currentIndex;
    m_currentIndex = findText(text);
    Q_EMIT currentTextChanged(text);
    if (m_currentIndex != old)
        Q_EMIT currentIndexChanged(m_currentIndex);
}

void EditableComboBox::onReturnPressed()
{
    const QString text = this->text();
    if (text.isEmpty())
        return;
    const int index = findText(text);
    if (index >= 0) {
        setCurrentIndex(index);
        return;
    }
    m_items.append({text, QIcon(), QVariant(), true});
    setCurrentIndex(count() - 1);
}

void EditableComboBox::onClearButtonClicked()
{
    QLineEdit::clear();
    if (m_currentIndex != -1) {
        m_currentIndex = -1;
        Q_EMIT currentIndexChanged(-1);
    }
}

void EditableComboBox::setCompleterMenu(CompleterMenu *menu)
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

ComboBoxMenu *EditableComboBox::createComboMenu()
{
    return new ComboBoxMenu(this);
}

void EditableComboBox::toggleComboMenu()
{
    if (!m_drop.swallowClick() && !m_drop.closeOpen())
        showComboMenu();
}

void EditableComboBox::onItemPicked(int index)
{
    if (index != m_currentIndex)
        setCurrentIndex(index);
    Q_EMIT activated(index);
    Q_EMIT textActivated(text());
}

void EditableComboBox::showComboMenu()
{
    if (m_items.isEmpty())
        return;
    ComboBoxMenu *menu = createComboMenu();
    m_drop.track(menu, this);
    fillComboMenu(menu, this, m_items, m_currentIndex, m_maxVisibleItems, [this](int i) { onItemPicked(i); });
    menu->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    execComboMenu(menu, this);
}

bool EditableComboBox::event(QEvent *e)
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

AcrylicEditableComboBox::AcrylicEditableComboBox(QWidget *parent)
    : EditableComboBox(parent)
{
    applyStyleClass(this, QStringLiteral("AcrylicEditableComboBox"));
}

ComboBoxMenu *AcrylicEditableComboBox::createComboMenu()
{
    return new AcrylicComboBoxMenu(this);
}

CompleterMenu *AcrylicEditableComboBox::createCompleterMenu()
{
    return new AcrylicCompleterMenu(this);
}

LineEditMenu *AcrylicEditableComboBox::createContextMenu()
{
    return new AcrylicLineEditMenu(this);
}

} // namespace SableQt
