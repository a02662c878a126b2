/*
 * Runs SerialLink against two kinds of partner: a pseudo-terminal pair joined by socat, and the
 * in-process ends virtual:A and virtual:B of a VirtualSerialPair. What a link emits is collected
 * by Transcript as text lines, and the tests compare those lines, order included. Settings are
 * checked from two sides: the tcsetattr wrapper stores the control flags requested, while stty
 * shows what the driver kept. The store grows through the whole run, so a test notes its size
 * before opening a port and looks at the later entries only. Bytes on the virtual pair arrive on a
 * later event loop turn, so those tests turn the loop themselves.
 */
#include "comm/link/seriallink.h"
#include "comm/link/linktestkit.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <termios.h>

using namespace vtl;
using linktest::Transcript;
using linktest::zh;

namespace {

// What the port asks the terminal driver for. A pseudo-terminal forces 8 data bits and
// no parity whatever is asked, and tcgetattr (or stty) then shows just that; so the
// requests themselves are read here, from a wrapper of tcsetattr below. The port sets one
// setting at a time on what it reads back, so the size and parity asked show in the
// request that sets them, and later requests carry the driver's 8N again.
QList<tcflag_t> requestedCflags;

// The data sizes other than CS8 and whether parity was asked, since request `from`.
QPair<QList<int>, bool> askedSince(qsizetype from)
{
    QList<int> sizes;
    bool parity = false;
    // from is the size the list had before the open under test, so requests of earlier tests are
    // left out.
    for (qsizetype i = from; i < requestedCflags.size(); ++i) {
        const int size = int(requestedCflags.at(i) & CSIZE);
        // CS8 says nothing here because the other requests carry it anyway. A size repeated over
        // several requests counts once: 7O2 gives {CS7}, and a port asking only for CS8 gives an
        // empty list.
        if (size != int(CS8) && !sizes.contains(size))
            sizes << size;
        // Once seen, parity stays true; taking the last request instead would read the driver's
        // "no parity" back.
        parity = parity || (requestedCflags.at(i) & PARENB);
    }
    return {sizes, parity};
}

} // namespace

// Being defined in the test program with C linkage, this is found before the C library's function
// when a shared library calls tcsetattr. It has to stay outside the unnamed namespaces, which
// would make it local to this source and leave the store empty.
extern "C" int tcsetattr(int fd, int actions, const struct termios *settings) noexcept
{
    using Next = int (*)(int, int, const struct termios *);
    // RTLD_NEXT finds the definition after this one in the search order; an ordinary lookup could
    // return the wrapper itself and recurse without end. The static keeps the result of the first
    // lookup.
    static const auto next = reinterpret_cast<Next>(dlsym(RTLD_NEXT, "tcsetattr"));
    // Stored before the real call and whatever the descriptor, so refused requests and those of
    // other ports in the process count as well.
    if (settings)
        requestedCflags << settings->c_cflag;
    return next(fd, actions, settings);
}

namespace {

// Two pseudo-terminals joined by socat, reachable under links in a private folder.
class PtyPair
{
public:
    // Paths of the two links, empty until start() sets them. A test gives a to the SerialLink and
    // may open b as the far side.
    QString a, b;

    // True only once both ends can be opened by name. An unusable folder, a socat that does not
    // start, or links still absent after 5 seconds give false.
    bool start()
    {
        if (!m_dir.isValid())
            return false;
        a = m_dir.filePath(QStringLiteral("a"));
        b = m_dir.filePath(QStringLiteral("b"));
        // raw and echo=0 keep the terminal layer from changing bytes or sending them back to the
        // writer. The link option gives each end a name known beforehand, since the system picks
        // the device number.
        if (!m_socat.start({QStringLiteral("pty,raw,echo=0,link=") + a,
                            QStringLiteral("pty,raw,echo=0,link=") + b}))
            return false;
        QElapsedTimer t;
        t.start();
        // A started socat has not necessarily made its links yet, hence the polling.
        // QFileInfo::exists follows a link, so a link whose device is missing does not count.
        while (t.elapsed() < 5000) {
            if (QFileInfo::exists(a) && QFileInfo::exists(b))
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    // Takes both devices away under an open port, which is how a test imitates a lost adapter.
    void kill() { m_socat.stop(); }

private:
    // Members are destroyed in reverse order, so the folder outlives m_socat, whose links lie in
    // it.
    QTemporaryDir m_dir;
    linktest::Socat m_socat;
};

// The defaults give 9600 baud, 8 data bits, even parity, one stop bit and no flow control. Tests
// on virtual ends pass the port name alone.
SerialSettings settingsFor(const QString &port, int baud = 9600, const QString &data = "8",
                           const QString &parity = "Even", const QString &stop = "1",
                           const QString &flow = QString::fromUtf8("无"))
{
    SerialSettings s;
    s.portName = port;
    s.baudRate = baud;
    s.dataBits = data;
    s.parity = parity;
    s.stopBits = stop;
    s.flowControl = flow;
    return s;
}

// What the terminal driver holds for the port, as stty shows it.
QStringList sttyFlags(const QString &path)
{
    QProcess stty;
    stty.start(QStringLiteral("stty"), {QStringLiteral("-F"), path, QStringLiteral("-a")});
    // An empty list on timeout makes the callers' searches for a flag fail instead of passing
    // unnoticed.
    if (!stty.waitForFinished(5000))
        return {};
    // Splitting at blanks and semicolons turns "speed 9600 baud;" into "speed", "9600", "baud".
    // Callers compare whole entries, so "parodd" does not match "-parodd".
    return QString::fromLocal8Bit(stty.readAllStandardOutput())
        .split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test calls the private slots in order of declaration, and a slot ending in _data fills the
// table for the slot of the same name without that ending.
class TestSerialLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void carriesBytesBothWaysAt9600Even();
    void lostPortGivesErrorAndOneDisconnect();
    void settingsReachTheDriver_data();
    void settingsReachTheDriver();
    void missingPortFails();
    void availablePortsEndWithVirtualPair();
    void virtualPair_data();
    void virtualPair();
    void virtualEndFreedOnDestruction();
    void closeInsideEverySignal_data();
    void closeInsideEverySignal();
};

void TestSerialLink::carriesBytesBothWaysAt9600Even()
{
    PtyPair pty;
    QVERIFY2(pty.start(), "socat pty pair did not start");
    SerialLink link;
    Transcript t(&link);
    QString error;
    // Must be taken before open(), which makes the requests to be counted.
    const qsizetype requestsBefore = requestedCflags.size();
    QVERIFY2(link.open(settingsFor(pty.a), &error), qPrintable(error));
    QVERIFY(link.isConnected() && link.canSend());
    QCOMPARE(link.description(), pty.a + QStringLiteral(" @ 9600"));
    const QStringList flags = sttyFlags(pty.a);
    // A pseudo-terminal keeps 8 data bits and no parity whatever is asked; the parity
    // sense and the stop bits show, and the request carried 8 bits with even parity.
    for (const char *flag : {"9600", "-parodd", "-cstopb"})
        QVERIFY2(flags.contains(QLatin1String(flag)), flag);
    QCOMPARE(askedSince(requestsBefore), qMakePair(QList<int>(), true));

    // Opened after the check of the requests on purpose: the wrapper records this port too, and
    // its even parity would hide a link that never asked for any.
    QSerialPort peer;
    peer.setPortName(pty.b);
    peer.setBaudRate(9600);
    peer.setParity(QSerialPort::EvenParity);
    QVERIFY(peer.open(QIODevice::ReadWrite));

    QVERIFY(link.send("hello"));
    QByteArray got;
    // The bytes may come in pieces, such as "he" and "llo", so each try appends what is there.
    // Evaluating the condition again after a match adds nothing and still holds.
    QTRY_VERIFY_WITH_TIMEOUT((got += peer.readAll()) == "hello", 3000);

    peer.write("world");
    QByteArray wire;
    // Connecting after the write loses nothing, because QSerialPort buffers the bytes until the
    // event loop runs, and that first happens in the wait below.
    connect(&link, &Link::wireReceived, this, [&wire](const QByteArray &b) { wire += b; });
    QTRY_COMPARE_WITH_TIMEOUT(wire, QByteArray("world"), 3000);
    QCOMPARE(t.lines.first(), QStringLiteral("connected"));
    // 68656c6c6f is "hello" in hexadecimal.
    QVERIFY(t.lines.contains(QStringLiteral("sent 68656c6c6f @")));
}

void TestSerialLink::lostPortGivesErrorAndOneDisconnect()
{
    PtyPair pty;
    QVERIFY2(pty.start(), "socat pty pair did not start");
    SerialLink link;
    QVERIFY(link.open(settingsFor(pty.a)));
    // Both spies start after open(), so the change to connected is not counted and the single
    // change expected is the one to false.
    QSignalSpy errors(&link, &Link::errorOccurred);
    QSignalSpy changes(&link, &Link::connectedChanged);
    pty.kill();
    QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, 5000);
    QCOMPARE(changes.first().first().toBool(), false);
    QVERIFY(!errors.isEmpty());
    QVERIFY(!errors.first().first().toString().isEmpty());
    QVERIFY(!link.isConnected());
    // Leaves time for a second, late signal. The close() that follows must stay silent too, since
    // the loss has already been reported.
    QTest::qWait(50);
    link.close();
    QCOMPARE(changes.size(), 1);
}

void TestSerialLink::settingsReachTheDriver_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("flow");
    // flags are entries that must be among those of stty, other entries being allowed; info is the
    // exact list of info lines, so an empty one means that none may appear.
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QStringList>("info");
    QTest::addColumn<int>("size");   // CS5 ... CS7 asked of the driver, or CS8: none other
    QTest::addColumn<bool>("parityOn"); // PARENB asked of the driver

    QTest::newRow("7O2 RTS/CTS") << "7" << "Odd" << "2" << "RTS/CTS"
                                 << QStringList{"parodd", "cstopb", "crtscts"}
                                 << QStringList() << int(CS7) << true;
    QTest::newRow("5E1 XON/XOFF") << "5" << "Even" << "1" << "XON/XOFF"
                                  << QStringList{"-parodd", "-cstopb", "ixon", "ixoff",
                                                 "-crtscts"}
                                  << QStringList() << int(CS5) << true;
    QTest::newRow("6N1") << "6" << "None" << "1" << "" << QStringList{"-parodd", "-cstopb"}
                         << QStringList() << int(CS6) << false;
    // Each of the four texts is unknown: "9" must end as CS8, "Parity?" as no parity, "3" as one
    // stop bit (-cstopb), and "whatever" as neither kind of flow control.
    QTest::newRow("unknown texts fall back to 8N1") << "9" << "Parity?" << "3" << "whatever"
                                                    << QStringList{"-parodd", "-cstopb", "-crtscts",
                                                                   "-ixon"}
                                                    << QStringList() << int(CS8) << false;
    QTest::newRow("DTR/DSR is DTR held on")
        << "8" << "None" << "1" << "DTR/DSR" << QStringList{"-crtscts", "-ixon"}
        << QStringList{zh("info DTR/DSR 流控以常开 DTR 方式提供 @")} << int(CS8) << false;
}

void TestSerialLink::settingsReachTheDriver()
{
    QFETCH(QString, data);
    QFETCH(QString, parity);
    QFETCH(QString, stop);
    QFETCH(QString, flow);
    QFETCH(QStringList, flags);
    QFETCH(QStringList, info);
    QFETCH(int, size);
    QFETCH(bool, parityOn);

    PtyPair pty;
    QVERIFY2(pty.start(), "socat pty pair did not start");
    SerialLink link;
    QStringList lines;
    Transcript t(&link, false, QString(), &lines);
    QString error;
    const qsizetype requestsBefore = requestedCflags.size();
    QVERIFY2(link.open(settingsFor(pty.a, 19200, data, parity, stop, flow), &error),
             qPrintable(error));
    // Data bits and parity as asked of the driver (the pseudo-terminal drops both).
    QVERIFY(requestedCflags.size() > requestsBefore);
    // The size check above matters for rows with CS8 and no parity: with nothing recorded,
    // askedSince would return just what they expect.
    const auto asked = askedSince(requestsBefore);
    // The whole list is compared, so for 7O2 it must be {CS7}; a further size asked on the way
    // would fail the row.
    QCOMPARE(asked.first, size == int(CS8) ? QList<int>() : QList<int>{size});
    QCOMPARE(asked.second, parityOn);
    const QStringList actual = sttyFlags(pty.a);
    for (const QString &flag : flags)
        QVERIFY2(actual.contains(flag), qPrintable(flag + " in " + actual.join(' ')));
    QCOMPARE(lines.filter(QStringLiteral("info")), info);
    // With connected as the last line, any info note must have come before it, while open() was
    // still running.
    QCOMPARE(lines.last(), QStringLiteral("connected"));
}

void TestSerialLink::missingPortFails()
{
    QTemporaryDir dir;
    SerialLink link;
    QSignalSpy changes(&link, &Link::connectedChanged);
    QString error;
    // The folder is new and empty, so the path cannot exist.
    QVERIFY(!link.open(settingsFor(dir.filePath(QStringLiteral("nothing"))), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!link.isConnected());
    QVERIFY(changes.isEmpty());
    QVERIFY(!link.send("x"));

    // The port name is text: placeholders in it stay as written.
    const QString odd = dir.filePath(QStringLiteral("x%1 %2 %%"));
    // Chained QString::arg calls would take the %1 in the name for their own placeholder and could
    // turn "x%1" into "x19200". The description follows the latest settings even though this open
    // fails.
    QVERIFY(!link.open(settingsFor(odd, 19200), &error));
    QCOMPARE(link.description(), odd + QStringLiteral(" @ 19200"));
}

void TestSerialLink::availablePortsEndWithVirtualPair()
{
    const QStringList all = SerialLink::availablePorts();
    // The system's ports differ between machines, so the list is compared with a second query plus
    // the two virtual names, which must come last and in this order.
    QCOMPARE(all, SerialLink::systemPorts() << "virtual:A" << "virtual:B");
    QCOMPARE(serialPortLabel(QStringLiteral("virtual:B")), zh("虚拟串口 B"));
    QCOMPARE(serialPortLabel(QStringLiteral("/dev/ttyS0")), QStringLiteral("/dev/ttyS0"));
    // The check is case-sensitive: virtual:a is not an end of the pair.
    QVERIFY(!isVirtualSerialPort(QStringLiteral("virtual:a")));
}

// Steps: "<L> open <A|B>", "<L> close", "<L> send <text>", "<L> state", "loop", "tokens".
// L is A or B (links on the pair), C (a third card on the pair) or N (a link with no pair).
void TestSerialLink::virtualPair_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("alone: connected, cannot send")
        << QStringList{"A open A", "A state", "A send hi"}
        << QStringList{"A: connected", "A: opened", "A: conn=1 send=0 token=0",
                       zh("A: error 写入失败 @")};
    // The refused open leaves A alone: no line of A follows, and C stays unconnected.
    QTest::newRow("end taken by another card")
        << QStringList{"A open A", "C open A", "C state"}
        << QStringList{"A: connected", "A: opened", zh("C: failed 虚拟串口 A 已由另一张连接卡片打开"),
                       "C: conn=0 send=0 token=0"};
    QTest::newRow("no pair")
        << QStringList{"N open B"} << QStringList{zh("N: failed 虚拟串口需要工程内的连接卡片")};
    // canSendChanged of A stands before "B: opened" because it is emitted inside B's open(). 6869
    // is "hi" in hexadecimal, and the wire line appears only after the loop step.
    QTest::newRow("bytes arrive on the next turn")
        << QStringList{"A open A", "B open B", "tokens", "A send hi", "loop"}
        << QStringList{"A: connected", "A: opened", "B: connected", "A: canSendChanged",
                       "B: opened", "tokens equal", "A: sent 6869 @", "B: wire 6869 @"};
    // The bytes were meant for B's first connection, so no "B: wire" line may follow the loop step
    // even though B is open again by then.
    QTest::newRow("reopen before the turn drops them")
        << QStringList{"A open A", "B open B", "A send hi", "B close", "B open B", "loop"}
        << QStringList{"A: connected", "A: opened", "B: connected", "A: canSendChanged",
                       "B: opened", "A: sent 6869 @", "A: closed @", "A: canSendChanged",
                       "B: disconnected", "B: connected", "A: canSendChanged", "B: opened"};
    // Both links have carried the byte 78, so both report closed. A's lines come first, and A
    // remains connected without being able to send.
    QTest::newRow("partner closes: own source ends, stays connected")
        << QStringList{"A open A", "B open B", "B send x", "loop", "B close", "A state"}
        << QStringList{"A: connected", "A: opened", "B: connected", "A: canSendChanged",
                       "B: opened", "B: sent 78 @", "A: wire 78 @", "A: closed @",
                       "A: canSendChanged", "B: closed @", "B: disconnected",
                       "A: conn=1 send=0 token=0"};
}

void TestSerialLink::virtualPair()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    // Locals are destroyed in reverse order: the transcripts go first, then the links they watch,
    // then the list they write to, and last the pair the links point to.
    VirtualSerialPair pair;
    QStringList lines;
    std::map<QString, std::unique_ptr<SerialLink>> links;
    std::vector<std::unique_ptr<Transcript>> transcripts;
    for (const char *name : {"A", "B", "C", "N"}) {
        auto link = std::make_unique<SerialLink>(nullptr, QLatin1String(name) == "N" ? nullptr : &pair);
        // The four transcripts share one list and differ by prefix, so the comparison at the end
        // also checks the order between links. The pointer stays valid when the link moves into
        // the map, as only its ownership changes.
        transcripts.push_back(std::make_unique<Transcript>(
            link.get(), false, QLatin1String(name) + QStringLiteral(": "), &lines,
            QStringList{"raw", "unit", "msg"}));
        links[QLatin1String(name)] = std::move(link);
    }
    for (const QString &step : steps) {
        const QStringList w = step.split(QLatin1Char(' '));
        if (w.first() == QLatin1String("loop")) {
            // Delivers what earlier send steps queued.
            QCoreApplication::processEvents();
            continue;
        }
        if (w.first() == QLatin1String("tokens")) {
            // Two ends of one open pair must give the same token, and it must not be 0, the value
            // for a link that cannot send.
            const quint64 a = links["A"]->sendToken(QString());
            lines << (a != 0 && a == links["B"]->sendToken(QString()) ? "tokens equal"
                                                                      : "tokens differ");
            continue;
        }
        SerialLink *link = links.at(w.at(0)).get();
        const QString prefix = w.at(0) + QStringLiteral(": ");
        if (w.at(1) == QLatin1String("open")) {
            QString error;
            const bool ok = link->open(settingsFor(QStringLiteral("virtual:") + w.at(2)), &error);
            // Written after open() returns, so lines for signals emitted during the call come
            // before it.
            lines << prefix + (ok ? QStringLiteral("opened") : QStringLiteral("failed ") + error);
        } else if (w.at(1) == QLatin1String("close")) {
            link->close();
        } else if (w.at(1) == QLatin1String("send")) {
            // The result is not looked at; a success or failure shows as a "sent" or "error" line
            // from the transcript.
            link->send(w.at(2).toLatin1());
        } else if (w.at(1) == QLatin1String("state")) {
            // The token is reduced to ">0" or "0" because its exact number is not part of what is
            // checked.
            lines << prefix
                    + QStringLiteral("conn=%1 send=%2 token=%3")
                          .arg(int(link->isConnected()))
                          .arg(int(link->canSend()))
                          .arg(link->sendToken(QString()) ? QStringLiteral(">0")
                                                          : QStringLiteral("0"));
        }
    }
    QCOMPARE(lines, expected);
}

void TestSerialLink::virtualEndFreedOnDestruction()
{
    VirtualSerialPair pair;
    SerialLink a(nullptr, &pair);
    QVERIFY(a.open(settingsFor(QStringLiteral("virtual:A"))));
    QCOMPARE(a.description(), zh("虚拟串口 A"));
    QSignalSpy canSend(&a, &Link::canSendChanged);
    // The counter lives outside the block and the connection has a as its context, so a signal
    // from b's destructor would still be counted. A spy declared after b would already be gone by
    // then.
    int bChanges = 0;
    {
        SerialLink b(nullptr, &pair);
        QVERIFY(b.open(settingsFor(QStringLiteral("virtual:B"))));
        connect(&b, &Link::connectedChanged, &a, [&bChanges] { ++bChanges; });
        QVERIFY(a.send("late")); // queued; b goes before the event loop turns
    }
    QCOMPARE(bChanges, 0);       // destruction emits nothing
    QCOMPARE(canSend.size(), 2); // b arrived, b went
    QVERIFY(!a.canSend());
    QCOMPARE(a.sendToken(QString()), quint64(0));
    QCoreApplication::processEvents(); // the queued bytes go nowhere, without a crash
    SerialLink c(nullptr, &pair);
    // Works only if the destroyed b gave its end back; otherwise the end would still count as
    // taken.
    QVERIFY(c.open(settingsFor(QStringLiteral("virtual:B"))));
}

void TestSerialLink::closeInsideEverySignal_data()
{
    QTest::addColumn<QString>("phase"); // open, receive, partner closes, DTR (a real port)
    QTest::addColumn<QString>("signal");
    // What both transcripts must show after B's close, in order.
    QTest::addColumn<QStringList>("after");

    QTest::newRow("open: connected") << "open" << "connected"
                                     << QStringList{"A: canSendChanged", "B: disconnected"};
    // Shared by the four receive rows: whichever signal B closes in, the remaining steps must be
    // the same, with A's stream ending before B's.
    const QStringList receiveEnd{"A: closed", "A: canSendChanged", "B: closed", "B: disconnected"};
    QTest::newRow("receive: wire") << "receive" << "wire" << receiveEnd;
    QTest::newRow("receive: raw") << "receive" << "raw" << receiveEnd;
    QTest::newRow("receive: msg") << "receive" << "msg" << receiveEnd;
    QTest::newRow("receive: unit") << "receive" << "unit" << receiveEnd;
    // B's stream ends because A gave its end back; B, closed there, is not told it can no
    // longer send.
    QTest::newRow("partner closes: closed") << "partner closes" << "closed"
                                            << QStringList{"B: disconnected", "A: disconnected"};
    // Closed while the DTR note is out: never reported as connected.
    QTest::newRow("DTR: info") << "DTR" << "info" << QStringList{"B: disconnected"};
}

// A receiver that closes link B inside any signal of its connect and receive paths: B
// emits nothing after its own close and keeps no source.
void TestSerialLink::closeInsideEverySignal()
{
    QFETCH(QString, phase);
    QFETCH(QString, signal);
    QFETCH(QStringList, after);
    VirtualSerialPair pair;
    SerialLink a(nullptr, &pair);
    SerialLink b(nullptr, &pair);
    QStringList lines;
    Transcript ta(&a, false, QStringLiteral("A: "), &lines);
    Transcript tb(&b, false, QStringLiteral("B: "), &lines);
    PtyPair pty;
    // This note comes from a real port only, so the case needs a pseudo-terminal. The close is set
    // before open() because the note is emitted inside it, and open() must still return true.
    if (phase == QLatin1String("DTR")) {
        QVERIFY2(pty.start(), "socat pty pair");
        tb.closeAt(signal);
        QVERIFY(b.open(settingsFor(pty.a, 9600, "8", "None", "1", "DTR/DSR")));
    } else {
        QVERIFY(a.open(settingsFor(QStringLiteral("virtual:A"))));
        // Only this phase sets the close before B opens; the others need B connected first.
        if (phase == QLatin1String("open"))
            tb.closeAt(signal);
        QVERIFY(b.open(settingsFor(QStringLiteral("virtual:B"))));
        if (phase == QLatin1String("receive")) {
            tb.closeAt(signal);
            // The same text serves all four receive rows, so it has to bring about each of the
            // signals wire, raw, msg and unit.
            QVERIFY(a.send("1,2\n"));
            QCoreApplication::processEvents();
        } else if (phase == QLatin1String("partner closes")) {
            // B needs a source before A closes, as without one there would be no closed signal to
            // act in.
            QVERIFY(b.sourceFor().token != 0);
            tb.closeAt(signal);
            a.close();
        }
    }
    // Shows that the signal really came and B was closed in it; the lines after the close mean
    // nothing otherwise.
    QVERIFY2(lines.contains(QStringLiteral("-- close")), qPrintable(lines.join(u'|')));
    QCOMPARE(tb.afterClose(), after);
    QVERIFY(!b.isConnected());
    QCOMPARE(b.sourceToken(QString()), quint64(0));
}

// Supplies a main with a QCoreApplication, enough for the event loop and free of any display. The
// moc include after it is needed because the class with Q_OBJECT is declared in a source, not in a
// header.
QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
