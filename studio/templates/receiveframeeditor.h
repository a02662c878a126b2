#pragma once

#include "core/parsing/parser.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The visual receive-format editor as the template edits open it. The editor itself lives
// with the binding editors; the Studio installs it here once, and tests install their own.
namespace vtl {

// The value binding edited beside a receive format, with the receiver's widget type (it
// decides the value modes offered) and whether it belongs to a data point.
struct ReceiveValueSettings
{
    QJsonObject binding;
    QString widgetType;
    bool forDataPoint = false;
};

struct FrameEditorOptions
{
    QString templateName;
    QStringList takenNames;
    QString sampleText;
    bool existingTemplate = false;
    // Problem text of a candidate format, empty when it may be saved.
    std::function<QString(const LinkParser::Format &)> check;
    // Before accepting: the edited format, per edited field the stored field it came from
    // (-1 for a new one) and the editor as parent; false keeps the editor open.
    std::function<bool(const LinkParser::Format &, const QList<qint64> &, QWidget *)> review;
};

struct ReceiveFrameEdit
{
    QString parseMode;
    QJsonObject parserConfig;
    QJsonObject valueSettings;
    QString templateName;
    QString sampleText;
};

using ReceiveFrameFormatEditor = std::function<std::optional<ReceiveFrameEdit>(
    const LinkParser::Format &, const QString &note, const std::optional<ReceiveValueSettings> &, QWidget *,
    const FrameEditorOptions &)>;

// Installs the editor (an empty function removes it); returns the one it replaces.
ReceiveFrameFormatEditor setReceiveFrameFormatEditor(ReceiveFrameFormatEditor editor);
// Opens the installed editor; none when it was cancelled or no editor is installed.
std::optional<ReceiveFrameEdit> openReceiveFrameFormatEditor(const LinkParser::Format &format, const QString &note,
                                                             const std::optional<ReceiveValueSettings> &settings,
                                                             QWidget *parent, const FrameEditorOptions &options);

} // namespace vtl
