// The GBK table against python3's cp936 codec, cell by cell and in the reverse direction,
// allowing exactly the differences that scripts/gen_gbk_table.py documents.
#include "core/parsing/textcodec.h"
#include "common/testpaths.h"
#include "python3peer.h"

#include <QHash>
#include <QSet>
#include <QTest>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace vtl;

namespace {

// A zero on one side means that side leaves the cell empty, so a deviation can be a cell that just
// one of the two maps as well as one they map differently.
struct Deviation
{
    quint16 python = 0; // what python3 gives for the cell (0: nothing)
    quint16 table = 0;  // what the vendor table, and so gbkTable, holds
};

QString hex4(uint v)
{
    // Pads to at least four lower case digits, so 0xB7 gives "00b7".
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0'));
}

// Every code unit of 0x80..0xFFFF that is not a surrogate.
QString allBmpText()
{
    QString s;
    // The counter is wider than 16 bits because a 16-bit one would wrap from 0xFFFF to 0 and the
    // loop would not end. Starting at 0x80 also keeps carriage returns out, which Python's text
    // mode input would turn into line feeds and so miscompare.
    for (uint u = 0x80; u <= 0xFFFF; ++u) {
        // A lone surrogate has no valid UTF-8 form, and the text travels to Python as UTF-8.
        // Without the surrogates each QChar is one Python character, which the position arithmetic
        // of the encoding test needs.
        if (u < 0xD800 || u > 0xDFFF)
            s.append(QChar(char16_t(u)));
    }
    return s;
}

QString everyMappedCharacter()
{
    QString s;
    // Walks the cells in index order and skips the zeros, so the result has one character for each
    // mapped cell. A character held by two cells would appear twice.
    for (int i = 0; i < kGbkCellCount; ++i) {
        if (gbkTable[i])
            s.append(QChar(char16_t(gbkTable[i])));
    }
    return s;
}

} // namespace

// QTest runs the slots in the order they are declared and within one process, so a new slot that
// encodes GBK must not go above the first one. The two slots that compare whole tables share the
// deviation list, which is read by whichever of them runs first.
class TestGbkTable : public QObject
{
    Q_OBJECT

private:
    // The DEVIATIONS of the generator, read by importing it.
    QHash<int, Deviation> m_deviations;
    // A flag of its own, since an empty list is a valid result too. It stays false after a failed
    // run, so the next slot tries again.
    bool m_deviationsRead = false;

    // Reports failure through its result because the QTest check macros return without a value and
    // so fit void functions alone. Callers wrap it in QVERIFY.
    bool readDeviations()
    {
        if (m_deviationsRead)
            return true;
        // One arg() call replaces just the lowest numbered marker, which is %1. Qt would read %02
        // and %04 in the print format as markers 2 and 4, so a second arg() call would damage the
        // Python code.
        const QString script = QStringLiteral(
            "import sys\n"
            "sys.path.insert(0, %1)\n"
            "import gen_gbk_table as g\n"
            "for (lead, trail), (py, table) in sorted(g.DEVIATIONS.items()):\n"
            "    print('%02x%02x %04x %04x' % (lead, trail, py, table))\n")
                                   .arg(QString(QLatin1Char('\'') + vtltest::sourcePath("scripts") + QLatin1Char('\'')));
        QByteArray out;
        QString error;
        if (!vtltest::runPython3(script, {}, &out, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            // The output ends in a newline, so the last piece is empty, has one field and is
            // dropped here.
            if (f.size() != 3)
                continue;
            // The four digits of lead and trail parse to one number, (lead << 8) | trail. Lead
            // 0x81 with trail 0x40 becomes 0x8140, the same key that the cell comparison looks up.
            m_deviations.insert(f[0].toInt(nullptr, 16),
                                {quint16(f[1].toUInt(nullptr, 16)), quint16(f[2].toUInt(nullptr, 16))});
        }
        m_deviationsRead = true;
        return true;
    }

private Q_SLOTS:
    // First slot on purpose: this is the first GBK encoding of the process, so the threads
    // race to build the reverse table. Each must see the whole table.
    void firstEncodeFromManyThreadsSeesOneWholeTable()
    {
        const QString text = everyMappedCharacter();
        QCOMPARE(text.size(), kGbkMappedCount);
        constexpr int kThreads = 8;
        // Sized before the threads start, so each thread writes an element of its own and the
        // vector does not reallocate under them. That is why no lock is needed.
        std::vector<QByteArray> results(kThreads);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value because the loop goes on changing t. The rest
            // is captured by reference and outlives the threads, as they are joined below.
            threads.emplace_back([&, t] {
                ++ready;
                // Spins until all eight threads have counted themselves in, so that the first
                // encodings start as close together as possible.
                while (ready.load() < kThreads) {
                }
                results[size_t(t)] = encodeGbk(text);
            });
        }
        // Joining comes before any check. A failing QCOMPARE returns from the slot, and destroying
        // a thread that is still joinable ends the process. The join also makes the results
        // visible to this thread.
        for (std::thread &th : threads)
            th.join();
        QCOMPARE(results[0].size(), qsizetype(2 * kGbkMappedCount));
        // The encoder writes '?' for a character it cannot map. That byte is 0x3F, below the
        // lowest trail byte 0x40, so it cannot be half of a valid pair.
        QVERIFY(!results[0].contains('?'));
        for (int t = 1; t < kThreads; ++t)
            QCOMPARE(results[size_t(t)], results[0]);
    }

    void tableHasItsDocumentedShape()
    {
        // 126 lead bytes (0x81..0xFE) times 190 trail bytes (0x40..0xFE without 0x7F).
        QCOMPARE(kGbkCellCount, 23940);
        int mapped = 0;
        for (int i = 0; i < kGbkCellCount; ++i)
            mapped += gbkTable[i] != 0;
        QCOMPARE(mapped, 21791);
        QCOMPARE(gbkCellIndex(0x81, 0x40), 0);
        QCOMPARE(gbkCellIndex(0x81, 0x7E), 0x3E);
        // Trail 0x7F has no cell, so trails above it move down by one: 0x80 - 0x40 - 1 = 0x3F,
        // directly after 0x3E for trail 0x7E. The last cell is 125 * 190 + 189 = 23939.
        QCOMPARE(gbkCellIndex(0x81, 0x80), 0x3F);
        QCOMPARE(gbkCellIndex(0x81, 0xFE), 189);
        QCOMPARE(gbkCellIndex(0x82, 0x40), 190);
        QCOMPARE(gbkCellIndex(0xFE, 0xFE), 23939);
        QCOMPARE(gbkCellIndex(0x81, 0x7F), -1);
        QCOMPARE(gbkCellIndex(0x81, 0xFF), -1);
        QCOMPARE(gbkCellIndex(0x80, 0x40), -1);
        QCOMPARE(gbkCellIndex(0xFF, 0x40), -1);
        QCOMPARE(gbkCellIndex(0x81, 0x3F), -1);
        // The user-defined areas stay empty.
        for (int lead = 0xAA; lead <= 0xAF; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail)
                QCOMPARE(gbkTable[gbkCellIndex(uchar(lead), uchar(trail))], quint16(0));
        for (int lead = 0xF8; lead <= 0xFE; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail)
                QCOMPARE(gbkTable[gbkCellIndex(uchar(lead), uchar(trail))], quint16(0));
    }

    void everyCellMatchesPython3Cp936()
    {
        QVERIFY(readDeviations());
        // Prints four hex digits per cell in the order of gbkCellIndex, skipping trail 0x7F as the
        // table does. Cell i therefore starts at character 4 * i, and a pair that Python cannot
        // decode reads 0000, like an empty cell.
        const QString script = QStringLiteral(
            "import sys\n"
            "out = []\n"
            "for lead in range(0x81, 0xFF):\n"
            "    for trail in range(0x40, 0xFF):\n"
            "        if trail == 0x7F:\n"
            "            continue\n"
            "        try:\n"
            "            s = bytes([lead, trail]).decode('cp936')\n"
            "        except UnicodeDecodeError:\n"
            "            s = ''\n"
            "        out.append('%04x' % (ord(s) if len(s) == 1 and ord(s) <= 0xFFFF else 0))\n"
            "sys.stdout.write(''.join(out))\n");
        QByteArray out;
        VTL_PYTHON3(script, QByteArray(), &out);
        // Checked before any cell is read, because one missing cell would shift all later ones.
        QCOMPARE(out.size(), qsizetype(4 * kGbkCellCount));
        int differences = 0;
        int checked = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const int index = gbkCellIndex(uchar(lead), uchar(trail));
                if (index < 0)
                    continue;
                ++checked;
                const quint16 python = quint16(out.mid(index * 4, 4).toUInt(nullptr, 16));
                const quint16 ours = gbkTable[index];
                const auto dev = m_deviations.constFind((lead << 8) | trail);
                if (dev != m_deviations.constEnd()) {
                    ++differences;
                    // Both sides have to hold exactly what the deviation says, so an entry that no
                    // longer applies fails instead of hiding a change.
                    QCOMPARE(python, dev->python);
                    QCOMPARE(ours, dev->table);
                    continue;
                }
                if (python != ours) {
                    QFAIL(qPrintable(QStringLiteral("%1 %2: table U+%3, python3 U+%4")
                                         .arg(lead, 2, 16).arg(trail, 2, 16)
                                         .arg(hex4(ours), hex4(python))));
                }
            }
        }
        QCOMPARE(checked, kGbkCellCount);
        // Fails if a listed deviation names a pair that has no cell, since the loop would not meet
        // it.
        QCOMPARE(differences, int(m_deviations.size()));
    }

    void everyCharacterEncodesLikePython3Cp936()
    {
        QVERIFY(readDeviations());
        // Characters touched by a documented deviation may encode differently.
        QSet<uint> allowed;
        for (const Deviation &d : qAsConst(m_deviations)) {
            allowed.insert(d.python);
            allowed.insert(d.table);
        }
        const QString text = allBmpText();
        // Every character yields four output characters: two bytes as hex, one byte padded with
        // dashes, "----" for nothing and "xxxx" for anything longer. Fixed width lets the loop
        // below find character i at 4 * i.
        const QString script = QStringLiteral(
            "import sys\n"
            "out = []\n"
            "for ch in sys.stdin.read():\n"
            "    try:\n"
            "        b = ch.encode('cp936')\n"
            "    except UnicodeEncodeError:\n"
            "        b = b''\n"
            "    out.append(b.hex().ljust(4, '-') if len(b) <= 2 else 'xxxx')\n"
            "sys.stdout.write(''.join(out))\n");
        QByteArray out;
        VTL_PYTHON3(script, text.toUtf8(), &out);
        QCOMPARE(out.size(), qsizetype(4 * text.size()));
        int encodable = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text.at(i).unicode();
            const QByteArray python = out.mid(i * 4, 4);
            const QByteArray ours = encodeGbk(QString(QChar(u)));
            // The text starts above ASCII and so holds no real question mark. A lone "?" from
            // encodeGbk can then only mean that the character has no code.
            const QByteArray oursHex = ours == "?" ? QByteArray("----") : ours.toHex();
            if (ours != "?")
                ++encodable;
            if (oursHex != python && !allowed.contains(u)) {
                QFAIL(qPrintable(QStringLiteral("U+%1: ours %2, python3 %3")
                                     .arg(hex4(u), QString::fromLatin1(oursHex),
                                          QString::fromLatin1(python))));
            }
        }
        // Every mapped cell is a distinct character, so all of them encode.
        QCOMPARE(encodable, kGbkMappedCount);
    }

    void everyMappedCellRoundTrips()
    {
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const int index = gbkCellIndex(uchar(lead), uchar(trail));
                // The index is tested first, because trail 0x7F gives -1 and must not reach the
                // table.
                if (index < 0 || gbkTable[index] == 0)
                    continue;
                QByteArray pair;
                pair.append(char(lead)).append(char(trail));
                const QString decoded = decodeGbk(pair);
                QCOMPARE(decoded, QString(QChar(char16_t(gbkTable[index]))));
                // A character that sat in two cells would fail here, as it can encode back to just
                // one of them.
                QCOMPARE(encodeGbk(decoded), pair);
            }
        }
    }

    void randomBytesDecodeLikePython3Cp936()
    {
        // Fixed seed; bytes weighted towards lead and trail bytes and the edges of the table.
        std::mt19937 rng(936);
        const uchar special[] = {0x80, 0x81, 0xFE, 0xFF, 0x7F, 0x40, 0xA1, 0xAA, 0xF8, 0xA2, 0x3F};
        QList<QByteArray> inputs;
        for (int n = 0; n < 3000; ++n) {
            QByteArray b;
            // Lengths run from 0 to 23, so empty inputs and inputs that end in the middle of a
            // pair are covered.
            const int len = int(rng() % 24);
            for (int k = 0; k < len; ++k) {
                const quint32 r = rng();
                // A quarter of the bytes is ASCII, a quarter comes from the special list and half
                // is 0x80..0xFF. Plain remainders of mt19937 give the same inputs on every
                // platform, which the standard distributions do not promise.
                switch (r % 4) {
                case 0: b.append(char(rng() % 0x80)); break;
                case 1: b.append(char(special[rng() % sizeof special])); break;
                default: b.append(char(0x80 + rng() % 0x80)); break;
                }
            }
            inputs.append(b);
        }
        QByteArray in;
        // The leading x keeps a line for an empty input from being blank. The script strips it and
        // puts one in front of its own output.
        for (const QByteArray &b : qAsConst(inputs))
            in += 'x' + b.toHex() + '\n';
        // With 'replace' Python puts U+FFFD where bytes do not decode, so the number and place of
        // the replacements are compared too.
        const QString script = QStringLiteral(
            "import sys\n"
            "for line in sys.stdin.read().splitlines():\n"
            "    s = bytes.fromhex(line[1:]).decode('cp936', 'replace')\n"
            "    print('x' + s.encode('utf-16-le').hex())\n");
        QByteArray out;
        VTL_PYTHON3(script, in, &out);
        const QList<QByteArray> lines = out.split('\n');
        // The newline after the last line leaves one empty piece, hence not an exact count.
        QVERIFY(lines.size() >= inputs.size());
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            const QString ours = decodeGbk(inputs.at(i));
            // Takes the UTF-16 units as they lie in memory, two bytes each, which equals Python's
            // utf-16-le on a little-endian machine.
            const QByteArray oursHex =
                'x' + QByteArray(reinterpret_cast<const char *>(ours.utf16()), ours.size() * 2).toHex();
            if (oursHex != lines.at(i)) {
                QFAIL(qPrintable(QStringLiteral("input %1: ours %2, python3 %3")
                                     .arg(QString::fromLatin1(inputs.at(i).toHex(' ')),
                                          QString::fromLatin1(oursHex),
                                          QString::fromLatin1(lines.at(i)))));
            }
        }
    }

    void committedTableIsWhatTheScriptMakes()
    {
        // The output is not looked at, so the verdict rests on the Python run itself. sys.argv is
        // set first because run_path takes no arguments for the script.
        QByteArray out;
        VTL_PYTHON3(QString(QStringLiteral("import sys, runpy\n"
                                           "sys.argv = ['gen_gbk_table.py', '--check']\n"
                                           "runpy.run_path('")
                            + vtltest::sourcePath("scripts/gen_gbk_table.py")
                            + QStringLiteral("', run_name='__main__')\n")),
                    QByteArray(), &out);
    }
};

// The tests need no window system, so a core application is enough. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestGbkTable)
#include "tst_gbktable.moc"
