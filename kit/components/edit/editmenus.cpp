#include "kit/components/edit/editmenus.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/components/menu/menuitemdelegate.h"
#include "kit/components/menu/menuvariants.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>

namespace SableQt {

QList<EditAction> editMenuActions(bool canPaste, bool hasText, bool hasSelection, bool isEditable)
{
    if (!hasText)
        return canPaste && isEditable ? QList<EditAction>{EditAction::Paste} : QList<EditAction>{};
    QList<EditAction> actions;
    if (hasSelection && isEditable)
        actions << EditAction::Cut;
    if (hasSelection)
        actions << EditAction::Copy;
    if (canPaste && isEditable)
        actions << EditAction::Paste;
    if (isEditable)
        actions << EditAction::Undo;
    actions << EditAction::SelectAll;
    return actions;
}

namespace {

// Adds one edit action to the menu; the operation runs when it is triggered.
template<typename Menu, typename Op>
void addEditAction(Menu *menu, EditAction kind, const QString &text, Op op)
{
    SableIcon icon = SableIcon::Cut;
    QKeySequence::StandardKey key = QKeySequence::Cut;
    bool hasIcon = true;
    switch (kind) {
    case EditAction::Cut:
        break;
    case EditAction::Copy:
        icon = SableIcon::Copy;
        key = QKeySequence::Copy;
        break;
    case EditAction::Paste:
        icon = SableIcon::Paste;
        key = QKeySequence::Paste;
        break;
    case EditAction::Undo:
        icon = SableIcon::Cancel;
        key = QKeySequence::Undo;
        break;
    case EditAction::SelectAll:
        hasIcon = false;
        key = QKeySequence::SelectAll;
        break;
    }
    QAction *action = menu->addIconAction(hasIcon ? sableIconToIcon(icon, Theme::Auto) : QIcon(), text);
    action->setShortcut(QKeySequence(key));
    action->setEnabled(true);
    QObject::connect(action, &QAction::triggered, menu, op);
}

} // namespace

// ---------------------------------------------------------------- LineEditMenu

LineEditMenu::LineEditMenu(QLineEdit *edit)
    : RoundMenu(QString(), edit),
      m_lineEdit(edit)
{
    if (edit) {
        m_selectionStart = edit->selectionStart();
        m_selectionLength = int(edit->selectedText().length());
    }
}

QLineEdit *LineEditMenu::lineEdit() const
{
    return m_lineEdit;
}

void LineEditMenu::restoreSelection()
{
    if (m_lineEdit && m_selectionStart >= 0)
        m_lineEdit->setSelection(m_selectionStart, m_selectionLength);
}

void LineEditMenu::build()
{
    clear();
    if (!m_lineEdit)
        return;
    const QClipboard *clipboard = QApplication::clipboard();
    const bool canPaste = clipboard && !clipboard->text().isEmpty();
    const bool hasSelection = m_selectionStart >= 0 && m_selectionLength > 0;
    const QList<EditAction> actions =
        editMenuActions(canPaste, !m_lineEdit->text().isEmpty(), hasSelection, !m_lineEdit->isReadOnly());
    QPointer<QLineEdit> edit = m_lineEdit;
    for (EditAction kind : actions) {
        switch (kind) {
        case EditAction::Cut:
            addEditAction(this, kind, tr("Cut"), [this, edit] {
                restoreSelection();
                if (edit)
                    edit->cut();
            });
            break;
        case EditAction::Copy:
            addEditAction(this, kind, tr("Copy"), [this, edit] {
                restoreSelection();
                if (edit)
                    edit->copy();
            });
            break;
        case EditAction::Paste:
            addEditAction(this, kind, tr("Paste"), [edit] {
                if (edit)
                    edit->paste();
            });
            break;
        case EditAction::Undo:
            addEditAction(this, kind, tr("Cancel"), [edit] {
                if (edit)
                    edit->undo();
            });
            break;
        case EditAction::SelectAll:
            addEditAction(this, kind, tr("Select all"), [edit] {
                if (edit)
                    edit->selectAll();
            });
            break;
        }
    }
}

QAction *LineEditMenu::exec(const QPoint &pos, bool ani, MenuAnimationType aniType)
{
    build();
    if (!menuActions().isEmpty())
        return RoundMenu::exec(pos, ani, aniType);
    close();
    return nullptr;
}

AcrylicLineEditMenu::AcrylicLineEditMenu(QLineEdit *edit)
    : LineEditMenu(edit)
{
    setView(new AcrylicMenuActionListWidget(this));
    applyStyleClass(this, QStringLiteral("AcrylicLineEditMenu"));
}

// ---------------------------------------------------------------- TextEditMenu

TextEditMenu::TextEditMenu(QTextEdit *edit)
    : RoundMenu(QString(), edit),
      m_textEdit(edit)
{
    if (edit) {
        m_selectionStart = edit->textCursor().selectionStart();
        m_selectionEnd = edit->textCursor().selectionEnd();
    }
}

TextEditMenu::TextEditMenu(QPlainTextEdit *edit)
    : RoundMenu(QString(), edit),
      m_textEdit(edit),
      m_isPlainTextEdit(true)
{
    if (edit) {
        m_selectionStart = edit->textCursor().selectionStart();
        m_selectionEnd = edit->textCursor().selectionEnd();
    }
}

namespace {

// Calls f with the edit as whichever of the two types it is.
template<typename F>
void withTextEdit(QWidget *w, bool plain, F f)
{
    if (!w)
        return;
    if (plain) {
        if (auto *e = qobject_cast<QPlainTextEdit *>(w))
            f(e);
    } else if (auto *e = qobject_cast<QTextEdit *>(w)) {
        f(e);
    }
}

} // namespace

void TextEditMenu::restoreSelection()
{
    if (m_selectionStart < 0)
        return;
    const int start = m_selectionStart;
    const int end = m_selectionEnd;
    withTextEdit(m_textEdit, m_isPlainTextEdit, [start, end](auto *e) {
        QTextCursor cursor = e->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        e->setTextCursor(cursor);
    });
}

void TextEditMenu::build()
{
    clear();
    if (!m_textEdit)
        return;
    bool canPaste = false;
    bool hasText = false;
    bool editable = false;
    withTextEdit(m_textEdit, m_isPlainTextEdit, [&](auto *e) {
        canPaste = e->canPaste();
        hasText = !e->toPlainText().isEmpty();
        editable = !e->isReadOnly();
    });
    const QList<EditAction> actions = editMenuActions(canPaste, hasText, m_selectionEnd != m_selectionStart, editable);
    QPointer<QWidget> w = m_textEdit;
    const bool plain = m_isPlainTextEdit;
    for (EditAction kind : actions) {
        switch (kind) {
        case EditAction::Cut:
            addEditAction(this, kind, tr("Cut"), [this, w, plain] {
                restoreSelection();
                withTextEdit(w, plain, [](auto *e) { e->cut(); });
            });
            break;
        case EditAction::Copy:
            addEditAction(this, kind, tr("Copy"), [this, w, plain] {
                restoreSelection();
                withTextEdit(w, plain, [](auto *e) { e->copy(); });
            });
            break;
        case EditAction::Paste:
            addEditAction(this, kind, tr("Paste"), [w, plain] { withTextEdit(w, plain, [](auto *e) { e->paste(); }); });
            break;
        case EditAction::Undo:
            addEditAction(this, kind, tr("Cancel"), [w, plain] { withTextEdit(w, plain, [](auto *e) { e->undo(); }); });
            break;
        case EditAction::SelectAll:
            addEditAction(this, kind, tr("Select all"),
                          [w, plain] { withTextEdit(w, plain, [](auto *e) { e->selectAll(); }); });
            break;
        }
    }
}

QAction *TextEditMenu::exec(const QPoint &pos, bool ani, MenuAnimationType aniType)
{
    build();
    if (!menuActions().isEmpty())
        return RoundMenu::exec(pos, ani, aniType);
    close();
    return nullptr;
}

// ---------------------------------------------------------------- CompleterMenu

CompleterMenu::CompleterMenu(QLineEdit *edit)
    : RoundMenu(QString(), nullptr),
      m_lineEdit(edit)
{
    view()->setItemsViewportMargins(0, 2, 0, 6);
    setUpList();
    installEventFilter(this);
}

void CompleterMenu::setUpList()
{
    MenuActionListWidget *list = view();
    list->setObjectName(QStringLiteral("completerListWidget"));
    list->setItemDelegate(new IndicatorMenuItemDelegate(list));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemHeight(33);
}

QLineEdit *CompleterMenu::lineEdit() const
{
    return m_lineEdit;
}

bool CompleterMenu::setCompletion(QAbstractItemModel *model, int column)
{
    m_indexes.clear();
    QStringList texts;
    if (model) {
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, column);
            texts << model->data(index, Qt::DisplayRole).toString();
            m_indexes.append(index);
        }
    }
    if (texts == m_items && isVisible())
        return false;
    setItems(texts);
    return true;
}

void CompleterMenu::setItems(const QStringList &items)
{
    const QList<QAction *> old = menuActions();
    clear();
    for (QAction *action : old) {
        if (action->parent() == this)
            action->deleteLater();
    }
    m_items = items;
    // In one pass, as a long completion list would otherwise take the square of its length.
    QList<MenuRow> rows;
    rows.reserve(items.size());
    for (const QString &item : items)
        rows.append(MenuRow{QIcon(), item, true});
    const QList<QAction *> actions = addActionRows(rows);
    for (int i = 0; i < actions.size(); ++i) {
        connect(actions.at(i), &QAction::triggered, this, [this, i] {
            close();
            pick(i);
        });
    }
}

void CompleterMenu::pick(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    const QString text = m_items.at(row);
    // A programmatic change: completion follows edits only, so this starts none.
    if (m_lineEdit)
        m_lineEdit->setText(text);
    Q_EMIT activated(text);
    if (row < m_indexes.size())
        Q_EMIT indexActivated(m_indexes.at(row));
}

void CompleterMenu::popup()
{
    if (m_items.isEmpty() || !m_lineEdit) {
        close();
        return;
    }
    QLineEdit *edit = m_lineEdit;
    MenuActionListWidget *list = view();
    if (list->width() < edit->width()) {
        list->setMinimumWidth(edit->width());
        adjustSize();
    }
    const QMargins m = hBoxLayout()->contentsMargins();
    const int x = m.left() + edit->width() / 2 - width() / 2;
    const QPoint down = edit->mapToGlobal(QPoint(x, edit->height() - m.top() + 2));
    const QPoint up = edit->mapToGlobal(QPoint(x, 7));
    const int downHeight = list->visibleItemsHeight(down, MenuAnimationType::FadeInDropDown);
    const int upHeight = list->visibleItemsHeight(up, MenuAnimationType::FadeInPullUp);
    const bool isDown = downHeight >= upHeight;
    const QPoint pos = isDown ? down : up;
    const MenuAnimationType type = isDown ? MenuAnimationType::FadeInDropDown : MenuAnimationType::FadeInPullUp;

    list->adjustSizeAt(pos, type);
    // The sheet squares the corners where the list meets the edit.
    list->setProperty("dropDown", isDown);
    list->style()->unpolish(list);
    list->style()->polish(list);
    list->update();

    adjustSize();
    exec(pos, true, type);

    list->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    edit->setFocus();
}

bool CompleterMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this || event->type() != QEvent::KeyPress || m_forwarding)
        return RoundMenu::eventFilter(watched, event);

    auto *key = static_cast<QKeyEvent *>(event);
    // Typing goes on in the edit while the arrows move the list's current row.
    QPointer<CompleterMenu> self(this);
    m_forwarding = true;
    if (m_lineEdit)
        QApplication::sendEvent(m_lineEdit, event);
    if (self)
        QApplication::sendEvent(view(), event);
    if (!self)
        return true;
    m_forwarding = false;

    if (key->key() == Qt::Key_Escape)
        close();
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        const int row = view()->currentRow();
        if (row >= 0 && row < m_items.size()) {
            close();
            pick(row);
            return true;
        }
    }
    return RoundMenu::eventFilter(watched, event);
}

void CompleterMenu::keyPressEvent(QKeyEvent *event)
{
    QMenu::keyPressEvent(event);
}

AcrylicCompleterMenu::AcrylicCompleterMenu(QLineEdit *edit)
    : CompleterMenu(edit)
{
    setView(new AcrylicCompleterMenuActionListWidget(this));
    setUpList();
    applyStyleClass(this, QStringLiteral("AcrylicCompleterMenu"));
}

} // namespace SableQt
