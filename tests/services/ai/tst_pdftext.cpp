// Text of PDF attachments: from the pdftotext tool when it is on the search path and
// answers in time, else from the text operators of the file's streams. The tool's place is
// chosen through PATH: the installed one, a stand-in script, or none.
#include "services/ai/aiattachment.h"

#include "common/files.h"
#include "common/sanitized.h"
#include "common/threadclock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;

namespace {

// One PDF object per stream, with the line ends the writers use.
QByteArray pdfWith(const QList<QByteArray> &streams, const QByteArray &eol = "\n")
{
    QByteArray pdf = "%PDF-1.4" + eol;
    int object = 1;
    for (const QByteArray &stream : streams) {
        // The length counts the stream's own bytes, not the line end that follows them. There is
        // no cross-reference table and no page tree, so a reader has to find each body by its
        // stream and endstream words.
        pdf += QByteArray::number(object++) + " 0 obj" + eol + "<< /Length " + QByteArray::number(stream.size())
            + " >>" + eol + "stream" + eol + stream + eol + "endstream" + eol + "endobj" + eol;
    }
    return pdf + "%%EOF" + eol;
}

// A zlib stream, as /FlateDecode holds it (qCompress puts a four-byte size in front).
QByteArray deflated(const QByteArray &data)
{
    // What is left is a two-byte zlib header, the deflate data and a four-byte checksum at the
    // end. The rows that cut off or spoil the last bytes rely on that layout.
    return qCompress(data, 9).mid(4);
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The file is read whole because files under /proc report a size of zero, which makes a loop
    // on atEnd() stop too early.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon belongs to the match, so a field whose name merely begins with the same
        // letters is passed over. From "VmRSS:   5120 kB" the part after the colon is trimmed to
        // "5120 kB", and its first word gives 5120.
        if (line.startsWith(QByteArray(QByteArray(field) + ':')))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak of the resident memory (Linux: "5" into clear_refs).
bool resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // False where the file does not exist or may not be written, and the caller then leaves the
    // peak unchecked. The byte leaves QFile's buffer at the latest when refs is destroyed on
    // return, before the caller starts to load.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

// PATH and the current folder belong to the whole process, so these tests share them: a test picks
// its tool first through noTool(), installedTool() or standInTool(), and cleanup() puts PATH back.
// The helpers stay outside the slots section because Qt Test runs every private slot as a test.
// Functions ending in _data fill the table for the test of the same name, which then runs once per
// row.
class TestPdfText : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // PATH as the program started with it, kept as raw bytes so that it is restored without a
    // conversion.
    QByteArray m_path;
    QString m_pdfs; // folder of the PDFs made with reportlab and qpdf, empty when they could not be made
    int m_tools = 0;

    // PATH names one existing folder that stays empty. It is made in initTestCase(), which must
    // therefore have run.
    void noTool() { qputenv("PATH", m_dir.filePath(QStringLiteral("empty")).toLocal8Bit()); }
    void installedTool() { qputenv("PATH", m_path); }

    // A stand-in pdftotext running the given shell lines.
    void standInTool(const QByteArray &body)
    {
        // A new folder per call (tool1, tool2 and so on) means that PATH leads to exactly one
        // script and an earlier one cannot answer in its place.
        const QString folder = m_dir.filePath(QStringLiteral("tool%1").arg(++m_tools));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/pdftotext");
        QVERIFY(vtltest::writeBytes(path, "#!/bin/sh\n" + body + "\n"));
        // The execute permission is what makes the script eligible;
        // findsTheToolOnlyWhereItCanRun() covers a file without it.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // PATH holds nothing but this folder, so a script must call outside programs by their full
        // path, such as /bin/sleep. Commands built into the shell, such as printf, exit and kill,
        // need none.
        qputenv("PATH", folder.toLocal8Bit());
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        // QVERIFY returns without a value and so cannot stand in a function that returns a string;
        // qFatal ends the whole run instead.
        if (!vtltest::writeBytes(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    // Runs once before the tests. Missing Python packages or a missing qpdf only cause a warning:
    // m_pdfs stays empty and readsPdfsOfAWriter() skips its rows.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("empty"))));
        // Must be saved before the first test changes PATH, as cleanup() and installedTool() both
        // write this value back.
        m_path = qgetenv("PATH");

        // Two pages with reportlab (its own streams are ASCII85 and Flate), then qpdf's
        // uncompressed and Flate-only versions.
        const QString folder = m_dir.filePath(QStringLiteral("made"));
        QVERIFY(QDir().mkpath(folder));
        QProcess python;
        python.setWorkingDirectory(folder);
        // The first page draws two strings and the second page one with parentheses, so the
        // expected texts cover several strings in a page, several pages and escaped parentheses.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral("from reportlab.pdfgen import canvas\n"
                                                           "c = canvas.Canvas('base.pdf')\n"
                                                           "c.drawString(72, 720, 'Vantelo attachment test')\n"
                                                           "c.drawString(72, 700, 'Line two 42')\n"
                                                           "c.showPage()\n"
                                                           "c.drawString(72, 720, 'Second (page)')\n"
                                                           "c.showPage()\n"
                                                           "c.save()\n")});
        // waitForFinished() is also false when the program could not be started, so a missing
        // Python ends here as well.
        const bool made = python.waitForFinished(60000) && python.exitCode() == 0;
        // The exit code means something only after a normal exit, so the exit status is tested
        // before it.
        auto qpdf = [&folder](const QStringList &args) {
            QProcess process;
            process.setWorkingDirectory(folder);
            process.start(QStringLiteral("/usr/bin/qpdf"), args);
            return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
        };
        // The folder is recorded only after both conversions succeeded, so a filled m_pdfs means
        // that all three PDFs are there.
        if (made && qpdf({"--stream-data=uncompress", "base.pdf", "uncompressed.pdf"})
            && qpdf({"--stream-data=compress", "--recompress-flate", "base.pdf", "flate.pdf"}))
            m_pdfs = folder;
        else
            qWarning("python3-reportlab or qpdf missing: %s", python.readAllStandardError().constData());
    }

    // Qt Test calls this after every test and every data row, also after a failed or skipped one,
    // so no test has to restore PATH itself.
    void cleanup() { qputenv("PATH", m_path); }

    void readsTextOperators_data()
    {
        QTest::addColumn<QList<QByteArray>>("streams");
        QTest::addColumn<QString>("text");
        auto one = [](const QByteArray &s) { return QList<QByteArray>{s}; };
        QTest::newRow("(Hello)(World)") << one("BT /F1 12 Tf (Hello) Tj (World) Tj ET") << "HelloWorld";
        QTest::newRow("escaped parentheses") << one("BT (a\\(b\\)c) Tj ET") << "a(b)c";
        QTest::newRow("escape of an opening one") << one("BT (\\() Tj ET") << "(";
        // Backslash-n becomes a line feed, backslash-r and backslash-t one blank each, and a
        // doubled backslash a single one.
        QTest::newRow("other escapes") << one("BT (l1\\nl2\\rx\\ty\\\\z) Tj ET") << "l1\nl2 x y\\z";
        // FEFF is the byte order mark of UTF-16. The digits after it are taken four at a time:
        // 4F60 and 597D are the two characters.
        QTest::newRow("FEFF hex is UTF-16") << one("BT <FEFF4F60597D> Tj ET") << QStringLiteral("你好");
        // Small hex digits count too. After the mark, 4F60 is a full unit and the lone byte 59 is
        // half of one, so it is dropped.
        QTest::newRow("FEFF hex, odd last byte dropped") << one("BT <feff4f6059> Tj ET") << QStringLiteral("你");
        // Without the mark the bytes are UTF-8: E6 B8 A9 is one character of three bytes.
        QTest::newRow("other hex is UTF-8") << one("BT <48656C6C6F> Tj <E6B8A9> Tj ET") << QStringLiteral("Hello温");
        // The two digits of <41> are too few and add nothing, while <4142> gives AB.
        QTest::newRow("hex needs four digits") << one("BT <41> Tj <4142> Tj ET") << "AB";
        // Within one stream the literal strings come first and the hex strings after them,
        // whatever their order in the file.
        QTest::newRow("literals before hex") << one("BT <48656C6C6F> Tj (World) Tj ET") << "WorldHello";
        // The first string is all blank and adds nothing. The other two join to " a b", and
        // trimming the whole removes only the outer blank.
        QTest::newRow("blank strings skipped, inner blanks kept") << one("BT (  ) Tj ( a ) Tj (b) Tj ET") << "a b";
        // The number between two pieces of an array is kerning and puts no blank into the text.
        QTest::newRow("TJ arrays") << one("BT [(Ke) -20 (rn)] TJ ET") << "Kern";
        // Without text operators a stream's strings are not read at all. BT and ET alone are
        // enough to have them read, as the random streams of
        // literalStringsFollowTheReplacementRule() show.
        QTest::newRow("no text operator") << one("q 1 0 0 1 0 0 cm (not text) Do Q") << "";
        // An escape needs its second character on the same line. The first string therefore never
        // counts as closed, and the search finds the next one.
        QTest::newRow("line break after a backslash ends no string")
            << one("BT (ab\\\ncd) Tj (ok) Tj ET") << "ok";
        // An opening parenthesis without a backslash cannot be part of a string, so the match
        // starts again at the inner one and the letters around it are lost.
        QTest::newRow("nested parentheses") << one("BT (a(b)c) Tj ET") << "b";
        QTest::newRow("unclosed string") << one("BT (never closed Tj ET") << "";
        QTest::newRow("deflated") << one(deflated("BT (Packed) Tj ET")) << "Packed";
        QTest::newRow("deflated without text") << one(deflated("q (x) Do Q")) << "";
        // The line end before endstream is no part of the data. A scan that strips one byte too
        // many would damage compressed data that itself ends in such a byte, so this looks for a
        // number whose compressed form does.
        for (const char end : {'\n', '\r'}) {
            // Compressed bytes that end in a line-end byte themselves.
            for (int n = 0; n < 100000; ++n) {
                const QByteArray text = "BT (Packed " + QByteArray::number(n) + ") Tj ET";
                if (deflated(text).endsWith(end)) {
                    // The expected text lies between the parentheses: in "BT (Packed 7) Tj ET" it
                    // starts at index 4 and the closing one is at 12, which leaves the 8
                    // characters "Packed 7".
                    QTest::addRow("deflated data ending in byte %d", int(end))
                        << one(deflated(text)) << QString::fromLatin1(text.mid(4, text.indexOf(')') - 4));
                    break;
                }
            }
        }
        // Six bytes are a valid header and the start of the data; what follows cannot be inflated.
        // The stream is then scanned as it stands, where the readable string is found.
        QTest::newRow("broken zlib taken raw") << one(deflated("BT (x) Tj ET").left(6) + "BT (raw) Tj ET") << "raw";
        // The last byte belongs to the checksum, so flipping one bit leaves the packed data whole.
        // The mismatch still rejects the inflated text, and the packed bytes show no string of
        // their own.
        QByteArray wrongSum = deflated("BT (Spoiled) Tj ET");
        wrongSum.back() = char(wrongSum.back() ^ 1);
        QTest::newRow("zlib with a wrong checksum taken raw") << one(wrongSum) << "";
        // A missing checksum is treated differently from a wrong one: the data simply ends early,
        // and what was inflated up to there is used.
        QTest::newRow("zlib without its checksum") << one(deflated("BT (Bare) Tj ET").chopped(4)) << "Bare";
        // Streams that give no text leave no empty line behind; only the pieces with text are
        // joined, by one line feed.
        QTest::newRow("one piece per stream")
            << QList<QByteArray>{"BT (first) Tj ET", "BT ( ) Tj ET", deflated("BT (second) Tj ET"), "no text"}
            << "first\nsecond";
    }
    void readsTextOperators()
    {
        QFETCH(QList<QByteArray>, streams);
        QFETCH(QString, text);
        noTool();
        QCOMPARE(scanPdfStreamText(pdfWith(streams)), text);
        // Both line ends must give the same text, so neither a leftover carriage return nor a lost
        // byte goes unnoticed.
        QCOMPARE(scanPdfStreamText(pdfWith(streams, "\r\n")), text);
        // With no tool on PATH, extractPdfText() has only the scan to fall back on and must return
        // the same text.
        QCOMPARE(extractPdfText(pdfWith(streams), QString()), text);
        // Without the tool, a path changes nothing.
        QCOMPARE(extractPdfText(pdfWith(streams), writeFile(QStringLiteral("scan.pdf"), pdfWith(streams))), text);
    }

    // Any stream's literal strings give what the rule of the format gives, written out here
    // as a regular expression and six replacements made over each string in their order:
    // backslash-n, -r, -t, -( and -), then doubled backslashes. Random streams of escapes,
    // parentheses, blanks and line ends, where runs of backslashes meet each escape.
    void literalStringsFollowTheReplacementRule()
    {
        noTool();
        // Ordinary characters, then escapes, each followed by more ordinary characters. The dot
        // does not match a line feed, so a backslash before one ends the attempt, while a bare
        // line feed inside a string is allowed.
        static const QRegularExpression literal(QStringLiteral(R"(\(([^()\\]*(?:\\.[^()\\]*)*)\))"));
        // Four of the twelve entries are backslashes, so about every third character is one and
        // runs of them are common.
        const char alphabet[] = {'\\', '\\', '\\', '\\', 'n', 'r', 't', '(', ')', 'a', ' ', '\n'};
        // The fixed seed repeats the same streams on every run, so a failure can be reproduced.
        QRandomGenerator random(20261230);
        for (int round = 0; round < 20000; ++round) {
            QByteArray body = "BT ";
            // The upper bound is exclusive: a body gets 1 to 23 random characters.
            for (int i = random.bounded(1, 24); i > 0; --i)
                body += alphabet[random.bounded(int(sizeof alphabet))];
            body += " ET";
            QString expected;
            for (const QRegularExpressionMatch &match : literal.globalMatch(QString::fromLatin1(body))) {
                QString inner = match.captured(1);
                // The order decides the result, as each replacement sees what the one before left.
                // Two backslashes and an n become a backslash and a line feed here, because the
                // second backslash pairs with the n first; a decoder working from left to right
                // would give a backslash and the letter n.
                inner.replace(QLatin1String("\\n"), QLatin1String("\n"));
                inner.replace(QLatin1String("\\r"), QLatin1String(" "));
                inner.replace(QLatin1String("\\t"), QLatin1String(" "));
                inner.replace(QLatin1String("\\("), QLatin1String("("));
                inner.replace(QLatin1String("\\)"), QLatin1String(")"));
                inner.replace(QLatin1String("\\\\"), QLatin1String("\\"));
                // A string of nothing but blanks adds nothing, while one with other characters
                // keeps its blanks until the joined text is trimmed.
                if (!inner.trimmed().isEmpty())
                    expected += inner;
            }
            const QString text = scanPdfStreamText(pdfWith({body}));
            // The body is percent-encoded so that line ends and backslashes can be read in the
            // message. The three values go into one arg() call, which fills the places in a single
            // pass, so a "%28" in the body is not taken for a place.
            if (text != expected.trimmed())
                QFAIL(qPrintable(QStringLiteral("stream %1 gave \"%2\", not \"%3\"")
                                     .arg(QString::fromLatin1(body.toPercentEncoding()), text, expected.trimmed())));
        }
    }

    void stopsAtAStreamWithoutEnd()
    {
        // The last stream is never closed: the scan gives up there and returns what it had
        // collected before.
        const QByteArray pdf = pdfWith({"BT (kept) Tj ET"}) + "9 0 obj\n<< >>\nstream\nBT (lost) Tj ET\n";
        QCOMPARE(scanPdfStreamText(pdf), QStringLiteral("kept"));
        QCOMPARE(scanPdfStreamText(QByteArray()), QString());
        // The next two inputs hold the bare words, at the very end of the data and with no line
        // end or body between them.
        QCOMPARE(scanPdfStreamText("stream"), QString());
        QCOMPARE(scanPdfStreamText("streamendstream"), QString());
    }

    void cutsTheTextAt60000()
    {
        // 7000 strings of 9 characters make 63000, so the limit falls inside this stream. The
        // second stream must then add neither a line feed nor text.
        QByteArray body = "BT ";
        for (int i = 0; i < 7000; ++i)
            body += "(abcdefghi) Tj ";
        body += "ET";
        const QString text = scanPdfStreamText(pdfWith({body, "BT (next) Tj ET"}));
        QCOMPARE(text.size(), 60000);
        QVERIFY(text.startsWith(QLatin1String("abcdefghiabc")));

        // A pair of UTF-16 halves across the limit is dropped whole.
        QByteArray pair = "BT (" + QByteArray(59999, 'a') + ") Tj <FEFFD83DDE00> Tj ET";
        const QString cut = scanPdfStreamText(pdfWith({pair}));
        QCOMPARE(cut, QString(59999, u'a'));
    }

    void readsPdfsOfAWriter_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("tool");
        QTest::addColumn<QString>("text");
        // Strings of one page run together without a separator, hence "testLine"; the line feed
        // comes from the second page being another stream.
        QTest::newRow("uncompressed, scanned") << "uncompressed.pdf" << false
                                               << "Vantelo attachment testLine two 42\nSecond (page)";
        QTest::newRow("deflated, scanned") << "flate.pdf" << false << "Vantelo attachment testLine two 42\nSecond (page)";
        // Rows for the tool leave the text empty, as the test compares their lines instead. This
        // file appears only with the tool because its streams are ASCII85 on top of Flate.
        QTest::newRow("ASCII85 and deflated, by the tool") << "base.pdf" << true << "";
        QTest::newRow("deflated, by the tool") << "flate.pdf" << true << "";
    }
    void readsPdfsOfAWriter()
    {
        QFETCH(QString, file);
        QFETCH(bool, tool);
        QFETCH(QString, text);
        if (m_pdfs.isEmpty())
            QSKIP("python3-reportlab or qpdf is missing");
        // PATH is still the one the program started with, since cleanup() ran after the row
        // before. The search must come before noTool() could replace it.
        if (tool && QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        if (tool)
            installedTool();
        else
            noTool();
        const QString path = m_pdfs + u'/' + file;
        AiAttachment attachment;
        QString message;
        QVERIFY2(loadAttachmentFile(path, &attachment, &message), qPrintable(message));
        QCOMPARE(attachment.kind, AiAttachment::Pdf);
        QCOMPARE(attachment.mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(attachment.name, file);
        QCOMPARE(attachment.data, vtltest::readBytes(path));
        if (!tool) {
            QCOMPARE(attachment.text, text);
            return;
        }
        // The tool keeps the layout: one line per drawn line, pages apart.
        const QStringList lines = attachment.text.split(QRegularExpression(QStringLiteral("\\s*[\\n\\f]\\s*")));
        QCOMPARE(lines, (QStringList{"Vantelo attachment test", "Line two 42", "Second (page)"}));
    }

    void usesTheToolsAnswer_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("text"); // empty: the stream scan's text
        // The shell's printf turns the octal codes into the six UTF-8 bytes of the two Chinese
        // characters.
        QTest::newRow("trimmed UTF-8 output") << QByteArray("printf '  \\344\\275\\240\\345\\245\\275 tool\\n\\n'")
                                              << QStringLiteral("你好 tool");
        // Output alone is not enough: text printed before a failing exit is dropped and the stream
        // scan answers.
        QTest::newRow("failure exit") << QByteArray("printf 'partial'; exit 3") << QString();
        // The shell kills itself here, which is an end by signal and not an exit code.
        QTest::newRow("killed") << QByteArray("printf 'partial'; kill -9 $$") << QString();
        QTest::newRow("blank output") << QByteArray("printf '  \\n\\f '") << QString();
        QTest::newRow("no output") << QByteArray("exit 0") << QString();
        // Fifty million letters must neither block the tool nor grow the text: it is cut at the
        // limit and still counts as the tool's answer.
        QTest::newRow("output beyond the limit")
            << QByteArray("/usr/bin/head -c 50000000 /dev/zero | /usr/bin/tr '\\000' 'a'") << QString(60000, u'a');
        // The end of the output is not the end of the program. The answer counts only with the
        // exit status, which arrives a second later and must be waited for.
        QTest::newRow("output closed early, then exit")
            << QByteArray("printf 'early'; exec 1>&-; /bin/sleep 1; exit 0") << QStringLiteral("early");
    }
    void usesTheToolsAnswer()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, text);
        standInTool(script);
        const QByteArray pdf = pdfWith({"BT (Fallback) Tj ET"});
        const QString path = writeFile(QStringLiteral("doc.pdf"), pdf);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(extractPdfText(pdf, path), text.isEmpty() ? QStringLiteral("Fallback") : text);
        // No row may get its result by running into the time limit that stopsAToolThatHangs()
        // measures.
        QVERIFY(timer.elapsed() < 4000);
        // Without a path the tool is not asked.
        QCOMPARE(extractPdfText(pdf, QString()), QStringLiteral("Fallback"));
    }

    void givesTheToolItsArguments()
    {
        // Prints one argument per line in brackets, so the extracted text is the argument list
        // itself.
        standInTool("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
        const QByteArray pdf = pdfWith({"BT (Fallback) Tj ET"});
        writeFile(QStringLiteral("-f.pdf"), pdf);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // A file named like an option reaches the tool as an absolute path.
        const QString text = extractPdfText(pdf, QStringLiteral("-f.pdf"));
        // Restored before the comparison, because a failing check returns at once and would leave
        // the following tests in the wrong folder.
        QVERIFY(QDir::setCurrent(before));
        // The three arguments are the layout option, the full path and a dash, which makes
        // pdftotext write to its standard output. The last line feed is gone through trimming.
        QCOMPARE(text, QStringLiteral("[-layout]\n[%1]\n[-]").arg(QDir(m_dir.path()).absoluteFilePath("-f.pdf")));
    }

    void findsTheToolOnlyWhereItCanRun()
    {
        const QString folder = m_dir.filePath(QStringLiteral("plain"));
        QVERIFY(QDir().mkpath(folder));
        // Written without the execute permission. If it were run after all, the text would be
        // "tool" and not the fallback.
        QVERIFY(vtltest::writeBytes(folder + QStringLiteral("/pdftotext"), "#!/bin/sh\nprintf tool\n"));
        qputenv("PATH", folder.toLocal8Bit());
        const QByteArray pdf = pdfWith({"BT (Fallback) Tj ET"});
        QCOMPARE(extractPdfText(pdf, writeFile(QStringLiteral("p.pdf"), pdf)), QStringLiteral("Fallback"));
    }

    void ignoresAToolInTheCurrentFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("here"));
        QVERIFY(QDir().mkpath(folder));
        const QString planted = folder + QStringLiteral("/pdftotext");
        QVERIFY(vtltest::writeBytes(planted, "#!/bin/sh\nprintf planted\n"));
        QVERIFY(QFile::setPermissions(planted, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The program lies both in the current folder and beside the PDF, but not in the one
        // folder PATH names, so it must not be run.
        noTool();
        const QByteArray pdf = pdfWith({"BT (Fallback) Tj ET"});
        const QString path = writeFile(QStringLiteral("here/doc.pdf"), pdf);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        const QString text = extractPdfText(pdf, path);
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(text, QStringLiteral("Fallback"));
    }

    void stopsAToolThatHangs()
    {
        // exec puts sleep in the shell's place, so stopping the tool leaves no child behind that
        // holds the output open. The word already printed must not be used.
        standInTool("printf 'late'; exec /bin/sleep 30");
        const QByteArray pdf = pdfWith({"BT (Fallback) Tj ET"});
        const QString path = writeFile(QStringLiteral("slow.pdf"), pdf);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(extractPdfText(pdf, path), QStringLiteral("Fallback"));
        const qint64 elapsed = timer.elapsed();
        // Stopped at the limit, far from the tool's own 30 s, with room for a busy machine.
        QVERIFY2(elapsed >= 3900 && elapsed < 15000, qPrintable(QString::number(elapsed)));
    }

    // A hostile file at the size limit: streams that inflate without end, strings that never
    // close, escapes that send a naive search back over the same bytes.
    void endsHostileFilesInBoundedTimeAndMemory_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::newRow("scan only") << false;
        QTest::newRow("installed tool first") << true;
    }
    void endsHostileFilesInBoundedTimeAndMemory()
    {
        QFETCH(bool, tool);
        if (tool)
            installedTool();
        else
            noTool();
        if (tool && QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");

        // No stream yields text, so every one of them is read.
        QByteArray pdf = "%PDF-1.4\n";
        const QByteArray zeros = deflated(QByteArray(64 * 1024 * 1024, '\0'));
        // The unit has 13 bytes, so this inflates to 26 MiB. Its closed string is blank and gives
        // no text; its second one ends in a backslash and a line feed and never closes.
        const QByteArray textBomb = deflated(QByteArray("BT ( ) Tj (\\\n").repeated(2 * 1024 * 1024));
        // One string of half a million escapes that fails only at its very end.
        const QByteArray escapes = "BT (" + QByteArray("\\(").repeated(500000) + "\\\n";
        // Each of these parentheses is a possible start of a string, and none of them is ever
        // closed.
        const QByteArray opens = "BT " + QByteArray("(").repeated(500000) + " Tj";
        const QByteArray hexes = "BT " + QByteArray("<0123456789").repeated(100000) + " Tj";
        int round = 0;
        // The largest body is little more than 1 MB, so the 4 MiB left free keep the last round
        // below the limit and the padding after the loop has a positive length.
        while (pdf.size() < kAttachmentFileLimit - 4 * 1024 * 1024) {
            const QByteArray &body = (round % 5 == 0) ? textBomb
                : (round % 5 == 1)                    ? escapes
                : (round % 5 == 2)                    ? opens
                : (round % 5 == 3)                    ? hexes
                                                      : zeros;
            pdf += "obj\nstream\n" + body + "\nendstream\n";
            ++round;
        }
        pdf.append(QByteArray(kAttachmentFileLimit - pdf.size(), 's'));
        QCOMPARE(pdf.size(), kAttachmentFileLimit);
        const QString path = writeFile(QStringLiteral("hostile.pdf"), pdf);

        // Taken after the test has built its own data and right before the peak is reset, so the
        // difference is what loading adds.
        const qint64 rssBefore = statusKb("VmRSS");
        const bool peakReset = resetPeakRss();
        QElapsedTimer timer;
        timer.start();
        AiAttachment attachment;
        QVERIFY(loadAttachmentFile(path, &attachment, nullptr));
        const qint64 elapsed = timer.elapsed();
        const qint64 grownMb = (statusKb("VmHWM") - rssBefore) / 1024;
        qInfo("hostile PDF: %lld ms, peak memory grew by %lld MB, %lld characters of text", elapsed, grownMb,
              qlonglong(attachment.text.size()));
        QVERIFY(attachment.text.size() <= kAttachmentTextLimit);
        // The row with the tool gets 5 s more, since the tool may use up its time before the scan
        // starts.
        QVERIFY2(elapsed < (tool ? 30000 : 25000), qPrintable(QString::number(elapsed)));
        // Sanitizers keep freed memory aside: the bound holds in a plain build.
        if (vtltest::kSanitized)
            qInfo("under a sanitizer the peak memory is not held to its bound");
        else if (peakReset)
            QVERIFY2(grownMb < 400, qPrintable(QString::number(grownMb)));
        else
            qWarning("the peak memory cannot be reset here; not checked");
        // Frees the space early; after a failed check the file goes with the temporary folder.
        QFile::remove(path);
    }

    // A file of some 16 KB whose one stream inflates to 16 MiB, most of it one string of
    // escapes: the attachment is read in a blink, the string's escapes turned as in any short
    // string. Before, each escape was replaced over the whole string in turn, and each
    // replacement moved the rest of the string again every thousand matches: 7.8 s of the
    // window's thread for 8 MiB of escaped "(" and 8 MiB of escaped ")".
    void hugeStringOfEscapesIsReadAtOnce_data()
    {
        QTest::addColumn<QByteArray>("content"); // of the stream
        QTest::addColumn<QString>("text");      // its start
        constexpr qsizetype kHalf = 8 * 1024 * 1024;
        const auto string = [](const QByteArray &escapes) -> QByteArray { return "BT (" + escapes + ") Tj ET"; };
        // One repetition too many, then a cut at the limit: for a unit of 2 characters and a limit
        // of 60000, 30001 repetitions make 60002.
        const auto text = [](const QString &unit) {
            return unit.repeated(kAttachmentTextLimit / unit.size() + 1).left(kAttachmentTextLimit);
        };
        // Both halves with the operators around them come to 5 bytes less than 16 MiB. Only
        // opening parentheses are expected, because the limit is reached within the first half.
        QTest::newRow("escaped opening, then closing parentheses")
            << string(QByteArray("\\(").repeated(kHalf / 2 - 4) + QByteArray("\\)").repeated(kHalf / 2 - 4))
            << text(QStringLiteral("("));
        QTest::newRow("doubled backslashes") << string(QByteArray("\\\\").repeated(kHalf - 8)) << text(QStringLiteral("\\"));
        // At an even limit the expected text ends in a line feed, so the text must not be trimmed
        // again after the cut.
        QTest::newRow("escaped line feeds") << string(QByteArray("a\\n").repeated(2 * kHalf / 3 - 8))
                                            << text(QStringLiteral("a\n"));
        // The string begins at the last of the 8 Mi opening parentheses; a search that read on
        // from each of the others would take far too long.
        QTest::newRow("a run of opening ones, then doubled backslashes")
            << QByteArray("BT ") + QByteArray(kHalf, '(') + QByteArray("\\\\").repeated(kHalf / 2 - 8) + ") Tj ET"
            << text(QStringLiteral("\\"));
    }
    void hugeStringOfEscapesIsReadAtOnce()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        noTool();
        // Guards the table: a changed row must not outgrow the 16 MiB this test is about.
        QVERIFY(content.size() <= 16 * 1024 * 1024);
        const QByteArray pdf = pdfWith({deflated(content)});
        // Such repetitive data shrinks to about a thousandth, which is how a small file can hold
        // so much.
        QVERIFY2(pdf.size() < 32 * 1024, qPrintable(QString::number(pdf.size())));
        const QString path = writeFile(QStringLiteral("escapes.pdf"), pdf);
        // Processor time of this thread, so other work on the machine does not count against the
        // bound.
        const qint64 start = vtltest::threadCpuMs();
        AiAttachment attachment;
        QVERIFY(loadAttachmentFile(path, &attachment, nullptr));
        const qint64 took = vtltest::threadCpuMs() - start;
        qInfo("%lld bytes of PDF, %lld inflated: %lld ms of the thread's time", qint64(pdf.size()), qint64(content.size()),
              took);
        QCOMPARE(attachment.text, text);
        // A tenth of a second here; a pass per escape took 2.7 to 4.3 s on the same machine.
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    }
};

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPdfText)
#include "tst_pdftext.moc"
