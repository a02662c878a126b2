#pragma once

#include "core/command/commandencoder.h"
#include "studio/previews/commandpreview.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QAbstractButton;

namespace SableQt {
class ComboBox;
class DropDownPushButton;
class PushButton;
class TableWidget;
} // namespace SableQt

namespace vtl {

// The list of a command's inputs: where each value comes from (an input widget, a data
// point, or an input to be created with the command), its template variable, data type
// and conversion, or for a command that takes one value, the single source of it. Works
// on its own copies; the embedding editor reads the result back.
class CommandInputsEditor : public QWidget
{
    Q_OBJECT

public:
    CommandInputsEditor(const QJsonObject &properties, const QMap<QString, CommandInputSample> &samples,
                        const QStringList &dataTypes, const QJsonArray &widgets, bool allowNewInputs,
                        QWidget *parent = nullptr);
    ~CommandInputsEditor() override;

    QJsonArray inputArray() const;
    void setInputs(const QList<CommandInput> &inputs);
    int inputCount() const { return int(m_inputs.size()); }
    const QList<CommandInput> &inputs() const { return m_inputs; }
    // The given samples plus one for each input to be created that a row uses.
    QMap<QString, CommandInputSample> inputSamples() const;
    // The inputs to be created that some row still uses.
    QMap<QString, PendingCommandInput> pendingInputs() const;
    void setStartAddress(int address);
    // The first problem of the list, with its row made current; empty when it is usable.
    QString validateCommandInputs();

Q_SIGNALS:
    // Both empty, except when a template variable was renamed.
    void changed(const QString &previousVariable, const QString &variable);

private:
    void rebuild();
    void fillSourceChoices(SableQt::ComboBox *box, const QString &reference) const;
    void addExistingInput(const QString &reference);
    void addNewInput(bool dropDown);
    void moveCurrent(int step);
    void removeCurrent();
    void refreshRegisterRanges();
    void updateButtons();
    void selectRow(int row, int column);

    QMap<QString, CommandInputSample> m_samples;
    QMap<QString, QString> m_widgetDataTypes;
    QMap<QString, PendingCommandInput> m_pending;
    QList<CommandInput> m_inputs;
    QStringList m_dataTypes;
    bool m_streamKind = false;
    bool m_singleSource = false;
    bool m_registerList = false;
    bool m_hexKind = false;
    int m_startAddress = 0;
    int m_newInputCounter = 0;

    // Columns of the table; -1 when the command has none.
    int m_variableColumn = -1;
    int m_typeColumn = -1;
    int m_conversionColumn = -1;
    int m_rangeColumn = -1;
    int m_sampleColumn = -1;

    SableQt::TableWidget *m_table = nullptr;
    SableQt::ComboBox *m_singleSourceBox = nullptr;
    SableQt::DropDownPushButton *m_existingButton = nullptr;
    QAbstractButton *m_upButton = nullptr;
    QAbstractButton *m_downButton = nullptr;
    QAbstractButton *m_removeButton = nullptr;
};

// How an existing input is offered: a data point by name, a widget by its title and id.
QString inputChoiceLabel(const QString &reference, const CommandInputSample &sample);
// A new input box with the title.
PendingCommandInput makeLineEditInput(const QString &title);
// The value a drop-down box widget currently selects; invalid when it has no options.
QVariant comboSelectedValue(const QJsonObject &properties, const QJsonObject &enumTables);

} // namespace vtl
