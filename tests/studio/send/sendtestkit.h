#pragma once

// A small plant for the send configuration editor: one card of each kind a command can
// go to, a HEX and a text frame template, writable data points, and the CAN database of
// the command previews.
#include "core/can/candatabase.h"
#include "core/can/cansignalset.h"
#include "core/project/project.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/commandpreview.h"
#include "studio/send/frametemplateeditor_p.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <memory>

#include "common/testpaths.h"

namespace sendtest {

inline QJsonObject card(const QString &id, const QString &type, const QJsonObject &properties = {})
{
    return QJsonObject{{"id", id}, {"type", type}, {"properties", properties}};
}

// Header AA 55, then speed (uint16) and mode (uint8) at data offsets 2 and 4, footer 0D.
inline QJsonObject hexTemplate(const QString &name)
{
    return QJsonObject{
        {"name", name},
        {"parser", "hex"},
        {"parserConfig",
         QJsonObject{{"header", "AA55"},
                     {"footer", "0D"},
                     {"fields", QJsonArray{QJsonArray{"speed", 2, 2, "uint16"}, QJsonArray{"mode", 4, 1, "uint8"}}}}}};
}

inline QJsonObject lineTemplate(const QString &name)
{
    return QJsonObject{{"name", name}, {"parser", "line"}, {"parserConfig", QJsonObject{}}};
}

inline QJsonObject mbPoint(const QString &name, const QJsonObject &extra = {})
{
    QJsonObject binding{{"parseMode", "Modbus"}, {"mbArea", "保持寄存器"}, {"mbRegIndex", 10}, {"sourceCardId", "rtu"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        binding.insert(it.key(), it.value());
    return QJsonObject{{"name", name}, {"binding", binding}};
}

inline vtl::Project plant()
{
    vtl::Project p;
    p.widgets = QJsonArray{card("serial", "SerialConfigCard"), card("can", "CanConfigCard"),
                           card("rtu", "SerialConfigCard", {{"defaultParser", "modbus"}}),
                           card("plc", "S7ConfigCard")};
    p.frameTemplates = QJsonObject{{"tplSpeed", hexTemplate("Speed frame")},
                                   {"tplMode", hexTemplate("Mode frame")},
                                   {"tplLine", lineTemplate("Line frame")}};
    p.logic = QJsonObject{{"points", QJsonArray{mbPoint("HR")}}};
    return p;
}

inline vtl::CanSignalSet signalSet(const char *dbc = "tests/studio/previews/data/send.dbc")
{
    QString error;
    std::optional<vtl::CanDatabase> db = vtl::readDbcFile(vtltest::sourcePath(dbc), &error);
    if (!db)
        qFatal("fixture DBC does not read: %s", qPrintable(error));
    const std::optional<vtl::CanSignalSet> set =
        vtl::buildCanSignalSet(QSharedPointer<const vtl::CanDatabase>::create(std::move(*db)), QString(), &error);
    if (!set)
        qFatal("signal set: %s", qPrintable(error));
    return *set;
}

inline vtl::CanPreviewSource canSource(const QString &card = QStringLiteral("can"),
                                       const char *dbc = "tests/studio/previews/data/send.dbc")
{
    vtl::CanPreviewSource s;
    s.cardId = card;
    s.signalSet = signalSet(dbc);
    return s;
}

// The editor of one widget over a window of its own; everything goes with the holder.
struct Editor
{
    std::unique_ptr<QWidget> window;
    std::unique_ptr<vtl::CanvasItem> item;
    vtl::FrameTemplateEditor *dialog = nullptr;

    vtl::FrameTemplateEditor *operator->() const { return dialog; }
};

inline Editor openEditor(const QJsonObject &properties, const vtl::Project &project = plant(),
                         const QList<vtl::CanPreviewSource> &sources = {},
                         const QMap<QString, vtl::CommandInputSample> &samples = {},
                         const QString &type = QStringLiteral("PushButton"))
{
    Editor e;
    e.window = std::make_unique<QWidget>();
    e.window->resize(1300, 900);
    e.item = std::make_unique<vtl::CanvasItem>(type, properties, QStringLiteral("w1"), QString());
    e.dialog = new vtl::FrameTemplateEditor(e.item.get(), project, sources, samples, true, e.window.get());
    return e;
}

inline QJsonObject input(const QString &id, const QString &variable, const QString &dataType = QStringLiteral("uint16"))
{
    return QJsonObject{{"inputId", id}, {"variable", variable}, {"dataType", dataType}};
}

inline vtl::CommandInput commandInput(const QString &id, const QString &variable,
                                      const QString &dataType = QStringLiteral("uint16"))
{
    vtl::CommandInput in;
    in.inputId = id;
    in.variable = variable;
    in.dataType = dataType;
    return in;
}

} // namespace sendtest
