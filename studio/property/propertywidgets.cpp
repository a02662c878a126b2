/*
 * Implements the property panel's editor widgets and the table delegate and validator that go with
 * them. BindingKeyEdit keeps two lists in step, the combo box's own items and a completion model,
 * and translates keys to labels only in the menus, so the text it holds stays the bare key.
 * RecordFieldDelegate builds on that: it opens a BindingKeyEdit in a cell, loads the cell's text
 * and writes the trimmed text back to the model. ProblemLabel recomputes its height on a new text
 * and on each resize, while the validator checks the shape of a number first and its range through
 * the command encoder second.
 */
#include "studio/property/propertywidgets.h"

#include "core/command/modbusvalue.h"
#include "kit/components/edit/editmenus.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/view/itemviews.h"

#include <QAbstractItemModel>
#include <QActionEvent>
#include <QCompleter>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace vtl {

namespace {

constexpr int kVisibleRows = 12;

} // namespace

BindingKeyEdit::BindingKeyEdit(QWidget *parent)
    : SableQt::EditableComboBox(parent)
    , m_completionModel(new QStandardItemModel(this))
{
    auto *completer = new QCompleter(m_completionModel, this);
    // Matching on the labels: a user finds "Outlet temperature" by "temp" and gets its key.
    completer->setCompletionRole(Qt::UserRole);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // A hit may start anywhere in the label, so "temp" finds "Outlet temperature" as well as
    // "Temperature".
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(kVisibleRows);
    setCompleter(completer);
    setMaxVisibleItems(kVisibleRows);
}

BindingKeyEdit::~BindingKeyEdit() = default;

void BindingKeyEdit::setKeys(const QStringList &keys, const QString &placeholder,
                             const QHash<QString, QString> &labels)
{
    setPlaceholderText(placeholder);
    if (keys == m_keys && labels == m_labels)
        return;
    // Emptying and refilling the list would otherwise look like edits to whoever listens to this
    // box.
    const QSignalBlocker blocker(this);
    // Text and cursor are read before clear(), which would lose them.
    const QString typed = text();
    const int cursor = cursorPosition();
    clear();
    m_completionModel->clear();
    m_keys = keys;
    m_labels = labels;
    for (const QString &key : keys) {
        addItem(key);
        auto *row = new QStandardItem(key);
        // A key without a label is stored under itself; without that fallback typing could never
        // find it.
        row->setData(labels.value(key, key), Qt::UserRole);
        m_completionModel->appendRow(row);
    }
    // With the signals blocked the combo box cannot follow its own text, so the choice is
    // put back explicitly.
    const int match = findText(typed);
    // The search runs over bare keys. Typed text that is no key in the new list stays in the field
    // with no item selected, index -1.
    if (match >= 0) {
        setCurrentIndex(match);
    } else {
        setCurrentIndex(-1);
        setText(typed);
        setPlaceholderTextFlag(typed.isEmpty());
    }
    setCursorPosition(cursor);
}

bool BindingKeyEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The menus make their rows from the action text right after the action joined them, so
    // a label put in here is what the user reads; picking still writes the key.
    if (event->type() == QEvent::ActionAdded && qobject_cast<SableQt::RoundMenu *>(watched)) {
        // The lookup goes by the action's text, which is the key at this moment; texts that are no
        // labelled key pass unchanged.
        QAction *action = static_cast<QActionEvent *>(event)->action();
        const auto label = action ? m_labels.constFind(action->text()) : m_labels.constEnd();
        if (label != m_labels.constEnd())
            action->setText(*label);
    }
    return SableQt::EditableComboBox::eventFilter(watched, event);
}

SableQt::CompleterMenu *BindingKeyEdit::createCompleterMenu()
{
    // The event filter sees only menus it is installed on, so both menu factories attach it before
    // any rows are added by their callers.
    SableQt::CompleterMenu *menu = SableQt::EditableComboBox::createCompleterMenu();
    if (menu)
        menu->installEventFilter(this);
    return menu;
}

SableQt::ComboBoxMenu *BindingKeyEdit::createComboMenu()
{
    SableQt::ComboBoxMenu *menu = SableQt::EditableComboBox::createComboMenu();
    if (menu)
        menu->installEventFilter(this);
    return menu;
}

ProblemLabel::ProblemLabel(QWidget *parent)
    : SableQt::CaptionLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextColor(QColor(196, 43, 28), QColor(255, 153, 164));
}

ProblemLabel::~ProblemLabel() = default;

void ProblemLabel::setProblemText(const QString &text)
{
    setText(text);
    fitHeight();
}

// Wraps the text at the inner width and fixes the height to the result: at 200 px wide with no
// margins, three lines of 16 px give 48. Fixing the height can trigger another resize and thus
// another call, but the width is unchanged, so the second pass finds the same height and it
// settles.
void ProblemLabel::fitHeight()
{
    if (text().isEmpty())
        return;
    const QMargins contents = contentsMargins();
    // At least 1, since margins can exceed the width before the label is laid out.
    const int available = std::max(1, width() - 2 * margin() - contents.left() - contents.right());
    const QRect measured = QFontMetrics(font()).boundingRect(QRect(0, 0, available, 0xFFFFFF),
                                                             int(alignment() | Qt::TextWordWrap), text());
    setFixedHeight(2 * margin() + measured.height() + contents.top() + contents.bottom());
}

void ProblemLabel::resizeEvent(QResizeEvent *event)
{
    SableQt::CaptionLabel::resizeEvent(event);
    fitHeight();
}

// Remembers the delegate the table has at construction and paints through it, so that delegate
// must outlive this one.
RecordFieldDelegate::RecordFieldDelegate(QStringList keys, QHash<QString, QString> labels,
                                         SableQt::TableWidget *table)
    : SableQt::TableItemDelegate(table)
    , m_keys(std::move(keys))
    , m_labels(std::move(labels))
    , m_viewDelegate(table->itemDelegate())
{
}

RecordFieldDelegate::~RecordFieldDelegate() = default;

void RecordFieldDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // Hover and selection look like the other columns: the table's own delegate keeps them.
    m_viewDelegate->paint(painter, option, index);
}

QWidget *RecordFieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &) const
{
    auto *edit = new BindingKeyEdit(parent);
    edit->setKeys(m_keys, QString(), m_labels);
    return edit;
}

void RecordFieldDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The cast relies on createEditor, which makes nothing but BindingKeyEdit.
    auto *edit = static_cast<BindingKeyEdit *>(editor);
    edit->setCurrentText(index.model() ? index.data(Qt::EditRole).toString() : QString());
}

void RecordFieldDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<BindingKeyEdit *>(editor)->text().trimmed(), Qt::EditRole);
}

CommitOnFocusOutEdit::CommitOnFocusOutEdit(QWidget *parent)
    : SableQt::PlainTextEdit(parent)
{
}

CommitOnFocusOutEdit::~CommitOnFocusOutEdit() = default;

void CommitOnFocusOutEdit::focusOutEvent(QFocusEvent *event)
{
    // The base class finishes its focus handling first; commit is optional and runs last, even if
    // the text did not change.
    SableQt::PlainTextEdit::focusOutEvent(event);
    if (commit)
        commit();
}

ModbusIntegerValidator::ModbusIntegerValidator(const QString &dataType, QObject *parent)
    : QRegularExpressionValidator(
          QRegularExpression(dataType == QLatin1String("uint64") ? QStringLiteral("[+]?[0-9]*")
                                                                 : QStringLiteral("[+-]?[0-9]*")),
          parent)
    , m_dataType(dataType)
{
}

ModbusIntegerValidator::~ModbusIntegerValidator() = default;

QValidator::State ModbusIntegerValidator::validate(QString &input, int &position) const
{
    // Every prefix of a valid number matches too, so a wrong character, such as the minus in "-5"
    // for "uint64", is refused as it is typed.
    const State shape = QRegularExpressionValidator::validate(input, position);
    if (shape != Acceptable)
        return shape;
    // Digits alone may still lie outside the type: "+", "" and 2^64 are on their way.
    return CommandEncoder::encodeModbusValue(input, m_dataType, QString(), nullptr, 1.0, 0.0) ? Acceptable
                                                                                              : Intermediate;
}

} // namespace vtl
