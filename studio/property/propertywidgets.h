#pragma once

// The small editor widgets of the property panel. They belong to the panel's own sources
// (its builders, row rules and record editors); nothing else includes this header.
#include "kit/components/basic/label.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/view/itemdelegate.h"

#include <QHash>
#include <QRegularExpressionValidator>
#include <QString>
#include <QStringList>

#include <functional>

class QStandardItemModel;

namespace SableQt {
class TableWidget;
} // namespace SableQt

namespace vtl {

// An editable drop-down of receive keys and point names. Typing filters the keys by their
// labels (a key without a label by itself); the menus show labels, the field always gets
// the bare key.
class BindingKeyEdit : public SableQt::EditableComboBox
{
public:
    explicit BindingKeyEdit(QWidget *parent = nullptr);
    ~BindingKeyEdit() override;

    // The placeholder always; the items only when keys or labels differ from the last
    // call, signals blocked and the typed text kept, so a refresh never disturbs typing.
    void setKeys(const QStringList &keys, const QString &placeholder, const QHash<QString, QString> &labels);
    const QStringList &keys() const { return m_keys; }
    const QHash<QString, QString> &labels() const { return m_labels; }
    QStandardItemModel *completionModel() const { return m_completionModel; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    SableQt::CompleterMenu *createCompleterMenu() override;
    SableQt::ComboBoxMenu *createComboMenu() override;

private:
    QStandardItemModel *m_completionModel;
    QStringList m_keys;
    QHash<QString, QString> m_labels;
};

// The red caption under a row that shows its problem; the height follows the wrapped text.
// Problem texts may quote project and device text, so they are shown as plain text.
class ProblemLabel : public SableQt::CaptionLabel
{
public:
    explicit ProblemLabel(QWidget *parent = nullptr);
    ~ProblemLabel() override;

    void setProblemText(const QString &text);
    // An empty text keeps the height it had.
    void fitHeight();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The key column of a record-list table: painted by the table's own delegate, edited with
// a BindingKeyEdit.
class RecordFieldDelegate : public SableQt::TableItemDelegate
{
public:
    RecordFieldDelegate(QStringList keys, QHash<QString, QString> labels, SableQt::TableWidget *table);
    ~RecordFieldDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList m_keys;
    QHash<QString, QString> m_labels;
    SableQt::TableItemDelegate *m_viewDelegate;
};

// A multi-line edit that runs commit whenever it loses the focus.
class CommitOnFocusOutEdit : public SableQt::PlainTextEdit
{
public:
    explicit CommitOnFocusOutEdit(QWidget *parent = nullptr);
    ~CommitOnFocusOutEdit() override;

    std::function<void()> commit;

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

// Input of a 64-bit Modbus integer: digits with an optional sign ("uint64": plus only),
// acceptable only when the command encoder takes the text for the data type.
class ModbusIntegerValidator : public QRegularExpressionValidator
{
public:
    ModbusIntegerValidator(const QString &dataType, QObject *parent = nullptr);
    ~ModbusIntegerValidator() override;

    State validate(QString &input, int &position) const override;
    const QString &dataType() const { return m_dataType; }

private:
    QString m_dataType;
};

} // namespace vtl
