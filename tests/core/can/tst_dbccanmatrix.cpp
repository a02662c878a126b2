// The DBC reader and the signal set against canmatrix, on DBC files that canmatrix's own
// exporter wrote from seeded random matrices (data/dbc_generate.py writes them).
#include "core/can/cansignalset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "common/files.h"
#include "common/dbcoracle.h"
#include "common/testpaths.h"
#include <cmath>

using namespace vtl;

namespace {

const QString kData = vtltest::sourcePath("tests/core/can/data/");

// Our value against canmatrix's exact decimal: integers exactly, doubles to 1e-9 relative.
bool sameValue(const QVariant &ours, const QJsonArray &theirs, QString *why)
{
    const QString text = theirs.at(0).toString();
    *why = QStringLiteral("ours %1, canmatrix %2").arg(ours.toString(), text);
    if (ours.typeId() == QMetaType::LongLong)
        return theirs.at(1).toString() == QString::number(ours.toLongLong());
    if (ours.typeId() != QMetaType::Double)
        return false;
    const double a = ours.toDouble();
    if (text.contains(QLatin1String("NaN")))
        return std::isnan(a);
    if (text == QLatin1String("Infinity") || text == QLatin1String("-Infinity"))
        return std::isinf(a) && (a < 0) == text.startsWith(u'-');
    bool ok = false;
    const double b = text.toDouble(&ok);
    return ok && std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The warning of a comment at `line` whose stray quote held the lines `held`.
QString unpairedIn(int line, int next, const char *held)
{
    return QStringLiteral("DBC 第 %1 行: CM_ 语句的引号未配对，在第 %2 行前结束，引号内的这些行读作语句: %3")
        .arg(QString::number(line), QString::number(next), QString::fromUtf8(held));
}

// A comment whose quotes close as written keeps the keyword lines they hold as its text.
QString keptIn(int line, const char *held)
{
    return QStringLiteral("DBC 第 %1 行: CM_ 语句的引号内有以关键字开头的行，按闭合的引号读作文本，未读作语句: %2")
        .arg(QString::number(line), QString::fromUtf8(held));
}

} // namespace

class TestDbcCanmatrix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesCanmatrix_data()
    {
        QTest::addColumn<QString>("file");
        for (int seed = 1; seed <= 6; ++seed) {
            const QString file = QStringLiteral("random_%1.dbc").arg(seed);
            QTest::newRow(qPrintable(file)) << file;
        }
    }

    void matchesCanmatrix()
    {
        QFETCH(QString, file);
        const QString path = kData + file;
        QString error;
        std::optional<CanDatabase> parsed = parseDbc(vtltest::readBytes(path), &error);
        QVERIFY2(parsed, qPrintable(error));
        QVERIFY2(parsed->warnings.isEmpty(), qPrintable(parsed->warnings.join(u'\n')));
        const auto db = QSharedPointer<const CanDatabase>::create(std::move(*parsed));
        const std::optional<CanSignalSet> set = buildCanSignalSet(db, QString(), &error);
        QVERIFY2(set, qPrintable(error));

        // Twenty random payloads of every message.
        QRandomGenerator rng(quint32(qHash(file)));
        QJsonArray frames;
        QList<CanFrame> sent;
        for (const CanMessageDef &m : db->messages) {
            for (int i = 0; i < 20; ++i) {
                CanFrame f;
                f.id = m.id;
                f.extended = m.extended;
                f.fd = m.fd;
                f.data = QByteArray(m.length, Qt::Uninitialized);
                for (char &c : f.data)
                    c = char(rng.bounded(256));
                // Some all-ones and all-zeros payloads reach the ends of every range.
                if (i == 0)
                    f.data.fill(char(0xFF));
                if (i == 1)
                    f.data.fill(0);
                sent.append(f);
                frames.append(QJsonObject{{"id", qint64(m.id)},
                                          {"extended", m.extended},
                                          {"data", QString::fromLatin1(f.data.toHex())}});
            }
        }
        QJsonObject answer;
        QVERIFY2(vtltest::askDbcOracle(path, frames, &answer, &error), qPrintable(error));

        const QJsonArray messages = answer.value("messages").toArray();
        QCOMPARE(db->messages.size(), messages.size());
        int signalCount = 0;
        for (int i = 0; i < messages.size(); ++i) {
            const CanMessageDef &m = db->messages.at(i);
            const QJsonObject theirs = messages.at(i).toObject();
            QCOMPARE(m.name, theirs.value("name").toString());
            QCOMPARE(qint64(m.id), theirs.value("id").toInteger());
            QCOMPARE(m.extended, theirs.value("extended").toBool());
            QCOMPARE(m.length, theirs.value("size").toInt());
            QCOMPARE(m.fd, theirs.value("fd").toBool());
            QCOMPARE(m.j1939, theirs.value("j1939").toBool());
            QCOMPARE(m.cycleMs, theirs.value("cycle").toInt());
            const QJsonArray signalList = theirs.value("signals").toArray();
            QCOMPARE(m.signals.size(), signalList.size());
            for (int s = 0; s < signalList.size(); ++s) {
                const CanSignalDef &ours = m.signals.at(s);
                const QJsonObject sig = signalList.at(s).toObject();
                QCOMPARE(ours.name, sig.value("name").toString());
                if (ours.startValue && ours.valueType == CanValueType::Integer) {
                    const double phys = *ours.startValue * ours.factor + ours.offset;
                    QVERIFY2(std::fabs(phys - sig.value("start").toString().toDouble()) < 1e-6,
                             qPrintable(ours.name));
                }
            }
            signalCount += signalList.size();
        }
        QVERIFY(signalCount > 50);

        const QJsonArray decoded = answer.value("decoded").toArray();
        QCOMPARE(decoded.size(), sent.size());
        for (int i = 0; i < sent.size(); ++i) {
            const CanFrame &f = sent.at(i);
            const QString name = set->messageName(CanId{f.id, f.extended});
            const Message ours = set->decode(f);
            const QJsonObject theirs = decoded.at(i).toObject();
            QVERIFY(!theirs.isEmpty());
            for (auto it = theirs.begin(); it != theirs.end(); ++it) {
                const QString qualified = name + QLatin1Char('.') + it.key();
                QString why;
                QVERIFY2(sameValue(ours.value(qualified), it.value().toArray(), &why),
                         qPrintable(qualified + QStringLiteral(" of ") + QString::fromLatin1(f.data.toHex())
                                    + QStringLiteral(": ") + why));
            }
        }
    }

    // Comments as files in the wild write them: a comment statement without its ';' before
    // the messages (as in a radar database), closed multi-line comments whose lines start
    // with keywords, and comments whose stray quotes pair with later quotes. Every message and
    // signal is read as canmatrix reads them, none more; the missing ';' and each stray quote
    // are warned of, naming the lines and the messages the cut lets in. Prose lines that merely
    // begin with a keyword are not named. Where canmatrix itself pairs a stray quote with a later
    // one, it reads the file with the author's end made plain (`repair` replaced by `with`),
    // and ours reads the file as it is.
    void readsCommentsAsCanmatrixDoes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<int>("messages");
        QTest::addColumn<QString>("repair");
        QTest::addColumn<QString>("with");
        QTest::newRow("unterminated comment")
            << QStringLiteral("unterminated_comment.dbc")
            << QStringList{QStringLiteral("DBC 第 19 行: CM_ 语句缺少结尾的分号，在第 21 行前结束；它本会延续到第 66 行，"
                                          "其间这些行读作语句: 报文 TRACK_0（第 21 行）、报文 TRACK_1（第 29 行）、"
                                          "报文 TRACK_2（第 36 行）、报文 TRACK_3（第 44 行）、报文 TRACK_4（第 51 行）、"
                                          "报文 TRACK_5（第 59 行）")}
            << 7
            << QString() << QString();
        QTest::newRow("closed comments quoting keyword lines")
            << QStringLiteral("closed_comments.dbc")
            << QStringList{keptIn(25, "报文 OldLimits（第 26 行）"), keptIn(29, "VAL_ 语句（第 31 行）")}
            << 2 << QString() << QString();
        // Inch marks: comments whose text holds one unescaped quote each. Each ends before
        // the lines its open quote held, which are read as canmatrix reads them.
        QTest::newRow("comments with inch marks")
            << QStringLiteral("inch_marks.dbc")
            << QStringList{unpairedIn(19, 21, "报文 Pipe2（第 21 行）、报文 Valve（第 25 行）、CM_ 语句（第 29 行）"),
                           unpairedIn(29, 31, "BA_DEF_ 语句（第 31 行）、报文 Pump（第 33 行）、CM_ 语句（第 36 行）"),
                           unpairedIn(36, 37, "CM_ 语句（第 37 行）"),
                           unpairedIn(37, 38, "BA_ 语句（第 38 行）、BA_ 语句（第 39 行）、VAL_ 语句（第 40 行）")}
            << 4 << QString() << QString();
        QTest::newRow("comments ending in a windows path")
            << QStringLiteral("backslash_comments.dbc")
            << QStringList{unpairedIn(19, 21, "报文 TRACK_0（第 21 行）、报文 TRACK_1（第 26 行）、报文 TRACK_2（第 31 行）、"
                                              "CM_ 语句（第 36 行）"),
                           unpairedIn(36, 38, "报文 TRACK_3（第 38 行）、CM_ 语句（第 42 行）、报文 TRACK_4（第 44 行）、"
                                              "报文 TRACK_5（第 48 行）、CM_ 语句（第 52 行）"),
                           unpairedIn(42, 44, "报文 TRACK_4（第 44 行）、报文 TRACK_5（第 48 行）、CM_ 语句（第 52 行）"),
                           unpairedIn(52, 53, "BA_DEF_ 语句（第 53 行）、BA_ 语句（第 54 行）、BA_ 语句（第 55 行）、"
                                              "VAL_ 语句（第 56 行）")}
            << 7 << QString() << QString();
        QTest::newRow("inch marks with the semicolon on the next line")
            << QStringLiteral("inch_marks_split.dbc")
            << QStringList{unpairedIn(19, 22, "报文 Pipe2（第 22 行）、报文 Valve（第 26 行）、CM_ 语句（第 30 行）"),
                           unpairedIn(30, 34, "报文 Pump（第 34 行）、CM_ 语句（第 37 行）"),
                           unpairedIn(37, 39, "BA_DEF_ 语句（第 39 行）、BA_ 语句（第 40 行）、BA_ 语句（第 41 行）、"
                                              "VAL_ 语句（第 42 行）")}
            << 4 << QStringLiteral("\"[ \\t]*\\n[ \\t]*;") << QStringLiteral("\";");
        // A comment whose quote never closes: its messages read, and named, as if it closed.
        QTest::newRow("unpaired quote")
            << QStringLiteral("unpaired_quote.dbc")
            << QStringList{unpairedIn(19, 21, "报文 Gearbox（第 21 行）、报文 Brakes（第 25 行）、CM_ 语句（第 29 行）")}
            << 4 << QStringLiteral("never closed\n") << QStringLiteral("never closed\";\n");
    }

    void readsCommentsAsCanmatrixDoes()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, warnings);
        QFETCH(int, messages);
        QFETCH(QString, repair);
        QFETCH(QString, with);
        const QString path = kData + file;
        QString error;
        const QByteArray bytes = vtltest::readBytes(path);
        const std::optional<CanDatabase> db = parseDbc(bytes, &error);
        QVERIFY2(db, qPrintable(error));
        QCOMPARE(db->warnings, warnings);
        QTemporaryDir dir;
        QString oraclePath = path;
        if (!repair.isEmpty()) {
            const QString text = QString::fromUtf8(bytes);
            const QString repaired = QString(text).replace(QRegularExpression(repair), with);
            QVERIFY(repaired != text);
            oraclePath = dir.filePath(file);
            QVERIFY(vtltest::writeBytes(oraclePath, repaired.toUtf8()));
        }
        QJsonObject answer;
        QVERIFY2(vtltest::askDbcOracle(oraclePath, QJsonArray(), &answer, &error), qPrintable(error));
        const QJsonArray theirMessages = answer.value("messages").toArray();
        QCOMPARE(theirMessages.size(), messages);
        QCOMPARE(db->messages.size(), theirMessages.size());
        for (int i = 0; i < theirMessages.size(); ++i) {
            const CanMessageDef &m = db->messages.at(i);
            const QJsonObject theirs = theirMessages.at(i).toObject();
            QCOMPARE(m.name, theirs.value("name").toString());
            QCOMPARE(qint64(m.id), theirs.value("id").toInteger());
            QCOMPARE(m.cycleMs, theirs.value("cycle").toInt());
            QStringList ours, names;
            for (const CanSignalDef &s : m.signals)
                ours << s.name;
            for (const QJsonValue &s : theirs.value("signals").toArray())
                names << s.toObject().value("name").toString();
            QCOMPARE(ours, names);
        }
    }
};

QTEST_GUILESS_MAIN(TestDbcCanmatrix)
#include "tst_dbccanmatrix.moc"
