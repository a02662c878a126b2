#pragma once

#include <QIcon>
#include <QList>
#include <QPushButton>
#include <QVariant>

namespace SableQt {

// The kit's push-button-like combo box: a button showing the chosen text that drops a menu of
// the items.
class ComboBox : public QPushButton
{
    Q_OBJECT

public:
    explicit ComboBox(QWidget *parent = nullptr);

    // Appends an enabled item and selects it when it is the only one.
    void addItem(const QString &text, const QIcon &icon = QIcon(), const QVariant &userData = QVariant());
    int findData(const QVariant &data) const;
    QVariant itemData(int index) const;
    QString itemText(int index) const;
    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_currentIndex; }
    QString currentText() const;
    QString placeholderText() const { return m_placeholderText; }
    void setPlaceholderText(const QString &text);

Q_SIGNALS:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);

public Q_SLOTS:
    void setCurrentIndex(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Item
    {
        QString text;
        QIcon icon;
        QVariant userData;
        bool enabled = true;
    };
    void showMenu();

    QList<Item> m_items;
    int m_currentIndex = -1;
    QString m_placeholderText;
};

} // namespace SableQt
