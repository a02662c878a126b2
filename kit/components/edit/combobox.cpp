#include "kit/components/edit/combobox.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/components/menu/roundmenu.h"

#include <QPainter>

namespace SableQt {

ComboBox::ComboBox(QWidget *parent)
    : QPushButton(parent)
{
    applyStyleClass(this, QStringLiteral("ComboBox"));
    setFont(getFont(14));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, &ComboBox::showMenu);
}

void ComboBox::addItem(const QString &text, const QIcon &icon, const QVariant &userData)
{
    m_items.append({text, icon, userData, true});
    if (m_items.size() == 1)
        setCurrentIndex(0);
}

int ComboBox::findData(const QVariant &data) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).userData == data)
            return i;
    return -1;
}

QVariant ComboBox::itemData(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).userData : QVariant();
}

QString ComboBox::itemText(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).text : QString();
}

QString ComboBox::currentText() const
{
    return itemText(m_currentIndex);
}

void ComboBox::setPlaceholderText(const QString &text)
{
    m_placeholderText = text;
    if (m_currentIndex < 0)
        setText(text);
}

void ComboBox::setCurrentIndex(int index)
{
    if (index >= count() || index == m_currentIndex)
        return;
    if (index < 0) {
        if (m_currentIndex < 0)
            return;
        m_currentIndex = -1;
        setText(m_placeholderText);
    } else {
        m_currentIndex = index;
        setText(m_items.at(index).text);
    }
    Q_EMIT currentIndexChanged(m_currentIndex);
    Q_EMIT currentTextChanged(currentText());
}

void ComboBox::showMenu()
{
    if (m_items.isEmpty())
        return;
    auto *menu = new RoundMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < m_items.size(); ++i) {
        QAction *action = menu->addIconAction(m_items.at(i).icon, m_items.at(i).text);
        action->setEnabled(m_items.at(i).enabled);
        connect(action, &QAction::triggered, this, [this, i] { setCurrentIndex(i); });
    }
    menu->exec(mapToGlobal(QPoint(0, height())), true, MenuAnimationType::DropDown);
}

void ComboBox::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    sableIconToIcon(SableIcon::ChevronDownMed).paint(&painter, QRect(width() - 22, height() / 2 - 5, 10, 10));
}

} // namespace SableQt
