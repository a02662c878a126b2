// The CAN monitor's rows: cell texts and sort values, summary keys, the batched hand-over
// to the view (what it announces), the row limit, mode switches, the successor model, the
// identifier filter, and a seeded random run against the model's invariants.
#include "runtime/hmi/can/canmonitormodel.h"

#include "comm/can/canbackendfactory.h"
#include "comm/can/canlink.h"
#include "core/can/canadaptercaps.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace vtl;

namespace {

// Byte i of the payload has the value i, so any expected data text can be worked out: the last
// eight of 64 bytes are 38 to 3F. Frames made without a stamp all share the stamp 1000.
CanFrame frame(quint32 id, qint64 stamp = 1000, int length = 8, bool extended = false)
{
    CanFrame f;
    f.id = id;
    f.extended = extended;
    f.timestampMs = stamp;
    for (int i = 0; i < length; ++i)
        f.data.append(char(i));
    return f;
}

// Rows are kept apart by their source, so a test that needs two sources passes another token, card
// or sub-channel.
DataSource source(quint64 token = 1, const QString &card = QStringLiteral("can1"),
                  const QString &subchannel = QString())
{
    DataSource s;
    s.cardId = card;
    s.token = token;
    s.subchannel = subchannel;
    s.fromCan = true;
    return s;
}

// Works on the model and on a proxy alike. A missing value and an empty text both come back as an
// empty string, so tests that care about the difference call data() themselves.
QString cell(const QAbstractItemModel &m, int row, int column, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, column), role).toString();
}

// Opens the link on the virtual bus whatever adapter its settings name, so the channel
// texts of every adapter can be read from a real link.
class AnyAdapterLink : public CanLink
{
public:
    using CanLink::CanLink;

protected:
    // Ignores the adapter name it is given, while the link keeps its settings as they were.
    // deviceChannelText() therefore still sees the adapter under test, with no hardware present.
    CanBackend *createBackend(const QString &, QString *error) override
    {
        return createCanBackend(kAdapterVirtual, error);
    }
};

// Every insertion, removal, reset and data change, one line each.
struct Announcements
{
    QStringList lines;
    // The connections capture this object and have no context of their own, so the recorder has to
    // exist for as long as the model sends these signals.
    explicit Announcements(QAbstractItemModel *m)
    {
        QObject::connect(m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int a, int b) {
            lines << QStringLiteral("insert %1-%2").arg(a).arg(b);
        });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int a, int b) {
            lines << QStringLiteral("remove %1-%2").arg(a).arg(b);
        });
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { lines << QStringLiteral("reset"); });
        QObject::connect(m, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &a, const QModelIndex &b, const QList<int> &roles) {
                             // For example "change 0,0-1,10 roles 3": rows 0 to 1, columns 0 to
                             // 10, three roles named.
                             lines << QStringLiteral("change %1,%2-%3,%4 roles %5")
                                          .arg(a.row())
                                          .arg(a.column())
                                          .arg(b.row())
                                          .arg(b.column())
                                          .arg(roles.size());
                         });
    }
    // Returns the lines so far and empties the list, so each check sees only what happened since
    // the last one.
    QStringList take() { return std::exchange(lines, {}); }
};

QStringList ids(const CanMonitorModel &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << cell(m, i, CanMonitorModel::IdColumn);
    return out;
}

// The sequence number identifies a frame, so this list shows which frames survived and in what
// order.
QList<quint64> sequences(const CanMonitorModel &m)
{
    QList<quint64> out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.row(i).sequence;
    return out;
}

} // namespace

class TestCanMonitorModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The text has eight bytes to a line, so 64 bytes give 8 lines and 96 give 12. With 200 bytes,
    // 25 lines would be needed, so 11 are shown and the twelfth is an ellipsis. The line hint
    // never falls below 1, even for an empty cell.
    void dataCellOfOnePayload_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<quint16>("transport");
        QTest::addColumn<int>("textLines");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<int>("lineHint");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("type");
        QTest::newRow("classic 8") << 8 << false << quint16(0) << 1 << "00 01 02 03 04 05 06 07" << 1
                                   << QString() << "Data";
        QTest::newRow("empty") << 0 << false << quint16(0) << 0 << QString() << 1 << QString() << "Data";
        QTest::newRow("fd 64") << 64 << false << quint16(0) << 8 << "38 39 3A 3B 3C 3D 3E 3F" << 8
                               << QString() << "FD";
        QTest::newRow("96 whole") << 96 << false << quint16(12) << 12 << "58 59 5A 5B 5C 5D 5E 5F" << 12
                                  << QString() << "TP (12)";
        QTest::newRow("tp 200") << 200 << false << quint16(29) << 12 << QString(QChar(0x2026)) << 12
                                << QStringLiteral("双击查看完整报文（200 字节）") << "TP (29)";
        // A remote frame shows no data even though this one carries four bytes, but its length
        // cell still says 4.
        QTest::newRow("remote") << 4 << true << quint16(0) << 0 << QString() << 1 << QString() << "RTR";
    }

    void dataCellOfOnePayload()
    {
        QFETCH(int, length);
        QFETCH(bool, remote);
        QFETCH(quint16, transport);
        QFETCH(int, textLines);
        QFETCH(QString, lastLine);
        QFETCH(int, lineHint);
        QFETCH(QString, tip);
        QFETCH(QString, type);
        CanMonitorModel m;
        CanFrame f = frame(0x123, 1000, length);
        f.remote = remote;
        // Only payloads over 8 bytes without transport frames count as FD here, so the TP rows are
        // tested as plain transport messages.
        f.fd = length > 8 && transport == 0;
        f.transportFrames = transport;
        // No link is given, so these rows have no database to take names or signals from.
        m.addFrames(nullptr, {f}, false, source());
        QVERIFY(m.refresh());
        const QString text = cell(m, 0, CanMonitorModel::DataColumn);
        // Splitting an empty text gives one empty line and not zero, so the empty case is handled
        // apart.
        const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), textLines);
        if (!lines.isEmpty())
            QCOMPARE(lines.last(), lastLine);
        if (length == 200)
            QCOMPARE(lines.at(10), QStringLiteral("50 51 52 53 54 55 56 57")); // byte 88 never shown
        // Read from the direction cell on purpose: the number of lines belongs to the row, not
        // only to its data cell.
        QCOMPARE(m.data(m.index(0, 3), CanMonitorModel::LineCountRole).toInt(), lineHint);
        QCOMPARE(cell(m, 0, CanMonitorModel::DataColumn, Qt::ToolTipRole), tip);
        QCOMPARE(cell(m, 0, CanMonitorModel::TypeColumn), type);
        QCOMPARE(m.data(m.index(0, CanMonitorModel::LengthColumn)).toInt(), length);
        // 129 is Qt::AlignLeft (1) together with Qt::AlignVCenter (128).
        QCOMPARE(m.data(m.index(0, 0), Qt::TextAlignmentRole).toInt(), 129);
        // An invalid colour leaves the choice to the view.
        QVERIFY(!m.data(m.index(0, 0), Qt::ForegroundRole).isValid());
    }

    // Checks the shown text and the sort value side by side, since an empty cell still needs a
    // defined place when the view sorts.
    void timeAndPeriodCellsAndTheirSortValues()
    {
        CanMonitorModel m;
        CanMonitorProxy proxy;
        proxy.setSourceModel(&m);
        // Makes the proxy compare the sort values. With the display role it would compare the
        // texts of the cells.
        proxy.setSortRole(CanMonitorModel::SortRole);
        proxy.setDynamicSortFilter(true);
        // Built in local time, which is also how the cell shows it. The later frame is 100 ms on,
        // so .089 becomes .189.
        const qint64 t0 = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)).toMSecsSinceEpoch();
        m.addFrames(nullptr, {frame(0x100, t0), frame(0x100, t0 + 100)}, false, source());
        // A stamp of zero means the time is unknown, so the time cell stays empty. The single
        // frame also gives no interval.
        m.addFrames(nullptr, {frame(0x200, 0)}, false, source());
        // Stamps that only go backwards never give an interval.
        m.addFrames(nullptr, {frame(0x300, t0 + 50), frame(0x300, t0 + 40), frame(0x300, t0 + 30)}, false,
                    source());
        m.refresh();
        QCOMPARE(ids(m), (QStringList{"0x100", "0x200", "0x300"}));
        QCOMPARE(cell(m, 0, CanMonitorModel::TimeColumn), QStringLiteral("05:06:07.189"));
        QCOMPARE(cell(m, 1, CanMonitorModel::TimeColumn), QString());
        QCOMPARE(cell(m, 0, CanMonitorModel::PeriodColumn), QStringLiteral("100.0"));
        QCOMPARE(cell(m, 2, CanMonitorModel::PeriodColumn), QString());
        // A row without a period sorts as -1, which is below any real period. Rows 1 and 2 get
        // there in different ways: one has a single frame, the other only stamps that run
        // backwards.
        QCOMPARE(m.data(m.index(2, CanMonitorModel::PeriodColumn), CanMonitorModel::SortRole).toDouble(), -1.0);
        QCOMPARE(m.data(m.index(1, CanMonitorModel::PeriodColumn), CanMonitorModel::SortRole).toDouble(), -1.0);
        QCOMPARE(cell(m, 2, CanMonitorModel::CountColumn), QStringLiteral("3"));

        // The row without a time has the smallest stamp and comes first.
        proxy.sort(CanMonitorModel::TimeColumn, Qt::AscendingOrder);
        QCOMPARE(cell(proxy, 0, CanMonitorModel::IdColumn), QStringLiteral("0x200"));
        // 100.0 is above the two values of -1, so 0x100 leads in descending order.
        proxy.sort(CanMonitorModel::PeriodColumn, Qt::DescendingOrder);
        QCOMPARE(cell(proxy, 0, CanMonitorModel::IdColumn), QStringLiteral("0x100"));
        // Sequence sorts as a number, not as text: 10 after 9.
        for (int i = 0; i < 8; ++i)
            m.addFrames(nullptr, {frame(0x400 + quint32(i))}, false, source());
        // Six frames came before these eight, so the last sequence is 14. Sorted as text, 9 would
        // end up last.
        m.refresh();
        proxy.sort(CanMonitorModel::SequenceColumn, Qt::AscendingOrder);
        QCOMPARE(cell(proxy, proxy.rowCount() - 1, CanMonitorModel::SequenceColumn), QStringLiteral("14"));
    }

    // The period is a moving mean, so a change of rate must show fully after ten new intervals.
    // The row keeps no more than ten of them.
    void periodIsTheMeanOfTheLastTenIntervals()
    {
        CanMonitorModel m;
        QList<CanFrame> batch;
        // Stamps run from 10000 to 11900, which makes 19 intervals of 100 ms.
        for (int i = 0; i < 20; ++i)
            batch << frame(0x7E8, 10000 + i * 100);
        m.addFrames(nullptr, batch, false, source());
        m.refresh();
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(cell(m, 0, CanMonitorModel::CountColumn), QStringLiteral("20"));
        QCOMPARE(cell(m, 0, CanMonitorModel::PeriodColumn), QStringLiteral("100.0"));
        // Ten intervals of 10 ms push the 100 ms ones out of the ring.
        batch.clear();
        // Continues from the last stamp, 11900, so the first new frame at 11910 already gives a 10
        // ms interval and ten frames give ten of them.
        for (int i = 1; i <= 10; ++i)
            batch << frame(0x7E8, 11900 + i * 10);
        m.addFrames(nullptr, batch, false, source());
        m.refresh();
        QCOMPARE(cell(m, 0, CanMonitorModel::PeriodColumn), QStringLiteral("10.0"));
        QCOMPARE(m.row(0).intervalCount, 10);
    }

    // 123 batches of 10000 frames and one of 4567 make 1234567. The cell groups the digits, while
    // the sort value stays a plain number.
    void countIsGroupedTheEnglishWay()
    {
        CanMonitorModel m;
        const QList<CanFrame> batch(10000, frame(0x1));
        for (int i = 0; i < 123; ++i)
            m.addFrames(nullptr, batch, false, source());
        m.addFrames(nullptr, QList<CanFrame>(4567, frame(0x1)), false, source());
        m.refresh();
        QCOMPARE(cell(m, 0, CanMonitorModel::CountColumn), QStringLiteral("1,234,567"));
        QCOMPARE(m.data(m.index(0, CanMonitorModel::CountColumn), CanMonitorModel::SortRole).toULongLong(),
                 1234567ULL);
    }

    // Frames that differ in identifier format, direction, transport or source never share a row.
    // They are added in mixed order, so the result shows the order the model makes itself.
    void summaryKeysGetRowsOfTheirOwnInRowOrder()
    {
        CanMonitorModel m;
        CanFrame tp = frame(0x100);
        tp.transportFrames = 3;
        m.addFrames(nullptr, {tp}, false, source(1));
        // The same number as a standard and as an extended identifier makes two keys, and all
        // standard rows come before the extended ones.
        m.addFrames(nullptr, {frame(0x100, 1000, 8, true)}, true, source(1));
        m.addFrames(nullptr, {frame(0x100)}, true, source(1));
        m.addFrames(nullptr, {frame(0x100, 1000, 8, true)}, false, source(1));
        // Card "a" sorts before "can1" although its token 2 is the higher one, so the card id
        // decides before the token does.
        m.addFrames(nullptr, {frame(0x100)}, false, source(2, QStringLiteral("a")));
        m.addFrames(nullptr, {frame(0x100)}, false, source(1));
        m.addFrames(nullptr, {frame(0x0FF)}, false, source(1));
        m.refresh();
        QStringList got;
        for (int i = 0; i < m.rowCount(); ++i) {
            const CanMonitorRow &r = m.row(i);
            got << QStringLiteral("%1 %2 %3 %4").arg(formatCanId(r.id, r.extended), cell(m, i, 3),
                                                   cell(m, i, 4), r.source.cardId);
        }
        QCOMPARE(got, (QStringList{"0x0FF 收 Data can1", "0x100 收 Data a", "0x100 收 Data can1",
                                   "0x100 收 TP (3) can1", "0x100 发 Data can1",
                                   "0x00000100 收 Data can1", "0x00000100 发 Data can1"}));
        // The id sort value keeps the same order.
        for (int i = 1; i < m.rowCount(); ++i)
            QVERIFY(m.data(m.index(i - 1, 2), CanMonitorModel::SortRole).toULongLong()
                    <= m.data(m.index(i, 2), CanMonitorModel::SortRole).toULongLong());
    }

    void headerAndTheSignalsColumn()
    {
        CanMonitorModel m;
        QCOMPARE(m.columnCount(), 11);
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
        QCOMPARE(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("ID"));
        QCOMPARE(m.headerData(10, Qt::Horizontal).toString(), QStringLiteral("通道"));
        QVERIFY(!m.headerData(11, Qt::Horizontal).isValid());
        QVERIFY(!m.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // The model is still empty, so index(0, 0) is invalid and stands for the root, which has
        // all the columns. The same call after a frame arrives gives a real cell, and a cell in a
        // table has no children.
        QCOMPARE(m.columnCount(m.index(0, 0)), 11);
        m.addFrames(nullptr, {frame(1)}, false, source());
        m.refresh();
        QCOMPARE(m.columnCount(m.index(0, 0)), 0);
        QCOMPARE(m.rowCount(m.index(0, 0)), 0);
        // Column 11 does not exist while the signals are hidden, so its index is invalid and
        // yields nothing.
        QVERIFY(!m.data(m.index(0, 11)).isValid());

        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        // Showing the signals adds a column, which views learn about through one reset. Setting
        // the same value again must stay silent, or the view would lose its selection for nothing.
        m.setShowSignals(true);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(m.columnCount(), 12);
        QCOMPARE(m.headerData(11, Qt::Horizontal).toString(), QStringLiteral("信号"));
        m.setShowSignals(true);
        QCOMPARE(reset.size(), 1);
    }

    // Follows one frame from a database file through an open link into the name, signal and
    // tooltip cells, and then through the text filter.
    void namesAndSignalsComeFromTheLinksDatabase()
    {
        QTemporaryDir dir;
        const QString dbc = dir.filePath(QStringLiteral("m.dbc"));
        QFile f(dbc);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Message 256 is 0x100. Speed takes the first eight bits with factor 1 and offset 0, so
        // the first data byte is the speed itself.
        f.write("VERSION \"\"\n\nBO_ 256 Motor: 8 ECU\n SG_ Speed : 0|8@1+ (1,0) [0|255] \"rpm\" ECU\n");
        f.close();
        CanLink link(nullptr, QStringLiteral("CAN0"));
        CanSettings settings;
        settings.adapter = kAdapterVirtual;
        settings.device = QStringLiteral("MonitorNames");
        QString error;
        // The database path goes in when the link is opened. The model later gets names and
        // signals from the link it is handed with each batch.
        QVERIFY2(link.openImpl(settings, dbc, QString(), QString(), &error, false), qPrintable(error));
        CanMonitorModel m;
        CanFrame speed = frame(0x100, 1000, 8);
        speed.data[0] = char(42);
        // 0x101 is not in the database and is there to show that an unknown identifier leaves the
        // name empty.
        m.addFrames(&link, {speed, frame(0x101)}, false, source(7, QStringLiteral("card"), QStringLiteral("CAN0")));
        m.refresh();
        QCOMPARE(cell(m, 0, CanMonitorModel::NameColumn), QStringLiteral("Motor"));
        QCOMPARE(cell(m, 1, CanMonitorModel::NameColumn), QString());
        QCOMPARE(cell(m, 0, CanMonitorModel::ChannelColumn), QStringLiteral("CAN0"));
        QCOMPARE(cell(m, 0, CanMonitorModel::ChannelColumn, Qt::ToolTipRole),
                 QStringLiteral("card · CAN0 / ") + link.description());
        QVERIFY(m.row(0).signalsText.isEmpty()); // not decoded while the column is hidden
        // Rows already on show are decoded when the column is switched on, without waiting for a
        // new frame.
        m.setShowSignals(true);
        QCOMPARE(cell(m, 0, CanMonitorModel::SignalsColumn), QStringLiteral("Speed=42 rpm"));
        QCOMPARE(cell(m, 0, CanMonitorModel::SignalsColumn, Qt::ToolTipRole), QStringLiteral("Speed=42 rpm"));
        // A row without signals has no tooltip value at all, which differs from an empty text.
        QVERIFY(!m.data(m.index(1, CanMonitorModel::SignalsColumn), Qt::ToolTipRole).isValid());
        // Names filter as text, in any case.
        CanMonitorProxy proxy;
        proxy.setSourceModel(&m);
        proxy.setFilter(parseCanIdFilter(QStringLiteral("moTOR"), nullptr), CanMonitorProxy::AllTypes);
        QCOMPARE(proxy.rowCount(), 1);
        QCOMPARE(cell(proxy, 0, CanMonitorModel::NameColumn), QStringLiteral("Motor"));
        // A changed row is decoded again at the next hand-over.
        speed.data[0] = char(7);
        m.addFrames(&link, {speed}, false, source(7, QStringLiteral("card"), QStringLiteral("CAN0")));
        // The new frame is still pending, so the view keeps seeing 42 until refresh() hands the 7
        // over.
        QCOMPARE(cell(m, 0, CanMonitorModel::SignalsColumn), QStringLiteral("Speed=42 rpm"));
        m.refresh();
        QCOMPARE(cell(m, 0, CanMonitorModel::SignalsColumn), QStringLiteral("Speed=7 rpm"));
        link.close();
    }

    // A ZLG device index is shown only when it is not zero. PCAN handles fall into two runs: 0x51
    // to 0x58 are USB1 to USB8, and 0x509 to 0x510 are USB9 to USB16, so 0x510 gives 9 + 7 = 16. A
    // value outside both runs, such as 0x60, stays as written.
    void channelTextOfEachAdapter_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("deviceIndex");
        QTest::addColumn<int>("channelIndex");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zlg first device") << kAdapterZlg << "x" << 0 << 1 << "CAN1";
        QTest::newRow("zlg second device") << kAdapterZlg << "x" << 2 << 0 << "#2 CAN0";
        QTest::newRow("pcan 0x51") << kAdapterPcan << " 0x51 " << 0 << 0 << "USB1";
        QTest::newRow("pcan 0x58") << kAdapterPcan << "0X58" << 0 << 0 << "USB8";
        QTest::newRow("pcan 0x509") << kAdapterPcan << "0x509" << 0 << 0 << "USB9";
        QTest::newRow("pcan 0x510") << kAdapterPcan << "0x510" << 0 << 0 << "USB16";
        QTest::newRow("pcan 0x60") << kAdapterPcan << "0x60" << 0 << 0 << "0x60";
        QTest::newRow("pcan name") << kAdapterPcan << "PCAN_USBBUS1" << 0 << 0 << "PCAN_USBBUS1";
        QTest::newRow("virtual Loopback") << kAdapterVirtual << "Loopback" << 0 << 0 << "vcan";
        QTest::newRow("virtual named") << kAdapterVirtual << " bus7 " << 0 << 0 << "bus7";
        QTest::newRow("slcan port") << QStringLiteral("slcan") << "ttyUSB0" << 0 << 0 << "ttyUSB0";
    }

    void channelTextOfEachAdapter()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, device);
        QFETCH(int, deviceIndex);
        QFETCH(int, channelIndex);
        QFETCH(QString, expected);
        // The plain CanLink would try to open the real adapter named in each row, so the link with
        // the replaced backend is used.
        AnyAdapterLink link;
        CanSettings settings;
        settings.adapter = adapter;
        settings.device = device;
        settings.deviceIndex = deviceIndex;
        settings.channelIndex = channelIndex;
        QString error;
        // The link is opened before its text is read, with no database files, since only the
        // settings matter here.
        QVERIFY2(link.openImpl(settings, QString(), QString(), QString(), &error, false), qPrintable(error));
        QCOMPARE(deviceChannelText(&link, source(1, QStringLiteral("card"))), expected);
        // A named sub-channel always wins; without a link the card id stands in.
        QCOMPARE(deviceChannelText(&link, source(1, QStringLiteral("card"), QStringLiteral("CAN3"))),
                 QStringLiteral("CAN3"));
        QCOMPARE(deviceChannelText(nullptr, source(1, QStringLiteral("card"))), QStringLiteral("card"));
        link.close();
    }

    // Pins down exactly which signals the view gets, since each extra one costs it layout work and
    // a missing one leaves it out of step with the rows.
    void summaryHandOverAnnouncesInsertionsAndOneChange()
    {
        CanMonitorModel m;
        Announcements a(&m);
        // With nothing pending, refresh() returns false and announces nothing.
        QVERIFY(!m.refresh());
        QVERIFY(a.take().isEmpty());
        m.addFrames(nullptr, {frame(0x300), frame(0x100)}, false, source());
        QCOMPARE(m.rowCount(), 0); // nothing reaches the view before the hand-over
        QVERIFY(m.refresh());
        // The new rows are inserted one by one in identifier order: 0x100 at 0, then 0x300 at 1. A
        // single change then covers them both.
        QCOMPARE(a.take(), (QStringList{"insert 0-0", "insert 1-1", "change 0,0-1,10 roles 3"}));
        QVERIFY(!m.refresh());
        m.addFrames(nullptr, {frame(0x200), frame(0x300, 2000)}, false, source());
        QVERIFY(m.refresh());
        // 0x200 goes in at row 1 and pushes 0x300 to row 2. The change covers rows 1 to 2 and
        // leaves out 0x100, which got no frame.
        QCOMPARE(a.take(), (QStringList{"insert 1-1", "change 1,0-2,10 roles 3"}));
        QCOMPARE(ids(m), (QStringList{"0x100", "0x200", "0x300"}));
        // The insertion moved this row, so the lookup by key has to follow its new position.
        QCOMPARE(m.indexOf(CanMonitorKey::of(m.row(2))), 2);

        // A flood of new keys is one reset, not hundreds of insertions.
        QList<CanFrame> flood;
        // 7 and 300 have no common divisor, so the 300 identifiers from 0x400 on each come up
        // once, in shuffled order.
        for (quint32 id = 0; id < 300; ++id)
            flood << frame(0x400 + (id * 7) % 300);
        m.addFrames(nullptr, flood, false, source());
        QVERIFY(m.refresh());
        QCOMPARE(a.take(), (QStringList{"reset"}));
        QCOMPARE(m.rowCount(), 303);
        // Strictly less, so this also proves that no key appears twice.
        for (int i = 1; i < m.rowCount(); ++i)
            QVERIFY(rowOrderLess(m.row(i - 1), m.row(i)));
        QCOMPARE(m.indexOf(CanMonitorKey::of(m.row(302))), 302);
    }

    // The limit drops the keys that were updated longest ago, not those at the end of the table.
    void summaryLimitEvictsLeastRecentKeys()
    {
        CanMonitorModel m;
        m.setRowLimit(3);
        Announcements a(&m);
        for (quint32 id : {0x105u, 0x101u, 0x104u, 0x102u, 0x103u})
            m.addFrames(nullptr, {frame(id)}, false, source());
        // The limit already holds while rows are pending: 0x105 and 0x101 are gone before the view
        // sees anything.
        QCOMPARE(m.pendingRowCount(), 3);
        m.refresh();
        QCOMPARE(ids(m), (QStringList{"0x102", "0x103", "0x104"}));
        // Discards the first insertions, so the check below sees only the second hand-over.
        a.take();
        // Three keys shown, two new ones: a full rebuild keeps the three updated last.
        m.addFrames(nullptr, {frame(0x103)}, false, source());
        // The last three updates are now 0x103, 0x1FF and 0x001, so 0x102 and 0x104 have to go.
        // Because 0x103 got a fresh frame just before, it stays.
        m.addFrames(nullptr, {frame(0x1FF), frame(0x001)}, false, source());
        m.refresh();
        QCOMPARE(a.take(), (QStringList{"reset"}));
        QCOMPARE(ids(m), (QStringList{"0x001", "0x103", "0x1FF"}));
        // The lookup by key is rebuilt together with the rows after the reset.
        QCOMPARE(m.indexOf(CanMonitorKey::of(m.row(1))), 1);
        QCOMPARE(m.indexOf(CanMonitorKey::of(m.row(0))), 0);
    }

    // In log mode each frame is a row of its own and the limit cuts the oldest ones.
    void scrollingLogKeepsTheNewestFrames()
    {
        CanMonitorModel m;
        m.setScrollingLog(true);
        m.setRowLimit(20);
        Announcements a(&m);
        QList<CanFrame> batch;
        for (int i = 0; i < 25; ++i)
            batch << frame(0x100 + quint32(i));
        m.addFrames(nullptr, batch, false, source());
        // 25 frames came in, but only as many as the limit allows wait for the view. Frames 1 to 5
        // are already dropped, although they used up their sequence numbers.
        QCOMPARE(m.pendingFrameCount(), 20);
        m.refresh();
        QCOMPARE(a.take(), (QStringList{"insert 0-19"}));
        QCOMPARE(m.row(0).sequence, 6ULL);
        QCOMPARE(m.row(19).sequence, 25ULL);
        batch = batch.mid(0, 5);
        m.addFrames(nullptr, batch, true, source());
        m.refresh();
        // The old rows leave before the new ones enter, so the view never holds more than 20. The
        // insertion indexes count after the removal, hence 15 to 19.
        QCOMPARE(a.take(), (QStringList{"remove 0-4", "insert 15-19"}));
        QCOMPARE(m.row(0).sequence, 11ULL);
        QCOMPARE(m.row(19).sequence, 30ULL);
        // A log row stands for one frame, so its count is 1 even though the same identifier is in
        // the log already.
        QCOMPARE(cell(m, 19, CanMonitorModel::CountColumn), QStringLiteral("1"));
        QCOMPARE(cell(m, 19, CanMonitorModel::DirectionColumn), QStringLiteral("发"));
    }

    // Going to the summary merges log rows by key. Going back gives one row for each key, since
    // the frames behind a summary row are no longer there.
    void switchingModesMergesAndSplitsRows()
    {
        CanMonitorModel m;
        m.setScrollingLog(true);
        m.addFrames(nullptr, {frame(0x200, 1000), frame(0x100, 1010), frame(0x200, 1050), frame(0x200, 1150)},
                    false, source());
        m.refresh();
        QCOMPARE(m.rowCount(), 4);
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        m.setScrollingLog(false);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(ids(m), (QStringList{"0x100", "0x200"}));
        QCOMPARE(cell(m, 1, CanMonitorModel::CountColumn), QStringLiteral("3"));
        // The stamps of 0x200 are 1000, 1050 and 1150, so the intervals are 50 and 100 and their
        // mean is 75. The 0x100 frame between them plays no part.
        QCOMPARE(cell(m, 1, CanMonitorModel::PeriodColumn), QStringLiteral("75.0"));
        // A merged row carries the sequence of its latest frame: the fourth for 0x200, the second
        // for 0x100.
        QCOMPARE(m.row(1).sequence, 4ULL);
        QCOMPARE(m.row(0).sequence, 2ULL);
        // Setting the mode that is already active must not reset the view.
        m.setScrollingLog(false);
        QCOMPARE(reset.size(), 1);

        // Pending frames are handed over first, then every key is one row at its latest frame.
        m.addFrames(nullptr, {frame(0x100, 1200)}, false, source());
        m.setScrollingLog(true);
        // The log is ordered by sequence and not by identifier, so 0x200 with sequence 4 stands
        // before 0x100 with sequence 5.
        QCOMPARE(ids(m), (QStringList{"0x200", "0x100"}));
        QCOMPARE(sequences(m), (QList<quint64>{4, 5}));
        // The count and the period of the summary are not carried over: each row starts again as a
        // single frame.
        QCOMPARE(cell(m, 0, CanMonitorModel::CountColumn), QStringLiteral("1"));
        QCOMPARE(cell(m, 0, CanMonitorModel::PeriodColumn), QString());
        // A key can match many rows of a log, so the lookup by key finds nothing in this mode.
        QCOMPARE(m.indexOf(CanMonitorKey::of(m.row(0))), -1);
    }

    // The limit is held between 1 and 50000, so zero and negative values still leave one row.
    void rowLimitIsClampedAndTrimsAtOnce_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("-5") << -5 << 1;
        QTest::newRow("60000") << 60000 << 50000;
        QTest::newRow("7") << 7 << 7;
    }

    void rowLimitIsClampedAndTrimsAtOnce()
    {
        QFETCH(int, limit);
        QFETCH(int, expected);
        CanMonitorModel m;
        QCOMPARE(m.rowLimit(), 1000);
        for (quint32 id = 0; id < 10; ++id)
            m.addFrames(nullptr, {frame(0x10 + id)}, false, source());
        m.refresh();
        // No refresh() follows: lowering the limit cuts the rows already on show at once.
        m.setRowLimit(limit);
        QCOMPARE(m.rowLimit(), expected);
        QCOMPARE(m.rowCount(), std::min(10, expected));
        // The keys kept are the ones updated last.
        QCOMPARE(m.row(m.rowCount() - 1).id, 0x19u);
    }

    // Clearing also throws away the pending frame 3, so the next refresh() has nothing to hand
    // over and the next frame gets sequence 1.
    void clearStartsSequencesAgain()
    {
        CanMonitorModel m;
        m.addFrames(nullptr, {frame(1), frame(2)}, false, source());
        m.refresh();
        m.addFrames(nullptr, {frame(3)}, false, source());
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        m.clear();
        QCOMPARE(reset.size(), 1);
        QCOMPARE(m.rowCount(), 0);
        QVERIFY(!m.refresh());
        m.addFrames(nullptr, {frame(9)}, false, source());
        m.refresh();
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.row(0).sequence, 1ULL);
    }

    // The old model keeps its rows as a fixed picture, while the successor takes over the
    // settings, the numbering and the frames not yet shown.
    void successorSharesRowsAndTakesPendingFrames()
    {
        CanMonitorModel old;
        old.setScrollingLog(true);
        old.setRowLimit(5);
        QList<CanFrame> batch;
        for (int i = 0; i < 5; ++i)
            batch << frame(quint32(i));
        old.addFrames(nullptr, batch, false, source());
        old.refresh();
        // Frames 6 and 7 are left pending on purpose, to show which of the two models hands them
        // over.
        old.addFrames(nullptr, {frame(0x50), frame(0x51)}, false, source());
        Announcements a(&old);
        // No parent is passed, so the caller owns the successor and the unique_ptr deletes it.
        std::unique_ptr<CanMonitorModel> live(old.detachCopy(nullptr));
        QCOMPARE(old.pendingFrameCount(), 0);
        QVERIFY(!old.isDirty());
        QVERIFY(!old.refresh());
        // Both lists point at the same storage, as Qt's implicit sharing gives. constData() is
        // used because a non-const access would itself force a copy.
        QVERIFY(old.rows().constData() == live->rows().constData()); // no copy yet
        QCOMPARE(live->rowLimit(), 5);
        QCOMPARE(live->lastSequence(), 7ULL);
        QVERIFY(live->isScrollingLog());
        QVERIFY(live->refresh());
        // The limit of 5 moved along too: frames 1 and 2 drop out when 6 and 7 come in, while the
        // old model still shows 1 to 5.
        QCOMPARE(sequences(*live), (QList<quint64>{3, 4, 5, 6, 7}));
        QCOMPARE(sequences(old), (QList<quint64>{1, 2, 3, 4, 5}));
        QVERIFY(a.take().isEmpty());
        live->addFrames(nullptr, {frame(0x60)}, false, source());
        live->refresh();
        // Numbering goes on from 7, so a reader can follow the sequence from one model to the
        // other.
        QCOMPARE(live->row(4).sequence, 8ULL);
    }

    // Expected terms are written as kind, identifier, a 0 or 1 for extended, and the text as
    // typed. An identifier that does not fit into 11 bits, such as 18FF or abc, is taken as
    // extended.
    void filterGrammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank") << "  " << QStringList() << QString();
        QTest::newRow("exact 18FF") << "18FF" << QStringList{"exact 0x18FF/1 18FF"} << QString();
        QTest::newRow("range") << "100-1FF" << QStringList{"range 0x100-0x1FF/0 100-1FF"} << QString();
        // 18FF0000 fits only an extended identifier, so the whole range is extended although 100
        // alone would be standard.
        QTest::newRow("mixed range") << "100-18FF0000"
                                     << QStringList{"range 0x100-0x18FF0000/1 100-18FF0000"} << QString();
        // A range that runs backwards leaves a term with an empty text beside the error message.
        // The other terms of the input still work.
        QTest::newRow("bad range") << "200-100,7E8"
                                   << QStringList{"text ", "exact 0x7E8/0 7E8"}
                                   << QStringLiteral("CAN 过滤范围无效: 200-100");
        // A dash with nothing on one side makes no range, so the piece is searched for as text.
        QTest::newRow("dash at ends") << "-5 5-" << QStringList{"text -5", "text 5-"} << QString();
        QTest::newRow("separators") << "Motor，1;abc  0x7e8"
                                    << QStringList{"text Motor", "exact 0x1/0 1", "exact 0xABC/1 abc",
                                                   "exact 0x7E8/0 0x7e8"}
                                    << QString();
        // Only the full-width comma is taken for a comma.
        QTest::newRow("full-width semicolon") << "1；2" << QStringList{"text 1；2"} << QString();
        QTest::newRow("range of text") << "a-zz" << QStringList{"text a-zz"} << QString();
    }

    void filterGrammar()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QFETCH(QString, error);
        QString got;
        QStringList described;
        // A term is a range, an exact identifier or plain text, and it is described by the first
        // of these it holds.
        for (const CanMonitorFilterTerm &t : parseCanIdFilter(text, &got)) {
            if (t.ranges) {
                QCOMPARE(t.ranges->size(), 1);
                const CanIdRange &r = t.ranges->first();
                described << QStringLiteral("range 0x%1-0x%2/%3 %4")
                                 .arg(r.low, 0, 16).arg(r.high, 0, 16).arg(int(r.extended)).arg(t.text)
                                 .replace(QLatin1String("0x18ff0000"), QLatin1String("0x18FF0000"))
                                 .replace(QLatin1String("0x1ff"), QLatin1String("0x1FF"));
            } else if (t.exactId) {
                described << QStringLiteral("exact 0x%1/%2 %3")
                                 .arg(QString::number(t.exactId->id, 16).toUpper())
                                 .arg(int(t.exactId->extended))
                                 .arg(t.text);
            } else {
                described << QStringLiteral("text ") + t.text;
            }
        }
        QCOMPARE(described, terms);
        QCOMPARE(got, error);
        // A message already there is kept; a null error is fine.
        QString earlier = QStringLiteral("earlier");
        // The variable already holds a message, so a bad range must not overwrite it. A caller can
        // therefore collect the first error over several calls.
        parseCanIdFilter(text, &earlier);
        QCOMPARE(earlier, QStringLiteral("earlier"));
        parseCanIdFilter(text, nullptr);
    }

    // The type column counts 1 for data, 2 for remote, 3 for FD and 4 for transport. 0 shows all
    // types, and so does an unknown number such as 9.
    void filterHidesRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"0x0FF", "0x100", "0x00000100", "0x1FF", "0x7E8", "0x18FF50E5", "0x18FF7E80"};
        QTest::newRow("none") << QString() << 0 << all;
        QTest::newRow("range std") << "100-1FF" << 0 << QStringList{"0x100", "0x1FF"};
        // The extended range leaves out the standard 0x100. The two 18FF rows lie above its upper
        // end of 18FF0000.
        QTest::newRow("range ext") << "100-18FF0000" << 0 << QStringList{"0x00000100"};
        // The empty term left by a bad range matches no row. A blank filter has no terms at all
        // and shows every row.
        QTest::newRow("bad range") << "200-100" << 0 << QStringList{};
        QTest::newRow("bad and good") << "200-100,7E8" << 0 << QStringList{"0x7E8", "0x18FF7E80"};
        // 7e8 matches the standard identifier exactly and is also found as text inside 0x18FF7E80.
        QTest::newRow("7e8 exact and text") << "7e8" << 0 << QStringList{"0x7E8", "0x18FF7E80"};
        QTest::newRow("data") << QString() << 1 << QStringList{"0x0FF", "0x100", "0x18FF7E80"};
        QTest::newRow("rtr") << QString() << 2 << QStringList{"0x00000100"};
        QTest::newRow("fd") << QString() << 3 << QStringList{"0x1FF", "0x7E8"};
        QTest::newRow("tp") << QString() << 4 << QStringList{"0x18FF50E5"};
        // Text and type must both match: 18FF is found in two rows, but 0x18FF50E5 is a transport
        // message, so only one remains.
        QTest::newRow("text and type") << "18FF" << 1 << QStringList{"0x18FF7E80"};
        QTest::newRow("unknown type") << QString() << 9 << all;
    }

    void filterHidesRows()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        CanMonitorModel m;
        CanFrame fd = frame(0x1FF, 1000, 12);
        fd.fd = true;
        CanFrame fdBrs = frame(0x7E8, 1000, 12);
        // A frame with bit rate switching still counts as FD, so it has to appear under type 3
        // with the plain one.
        fdBrs.fd = fdBrs.brs = true;
        CanFrame rtr = frame(0x100, 1000, 0, true);
        rtr.remote = true;
        CanFrame tp = frame(0x18FF50E5, 1000, 20, true);
        tp.transportFrames = 3;
        // One frame for each kind and identifier format that the filter tells apart, so a wrong
        // rule changes the list of at least one row.
        m.addFrames(nullptr, {frame(0x0FF), frame(0x100), fd, fdBrs, rtr, tp, frame(0x18FF7E80, 1, 8, true)},
                    false, source());
        m.refresh();
        CanMonitorProxy proxy;
        proxy.setSourceModel(&m);
        proxy.setFilter(parseCanIdFilter(text, nullptr), type);
        QStringList got;
        for (int i = 0; i < proxy.rowCount(); ++i)
            got << cell(proxy, i, CanMonitorModel::IdColumn);
        QCOMPARE(got, shown);
        // Rows just outside both ends are refused, so a caller may ask about a stale row number.
        QVERIFY(!proxy.acceptsRow(m, -1));
        QVERIFY(!proxy.acceptsRow(m, m.rowCount()));
    }

    // Random batches, hand-overs, limits, mode switches and clears; after every step the
    // model's own promises must hold.
    void randomOperationsKeepTheInvariants()
    {
        // The seed is fixed, so every run does the same steps and a failure can be repeated from
        // the step number in its message.
        const quint32 seed = 0xC0FFEE;
        QRandomGenerator rng(seed);
        CanMonitorModel m;
        Announcements a(&m);
        quint64 lastSequence = 0;
        QList<quint64> shownBefore;
        for (int step = 0; step < 4000; ++step) {
            // Of 100 draws, 70 add frames, 18 hand over, 6 change the limit, 4 switch the mode and
            // 2 clear. Clearing is rare, so the model can fill up between two clears.
            const int op = rng.bounded(100);
            if (op < 70) {
                QList<CanFrame> batch;
                // The upper bound is left out, so a batch has 1 to 39 frames.
                const int n = rng.bounded(1, 40);
                for (int i = 0; i < n; ++i) {
                    // Just 40 identifiers are in use, so keys repeat often and summary rows build
                    // up counts. The stamps of a long batch reach past the start of the next one,
                    // so time also runs backwards now and then.
                    CanFrame f = frame(rng.bounded(40u), 1000 + step * 10 + i, rng.bounded(0, 9),
                                       rng.bounded(4) == 0);
                    f.transportFrames = rng.bounded(6) == 0 ? 2 : 0;
                    batch << f;
                }
                m.addFrames(nullptr, batch, rng.bounded(3) == 0, source(rng.bounded(1, 3)));
                // Every frame uses up a number, including those the limit drops before they are
                // shown.
                lastSequence += quint64(n);
            } else if (op < 88) {
                m.refresh();
            } else if (op < 94) {
                m.setRowLimit(rng.bounded(1, 60));
            } else if (op < 98) {
                m.setScrollingLog(!m.isScrollingLog());
            } else {
                m.clear();
                // The numbering of the model starts again after a clear, so the expected value has
                // to do the same.
                lastSequence = 0;
            }
            const QString where = QStringLiteral("seed %1 step %2 op %3").arg(seed).arg(step).arg(op);
            QVERIFY2(m.lastSequence() == lastSequence, qPrintable(where));
            // Checked after every step, not just after a hand-over, because a lower limit has to
            // take effect at once.
            QVERIFY2(m.rowCount() <= m.rowLimit(), qPrintable(where));
            QVERIFY2(m.pendingFrameCount() <= m.rowLimit(), qPrintable(where));
            QVERIFY2(m.pendingRowCount() <= m.rowLimit(), qPrintable(where));
            // A model that is not dirty must hold nothing back, or a view waiting for the dirty
            // flag would miss frames.
            if (!m.isDirty())
                QVERIFY2(m.pendingFrameCount() == 0 && m.pendingRowCount() == 0, qPrintable(where));
            std::set<quint64> seen;
            for (int i = 0; i < m.rowCount(); ++i) {
                const CanMonitorRow &r = m.row(i);
                QVERIFY2(r.sequence >= 1 && r.sequence <= lastSequence, qPrintable(where));
                // insert() reports false for a number already in the set, so this proves that no
                // frame stands behind two rows.
                QVERIFY2(seen.insert(r.sequence).second, qPrintable(where));
                QVERIFY2(r.intervalCount >= 0 && r.intervalCount <= 10, qPrintable(where));
                if (i == 0)
                    continue;
                const CanMonitorRow &p = m.row(i - 1);
                // The log is ordered by age and the summary by key. Both comparisons are strict,
                // so two equal neighbours fail as well.
                if (m.isScrollingLog())
                    QVERIFY2(p.sequence < r.sequence, qPrintable(where));
                else
                    QVERIFY2(rowOrderLess(p, r), qPrintable(where));
            }
            // The lookup by key is compared with the rows only after a hand-over, when no pending
            // rows stand between the two.
            if (!m.isScrollingLog() && !m.isDirty()) {
                for (int i = 0; i < m.rowCount(); ++i)
                    QVERIFY2(m.indexOf(CanMonitorKey::of(m.row(i))) == i, qPrintable(where));
            }
            if (m.isScrollingLog() && m.rowCount() > 0)
                QVERIFY2(m.indexOf(CanMonitorKey::of(m.row(0))) == -1, qPrintable(where));
        }
        // Makes sure that the run really reached the view, since the checks in the loop would also
        // pass on a model that never showed a row.
        QVERIFY(!a.lines.isEmpty());
    }
};

// Runs without a GUI application: the model and its proxy need no widgets, so the test also works
// where there is no display.
QTEST_GUILESS_MAIN(TestCanMonitorModel)
#include "tst_canmonitormodel.moc"
