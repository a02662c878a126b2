// A CAN link over each real adapter backend, made by the link's own factory: the SLCAN
// adapter on a pty, and the ZLG and PCAN backends over their recording stand-in libraries.
#include "controlledcanbackend.h"
#include "fakepcanlibrary.h"
#include "fakezlglibrary.h"
#include "slcanrig.h"

#include "comm/can/canlink.h"
#include "comm/can/zlg/zlgbackend.h"
#include "core/command/encodedcommand.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>

using namespace vtl;

namespace {

// C covers two bytes, low byte first, so the payload 34 12 reads as 0x1234. A wrong byte order
// would give 0x3412.
const QString kAdapterSignals = QStringLiteral("0x100 A : 0|8@1+\n0x100 B : 8|8@1+\n0x200 C : 0|16@1+");

// The adapter's side of the wire: what the link wrote to it, and frames it hands the link.
class FarSide
{
public:
    // Sides are destroyed through a `FarSide` pointer, and two of them undo a global installation
    // in their destructor.
    virtual ~FarSide() = default;
    // Has to succeed before the link opens, because the link connects to what is set up here.
    virtual bool start() = 0;
    virtual CanSettings settings() const = 0;
    // Waits until a classic data frame with this identifier and payload went to the adapter.
    virtual bool sawFrame(quint32 id, const QByteArray &data) = 0;
    virtual bool inject(quint32 id, const QByteArray &data) = 0;
    // After the link closed: the adapter is given back.
    virtual bool released() = 0;
};

// Waits until the stand-in library recorded a classic record (`id`, `length`, `data` fields)
// with this identifier and payload.
template <typename Record>
bool waitForRecord(QMutex &mutex, const QList<QByteArray> &records, quint32 id, const QByteArray &data)
{
    // The mutex is taken anew for each poll and released in between, so the link's threads can go
    // on adding records during the wait. `records` is a reference for the same reason: each poll
    // sees the current list.
    return QTest::qWaitFor([&] {
        QMutexLocker lock(&mutex);
        for (const QByteArray &bytes : records) {
            // Entries of another size belong to a different record type and are skipped. The bytes
            // are copied into a real `Record` because the array's storage need not be aligned for
            // one.
            Record record;
            if (bytes.size() != int(sizeof record))
                continue;
            std::memcpy(&record, bytes.constData(), sizeof record);
            if (record.id == id && QByteArray(reinterpret_cast<const char *>(record.data), record.length) == data)
                return true;
        }
        return false;
    }, 5000);
}

class SlcanSide : public FarSide
{
public:
    // The order matters: the adapter runs on the second end of the pty, which exists once the pty
    // has started. The link opens the first end.
    bool start() override { return m_pty.start() && m_adapter.start(m_pty.second, {}); }
    CanSettings settings() const override
    {
        CanSettings s;
        s.adapter = kAdapterSlcan;
        s.device = m_pty.first;
        s.bitrate = 500000;
        return s;
    }
    bool sawFrame(quint32 id, const QByteArray &data) override
    {
        return m_adapter.waitFor("got " + line(id, data), 5000);
    }
    bool inject(quint32 id, const QByteArray &data) override
    {
        // The line is passed in hexadecimal so that its closing carriage return, which ends an
        // SLCAN command, is not lost in the command text.
        return m_adapter.command("write " + QByteArray(line(id, data) + '\r').toHex());
    }
    // `C` is the SLCAN command that closes the channel.
    bool released() override { return m_adapter.waitFor("got C", 5000); }

private:
    // Builds an SLCAN line for an 11-bit identifier: `t`, three hex digits, one length digit and
    // the data. Identifier 0x200 with 34 12 becomes `t20023412`. A single length digit is enough
    // for the classic limit of 8 bytes.
    static QByteArray line(quint32 id, const QByteArray &data)
    {
        return QByteArray("t") + QByteArray::number(id, 16).toUpper().rightJustified(3, '0')
               + QByteArray::number(data.size()) + data.toHex().toUpper();
    }

    // Declared before the adapter and so destroyed after it, which keeps the pty alive as long as
    // the adapter uses it.
    vtltest::PtyPair m_pty;
    slcantest::ScriptedAdapter m_adapter;
};

class ZlgSide : public FarSide
{
public:
    ~ZlgSide() override { vtltest::FakeZlg::uninstall(); }
    bool start() override { return m_dir.isValid() && m_fake.install(m_dir.path()); }
    CanSettings settings() const override
    {
        CanSettings s;
        s.adapter = kAdapterZlg;
        s.model = QStringLiteral("USBCAN-2E-U");
        s.bitrate = 500000;
        return s;
    }
    bool sawFrame(quint32 id, const QByteArray &data) override
    {
        return waitForRecord<ZlgTxFrame>(m_fake.mutex, m_fake.sentRecords, id, data);
    }
    bool inject(quint32 id, const QByteArray &data) override
    {
        // The braces zero the fields that are not set here. `data` must fit the record's array,
        // since the copy does not check its length.
        ZlgRxFrame record{};
        record.id = id;
        record.length = quint8(data.size());
        std::memcpy(record.data, data.constData(), size_t(data.size()));
        // The link's side reads this queue from its own thread, so the record is finished first
        // and the lock held just for adding it.
        QMutexLocker lock(&m_fake.mutex);
        m_fake.classicQueue << record;
        return true;
    }
    bool released() override
    {
        // Waits for the device list to empty before counting, and then wants exactly one
        // `CloseDevice`: none would be a leak, two a double close.
        return QTest::qWaitFor([] { return zlgDevices().isEmpty(); }, 5000)
               && m_fake.callsNamed(QStringLiteral("CloseDevice")).size() == 1;
    }

private:
    QTemporaryDir m_dir;
    vtltest::FakeZlg m_fake;
};

class PcanSide : public FarSide
{
public:
    // The global pointer refers to `m_fake`, so it is cleared before that member is destroyed.
    ~PcanSide() override { vtltest::FakePcan::current() = nullptr; }
    bool start() override
    {
        vtltest::FakePcan::current() = &m_fake;
        usePcanFunctions(vtltest::FakePcan::functions(), vtltest::FakePcan::events());
        return true;
    }
    CanSettings settings() const override
    {
        CanSettings s;
        s.adapter = kAdapterPcan;
        s.device = QStringLiteral("0x51");
        s.bitrate = 500000;
        return s;
    }
    bool sawFrame(quint32 id, const QByteArray &data) override
    {
        return waitForRecord<PcanMsg>(m_fake.mutex, m_fake.written, id, data);
    }
    bool inject(quint32 id, const QByteArray &data) override
    {
        vtltest::FakePcan::Read read;
        read.message.id = id;
        read.message.dlc = quint8(data.size());
        std::memcpy(read.message.data, data.constData(), size_t(data.size()));
        m_fake.deliver(read);
        return true;
    }
    bool released() override
    {
        // Two things must be given back: the channel, uninitialised exactly once, and the event
        // handles, as many closed as were created.
        return QTest::qWaitFor([&] {
            QMutexLocker lock(&m_fake.mutex);
            return m_fake.calls.filter(QStringLiteral("Uninitialize")).size() == 1
                   && m_fake.eventsClosed == m_fake.eventsCreated;
        }, 5000);
    }

private:
    vtltest::FakePcan m_fake;
};

std::unique_ptr<FarSide> farSide(const QString &adapter)
{
    if (adapter == kAdapterSlcan)
        return std::make_unique<SlcanSide>();
    if (adapter == kAdapterZlg)
        return std::make_unique<ZlgSide>();
    return std::make_unique<PcanSide>();
}

} // namespace

class TestCanLinkAdapters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exchangesFramesWithTheAdapter_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::newRow("slcan") << kAdapterSlcan;
        QTest::newRow("ZLG") << kAdapterZlg;
        QTest::newRow("PCAN") << kAdapterPcan;
    }

    // Runs the same exchange over each adapter: one command out, its confirmation back, one frame
    // in, then the close. `far` is declared outside the inner block so that it outlives the link.
    void exchangesFramesWithTheAdapter()
    {
        QFETCH(QString, adapter);
        const std::unique_ptr<FarSide> far = farSide(adapter);
        QVERIFY(far->start());
        {
            CanLink link;
            QVERIFY(vtltest::openThreaded(link, far->settings(), kAdapterSignals));
            QSignalSpy messages(&link, &Link::messageReceived);
            QSignalSpy frames(&link, &CanLink::canFrames);
            QSignalSpy errors(&link, &Link::errorOccurred);

            CanMessageCommand command;
            command.message = QStringLiteral("0x100");
            command.signalText = QStringLiteral("A=5,B=6");
            QString error;
            const auto prepared = link.prepareMessage(command, &error);
            QVERIFY2(prepared, qPrintable(error));
            QVERIFY2(link.sendCopy(*prepared, &error), qPrintable(error));
            QVERIFY(far->sawFrame(0x100, QByteArray::fromHex("0506000000000000")));
            // The adapter's confirmation comes back as a sent frame and frees the identifier.
            QTRY_VERIFY_WITH_TIMEOUT(!link.isBusy(), 5000);
            QVERIFY(!frames.isEmpty());
            // The first batch is the confirmed command itself, flagged as sent.
            QCOMPARE(frames.first().at(1).toBool(), true);
            QCOMPARE(frames.first().at(0).value<QList<CanFrame>>().first().id, 0x100u);

            QVERIFY(far->inject(0x200, QByteArray::fromHex("3412")));
            QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
            const Message m = messages.first().first().value<Message>();
            QCOMPARE(m.value("C"), QVariant(qint64(0x1234)));
            // The condition keeps `first()` from being called on an empty list when there is no
            // error to show.
            QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));

            // Closing finishes on the session thread. Waiting for it here means the release check
            // below looks at a completed close.
            link.close();
            QTRY_VERIFY_WITH_TIMEOUT(!link.isClosing(), 5000);
        }
        QVERIFY(far->released());
    }
};

QTEST_MAIN(TestCanLinkAdapters)
#include "tst_canlinkadapters.moc"
