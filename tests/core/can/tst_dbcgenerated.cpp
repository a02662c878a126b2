// DBC files from a seeded generator that knows what each file's text defines: messages with
// their signals, cycle times and value tables, among comments, attribute strings, value texts
// and signal groups written the way people write them (a quote never closed, inch marks, an
// inch mark then a ';' in the text, Windows paths, ';' inside texts, quotes touching the
// words around them, the ';' on the next line or missing, escaped quotes, statement lines
// and keyword prose inside a closed text), message lines indented by any blank, before,
// between and after the messages. Every file must read as its text defines it, or a warning
// must name each message, signal and value entry that differs; its CRLF copy must read the
// same with the same line numbers; statement lines inside quotes are named whichever way they
// were read; a file with neither a careless text nor such lines gets no warning.
#include "tests/core/can/dbcgenerator.h"

#include <QRandomGenerator>
#include <QTest>

using namespace vtl;
using namespace vtltest::dbcgen;

namespace {

QString warningsOf(const QByteArray &text)
{
    const std::optional<CanDatabase> db = parseDbc(text);
    return db ? db->warnings.join(u'\n') : QString();
}

} // namespace


class TestDbcGenerated : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Families: C comments, A attribute strings, V value descriptions, G signal groups.
    void readsWhatTheTextDefines_data()
    {
        QTest::addColumn<QString>("families");
        QTest::addColumn<bool>("between");
        QTest::addColumn<int>("afterTexts");
        QTest::addColumn<bool>("carelessValues");
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("files");
        QTest::newRow("comments between the messages") << "C" << true << 0 << false << 1 << 800;
        QTest::newRow("comments among the attributes") << "C" << false << 4 << false << 2 << 600;
        QTest::newRow("value descriptions") << "V" << true << 3 << true << 3 << 600;
        QTest::newRow("attribute strings and signal groups") << "AG" << true << 3 << false << 4 << 600;
        QTest::newRow("all of them") << "CAVG" << true << 3 << true << 5 << 800;
    }

    void readsWhatTheTextDefines()
    {
        QFETCH(QString, families);
        QFETCH(bool, between);
        QFETCH(int, afterTexts);
        QFETCH(bool, carelessValues);
        QFETCH(int, seed);
        QFETCH(int, files);
        const GenConfig config = genConfig(families, between, afterTexts, carelessValues);
        QMap<QString, int> counts;
        int failedFiles = 0;
        for (int i = 0; i < files; ++i) {
            QRandomGenerator rng(quint32(seed * 100000 + i));
            const GenModel model = genModel(rng, config);
            GenFile file;
            const QList<std::pair<QString, QString>> found = genFindings(model, &file);
            if (found.isEmpty())
                continue;
            ++failedFiles;
            QSet<QString> kinds;
            for (const auto &[kind, what] : std::as_const(found)) {
                if (!kinds.contains(kind))
                    ++counts[kind];
                kinds.insert(kind);
            }
            if (failedFiles <= 3) {
                QStringList lines;
                for (const auto &[kind, what] : std::as_const(found))
                    lines.append(kind + QStringLiteral(": ") + what);
                qInfo().noquote() << QStringLiteral("seed %1, file %2:\n%3\nwarnings:\n%4\n--- text ---\n%5")
                                         .arg(seed)
                                         .arg(i)
                                         .arg(lines.join(u'\n'), warningsOf(file.text),
                                              QString::fromUtf8(file.text));
            }
        }
        QStringList summary;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            summary.append(QStringLiteral("%1: %2 files").arg(it.key()).arg(it.value()));
        QVERIFY2(failedFiles == 0, qPrintable(QStringLiteral("%1 of %2 files read otherwise than their text "
                                                             "defines, without a warning naming it (%3); the first "
                                                             "ones are printed above")
                                                  .arg(failedFiles)
                                                  .arg(files)
                                                  .arg(summary.join(QStringLiteral(", ")))));
    }
};

QTEST_GUILESS_MAIN(TestDbcGenerated)
#include "tst_dbcgenerated.moc"
