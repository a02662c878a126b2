// DBC reading and CAN frame decoding, in CPU time. Run by hand, not by CTest: configure with
// -DVTL_BUILD_BENCH=ON, then
//     build/bench/bench_dbc [seconds per case, default 1] [read | careless | decode: one part only]
// Peers measured in the same run: reading and UTF-8-decoding the same file, the bit
// extraction alone, and canmatrix (python3-canmatrix) loading the file and decoding frames.
#include "core/can/cansignalset.h"
#include "core/common/atomicfile.h"
#include "core/parsing/textcodec.h"
#include "benchutil.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace vtl;

namespace {

volatile qint64 g_sink = 0;

// One signal line; Intel and Motorola, signed and unsigned, scaled, in an 8-byte frame.
// Names end in no "_<number>", so the frames decode into no arrays.
QByteArray signalLine(QRandomGenerator &rng, int message, int index, int *bitCursor)
{
    const int start = *bitCursor;
    const int length = qMin(1 + int(rng.bounded(12)), 64 - start);
    *bitCursor += length;
    const bool motorola = rng.bounded(2) == 1;
    // A Motorola signal is given by its most significant bit: the same bits from the top.
    int msb = start + length - 1;
    if (motorola)
        msb = *motorolaMsbStartBit(start, length);
    return QByteArray(" SG_ S") + QByteArray::number(message) + 'n' + QByteArray::number(index) + " : "
           + QByteArray::number(motorola ? msb : start) + '|' + QByteArray::number(length) + '@'
           + (motorola ? '0' : '1') + (rng.bounded(3) == 0 ? '-' : '+') + " (0.125,-40) [-40|470] \"unit\""
           + " Receiver_A,Receiver_B\n";
}

// A DBC in the shape tools write: nodes, messages with signals, comments, attributes and
// value descriptions. `messages` messages of `signalsPerMessage` signals.
QByteArray generateDbc(int messages, int signalsPerMessage, int commentBytes)
{
    QRandomGenerator rng(42);
    QByteArray out = "VERSION \"\"\n\nNS_ :\n\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n\tSIG_VALTYPE_\n\n"
                     "BS_:\n\nBU_: Gateway Receiver_A Receiver_B\n\n";
    QByteArray tail = "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
                      "BA_DEF_ SG_ \"GenSigStartValue\" FLOAT 0 100000;\n"
                      "BA_DEF_DEF_ \"GenMsgCycleTime\" 0;\nBA_DEF_DEF_ \"GenSigStartValue\" 0;\n";
    quint32 standardId = 0;
    for (int m = 0; m < messages; ++m) {
        // A third extended (bit 31 of the written id), J1939-like; the others standard.
        const quint32 written = m % 3 == 0 ? (0x80000000u | 0x18000000u | quint32(m) << 8 | 0x17u)
                                           : standardId++;
        out += "BO_ " + QByteArray::number(written) + " Message_" + QByteArray::number(m) + ": 8 Gateway\n";
        int bits = 0;
        for (int s = 0; s < signalsPerMessage && bits < 64; ++s)
            out += signalLine(rng, m, s, &bits);
        out += '\n';
        tail += "CM_ BO_ " + QByteArray::number(written) + " \"" + QByteArray(commentBytes, 'c')
                + "; with a \\\"quote\\\"\";\n";
        tail += "BA_ \"GenMsgCycleTime\" BO_ " + QByteArray::number(written) + ' '
                + QByteArray::number(10 * (1 + m % 100)) + ";\n";
        tail += "BA_ \"GenSigStartValue\" SG_ " + QByteArray::number(written) + " S" + QByteArray::number(m)
                + "n0 1;\n";
        tail += "VAL_ " + QByteArray::number(written) + " S" + QByteArray::number(m)
                + "n1 0 \"Off\" 1 \"On\" 2 \"Error\" 3 \"Not available\" ;\n";
    }
    return out + '\n' + tail;
}

// CPU seconds python3 reports for its own work (the second line of its output).
double canmatrixSeconds(const QString &script, const QStringList &args, QByteArray *said = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        // A peer that failed gives no figure to stand beside ours: say why instead of 0.
        const QByteArray why = p.readAllStandardError().trimmed();
        std::fprintf(stderr, "canmatrix failed: %s\n", why.right(600).constData());
        return -1;
    }
    if (said)
        *said = p.readAllStandardError().trimmed();
    return p.readAllStandardOutput().trimmed().toDouble();
}


// Reading a 5 MB DBC of 3,000 messages.
void readBigDbc(const QTemporaryDir &dir, double seconds)
{
    const QByteArray big = generateDbc(3000, 20, 680);
    const QString bigPath = dir.filePath(QStringLiteral("big.dbc"));
    writeFileAtomically(bigPath, big);
    std::optional<CanDatabase> check = readDbcFile(bigPath);
    int signalCount = 0;
    for (const CanMessageDef &m : check->messages)
        signalCount += int(m.signals.size());
    std::printf("DBC file: %.2f MB, %lld messages, %d signals, %lld warnings\n", double(big.size()) / 1e6,
                qlonglong(check->messages.size()), signalCount, qlonglong(check->warnings.size()));
    const bench::Timing read = bench::timeRounds(seconds, [&] { g_sink += readDbcFile(bigPath)->messages.size(); });
    const bench::Timing decode = bench::timeRounds(seconds, [&] {
        QFile in(bigPath);
        in.open(QIODevice::ReadOnly);
        g_sink += decodeUtf8(in.readAll()).size();
    });
    std::printf("readDbcFile                         %8.1f ms   (goal: under 250 ms)\n",
                read.seconds / double(read.rounds) * 1e3);
    std::printf("  peer: read + UTF-8 decode         %8.1f ms\n", decode.seconds / double(decode.rounds) * 1e3);
    const double cm = canmatrixSeconds(QStringLiteral(
        "import sys, time, logging\nlogging.disable(logging.CRITICAL)\nimport canmatrix.formats\n"
        "t = time.process_time()\ncanmatrix.formats.loadp_flat(sys.argv[1])\nprint(time.process_time() - t)"),
        {bigPath});
    std::printf("  peer: canmatrix loadp_flat        %8.1f ms\n", cm * 1e3);

}

// Files whose texts are careless, each at two sizes: the reading of the lines a stray quote
// held, of value texts by their form and of text after a ';' must grow with the file, not
// with its square. `plain`: the same file with every text closed as written, the peer.
enum class Careless {
    StrayQuote,    // one quote never closed, an inch mark at the end
    EveryComment,  // every comment with an inch mark and no ';'
    ValueTexts,    // every value description with touching quotes, ';', a path, an inch mark
    AfterSemicolon // every comment with an inch mark, then a ';' and a line of its text
};

QByteArray carelessDbc(int messages, Careless shape, bool plain)
{
    QByteArray out;
    for (int m = 0; m < messages; ++m) {
        const QByteArray id = QByteArray::number(0x80000000u + quint32(m));
        out += "BO_ " + id + " Message_" + QByteArray::number(m) + ": 8 Gateway\n"
               + " SG_ Value : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" Receiver_A\n"
               + " SG_ State : 16|4@1+ (1,0) [0|15] \"\" Receiver_A\n";
        switch (shape) {
        case Careless::StrayQuote:
            if (m == 0)
                out += "CM_ BO_ " + id + (plain ? " \"plain\";\n" : " \"never closed\n");
            break;
        case Careless::EveryComment:
            out += "CM_ BO_ " + id + (plain ? " \"plain\";\n" : " \"Pipe 2\" diameter\"\n");
            break;
        case Careless::ValueTexts:
            out += "VAL_ " + id + " State "
                   + (plain ? "0 \"Off\" 1 \"On\" 2 \"x y\" 3 \"12 pipe\" 4 \"C:/cal/\" 5 \"Open\" ;\n"
                            : "0 \"Off\"1 \"On\" 2 \"x;y\" 3 \"12\" pipe\" 4 \"C:\\cal\\\" 5 \"Open ;\n");
            break;
        case Careless::AfterSemicolon:
            out += "CM_ BO_ " + id + (plain ? " \"Pipe 2 wide, old layout:\nend\";\n" : " \"Pipe 2\" wide; old layout:\nend\";\n");
            break;
        }
    }
    if (shape == Careless::StrayQuote) {
        out += "CM_ SG_ " + QByteArray::number(0x80000000u + quint32(messages - 1)) + " Value "
               + (plain ? "\"plain\";\n" : "\"2\" pipe\";\n");
    }
    return out;
}

void readCarelessDbc(double seconds)
{
    std::printf("\nCareless texts (messages and value entries read of those written, warnings):\n");
    const std::pair<Careless, const char *> shapes[] = {
        {Careless::StrayQuote, "stray quote, inch mark at the end"},
        {Careless::EveryComment, "every comment: inch mark, no ';'"},
        {Careless::ValueTexts, "every value description careless"},
        {Careless::AfterSemicolon, "every comment: inch mark, then ';'"},
    };
    for (const auto &[shape, name] : shapes) {
        double perMessage[2] = {0, 0};
        const int sizes[2] = {10000, 20000};
        for (int i = 0; i < 2; ++i) {
            const QByteArray file = carelessDbc(sizes[i], shape, false);
            const std::optional<CanDatabase> db = parseDbc(file);
            qlonglong entries = 0;
            for (const CanMessageDef &m : db ? db->messages : QList<CanMessageDef>()) {
                for (const CanSignalDef &s : m.signals)
                    entries += s.valueTable ? s.valueTable->size() : 0;
            }
            const bench::Timing t = bench::timeRounds(seconds, [&] { g_sink += parseDbc(file)->messages.size(); });
            const double ms = t.seconds / double(t.rounds) * 1e3;
            perMessage[i] = ms * 1e3 / sizes[i];
            std::printf("  %-34s %6d: %6lld read, %6lld entries, %5lld warnings %8.1f ms\n", name, sizes[i],
                        db ? qlonglong(db->messages.size()) : 0LL, entries,
                        db ? qlonglong(db->warnings.size()) : 0LL, ms);
        }
        const QByteArray plain = carelessDbc(sizes[1], shape, true);
        const bench::Timing peer = bench::timeRounds(seconds, [&] { g_sink += parseDbc(plain)->messages.size(); });
        std::printf("    us a message %.2f and %.2f (linear: the same); peer: its texts plain %8.1f ms\n",
                    perMessage[0], perMessage[1], peer.seconds / double(peer.rounds) * 1e3);
    }
}

// Decoding through a 200-signal set: 25 messages of 8 signals.
void decodeFrames(const QTemporaryDir &dir, double seconds)
{
    const QByteArray small = generateDbc(25, 8, 10);
    std::optional<CanDatabase> smallDb = parseDbc(small);
    const auto db = QSharedPointer<const CanDatabase>::create(std::move(*smallDb));
    const CanSignalSet set = *buildCanSignalSet(db, QString());
    int setSignals = 0;
    QList<CanFrame> frames;
    QRandomGenerator rng(7);
    for (const CanMessageDef &m : db->messages) {
        setSignals += int(m.signals.size());
        for (int i = 0; i < 40; ++i) {
            CanFrame frame;
            frame.id = m.id;
            frame.extended = m.extended;
            frame.data = QByteArray(8, Qt::Uninitialized);
            for (char &c : frame.data)
                c = char(rng.bounded(256));
            frames.append(frame);
        }
    }
    // Every other extended frame with another priority: the J1939 match path.
    for (int i = 0; i < frames.size(); i += 2) {
        if (frames[i].extended)
            frames[i].id = (frames[i].id & 0x03FFFFFFu) | (3u << 26);
    }
    const bench::Timing dec = bench::timeRounds(seconds, [&] {
        for (const CanFrame &frame : frames)
            g_sink += set.decode(frame).size();
    });
    const bench::Timing bits = bench::timeRounds(seconds, [&] {
        for (const CanFrame &frame : frames) {
            const CanMessageDef *m = db->messageById(CanId{frame.id, frame.extended});
            for (const CanSignalDef &s : m->signals)
                g_sink += qint64(s.readRaw(frame.data));
        }
    });
    const double perFrame = dec.seconds / double(dec.rounds * frames.size());
    std::printf("\nCanSignalSet::decode, %d signals     %8.0f frames/s  (%.2f us a frame; goal: 1,000,000 frames/s)\n",
                setSignals, 1.0 / perFrame, perFrame * 1e6);
    std::printf("  peer: look-up + bit extraction    %8.0f frames/s\n",
                double(bits.rounds * frames.size()) / bits.seconds);
    const QString smallPath = dir.filePath(QStringLiteral("small.dbc"));
    writeFileAtomically(smallPath, small);
    QByteArray leftOut;
    const double cmDecode = canmatrixSeconds(QStringLiteral(
        "import sys, time, random, logging\nlogging.disable(logging.CRITICAL)\nimport canmatrix.formats\n"
        "db = canmatrix.formats.loadp_flat(sys.argv[1])\nrng = random.Random(7)\n"
        "work = [(f, bytes(rng.randrange(256) for _ in range(8))) for f in db.frames for _ in range(40)]\n"
        // canmatrix cannot unpack some Motorola layouts of the file: those frames are timed without.
        "def takes(f, d):\n  try:\n    f.decode(d)\n    return True\n  except Exception:\n    return False\n"
        "kept = [w for w in work if takes(*w)]\nprint(len(work) - len(kept), len(work), file=sys.stderr)\n"
        "t = time.process_time()\nfor f, d in kept: f.decode(d)\nprint((time.process_time() - t) / len(kept))"),
        {smallPath}, &leftOut);
    if (cmDecode > 0)
        std::printf("  peer: canmatrix Frame.decode      %8.0f frames/s  (frames it cannot decode, of all: %s)\n",
                    1.0 / cmDecode, leftOut.replace(' ', " of ").constData());
    else
        std::printf("  peer: canmatrix Frame.decode      failed\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? QByteArray(argv[1]).toDouble() : 1.0;
    const QByteArray part = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QTemporaryDir dir;
    if (part.isEmpty() || part == "read")
        readBigDbc(dir, seconds);
    if (part.isEmpty() || part == "careless")
        readCarelessDbc(seconds);
    if (part.isEmpty() || part == "decode")
        decodeFrames(dir, seconds);
    return 0;
}
