/*
 * Builds the fixtures of the send editor as plain JSON and opens an editor on them. plant() puts
 * cards, frame templates and a data point into a project, openEditor() lays a dialog over one
 * widget's properties, and showcase() supplies ready-made properties for it. The pieces are tied
 * together by id strings: a commandTargetId names a card of plant(), a sendFrameTemplateId one of
 * its frame templates, and an inputId such as speedBox a card that only showcasePlant() adds.
 * Change an id on both sides or the reference dangles. Nothing is shared between calls, as each
 * builds its objects anew.
 */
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
    // A field row is name, offset, size in bytes and type. Speed takes two bytes from offset 2, so
    // mode starts at 4; a changed size has to move the fields after it.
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
    // insert() replaces a key that is already there, so extra can override a default as well as
    // add to it: {"mbRegIndex", 20} gives register 20 and leaves the other three entries as they
    // are.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        binding.insert(it.key(), it.value());
    return QJsonObject{{"name", name}, {"binding", binding}};
}

inline vtl::Project plant()
{
    vtl::Project p;
    // "serial" and "rtu" are cards of the same type, told apart by the defaultParser property
    // alone. Their ids are what commandTargetId and sourceCardId refer to.
    p.widgets = QJsonArray{card("serial", "SerialConfigCard"), card("can", "CanConfigCard"),
                           card("rtu", "SerialConfigCard", {{"defaultParser", "modbus"}}),
                           card("plc", "S7ConfigCard")};
    // The keys are the template ids stored in widgets; the names inside are what the frame list
    // shows. Two HEX templates beside one line template let a test see that the latter is filtered
    // out.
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
    // qFatal() ends the whole program, so the dereference below is reached only with a database.
    // QVERIFY cannot be used here: it returns without a value, which a function with a result does
    // not allow.
    if (!db)
        qFatal("fixture DBC does not read: %s", qPrintable(error));
    // The database is moved into the shared pointer, so db must not be read after this statement.
    const std::optional<vtl::CanSignalSet> set =
        vtl::buildCanSignalSet(QSharedPointer<const vtl::CanDatabase>::create(std::move(*db)), QString(), &error);
    if (!set)
        qFatal("signal set: %s", qPrintable(error));
    return *set;
}

// The default card id is that of the CAN card in plant(). A source for another project has to be
// given the matching id.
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
    // The two owning pointers make the holder movable but not copyable. The objects stay at their
    // heap addresses when it is returned from openEditor(), so the pointers the dialog received
    // remain valid. The holder must outlive every use of dialog.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<vtl::CanvasItem> item;
    vtl::FrameTemplateEditor *dialog = nullptr;

    // Lets a test write e->partsTable for a member of the dialog. A const holder still gives a
    // non-const dialog, which is why tests can declare the holder const and edit through it.
    vtl::FrameTemplateEditor *operator->() const { return dialog; }
};

inline Editor openEditor(const QJsonObject &properties, const vtl::Project &project = plant(),
                         const QList<vtl::CanPreviewSource> &sources = {},
                         const QMap<QString, vtl::CommandInputSample> &samples = {},
                         const QString &type = QStringLiteral("PushButton"))
{
    Editor e;
    e.window = std::make_unique<QWidget>();
    // The window is sized but never shown, so isVisible() would be false for everything in it;
    // tests have to ask isHidden() instead.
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

// The widgets the screenshot program and the text-fit test show, by name: hexfields,
// hexparts, can, modbus, sequence, s7; anything else gives the text command.
inline QJsonObject showcase(const QString &which)
{
    // Both fields of tplSpeed get a fixed value, so this view needs no input boxes.
    if (which == QLatin1String("hexfields"))
        return {{"commandMode", "HEX"},
                {"commandTargetId", "serial"},
                {"sendFrameTemplateId", "tplSpeed"},
                {"sendUseTemplateFields", true},
                {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "speed"}, {"value", "1200"}},
                                                      QJsonObject{{"field", "mode"}, {"value", "2"}}}}};
    // No sendFrameTemplateId here: the frame is put together from the widget's own header, tail,
    // checksum and template. {p1} is the variable of the speedBox input, so the two names must
    // stay equal.
    if (which == QLatin1String("hexparts"))
        return {{"commandMode", "HEX"},
                {"commandTargetId", "serial"},
                {"frameHeader", "AA55"},
                {"frameTail", "0D"},
                {"dataType", "uint16"},
                {"txFrame", QJsonObject{{"checksum", "和校验"}, {"checksumStart", 0}, {"checksumEndian", "大端(BE)"}}},
                {"commandTemplate", "01 {p1} 02"},
                {"commandInputs", QJsonArray{QJsonObject{{"inputId", "speedBox"}, {"dataType", "uint16"}, {"variable", "p1"}}}}};
    if (which == QLatin1String("can"))
        return {{"commandMode", "CAN"}, {"canId", "Engine"}, {"command", "Speed=12.5,Gear=3"}};
    // A float32 fills two 16-bit Modbus registers and a uint16 one, so the two inputs together
    // need three registers, which calls for a function that writes several at once.
    if (which == QLatin1String("modbus"))
        return {{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}, {"mbSlave", 3}, {"mbAddress", 100},
                {"commandTargetId", "rtu"},
                {"commandInputs", QJsonArray{QJsonObject{{"inputId", "speedBox"}, {"dataType", "float32"}, {"variable", "p1"}},
                                             QJsonObject{{"inputId", "modeBox"}, {"dataType", "uint16"}, {"variable", "p2"}}}}};
    // Each step names its own template and carries its own bindings. Only one field per frame is
    // bound, which leaves the other field of each frame without a value.
    if (which == QLatin1String("sequence"))
        return {{"commandMode", "HEX"},
                {"commandTargetId", "serial"},
                {"sendFrameSequence",
                 QJsonArray{QJsonObject{{"sendFrameTemplateId", "tplSpeed"},
                                        {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "speed"}, {"value", "300"}}}}},
                            QJsonObject{{"sendFrameTemplateId", "tplMode"},
                                        {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "mode"}, {"value", "4"}}}}}}}};
    if (which == QLatin1String("s7"))
        return {{"commandMode", "S7"}, {"commandTargetId", "plc"},
                {"s7Command", QJsonObject{{"address", "DB1.DBD0"}, {"dataType", "REAL"}, {"value", "12.5"}}}};
    // Reached for "text" and for any name not matched above, so a misspelt name shows this command
    // rather than an error.
    return {{"commandMode", "文本"},
            {"commandTargetId", "serial"},
            {"commandInputs", QJsonArray{QJsonObject{{"inputId", "speedBox"}, {"dataType", "uint16"}, {"variable", "speed"}}}},
            {"commandTemplate", "SET speed={speed}"}};
}


// The plant with the two input boxes the showcase widgets use, and their samples.
inline vtl::Project showcasePlant()
{
    // The title and text of each box repeat the label and value in showcaseSamples(). Change them
    // together, or the card and its sample disagree.
    vtl::Project project = plant();
    project.widgets.append(card("speedBox", "LineEdit", {{"title", "转速设定"}, {"text", "1200"}}));
    project.widgets.append(card("modeBox", "LineEdit", {{"title", "运行模式"}, {"text", "2"}}));
    return project;
}

inline QMap<QString, vtl::CommandInputSample> showcaseSamples()
{
    QMap<QString, vtl::CommandInputSample> samples;
    // The key must equal the inputId used by the showcase widgets. The value is a string, as typed
    // into a line edit, even where the input's data type is numeric.
    samples.insert("speedBox", vtl::CommandInputSample{QVariant("1200"), QStringLiteral("转速设定"), std::nullopt});
    samples.insert("modeBox", vtl::CommandInputSample{QVariant("2"), QStringLiteral("运行模式"), std::nullopt});
    return samples;
}

} // namespace sendtest
