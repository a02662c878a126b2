#pragma once

// A small plant for the send configuration editor: one card of each kind a command can
// go to, a HEX and a text frame template, writable data points, and the CAN database of
// the command previews.
#include "core/can/candatabase.h"
#include "core/can/cansignalset.h"
#include "core/project/project.h"
#include "studio/previews/commandpreview.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "common/testpaths.h"

namespace sendtest {

inline QJsonObject card(const QString &id, const QString &type, const QJsonObject &properties = {})
{
    return QJsonObject{{"id", id}, {"type", type}, {"properties", properties}};
}

// Header AA 55, speed (uint16) at 2, mode (uint8) at 4, footer 0D.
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

inline vtl::CanSignalSet signalSet()
{
    QString error;
    std::optional<vtl::CanDatabase> db =
        vtl::readDbcFile(vtltest::sourcePath("tests/studio/previews/data/send.dbc"), &error);
    if (!db)
        qFatal("fixture DBC does not read: %s", qPrintable(error));
    const std::optional<vtl::CanSignalSet> set =
        vtl::buildCanSignalSet(QSharedPointer<const vtl::CanDatabase>::create(std::move(*db)), QString(), &error);
    if (!set)
        qFatal("signal set: %s", qPrintable(error));
    return *set;
}

inline vtl::CanPreviewSource canSource(const QString &card = QStringLiteral("can"))
{
    vtl::CanPreviewSource s;
    s.cardId = card;
    s.signalSet = signalSet();
    return s;
}

} // namespace sendtest
