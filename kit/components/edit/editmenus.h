#pragma once

#include "kit/components/menu/roundmenu.h"

#include <QModelIndex>
#include <QPointer>
#include <QStringList>

class QAbstractItemModel;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace SableQt {

// Which edit actions a context menu offers, in menu order.
enum class EditAction { Cut = 0, Copy = 1, Paste = 2, Undo = 3, SelectAll = 4 };

// The actions for an edit's state (clipboard has text, text not empty, a selection, editable).
QList<EditAction> editMenuActions(bool canPaste, bool hasText, bool hasSelection, bool isEditable);

// The context menu of line edits: Cut, Copy, Paste, Undo and Select all as the edit's state allows.
class LineEditMenu : public RoundMenu
{
    Q_OBJECT

public:
    explicit LineEditMenu(QLineEdit *edit);

    // Builds the actions for the edit's current state; shows the menu only when there is one.
    QAction *exec(const QPoint &pos, bool ani = true, MenuAnimationType aniType = MenuAnimationType::DropDown);

    QLineEdit *lineEdit() const;
    int selectionStart() const { return m_selectionStart; }
    int selectionLength() const { return m_selectionLength; }

private:
    void build();
    void restoreSelection();

    QPointer<QLineEdit> m_lineEdit;
    // Remembered at creation: opening the menu may clear the edit's selection.
    int m_selectionStart = -1;
    int m_selectionLength = 0;
};

// The context menu of the multi-line edits.
class TextEditMenu : public RoundMenu
{
    Q_OBJECT

public:
    explicit TextEditMenu(QTextEdit *edit);
    explicit TextEditMenu(QPlainTextEdit *edit);

    QAction *exec(const QPoint &pos, bool ani = true, MenuAnimationType aniType = MenuAnimationType::DropDown);

    bool isPlainTextEdit() const { return m_isPlainTextEdit; }
    int selectionStart() const { return m_selectionStart; }
    int selectionEnd() const { return m_selectionEnd; }

private:
    void build();
    void restoreSelection();

    QPointer<QWidget> m_textEdit;
    bool m_isPlainTextEdit = false;
    int m_selectionStart = -1;
    int m_selectionEnd = -1;
};

// The completion drop-down under a line edit: mirrors a completion model and hands the pick back.
class CompleterMenu : public RoundMenu
{
    Q_OBJECT

public:
    explicit CompleterMenu(QLineEdit *edit);

    // Reads the model's rows; false when the list on screen would not change.
    bool setCompletion(QAbstractItemModel *model, int column = 0);
    void popup();

    QLineEdit *lineEdit() const;
    QStringList items() const { return m_items; }
    QList<QModelIndex> indexes() const { return m_indexes; }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void activated(const QString &text);
    void indexActivated(const QModelIndex &index);

protected:
    // The keys of a completion are its own (eventFilter): the round menu's moving through its
    // rows stays out, and the base menu's handling remains.
    void keyPressEvent(QKeyEvent *event) override;
    // Object name, delegate, scroll policy and row height of the item list.
    void setUpList();

private:
    void setItems(const QStringList &items);
    void pick(int row);

    QPointer<QLineEdit> m_lineEdit;
    QStringList m_items;
    QList<QModelIndex> m_indexes;
    // A key the list leaves unaccepted climbs back to the menu: handle it once.
    bool m_forwarding = false;
};

// Neither program builds these: the acrylic line edits' menus.
class AcrylicLineEditMenu : public LineEditMenu
{
    Q_OBJECT

public:
    explicit AcrylicLineEditMenu(QLineEdit *edit);
};

class AcrylicCompleterMenu : public CompleterMenu
{
    Q_OBJECT

public:
    explicit AcrylicCompleterMenu(QLineEdit *edit);
};

} // namespace SableQt
