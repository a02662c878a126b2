#pragma once

#include "core/parsing/hexframeformat.h"
#include "studio/previews/commandpreview.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace SableQt {
class ComboBox;
class PushButton;
class TableWidget;
} // namespace SableQt

namespace vtl {

// Where each field of a HEX send template takes its value from: the template's default,
// a fixed value typed here, or a command input (existing, or an input box to be created).
// Bindings of fields the template does not have are kept and shown as unavailable.
class FrameFieldInputsEditor : public QWidget
{
    Q_OBJECT

public:
    FrameFieldInputsEditor(const QJsonArray &bindings, const QMap<QString, CommandInputSample> &samples,
                           bool allowNewInputs, bool withConversion, QWidget *parent = nullptr);
    ~FrameFieldInputsEditor() override;

    // The format is absent when the template is missing or not HEX.
    void setTemplate(const std::optional<HexFrameFormat> &format, const QJsonObject &parserConfig);
    QJsonArray bindings() const;
    // The template's fillable fields, then fields bound here that the template lacks.
    const QStringList &fieldNames() const { return m_fieldNames; }
    QMap<QString, CommandInputSample> inputSamples() const;
    QMap<QString, PendingCommandInput> pendingInputs() const;
    void selectField(const QString &name);
    // The first bound input that exists nowhere; empty when every bound input exists.
    QString checkFieldInputSources() const;

Q_SIGNALS:
    void changed();
    void fieldSelected(const QString &name);

private:
    void rebuild();
    void refreshValueCell(int row);
    void setFieldSource(int row, int index);
    void createInputForCurrentField();
    void rowSelected(int row);
    QString zeroValueText(const QString &name) const;
    int rowOf(const QString &name) const;

    QMap<QString, CommandInputSample> m_samples;
    QMap<QString, PendingCommandInput> m_pending;
    QMap<QString, QJsonObject> m_fieldInputs;
    QMap<QString, HexField> m_templateFields;
    QJsonObject m_sendDefaults;
    QStringList m_requiredFields;
    QStringList m_fieldNames;
    bool m_withConversion = false;
    int m_headerSize = 0;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::PushButton *m_newInputButton = nullptr;
};

} // namespace vtl
