#pragma once

#include "core/binding/bindingspec.h"
#include "kit/components/edit/textedit.h"

#include <QJsonObject>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QTableWidget;

namespace SableQt {
class BodyLabel;
}

namespace vtl {

class FrameBytesView;
class FrameCoveragePreview;
class FrameDiagram;
class ReceivePreview;
struct FrameFieldRow;

// The field a user picked in a receive preview: a key, or a JSON path.
struct ReceiveFieldChoice
{
    QString key;
    bool isPath = false;
};

// The sample editor of a receive preview; a paste reports the sample it replaced.
class ReceiveSampleEdit : public SableQt::PlainTextEdit
{
public:
    ReceiveSampleEdit(ReceivePreview *preview, QWidget *parent);

protected:
    void insertPastedText(const QString &text) override;

private:
    ReceivePreview *m_preview;
};

// Tries a sample message against a receive format: one HEX frame checked byte by byte,
// or one text line / JSON document cut into keys and paths. With a value binding it
// also shows the field the binding reads and the value it would give.
class ReceivePreview : public QWidget
{
    Q_OBJECT

public:
    // Roles of the field table's first column.
    enum Role {
        PartKeyRole = Qt::UserRole,
        FieldKeyRole = Qt::UserRole + 1,
        IsPathRole = Qt::UserRole + 2,
        FieldIndexRole = Qt::UserRole + 3,
        PathEligibleRole = Qt::UserRole + 4,
        // On the HEX cells: the part kind and tint of the background, as a QPoint.
        PartColourRole = Qt::UserRole + 5,
    };

    ReceivePreview(bool hexFrame, QWidget *parent = nullptr);
    ~ReceivePreview() override;

    bool isHexFrame() const { return m_hexFrame; }
    // The preview edits a frame template: its fields show without a valid sample and
    // clicked bytes are marked. Set once, right after construction.
    void setTemplateMode(bool on = true);
    bool templateMode() const { return m_templateMode; }
    void addHeaderWidget(QWidget *widget);

    void setSettings(const QJsonObject &parserConfig, std::optional<BindingSpec> valueBinding,
                     bool strictConversion, bool rawBytes);
    void setSampleText(const QString &text);
    // Empty while the sample shown was generated: that is never the user's sample.
    QString sampleText() const;
    bool isSampleGenerated() const { return m_sampleGenerated; }
    void regenerateSample();
    void revealSelection();
    void selectFieldIndex(int index);
    std::optional<ReceiveFieldChoice> currentField() const;
    int currentFieldIndex() const;
    QByteArray clickedByte() const;
    // The clicked byte's index in the whole sample frame; -1 when clickedByte() is empty.
    int clickedByteIndex() const { return clickedByte().isEmpty() ? -1 : m_clickedByteIndex; }
    // Selects the only row that can be bound, when there is exactly one.
    void selectSingleCandidate();
    // Checks the sample again and reports the selection as changed.
    void recheck();

    const QJsonObject &parserConfig() const { return m_parserConfig; }
    const std::optional<BindingSpec> &valueBinding() const { return m_valueBinding; }
    bool strictConversion() const { return m_strictConversion; }
    bool rawBytes() const { return m_rawBytes; }
    int valueRow() const { return m_valueRow; }

    SableQt::PlainTextEdit *sampleEdit() const;
    SableQt::BodyLabel *statusLabel() const { return m_status; }
    SableQt::BodyLabel *valueLabel() const { return m_valueLabel; }
    QTableWidget *fieldTable() const { return m_table; }
    // Null in the text kind.
    FrameDiagram *frameDiagram() const { return m_diagram; }
    FrameBytesView *bytesView() const;
    FrameCoveragePreview *coveragePreview() const { return m_coverage; }

Q_SIGNALS:
    void selectionChanged();
    void sampleEdited();
    void samplePasted(const QString &previousSample);

private:
    friend void checkHexSample(ReceivePreview &preview);
    friend void checkTextSample(ReceivePreview &preview);
    friend void sampleValueText(ReceivePreview &preview, const QString &source, const QVariant &value);
    friend class ReceiveSampleEdit;

    void markValueRow(int row);
    void onCurrentRowChanged(int row);
    void onByteClicked(int index);
    void onPartClicked(const QString &key);
    void onSampleChanged();

    const bool m_hexFrame;
    bool m_sampleGenerated = false;
    bool m_templateMode = false;
    bool m_strictConversion = false;
    bool m_rawBytes = false;
    int m_valueRow = -1;
    int m_clickedByteIndex = -1;
    QJsonObject m_parserConfig;
    std::optional<BindingSpec> m_valueBinding;

    QHBoxLayout *m_headerRow = nullptr;
    ReceiveSampleEdit *m_sampleEdit = nullptr;
    SableQt::BodyLabel *m_status = nullptr;
    SableQt::BodyLabel *m_valueLabel = nullptr;
    FrameDiagram *m_diagram = nullptr;
    FrameCoveragePreview *m_coverage = nullptr;
    QTableWidget *m_table = nullptr;
};

} // namespace vtl
