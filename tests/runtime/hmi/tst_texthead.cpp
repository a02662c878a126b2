// The beginning of a text a JSON object holds: whole when short, else cut to the units asked
// for without half a pair at the end, alike for texts read from JSON bytes (kept as UTF-8,
// escapes kept in another form) and for texts put in as strings; nothing for other values.
// What a widget lays out of a text: whole up to the most it shows, else that much and an
// ellipsis. The size of an object's texts, counted without making them.
#include "runtime/hmi/texthead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;

class TestTextHead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatItShowsOfAText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("maxChars");
        QTest::addColumn<QString>("head");
        QTest::addColumn<bool>("cut");
        // One character outside the basic plane, held by QString as two units (a surrogate pair).
        // Every limit below counts units, so this is the text that a careless cut would split.
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("empty") << QString() << qsizetype(4) << QString() << false;
        QTest::newRow("shorter") << QStringLiteral("abc") << qsizetype(4) << QStringLiteral("abc") << false;
        QTest::newRow("just fits") << QStringLiteral("abcd") << qsizetype(4) << QStringLiteral("abcd") << false;
        QTest::newRow("one over") << QStringLiteral("abcde") << qsizetype(4) << QStringLiteral("abcd") << true;
        // A limit of 0 on a text that is not empty gives an empty head but still reports a cut,
        // which tells it apart from the "empty" row.
        QTest::newRow("none asked") << QStringLiteral("abc") << qsizetype(0) << QString() << true;
        QTest::newRow("Chinese") << QStringLiteral("中文文本") << qsizetype(2) << QStringLiteral("中文") << true;
        // The units are a, b, first half, second half, c. A limit of 3 falls between the halves,
        // so the head drops back to 2 units.
        QTest::newRow("a pair at the cut") << (QStringLiteral("ab") + emoji + QStringLiteral("c")) << qsizetype(3)
                                           << QStringLiteral("ab") << true;
        // With a limit of 4 the pair is complete and only the c is lost.
        QTest::newRow("a pair before the cut") << (QStringLiteral("ab") + emoji + QStringLiteral("c")) << qsizetype(4)
                                               << (QStringLiteral("ab") + emoji) << true;
        // Seven units, of which compact JSON writes four as two-character escapes. The limit of 5
        // counts the decoded units, so the head reaches through the second quote.
        QTest::newRow("escapes") << QStringLiteral("a\n\"b\"\tc") << qsizetype(5) << QStringLiteral("a\n\"b\"") << true;
        QString long1(100000, QLatin1Char('y'));
        // Five units replace five, so the length stays 100000. The marker shows that the head is
        // taken from the start: 16 units are "Start" and eleven y.
        long1.replace(0, 5, QStringLiteral("Start"));
        QTest::newRow("long") << long1 << qsizetype(16) << QStringLiteral("Startyyyyyyyyyyy") << true;
        // Each of these characters takes three bytes in UTF-8, so a limit taken for bytes would
        // give one character instead of three. The only escape stands at the far end, well past
        // what is asked for.
        QString long2 = QString(30000, QChar(0x4E2D)) + QStringLiteral("\n");
        QTest::newRow("long Chinese with an escape") << long2 << qsizetype(3) << QString(3, QChar(0x4E2D)) << true;
        QTest::newRow("long, all asked") << long1 << qsizetype(100000) << long1 << false;
    }
    void readsWhatItShowsOfAText()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, maxChars);
        QFETCH(QString, head);
        QFETCH(bool, cut);
        // The neighbours give the object other values to hold beside the text, so the lookup has
        // to pick the right one.
        const QJsonObject put{{"before", 1}, {"text", text}, {"after", "z"}};
        const QJsonObject read =
            QJsonDocument::fromJson(QJsonDocument(put).toJson(QJsonDocument::Compact)).object();
        for (const QJsonObject &object : {put, read}) {
            const std::optional<TextHead> got = textHead(object, QStringLiteral("text"), maxChars);
            // An empty text must still give a result, only an empty one. QVERIFY leaves the method
            // on failure, so the lines below do not read an empty optional.
            QVERIFY(got);
            QCOMPARE(got->text, head);
            QCOMPARE(got->cut, cut);
        }
    }

    void givesNothingForWhatIsNoText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("a number") << QStringLiteral("number");
        QTest::newRow("a switch") << QStringLiteral("on");
        QTest::newRow("null") << QStringLiteral("none");
        QTest::newRow("a list") << QStringLiteral("list");
        QTest::newRow("an object") << QStringLiteral("object");
        QTest::newRow("missing") << QStringLiteral("missing");
    }
    void givesNothingForWhatIsNoText()
    {
        QFETCH(QString, key);
        // The list and the inner object hold strings themselves; asking for their keys must not
        // reach into them.
        const QJsonObject object{{"number", 3},
                                 {"on", true},
                                 {"none", QJsonValue::Null},
                                 {"list", QJsonArray{"a"}},
                                 {"object", QJsonObject{{"text", "a"}}}};
        QVERIFY(!textHead(object, key, 10));
        QVERIFY(!shownText(object, key));
    }

    void showsTheBeginningOfALongText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString emoji = QStringLiteral("\U0001F600");
        // The rows are built from kShownTextChars, so they follow the constant when it changes.
        const QString most(kShownTextChars, QLatin1Char('m'));
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("short") << QStringLiteral("Pump 1") << QStringLiteral("Pump 1");
        QTest::newRow("exactly the most") << most << most;
        QTest::newRow("one more") << (most + QLatin1Char('z')) << (most + ellipsis);
        QTest::newRow("megabytes") << (most + QString(3 << 20, QLatin1Char('z'))) << (most + ellipsis);
        // The pair then starts on the last unit that may be shown and its second half lies beyond.
        // The whole pair is dropped, and the result is one unit shorter than in "one more".
        const QString before = most.left(kShownTextChars - 1);
        QTest::newRow("a pair across the cut") << (before + emoji + QLatin1Char('z')) << (before + ellipsis);
        // Here the pair fills exactly the last two units shown, so it stays and the ellipsis
        // follows it.
        QTest::newRow("a pair that ends the shown part")
            << (most.left(kShownTextChars - 2) + emoji + QLatin1Char('z')) << (most.left(kShownTextChars - 2) + emoji + ellipsis);
        QTest::newRow("Chinese") << QString(kShownTextChars + 10, QChar(0x4E2D))
                                 << (QString(kShownTextChars, QChar(0x4E2D)) + ellipsis);
    }
    void showsTheBeginningOfALongText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QJsonObject put{{"text", text}};
        const QJsonObject read = QJsonDocument::fromJson(QJsonDocument(put).toJson(QJsonDocument::Compact)).object();
        for (const QJsonObject &object : {put, read}) {
            const std::optional<QString> got = shownText(object, QStringLiteral("text"));
            QVERIFY(got);
            // Sizes first: a wrong length is then reported as two numbers and not as two long
            // strings.
            QCOMPARE(got->size(), shown.size());
            QCOMPARE(*got, shown);
        }
    }

    void countsTheBytesOfTexts_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<qint64>("bytes");
        // Only strings held directly by the object count: the one inside the list adds nothing,
        // and neither do the keys.
        QTest::newRow("none") << QJsonObject{{"n", 3}, {"list", QJsonArray{"nested"}}} << qint64(0);
        QTest::newRow("two") << QJsonObject{{"a", "abc"}, {"b", "de"}, {"n", 1}} << qint64(5);
        // Two characters at three UTF-8 bytes each. The answer has to be 6 in both forms, although
        // the same text takes 4 bytes as UTF-16.
        QTest::newRow("Chinese") << QJsonObject{{"a", QStringLiteral("中文")}} << qint64(6);
        QTest::newRow("megabytes") << QJsonObject{{"a", QString(5 << 20, QLatin1Char('x'))}} << qint64(5 << 20);
    }
    void countsTheBytesOfTexts()
    {
        QFETCH(QJsonObject, object);
        QFETCH(qint64, bytes);
        // Parsing its own compact output gives an equal object whose texts came from bytes, so
        // both must count the same.
        const QJsonObject read = QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object();
        QCOMPARE(storedTextBytes(object), bytes);
        QCOMPARE(storedTextBytes(read), bytes);
    }
};

QTEST_MAIN(TestTextHead)
#include "tst_texthead.moc"
