#pragma once

#include "studio/previews/commandpreview.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace SableQt {
class ComboBox;
class ListWidget;
} // namespace SableQt

namespace vtl {

class FrameFieldInputsEditor;

// The frames of a mixed send: HEX templates of the project in send order, each with the
// value sources of its own fields. Works on its own copies; the owner reads toJson().
class FrameSequenceEditor : public QWidget
{
public:
    struct SequenceFrame
    {
        QString templateId;
        QString name; // the template's name, else its id
        FrameFieldInputsEditor *editor = nullptr;
    };

    FrameSequenceEditor(const QJsonObject &templates, const QJsonArray &sequence,
                        const QMap<QString, CommandInputSample> &inputSamples, bool allowNewInputs,
                        QWidget *parent = nullptr);
    ~FrameSequenceEditor() override;

    // Each frame as {sendFrameTemplateId, sendFrameFieldBindings}, in send order.
    QJsonArray toJson() const;
    // The samples of every frame's inputs together.
    QMap<QString, CommandInputSample> mergedSamples() const;
    QMap<QString, PendingCommandInput> pendingInputs() const;
    // The frame shown; -1 when none.
    int currentRow() const;
    const SequenceFrame *currentFrame() const;
    const QList<SequenceFrame> &frames() const { return m_frames; }

    void addFrame(const QString &templateId, const QJsonArray &bindings);
    void moveFrame(int step);
    void removeCurrentFrame();

    std::function<void()> onChanged;
    std::function<void(const QString &)> onFieldSelected;

    SableQt::ComboBox *addBox() const { return m_addBox; }
    SableQt::ListWidget *frameList() const { return m_frameList; }
    QAbstractButton *upButton() const { return m_upButton; }
    QAbstractButton *downButton() const { return m_downButton; }
    QAbstractButton *deleteButton() const { return m_deleteButton; }
    QStackedWidget *frameStack() const { return m_frameStack; }
    QLabel *hintLabel() const { return m_hint; }

private:
    void refreshList(int row);
    void rowChanged(int row);

    QJsonObject m_templates;
    QMap<QString, CommandInputSample> m_inputSamples;
    bool m_allowNewInputs = false;
    QList<SequenceFrame> m_frames;
    SableQt::ComboBox *m_addBox = nullptr;
    SableQt::ListWidget *m_frameList = nullptr;
    QAbstractButton *m_upButton = nullptr;
    QAbstractButton *m_downButton = nullptr;
    QAbstractButton *m_deleteButton = nullptr;
    QStackedWidget *m_frameStack = nullptr;
    QLabel *m_hint = nullptr;
};

} // namespace vtl
