#pragma once

#include "kit/components/edit/combomodellink.h"

#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"

#include <QAbstractItemModel>
#include <QMetaObject>
#include <QPointer>

namespace SableQt {

// An editable combo box whose suggestions are the root rows of a Qt item model (neither program
// builds it). It follows the model's inserts, removals, data changes and resets; Return turns a
// new text into a row of the model.
class EditableModelComboBox : public LineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool isPlaceholderText READ isPlaceholderText WRITE setPlaceholderTextFlag NOTIFY placeholderTextChanged)
    Q_PROPERTY(SableQt::LineEditButton *dropButton READ dropButton)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)

public:
    explicit EditableModelComboBox(QWidget *parent = nullptr);
    ~EditableModelComboBox() override;

    QAbstractItemModel *model() const;
    void setModel(QAbstractItemModel *model);

    void addItem(const QString &text, const QIcon &icon = QIcon(), const QVariant &userData = QVariant());
    void addItems(const QStringList &texts);
    void insertItem(int index, const QString &text, const QIcon &icon = QIcon(),
                    const QVariant &userData = QVariant());
    void clear();
    int count() const;
    int currentIndex() const { return m_currentIndex; }
    QString currentText() const { return text(); }
    void setCurrentText(const QString &text);
    int findText(const QString &text, Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchCaseSensitive) const;
    int findData(const QVariant &data) const;
    QString itemText(int index) const;
    QIcon itemIcon(int index) const;
    QVariant itemData(int index) const;
    bool isItemEnabled(int index) const;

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
    friend class ComboModelLink;
    void onComboTextChanged(const QString &text);
    void onReturnPressed();
    void onClearButtonClicked();
    void renewSelection();
    void showEmpty();
    void showRowText(int row);
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void onModelReset();
    void onModelDestroyed();
    void toggleComboMenu();
    void onItemPicked(int index);

    ComboModelLink m_link;
    int m_currentIndex = -1;
    int m_maxVisibleItems = -1;
    QString m_placeholderText;
    bool m_isPlaceholderText = false;
    bool m_isHover = false;
    bool m_isPressed = false;
    // Set while the box changes the model itself: its notifications are then not news.
    bool m_changingModel = false;
    ComboDropState m_drop;
    LineEditButton *m_dropButton;
};

} // namespace SableQt
