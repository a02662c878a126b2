/*
 * Checks how text is wrapped by display columns, how wide one grapheme counts, and how text falls
 * into graphemes and tokens. The table-driven tests come in pairs: Qt Test runs the slot ending in
 * _data first, then calls its partner once per row, where QFETCH reads the columns by name. A
 * column's name and type must therefore agree in both slots. The calls work on plain strings, so
 * the test runs without an application object.
 */
#include "kit/common/textwrap.h"

#include <QTest>

using namespace SableQt;

class TestTextWrap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wrapsByDisplayColumns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << QString() << 10 << QString();
        QTest::newRow("only blanks") << QStringLiteral(" \t  ") << 10 << QString();
        QTest::newRow("crlf") << QStringLiteral("alpha\r\nbeta") << 20 << QStringLiteral("alpha\nbeta");
        QTest::newRow("lone cr") << QStringLiteral("alpha\rbeta") << 20 << QStringLiteral("alpha\nbeta");
        QTest::newRow("empty line kept") << QStringLiteral("alpha\n\nbeta") << 20 << QStringLiteral("alpha\n\nbeta");
        QTest::newRow("trailing break") << QStringLiteral("alpha\n") << 20 << QStringLiteral("alpha\n");
        // The first word fills its line; the blank after it never starts the next line.
        QTest::newRow("exact fill") << QStringLiteral("hello world") << 5 << QStringLiteral("hello\nworld");
        QTest::newRow("cjk pairs") << QStringLiteral("一二三四五六七八") << 4
                                   << QStringLiteral("一二\n三四\n五六\n七八");
        QTest::newRow("long word split") << QStringLiteral("abcdefg") << 3 << QStringLiteral("abc\ndef\ng");
        // "ab", a blank and "cdef" need 2 + 1 + 4 = 7 columns. The word fits a line of 5 by
        // itself, so it moves down unbroken; only a word wider than the line is cut, as in the row
        // before.
        QTest::newRow("word moves whole") << QStringLiteral("ab cdef") << 5 << QStringLiteral("ab\ncdef");
        QTest::newRow("blank runs") << QStringLiteral("a \t\u00a0 b\u3000c") << 20 << QStringLiteral("a b c");
        QTest::newRow("no trailing blank") << QStringLiteral("abc   def") << 4 << QStringLiteral("abc\ndef");
        // A width of zero or less still makes progress: each line takes one grapheme, even a wide
        // one that needs two columns.
        QTest::newRow("zero width") << QStringLiteral("ab中") << 0 << QStringLiteral("a\nb\n中");
        QTest::newRow("negative width") << QStringLiteral("xy") << -3 << QStringLiteral("x\ny");
        QTest::newRow("exact limit") << QStringLiteral("abc de") << 6 << QStringLiteral("abc de");
        // "设备" takes 4 columns and a blank 1, so "CAN0" would end at 9 and moves down. There 4 + 1
        // + 2 = 7 leaves no room for the wide "连", and the break falls between two ideographs
        // without a blank.
        QTest::newRow("mixed") << QStringLiteral("设备 CAN0 已连接 ok") << 8
                               << QStringLiteral("设备\nCAN0 已\n连接 ok");
        QTest::newRow("wide after narrow") << QStringLiteral("ab中文") << 3 << QStringLiteral("ab\n中\n文");
        // A family emoji of several code points with joiners counts as its first code point (2).
        QTest::newRow("joined emoji")
            << QStringLiteral("a \U0001F468\u200D\U0001F469\u200D\U0001F467 b") << 3
            << QStringLiteral("a\n\U0001F468\u200D\U0001F469\u200D\U0001F467\nb");
    }

    void wrapsByDisplayColumns()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const QString wrapped = wrapText(text, width);
        QCOMPARE(wrapped, expected);
        // Runs for every row besides the exact comparison, so a row whose expected text itself had
        // a blank at a line's edge would fail too.
        for (const QString &line : wrapped.split(QLatin1Char('\n'))) {
            QVERIFY2(!line.startsWith(QLatin1Char(' ')), qPrintable(line));
            QVERIFY2(!line.endsWith(QLatin1Char(' ')), qPrintable(line));
        }
    }

    void widthsOfCodePoints_data()
    {
        QTest::addColumn<QString>("grapheme");
        QTest::addColumn<int>("width");
        QTest::newRow("latin") << QStringLiteral("a") << 1;
        QTest::newRow("ideograph") << QStringLiteral("中") << 2;
        QTest::newRow("hangul") << QStringLiteral("한") << 2;
        QTest::newRow("full-width A") << QStringLiteral("Ａ") << 2;
        QTest::newRow("half-width katakana") << QStringLiteral("ｱ") << 1;
        QTest::newRow("emoji") << QStringLiteral("\U0001F600") << 2;
        QTest::newRow("supplementary ideograph") << QStringLiteral("\U00020000") << 2;
        // Built from a QChar because an unpaired surrogate is not a valid character for a string
        // literal.
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << 1;
        QTest::newRow("combining after e") << QStringLiteral("e\u0301") << 1;
        QTest::newRow("empty") << QString() << 0;
    }

    void widthsOfCodePoints()
    {
        QFETCH(QString, grapheme);
        QFETCH(int, width);
        QCOMPARE(graphemeWidth(grapheme), width);
    }

    void groupsTokens()
    {
        // Narrow letters join into one token, while a blank and a wide character each stand alone.
        // So "中c" gives two tokens, and a line may break between them.
        const QList<QStringList> tokens = groupTokens(splitGraphemes(QStringLiteral("ab 中c")));
        const QList<QStringList> expected = {{QStringLiteral("a"), QStringLiteral("b")},
                                             {QStringLiteral(" ")},
                                             {QStringLiteral("中")},
                                             {QStringLiteral("c")}};
        QCOMPARE(tokens, expected);
        // The accent joins the "e" before it: three code units, two graphemes.
        QCOMPARE(splitGraphemes(QStringLiteral("e\u0301x")).size(), 2);
    }
};

QTEST_APPLESS_MAIN(TestTextWrap)
#include "tst_textwrap.moc"
