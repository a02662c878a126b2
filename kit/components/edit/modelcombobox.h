/*
 * Declares a push button that acts as a combo box over a Qt item model. The model owns the items,
 * while the button keeps only the selected index and what it shows of that row. ComboModelLink
 * ties the two together, and ComboDropState tracks the open menu.
 */
#pragma once

#include "kit/components/edit/combomodellink.h"

#include "kit/components/edit/combobox.h"

#include <QAbstractItemModel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

namespace SableQt {

// A combo box whose items are the root rows of a Qt item model (neither program builds it). It
// follows the model's inserts, removals, data changes and resets.
class ModelComboBox : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool isPlaceholderText READ isPlaceholderText WRITE setPlaceholderTextFlag NOTIFY placeholderTextChanged)
    Q_PROPERTY(SableQt::ArrowAnimation *arrowAni READ arrowAni)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)
    Q_PROPERTY(bool iconVisible READ isIconVisible WRITE setIconVisible)

public:
    explicit ModelComboBox(QWidget *parent = nullptr);
    ~ModelComboBox() override;

    QAbstractItemModel *model() const;
    // Selects the first row of the new model, if it has one; passing the current model again does
    // nothing.
    void setModel(QAbstractItemModel *model);

    int count() const;
    int currentIndex() const { return m_currentIndex; }
    // Empty when nothing is selected, not the placeholder text that the button then shows.
    QString currentText() const { return itemText(m_currentIndex); }
    QString itemText(int index) const;
    QIcon itemIcon(int index) const;
    bool isItemEnabled(int index) const;
    int findText(const QString &text, Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchCaseSensitive) const;

    QString placeholderText() const { return m_placeholderText; }
    void setPlaceholderText(const QString &text);
    bool isPlaceholderText() const { return m_isPlaceholderText; }
    void setPlaceholderTextFlag(bool isPlaceholder);
    bool isIconVisible() const { return m_iconVisible; }
    void setIconVisible(bool visible);
    int maxVisibleItems() const { return m_maxVisibleItems; }
    // Only stored here; it is handed to the menu the next time one opens.
    void setMaxVisibleItems(int count) { m_maxVisibleItems = count; }

    ArrowAnimation *arrowAni() const { return m_arrowAni; }
    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }
    RoundMenu *dropMenu() const { return m_drop.menu; }
    // Called once for each opening; an override can supply its own menu, which the caller then
    // tracks, fills and shows.
    virtual ComboBoxMenu *createComboMenu();

Q_SIGNALS:
    // Carries -1 when the selection is cleared, and also fires when inserted or removed rows only
    // shift the selected row's number.
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);
    // Sent for a pick from the menu, never for a selection made by code.
    void activated(int index);
    void textActivated(const QString &text);
    void placeholderTextChanged(bool isPlaceholder);

public Q_SLOTS:
    void setCurrentIndex(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Gives the link access to the private model handlers below.
    friend class ComboModelLink;
    void showPlaceholder(const QString &oldText);
    void refreshShown();
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void onModelReset();
    void onModelDestroyed();
    void toggleComboMenu();
    void onItemPicked(int index);

    ComboModelLink m_link;
    // -1 means no selection; otherwise a root row of the model.
    int m_currentIndex = -1;
    int m_maxVisibleItems = -1;
    QString m_placeholderText;
    // Starts false so that the constructor's first call to the setter takes effect.
    bool m_isPlaceholderText = false;
    bool m_iconVisible = true;
    bool m_isHover = false;
    bool m_isPressed = false;
    ArrowAnimation *m_arrowAni;
    ComboDropState m_drop;
};

} // namespace SableQt
