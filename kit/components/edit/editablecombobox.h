#pragma once

#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"

#include <QPointer>

namespace SableQt {

// A combo box whose face is a line edit: any text may be typed, or an item picked from the
// drop-down. Return turns a new text into an item.
class EditableComboBox : public LineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool isPlaceholderText READ isPlaceholderText WRITE setPlaceholderTextFlag NOTIFY placeholderTextChanged)
    Q_PROPERTY(SableQt::LineEditButton *dropButton READ dropButton)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)

public:
    explicit EditableComboBox(QWidget *parent = nullptr);

    void addItem(const QString &text, const QIcon &icon = QIcon(), const QVariant &userData = QVariant());
    void addItems(const QStringList &texts);
    void clear();
    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_currentIndex; }
    QString currentText() const { return text(); }
    void setCurrentText(const QString &text);
    int findText(const QString &text) const;
    int findData(const QVariant &data) const;
    QString itemText(int index) const;
    QVariant itemData(int index) const;
    QList<ComboBoxItem> items() const { return m_items; }

    QString placeholderText() const { return m_placeholderText; }
    void setPlaceholderText(const QString &text);
    bool isPlaceholderText() const { return m_isPlaceholderText; }
    void setPlaceholderTextFlag(bool isPlaceholder);
    int maxVisibleItems() const { return m_maxVisibleItems; }
    void setMaxVisibleItems(int count) { m_maxVisibleItems = count; }

    LineEditButton *dropButton() const { return m_dropButton; }
    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }
    RoundMenu *dropMenu() const { return m_drop.menu; }

    void setCompleterMenu(CompleterMenu *menu) override;
    virtual ComboBoxMenu *createComboMenu();

Q_SIGNALS:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);
    void activated(int index);
    void textActivated(const QString &text);
    void placeholderTextChanged(bool isPlaceholder);

public Q_SLOTS:
    void setCurrentIndex(int index);

protected:
    bool event(QEvent *event) override;

private:
    void onComboTextChanged(const QString &text);
    void onReturnPressed();
    void onClearButtonClicked();
    void toggleComboMenu();
    void showComboMenu();
    void onItemPicked(int index);

    QList<ComboBoxItem> m_items;
    int m_currentIndex = -1;
    int m_maxVisibleItems = -1;
    QString m_placeholderText;
    bool m_isPlaceholderText = false;
    bool m_isHover = false;
    bool m_isPressed = false;
    ComboDropState m_drop;
    LineEditButton *m_dropButton;
};

// Neither program builds this: the editable combo box with translucent menus.
class AcrylicEditableComboBox : public EditableComboBox
{
    Q_OBJECT

public:
    explicit AcrylicEditableComboBox(QWidget *parent = nullptr);
    ComboBoxMenu *createComboMenu() override;
    CompleterMenu *createCompleterMenu() override;
    LineEditMenu *createContextMenu() override;
};

} // namespace SableQt
