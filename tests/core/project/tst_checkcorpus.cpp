// The project check over a corpus of broken projects, in every mode, against the answers
// recorded in data/check_corpus.txt: which projects pass, the one message of each refusal,
// and what a passing check hands back (upgrades included). The corpus is made here from
// seed projects (every catalog type with its defaults and a set of bindings, commands and
// curves; the examples; the format fixtures) by replacing, one at a time, the value under
// every path of the seed with each of a set of wrong, empty or borrowed values, or by
// removing it.
//
// The record is the check's answer as it stood; a change that is meant to keep every
// answer (a faster check) must leave it as it is.
//   VTL_CHECK_CORPUS_DUMP=<file>  write the answers of this build instead of comparing
//   VTL_CHECK_CORPUS_ALL=1        every case, not the recorded sample (with DUMP: to
//                                 compare two builds by hand)
#include "core/catalog/widgetmeta.h"
#include "core/project/project.h"

#include "projecttesthelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <iterator>

using namespace vtl;
using namespace vtl::testing;

namespace {

QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Every catalog type with its default properties, a container of each kind with children,
// and widgets whose bindings, commands and curves reach every family of the check.
QJsonObject catalogSeed()
{
    QJsonArray widgets;
    int n = 0;
    for (const WidgetMeta &meta : widgetCatalog()) {
        QJsonObject props;
        for (const PropDef &def : meta.props) {
            if (!def.defaultValue.isNull() && !def.defaultValue.isUndefined())
                props.insert(def.key, def.defaultValue);
        }
        QJsonObject widget{{"id", QString(meta.type + QLatin1String("_d"))},
                           {"type", meta.type},
                           {"geometry", QJsonObject{{"x", 10 * n}, {"y", 10}, {"w", 80}, {"h", 40}}},
                           {"properties", props}};
        ++n;
        widgets.append(widget);
    }
    const QJsonObject extra = parse(R"({"widgets": [
      {"id": "ser", "type": "SerialConfigCard", "properties": {"defaultParser": "line"}},
      {"id": "rtu", "type": "SerialConfigCard", "properties": {"defaultParser": "modbus"}},
      {"id": "tcp", "type": "TcpConfigCard", "properties": {"tcpTargets": [{"name": "A", "host": "127.0.0.1", "port": 502}]}},
      {"id": "plc", "type": "S7ConfigCard"},
      {"id": "can", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0", "name": "bus"}]}},
      {"id": "box", "type": "GroupBox", "children": [
        {"id": "kv", "type": "NumericDisplay", "binding": {"parseMode": "键值匹配", "sourceCardId": "ser", "key": "T"}},
        {"id": "mb", "type": "NumericDisplay", "binding": {"parseMode": "Modbus", "sourceCardId": "rtu", "mbArea": "保持寄存器", "mbRegIndex": 3, "mbPeriod": 500}},
        {"id": "s7", "type": "NumericDisplay", "binding": {"parseMode": "S7", "sourceCardId": "plc", "s7": {"address": "DB1.DBD0", "dataType": "REAL"}}},
        {"id": "pt", "type": "NumericDisplay", "binding": {"parseMode": "工程数据点", "key": "Level"}},
        {"id": "cn", "type": "NumericDisplay", "binding": {"parseMode": "CAN信号", "sourceCardId": "can", "sourceEndpoint": "CAN0", "canId": "0x100", "canStartBit": 0, "canBitLength": 8}},
        {"id": "led", "type": "LEDIndicator", "properties": {"stateMode": "多状态", "textList": "0=停|#808080\n1=运行|#00C000"}, "binding": {"parseMode": "工程数据点", "key": "Rising"}},
        {"id": "ledTable", "type": "LEDIndicator", "properties": {"stateMode": "多状态", "enumTable": "States"}}
      ]},
      {"id": "tabs", "type": "TabWidget", "children": [
        {"id": "in1", "type": "LineEdit", "tabIndex": 0, "properties": {"text": "1"}},
        {"id": "sw", "type": "ToggleSwitch", "tabIndex": 1, "properties": {"parameterName": "Rising"}},
        {"id": "sendHex", "type": "PushButton", "tabIndex": 1, "properties": {"commandMode": "HEX", "commandTargetId": "ser", "command": "01 02 {v}", "commandInputs": [{"variable": "v", "inputId": "in1", "dataType": "uint8"}]}}
      ]},
      {"id": "write", "type": "PushButton", "properties": {"commandMode": "Modbus", "commandTargetId": "rtu", "mbFunc": "06 写单寄存器", "mbWritePoint": "Flow"}},
      {"id": "s7write", "type": "PushButton", "properties": {"commandMode": "S7", "commandTargetId": "plc", "s7Command": {"address": "DB1.DBW2", "dataType": "INT", "value": 1}}},
      {"id": "text", "type": "PushButton", "properties": {"commandMode": "Text", "commandTargetId": "tcp", "commandEndpoint": "A", "command": "go"}},
      {"id": "chart", "type": "RealtimeChart", "properties": {"curveCount": 3,
        "_curve_0_parseMode": "Modbus", "_curve_0_sourceCardId": "rtu", "_curve_0_mbArea": "输入寄存器", "_curve_0_regIndex": 7,
        "_curve_1_parseMode": "S7", "_curve_1_sourceCardId": "plc", "_curve_1_s7": {"address": "DB1.DBD4", "dataType": "REAL"},
        "_curve_2_parseMode": "工程数据点", "_curve_2_key": "Temp"}},
      {"id": "table", "type": "DataTable", "properties": {"recordSource": "points", "recordTriggerPoint": "Rising", "recordColumns": [{"field": "@time", "label": "t"}, {"field": "Level", "label": "L"}]}}
    ],
    "logic": {"points": [
      {"name": "Level", "initialValue": 66, "unit": "%", "group": "A"},
      {"name": "Rising", "initialValue": true},
      {"name": "Temp", "expression": "40 + T['Level'] * 0.5"},
      {"name": "Flow", "binding": {"parseMode": "Modbus", "mbArea": "保持寄存器", "mbRegIndex": 0, "sourceCardId": "rtu", "mbAccess": "RW"}}],
      "dataPointGroups": ["A"],
      "alarms": [{"id": "high", "text": "high", "level": 3, "condition": "T['Level'] > 80"}],
      "rules": [{"name": "tick", "trigger": "periodic", "intervalMs": 500, "actions": [{"kind": "setParameter", "target": "Level", "expression": "1"}]}]},
    "frameTemplates": {"t1": {"name": "line", "parser": "line", "parserConfig": {"separator": ","}}},
    "enumTables": {"States": "0=停\n1=运行"}})");
    for (const QJsonValue &widget : extra.value("widgets").toArray())
        widgets.append(widget);
    QJsonObject root = extra;
    root.insert("widgets", widgets);
    root.insert("version", "1.5");
    root.insert("appName", "Seed");
    root.insert("canvas", QJsonObject{{"width", 1200}, {"height", 800}, {"gridSize", 10}});
    root.insert("serial", Project::defaultSerial());
    return root;
}

struct Seed
{
    QString name;
    QJsonObject root;
};

QList<Seed> seeds()
{
    QList<Seed> out{{QStringLiteral("catalog"), catalogSeed()}};
    for (const char *example : {"examples/local_demo.orvp", "examples/boiler_modbus.orvp"})
        out.append({QString::fromLatin1(example), readJsonObject(vtltest::sourcePath(example))});
    const QDir data(projectDataPath(QString()));
    for (const QString &file : data.entryList({QStringLiteral("*.orvp")}, QDir::Files, QDir::Name))
        out.append({file, readJsonObject(data.filePath(file))});
    return out;
}

// The values put in place of the one under a path; absent stands for removing it.
QList<QJsonValue> replacements()
{
    return {QJsonValue(QJsonValue::Undefined),
            QJsonValue(QJsonValue::Null),
            true,
            0,
            -1,
            2.5,
            70000,
            QString(),
            QStringLiteral(" x "),
            QStringLiteral("Modbus"),
            QStringLiteral("S7"),
            QStringLiteral("ser"),
            QStringLiteral("@point:Level"),
            QStringLiteral("保持寄存器位"),
            QJsonArray(),
            QJsonArray{QJsonObject()},
            QJsonObject(),
            QJsonObject{{"parseMode", "Modbus"}}};
}

using Path = QList<QJsonValue>; // keys (text) and indexes (number) from the root

void collectPaths(const QJsonValue &value, Path &path, QList<Path> &out, int depth)
{
    if (depth > 8)
        return;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            path.append(it.key());
            out.append(path);
            collectPaths(it.value(), path, out, depth + 1);
            path.removeLast();
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            path.append(double(i));
            out.append(path);
            collectPaths(array.at(i), path, out, depth + 1);
            path.removeLast();
        }
    }
}

// The value with the one under path[at..] replaced (removed when undefined).
QJsonValue replaced(const QJsonValue &value, const Path &path, qsizetype at, const QJsonValue &with)
{
    const QJsonValue &step = path.at(at);
    const bool last = at == path.size() - 1;
    if (step.isString()) {
        QJsonObject object = value.toObject();
        if (last) {
            if (with.isUndefined())
                object.remove(step.toString());
            else
                object.insert(step.toString(), with);
        } else {
            object.insert(step.toString(), replaced(object.value(step.toString()), path, at + 1, with));
        }
        return object;
    }
    QJsonArray array = value.toArray();
    const qsizetype i = qsizetype(step.toDouble());
    if (last) {
        if (with.isUndefined())
            array.removeAt(i);
        else
            array.replace(i, with);
    } else {
        array.replace(i, replaced(array.at(i), path, at + 1, with));
    }
    return array;
}

QString pathText(const Path &path)
{
    QString text;
    for (const QJsonValue &step : path)
        text += step.isString() ? QLatin1Char('/') + step.toString() : QStringLiteral("[%1]").arg(step.toDouble());
    return text;
}

QString valueText(const QJsonValue &value)
{
    if (value.isUndefined())
        return QStringLiteral("(removed)");
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// One answer: "ok <digest of the root handed back>" or "no <message>".
QString answer(const QJsonObject &root, bool fragment, ProjectCheckMode mode)
{
    QJsonObject copy = root;
    QString error;
    if (Project::validateJson(copy, &error, fragment, mode)) {
        const QByteArray digest = QCryptographicHash::hash(QJsonDocument(copy).toJson(QJsonDocument::Compact),
                                                           QCryptographicHash::Sha1);
        return QStringLiteral("ok ") + QString::fromLatin1(digest.toHex().left(12));
    }
    return QStringLiteral("no ") + error;
}

// Cases kept in the recorded sample: a fixed share, chosen by the case's own text so that
// the choice does not move when the corpus grows elsewhere.
QByteArray idDigest(const QString &id)
{
    return QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5);
}

bool sampled(const QString &id)
{
    return quint8(idDigest(id).at(0)) < 4; // one in 64
}

struct Case
{
    QString id;
    QJsonObject root;
};

void forEachCase(bool all, const std::function<void(const Case &)> &visit)
{
    const QList<QJsonValue> values = replacements();
    for (const Seed &seed : seeds()) {
        visit({seed.name + QStringLiteral(" as is"), seed.root});
        QList<Path> paths;
        Path path;
        collectPaths(seed.root, path, paths, 0);
        for (const Path &at : std::as_const(paths)) {
            for (const QJsonValue &value : values) {
                const QString id = seed.name + QLatin1Char(' ') + pathText(at) + QStringLiteral(" = ") + valueText(value);
                if (!all && !sampled(id))
                    continue;
                visit({id, replaced(seed.root, at, 0, value).toObject()});
            }
        }
    }
}

const struct
{
    ProjectCheckMode mode;
    bool fragment;
    const char *name;
} kRuns[] = {
    {ProjectCheckMode::Load, false, "load"},   {ProjectCheckMode::Strict, false, "strict"},
    {ProjectCheckMode::Edit, false, "edit"},   {ProjectCheckMode::Load, true, "paste"},
    {ProjectCheckMode::Strict, true, "strict fragment"}, {ProjectCheckMode::Edit, true, "edit fragment"},
};

QString recordPath()
{
    return projectDataPath(QStringLiteral("check_corpus.txt"));
}

// The answers of every run, in corpus order, as the record keeps them: the distinct answers
// once ("= <n> <answer>"), then one line per case: a digest of its id and the numbers of
// its answers in run order.
class Record
{
public:
    void add(const Case &c)
    {
        QString line = QString::fromLatin1(idDigest(c.id).toHex().left(8));
        for (const auto &run : kRuns) {
            // One line each in the record.
            const QString text = answer(c.root, run.fragment, run.mode).replace(u'\n', u' ');
            auto found = m_numbers.constFind(text);
            if (found == m_numbers.constEnd()) {
                found = m_numbers.insert(text, int(m_answers.size()));
                m_answers.append(text);
            }
            line += QLatin1Char(' ') + QString::number(*found);
        }
        m_cases.append(line);
        m_ids.append(c.id);
    }

    QByteArray text() const
    {
        QString out = QStringLiteral("# Answers of the project check over the corpus of tst_checkcorpus.cpp.\n");
        for (qsizetype i = 0; i < m_answers.size(); ++i)
            out += QStringLiteral("= %1 %2\n").arg(i).arg(m_answers.at(i));
        for (const QString &line : m_cases)
            out += line + QLatin1Char('\n');
        return out.toUtf8();
    }

    // The case lines with their answers written out, for a message.
    QString caseText(qsizetype index) const
    {
        QStringList parts = m_cases.value(index).split(QLatin1Char(' '));
        QString out = m_ids.value(index);
        for (qsizetype i = 1; i < parts.size() && i - 1 < qsizetype(std::size(kRuns)); ++i)
            out += QStringLiteral("\n  %1: %2").arg(QLatin1String(kRuns[i - 1].name), m_answers.value(parts.at(i).toInt()));
        return out;
    }

    QStringList cases() const { return m_cases; }

    static Record read(const QByteArray &bytes)
    {
        Record record;
        for (const QString &line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QStringLiteral("= "))) {
                const qsizetype space = line.indexOf(QLatin1Char(' '), 2);
                record.m_answers.append(line.mid(space + 1));
            } else {
                record.m_cases.append(line);
            }
        }
        return record;
    }

private:
    QStringList m_answers;
    QHash<QString, int> m_numbers;
    QStringList m_cases;
    QStringList m_ids;
};

} // namespace

class TestCheckCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seedsPassTheirOwnChecks()
    {
        // A seed that fails would hide every later stage behind its own message. Two of the
        // format fixtures show upgrades that leave a reference behind and fail on purpose.
        for (const Seed &seed : seeds()) {
            QJsonObject root = seed.root;
            QString error;
            const bool ok = Project::validateJson(root, &error, false, ProjectCheckMode::Load);
            QVERIFY2(ok || seed.name.startsWith(QLatin1String("legacy_inputs_")),
                     qPrintable(seed.name + QStringLiteral(": ") + error));
        }
    }

    void answersAsRecorded()
    {
        const QString dump = qEnvironmentVariable("VTL_CHECK_CORPUS_DUMP");
        const bool all = qEnvironmentVariableIntValue("VTL_CHECK_CORPUS_ALL") != 0;
        Record now;
        forEachCase(all, [&](const Case &c) { now.add(c); });
        if (!dump.isEmpty()) {
            QFile out(dump);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(now.text()) > 0);
            qInfo("%lld cases written to %s", qint64(now.cases().size()), qPrintable(dump));
            return;
        }
        const Record recorded = Record::read(readBytes(recordPath()));
        QVERIFY2(recorded.cases().size() > 100, "no record");
        QCOMPARE(now.cases().size(), recorded.cases().size());
        // Compared through the answers' texts: their numbering follows their first use.
        int differing = 0;
        for (qsizetype i = 0; i < now.cases().size(); ++i) {
            const QString was = recorded.caseText(i).section(QLatin1Char('\n'), 1);
            const QString is = now.caseText(i).section(QLatin1Char('\n'), 1);
            QCOMPARE(now.cases().at(i).left(8), recorded.cases().at(i).left(8));
            if (was != is && ++differing <= 10)
                qWarning("%s\nrecorded:\n%s\nnow:\n%s", qPrintable(now.caseText(i).section(QLatin1Char('\n'), 0, 0)),
                         qPrintable(was), qPrintable(is));
        }
        QCOMPARE(differing, 0);
    }
};

QTEST_GUILESS_MAIN(TestCheckCorpus)
#include "tst_checkcorpus.moc"
