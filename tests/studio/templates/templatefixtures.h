#pragma once

// What the template tests share: templates and projects written as JSON, and a receive
// format editor that the test scripts in place of the real one.
#include "core/project/project.h"
#include "studio/templates/receiveframeeditor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <functional>
#include <optional>

namespace templatetest {

inline QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

inline QJsonArray array(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).array();
}

// A HEX template: header and fields as [name, offset, length, type].
inline QJsonObject hexTemplate(const QString &name, const QString &header, const QJsonArray &fields,
                               const QJsonObject &extra = QJsonObject())
{
    QJsonObject config{{"header", header}, {"footer", "55AA"}, {"fields", fields}};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        config.insert(it.key(), it.value());
    return QJsonObject{{"name", name}, {"parser", "hex"}, {"parserConfig", config}};
}

inline QJsonObject lineTemplate(const QString &name)
{
    return QJsonObject{{"name", name}, {"parser", "line"}, {"parserConfig", QJsonObject()}};
}

inline QJsonArray field(const QString &name, int offset, int length, const QString &type)
{
    return QJsonArray{name, offset, length, type};
}

// One uint16 field "Temp" at offset 0.
inline const QJsonArray kTempFields{field("Temp", 0, 2, "uint16")};

inline vtl::Project project(const QByteArray &widgets, const QJsonObject &templates,
                            const QByteArray &logic = QByteArray())
{
    vtl::Project p;
    p.widgets = array(widgets);
    p.frameTemplates = templates;
    if (!logic.isEmpty())
        p.logic = object(logic);
    return p;
}

// Installs a scripted receive format editor for the lifetime of the object and records
// every call it gets.
class FakeReceiveEditor
{
public:
    struct Call
    {
        vtl::LinkParser::Format format;
        QString note;
        vtl::FrameEditorOptions options;
    };
    using Script = std::function<std::optional<vtl::ReceiveFrameEdit>(const Call &, QWidget *)>;

    explicit FakeReceiveEditor(Script script)
        : m_script(std::move(script))
    {
        m_previous = vtl::setReceiveFrameFormatEditor(
            [this](const vtl::LinkParser::Format &format, const QString &note,
                   const std::optional<vtl::ReceiveValueSettings> &, QWidget *parent,
                   const vtl::FrameEditorOptions &options) {
                calls.append(Call{format, note, options});
                return m_script(calls.constLast(), parent);
            });
    }
    ~FakeReceiveEditor() { vtl::setReceiveFrameFormatEditor(m_previous); }

    QList<Call> calls;

private:
    Script m_script;
    vtl::ReceiveFrameFormatEditor m_previous;
};

// What an editor hands back when the user saves the format with the given name.
inline vtl::ReceiveFrameEdit savedAs(const QString &name, const vtl::LinkParser::Format &format,
                                     const QString &sample = QString())
{
    return vtl::ReceiveFrameEdit{format.parseMode, format.parserConfig, QJsonObject(), name, sample};
}

} // namespace templatetest
