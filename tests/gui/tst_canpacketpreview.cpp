// The CAN packet preview: signal values equal python3-canmatrix's decode of a small DBC,
// remote frames, unknown identifiers, ISO-TP segments, "—" for a signal the frame cannot
// give, the bit map linked to the signal table and the save button.
#include "core/can/candatabase.h"
#include "core/can/canframe.h"
#include "core/can/cansignalset.h"
#include "core/common/datasource.h"
#include "gui/appdialog.h"
#include "gui/frame/bitmapview.h"
#include "gui/preview/canpacketpreview.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "common/dbcoracle.h"
#include "common/testpaths.h"
#include "gui/guitestkit.h"
#include "kit/kittest.h"

using namespace vtl;

namespace {

using guitest::card;

// Both sides of the comparison read this one file: the program's own DBC reader and the canmatrix
// oracle.
const QString kDbcPath = vtltest::sourcePath("tests/gui/data/preview.dbc");

// Reads the fixture and builds the signal set that all tests share. A failure ends the program
// through qFatal, since no test here means anything without the signals.
std::shared_ptr<const CanSignalSet> loadSignals()
{
    QString error;
    const std::optional<CanDatabase> db = readDbcFile(kDbcPath, &error);
    if (!db)
        qFatal("fixture DBC does not read: %s", qPrintable(error));
    const std::optional<CanSignalSet> set =
        buildCanSignalSet(QSharedPointer<const CanDatabase>::create(*db), QString(), &error);
    if (!set)
        qFatal("signal set: %s", qPrintable(error));
    return std::make_shared<const CanSignalSet>(*set);
}

// Two hex digits make one byte, so "E80350A00000" is a six-byte frame. The flags for remote, error
// and ISO-TP keep their defaults, and tests set them where needed.
CanFrame frame(quint32 id, const QByteArray &hex)
{
    CanFrame f;
    f.id = id;
    f.data = QByteArray::fromHex(hex);
    return f;
}

} // namespace

// Some tests check describeCanPacket directly, which turns a frame into rows of signal, value text
// and binding. The others open the dialog with showCanPacketPreview and find its parts by object
// name, so renaming a widget breaks them.
class TestCanPacketPreview : public QObject
{
    Q_OBJECT

    std::shared_ptr<const CanSignalSet> m_signals;

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        // Loaded once and const, so the tests can share it without affecting each other.
        m_signals = loadSignals();
    }

    // Sends all payloads to the oracle in one call and compares the answers by position, so
    // decoded entry i belongs to payload i.
    void valuesEqualCanmatrix()
    {
        const QList<QByteArray> payloads{"E80350A000000007", "FFFF00F0000000FF", "0100D75000000080"};
        QJsonArray frames;
        for (const QByteArray &p : payloads)
            frames.append(QJsonObject{{"id", 0x123}, {"extended", false}, {"data", QString::fromLatin1(p)}});
        QJsonObject answer;
        QString error;
        QVERIFY2(vtltest::askDbcOracle(kDbcPath, frames, &answer, &error), qPrintable(error));
        const QJsonArray decoded = answer.value("decoded").toArray();
        QCOMPARE(decoded.size(), payloads.size());
        for (int i = 0; i < payloads.size(); ++i) {
            const CanPacketInfo info = describeCanPacket(frame(0x123, payloads.at(i)), m_signals.get(),
                                                         card("can1", "CAN0"), true);
            const QJsonObject expected = decoded.at(i).toObject();
            // Equal counts make sure that no signal is missing on our side, which the loop over
            // our own rows would not notice.
            QCOMPARE(info.rows.size(), expected.size());
            for (const CanPacketRow &row : info.rows) {
                // The value text is the number, a space and the unit, as in "100.0 km/h". The part
                // before the first space is the number and the rest is the unit.
                const QString number = row.valueText.section(QLatin1Char(' '), 0, 0);
                const double ours = number.toDouble();
                // The oracle gives each signal as an array whose first element is the value as
                // text, so it is read as a string before it becomes a double.
                const double theirs = expected.value(row.signal.name).toArray().at(0).toString().toDouble();
                // Both sides are doubles made from decimal text, so a tiny tolerance is used
                // instead of equality.
                QVERIFY2(qAbs(ours - theirs) < 1e-9,
                         qPrintable(QStringLiteral("%1: %2 vs %3").arg(row.signal.name, row.valueText).arg(theirs)));
                if (!row.signal.unit.isEmpty())
                    QCOMPARE(row.valueText.section(QLatin1Char(' '), 1), row.signal.unit);
            }
        }
    }

    void rowsBindingsAndTheUnbindableSignal()
    {
        // Six bytes: "Late" in byte 7 has no value.
        const CanPacketInfo info =
            describeCanPacket(frame(0x123, "E80350A00000"), m_signals.get(), card("can1", "CAN0"), true);
        QCOMPARE(info.idText, QStringLiteral("0x123"));
        QStringList texts;
        for (const CanPacketRow &row : info.rows)
            texts << QStringLiteral("%1 %2 %3 %4").arg(row.signal.name).arg(row.signal.startBit).arg(row.signal.bitLength).arg(row.valueText);
        // Speed reads E8 03 with the low byte first: 0x03E8 is 1000, shown as 100.0. SpeedLo is E8
        // alone, 232. Gear takes the upper four bits of byte 3, A0, which gives 10.
        QCOMPARE(texts, QStringList({"Speed 0 16 100.0 km/h", "SpeedLo 0 8 232", "Temp 16 8 40 C", "Gear 31 4 10",
                                     "Late 56 8 —"}));
        // The binding is what gets saved: the parse mode, the prefixed signal name as key, and the
        // card and endpoint the frame came from.
        const QJsonObject expected{{"parseMode", "CAN 信号名称"}, {"key", "Engine.Speed"}, {"sourceCardId", "can1"},
                                   {"sourceEndpoint", "CAN0"}};
        QCOMPARE(info.rows.at(0).binding, expected);
        // Late has no value in this frame, so it gets an empty binding, which the dialog takes as
        // nothing to save.
        QVERIFY(info.rows.at(4).binding.isEmpty());

        // An empty endpoint just leaves its member out, but without a card id there is no source
        // to bind to and the whole binding is empty.
        const CanPacketInfo noEndpoint = describeCanPacket(frame(0x123, "E80350A00000"), m_signals.get(), card("can1", ""), true);
        QVERIFY(!noEndpoint.rows.at(0).binding.contains("sourceEndpoint"));
        const CanPacketInfo noCard = describeCanPacket(frame(0x123, "E80350A00000"), m_signals.get(), card("", ""), true);
        QVERIFY(noCard.rows.at(0).binding.isEmpty());
    }

    // The column "which" picks the case: 0 remote, 1 error, 2 an identifier missing from the DBC,
    // 3 no signal set at all, 4 a single ISO-TP segment. Bits are shown wherever the frame has
    // real data, even if no signal explains them.
    void framesWithoutSignals_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("bitsShown");
        QTest::addColumn<QString>("note");
        QTest::newRow("remote frame") << 0 << false << "远程帧或错误帧没有可解析的数据";
        QTest::newRow("error frame") << 1 << false << "远程帧或错误帧没有可解析的数据";
        QTest::newRow("unknown id") << 2 << true << "该报文 ID 没有信号定义";
        QTest::newRow("no signal set") << 3 << true << "该报文 ID 没有信号定义";
        // The empty note stands for no note: the check below reads a missing label as an empty
        // string.
        QTest::newRow("ISO-TP segment") << 4 << true << "";
    }
    void framesWithoutSignals()
    {
        QFETCH(int, which);
        QFETCH(bool, bitsShown);
        QFETCH(QString, note);
        CanFrame f = frame(which == 2 ? 0x456 : 0x123, "E80350A000000007");
        std::shared_ptr<const CanSignalSet> set = which == 3 ? nullptr : m_signals;
        if (which == 0) {
            f.remote = true;
            // Eight zero bytes instead of none, so the result must come from the remote flag and
            // not from missing data.
            f.data = QByteArray(8, '\0');
        }
        f.error = which == 1;
        f.isoTp = which == 4;

        QWidget parent;
        parent.resize(1100, 700);
        parent.show();
        // A callback is passed on purpose. The save button is also left out when there is none, so
        // without it the check below would prove nothing about the frame.
        showCanPacketPreview(f, set, card("can1", "CAN0"), &parent, [](QJsonObject, QString) {});
        auto *dialog = parent.findChild<AppDialog *>("canPacketPreview");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("CAN 报文试解析 · 0x%1").arg(which == 2 ? "456" : "123"));
        QVERIFY(!dialog->findChild<QTableWidget *>());
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField"));
        // Uses isHidden, which tells whether the widget itself was hidden, whatever the state of
        // the windows around it.
        QCOMPARE(!dialog->findChild<BitMapView *>("canPacketBits")->isHidden(), bitsShown);
        auto *label = dialog->findChild<QLabel *>("canPacketNote");
        QCOMPARE(label ? label->text() : QString(), note);
        dialog->close();
    }

    // The counterpart of the ISO-TP segment above: the same flag, but a transportFrames of 2 marks
    // a payload put together from several frames, and that is decoded like a plain one.
    void reassembledPayloadDecodes()
    {
        CanFrame f = frame(0x123, "E80350A000000007");
        f.isoTp = true;
        f.transportFrames = 2;
        QCOMPARE(describeCanPacket(f, m_signals.get(), card("can1", ""), false).rows.size(), 5);
    }

    // The link runs both ways: the current table row decides which bits are marked, and a clicked
    // bit picks a row. Speed and SpeedLo share bits 0 to 7, so the choice between them needs a
    // rule.
    void bitMapFollowsTheTableAndClicks()
    {
        QWidget parent;
        parent.resize(1100, 700);
        parent.show();
        showCanPacketPreview(frame(0x123, "E80350A000000007"), m_signals, card("can1", "CAN0"), &parent, {});
        auto *dialog = parent.findChild<AppDialog *>("canPacketPreview");
        auto *table = dialog->findChild<QTableWidget *>("canPacketSignals");
        auto *bits = dialog->findChild<BitMapView *>("canPacketBits");
        QVERIFY(table && bits);
        QCOMPARE(table->accessibleName(), QStringLiteral("信号列表"));
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField")); // no callback
        // Finds the cell of a bit as the bit map lays it out: bit 29 is row 3, column 7 - 5 = 2. A
        // valid background means the bit is marked.
        auto marked = [bits](int bit) {
            return bits->model()->index(bit / 8, 7 - bit % 8).data(Qt::BackgroundRole).isValid();
        };
        // Speed (bits 0-15) is current and marked.
        QCOMPARE(table->currentRow(), 0);
        QVERIFY(marked(0) && marked(15) && !marked(16));
        QCOMPARE(bits->model()->index(0, 7).data().toString(), QStringLiteral("0")); // E8: bit 0 is 0

        // A bit of the current signal keeps the row, also where two signals share it.
        Q_EMIT bits->bitClicked(3);
        QCOMPARE(table->currentRow(), 0);
        table->setCurrentCell(1, 0);
        Q_EMIT bits->bitClicked(3);
        QCOMPARE(table->currentRow(), 1);
        // Otherwise the first signal that covers the bit.
        table->setCurrentCell(2, 0);
        QVERIFY(marked(16) && !marked(0));
        Q_EMIT bits->bitClicked(3);
        QCOMPARE(table->currentRow(), 0);
        // Gear is Motorola: start bit 31 down to 28.
        Q_EMIT bits->bitClicked(29);
        QCOMPARE(table->currentRow(), 3);
        QVERIFY(marked(31) && marked(28) && !marked(27));
        Q_EMIT bits->bitClicked(40); // no signal there
        QCOMPARE(table->currentRow(), 3);
        dialog->close();
    }

    void saveClosesThenCallsBackOnce()
    {
        QWidget parent;
        parent.resize(1100, 700);
        parent.show();
        int calls = 0;
        QJsonObject binding;
        QString name;
        // The lambda writes to local variables by reference, so the dialog has to be gone before
        // this test returns; the wait below takes care of that.
        showCanPacketPreview(frame(0x123, "E80350A00000"), m_signals, card("can1", "CAN0"), &parent,
                             [&](QJsonObject b, QString n) {
                                 ++calls;
                                 binding = b;
                                 name = n;
                             });
        // A QPointer turns null when the dialog is deleted, which is how the test notices the end
        // of the closing.
        QPointer<AppDialog> dialog = parent.findChild<AppDialog *>("canPacketPreview");
        auto *table = dialog->findChild<QTableWidget *>("canPacketSignals");
        auto *save = dialog->findChild<QPushButton *>("saveReceivedField");
        QVERIFY(save);
        QVERIFY(save->isEnabled());
        table->setCurrentCell(4, 0); // "Late": no value, nothing to bind
        QVERIFY(!save->isEnabled());
        table->setCurrentCell(2, 0);
        // Two clicks in a row: the button may still be there while the dialog closes, and the
        // second click must not save again.
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton); // during the fade-out
        // The count is compared after the dialog is gone, so a late second call would be seen as
        // well.
        QTRY_VERIFY(!dialog);
        QCOMPARE(calls, 1);
        QCOMPARE(name, QStringLiteral("Temp"));
        QCOMPARE(binding.value("key").toString(), QStringLiteral("Engine.Temp"));
    }
};

QTEST_MAIN(TestCanPacketPreview)
#include "tst_canpacketpreview.moc"
