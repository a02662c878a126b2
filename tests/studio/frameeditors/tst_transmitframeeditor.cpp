// The transmit frame format editor: sample frames from the framing settings, checksums
// against crcmod, CAN payload limits, the accept check (which must pass exactly when some
// payload can be framed), the framing form's rows and reports, and the dialog's result.
#include "common/pythonoracle.h"
#include "common/testpaths.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hextext.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "gui/appdialog.h"
#include "studio/frameeditors/transmitframeeditor.h"
#include "studio/workspace/modaltestkit.h"

#include <QFormLayout>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTest>

#include "kit/kittest.h"
#include "tests/studio/frameeditors/frameeditorstestkit.h"

using namespace vtl;
using frametest::obj;

namespace {

// Settings held as JSON go through a frame builder, an accept check, a form and a modal dialog,
// and the tests here pin each stage and the agreement between them. Fixed rows give exact frames
// and error texts. Two randomized tests compare the checksums with an outside script and the
// accept check with a brute-force search over payloads. The form and dialog tests then drive the
// controls by object name and look at which settings are reported.
QString hexOf(const std::optional<QByteArray> &bytes)
{
    return bytes ? bytesToHex(*bytes, true) : QStringLiteral("<none>");
}

// Finds the form layout that holds the control and asks it about the row. The answer does not
// depend on the window being on screen, so it works for forms whose host is not shown, where
// isVisible() would be false throughout. The control must not be null.
bool rowShown(QWidget *control)
{
    // The layout may sit on any ancestor, so the search widens one parent at a time.
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        for (QFormLayout *form : w->findChildren<QFormLayout *>()) {
            if (form->indexOf(control) >= 0)
                return form->isRowVisible(control);
        }
    }
    // A control that is in no form layout counts as hidden.
    return false;
}

} // namespace

// The tests keep no members, so each builds its own widgets and settings. A slot ending in _data
// feeds its rows to the slot of the same name.
class TestTransmitFrameEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, so both calls are in force before the first form or dialog
    // is built.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // In each row either the frame or the error is filled, and the other is empty.
    void sampleFrames_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("txFrame");
        QTest::addColumn<bool>("can");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("error");
        // The length counts the three payload bytes. The sum starts at byte 0, so it takes in the
        // header and the length byte: AA + 55 + 03 + 01 + 02 + 03 = 0x108, of which the low byte
        // 08 is kept.
        const char *lengthAndSum = R"j({"lengthOffset":2,"lengthSize":1,"lengthEndian":"大端(BE)","lengthCovers":"数据",
                                       "checksum":"和校验","checksumStart":0,"checksumEndian":"大端(BE)"})j";
        QTest::newRow("length and sum") << "01 02 03" << "AA 55" << "" << lengthAndSum << false << false
                                        << "AA 55 03 01 02 03 08" << "";
        // Counts header, length byte, payload and tail, 4 in all. With no lengthSize given, the
        // field takes one byte.
        QTest::newRow("whole frame counted, tail") << "01" << "AA" << "0D" << R"j({"lengthOffset":1,"lengthCovers":"整帧"})j"
                                                   << false << false << "AA 04 01 0D" << "";
        // The length field counts itself here: 2 + 2 = 4, written low byte first as 04 00.
        QTest::newRow("two length bytes, little end")
            << "01 02" << "" << "" << R"j({"lengthOffset":0,"lengthSize":2,"lengthEndian":"小端(LE)","lengthCovers":"整帧"})j"
            << false << false << "04 00 01 02" << "";
        // An odd number of digits is padded with a zero in front, so "AA5" is read as 0A A5.
        QTest::newRow("odd header digit count") << "01" << "AA5" << "" << "{}" << false << false << "0A A5 01" << "";
        // One message covers payload, header and tail, so this row and the next expect the same
        // text.
        QTest::newRow("bad payload") << "0G" << "" << "" << "{}" << false << false << ""
                                     << "示例载荷、帧头或帧尾含有无效的 HEX 字符";
        QTest::newRow("bad tail") << "01" << "" << "zz" << "{}" << false << false << ""
                                  << "示例载荷、帧头或帧尾含有无效的 HEX 字符";
        // Offset 1 would overwrite the second of the two header bytes.
        QTest::newRow("length inside the header") << "01" << "AA 55" << "" << R"j({"lengthOffset":1})j" << false
                                                  << false << "" << "长度字段位置须在帧头之后、数据末尾以内";
        // A frame that misses the fixed length is refused, not padded to fit.
        QTest::newRow("fixed length off") << "01" << "" << "" << R"j({"fixedLength":4})j" << false << false << ""
                                          << "组帧后为 1 字节，固定帧长为 4 字节";
        QTest::newRow("CAN ignores header and tail") << "01 02" << "AA" << "BB" << "{}" << true << false << "01 02"
                                                     << "";
        QTest::newRow("CAN 8 bytes") << "0102030405060708" << "" << "" << "{}" << true << false
                                     << "01 02 03 04 05 06 07 08" << "";
        QTest::newRow("CAN 9 bytes") << "010203040506070809" << "" << "" << "{}" << true << false << ""
                                     << "发送数据超出 CAN 帧的载荷上限";
        // The payload alone would fit, but the XOR byte makes it 9, so the limit applies to the
        // finished frame.
        QTest::newRow("CAN checksum pushes past 8") << "0102030405060708" << "" << ""
                                                    << R"j({"checksum":"异或","checksumStart":0})j" << true << false
                                                    << "" << "发送数据超出 CAN 帧的载荷上限";
        // CAN FD has no 13-byte data length. The next one is 16, so three zero bytes are added.
        QTest::newRow("FD 13 bytes padded to 16") << "01020304050607080910111213" << "" << "" << "{}" << true << true
                                                  << "01 02 03 04 05 06 07 08 09 10 11 12 13 00 00 00" << "";
        // Two digits make a byte, so 128 digits are exactly the 64 bytes that FD can carry.
        QTest::newRow("FD 64 bytes") << QString(128, '1') << "" << "" << "{}" << true << true
                                     << bytesToHex(QByteArray(64, '\x11'), true) << "";
        QTest::newRow("FD 65 bytes") << QString(130, '1') << "" << "" << "{}" << true << true << ""
                                     << "发送数据超出 CAN 帧的载荷上限";
    }
    void sampleFrames()
    {
        QFETCH(QString, payload);
        QFETCH(QString, header);
        QFETCH(QString, tail);
        QFETCH(QString, txFrame);
        QFETCH(bool, can);
        QFETCH(bool, fd);
        QFETCH(QString, frame);
        QFETCH(QString, error);
        const TransmitSampleFrame built =
            buildTransmitSampleFrame(payload, header, tail, obj(txFrame.toUtf8()), can, fd);
        QCOMPARE(built.error, error);
        // An empty expectation means that no frame may be returned. A frame of zero bytes would
        // give an empty text and fail here.
        QCOMPARE(hexOf(built.bytes), frame.isEmpty() ? QStringLiteral("<none>") : frame);
    }

    // Every checksum kind in both byte orders over random payloads, against crcmod.
    void checksumsAgreeWithCrcmod()
    {
        // The seed is logged so that a failing run can be repeated with the same payloads.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator rng(seed);
        struct Case
        {
            // Index into checksumNames().
            int kind;
            bool little;
            // The frame bytes that the checksum is taken over.
            QByteArray covered;
            // The checksum bytes as they stand in the frame, already in the chosen byte order.
            QByteArray carried;
        };
        QList<Case> cases;
        QByteArray input;
        // Index 0 is skipped because it stands for no checksum. The loops give 5 × 2 × 12 = 120
        // cases.
        for (int kind = 1; kind <= 5; ++kind) {
            for (bool little : {false, true}) {
                for (int i = 0; i < 12; ++i) {
                    // bounded(1) can only give 0, so the first case of each group has an empty
                    // payload; the others have 0 to 59 bytes.
                    QByteArray payload(int(rng.bounded(i == 0 ? 1 : 60)), Qt::Uninitialized);
                    for (char &c : payload)
                        c = char(rng.bounded(256));
                    // Starts at either header byte or just after the header. Start 2 with an empty
                    // payload leaves nothing to cover.
                    const int start = int(rng.bounded(3));
                    QJsonObject txFrame{{"checksum", checksumNames().at(kind)},
                                        {"checksumStart", start},
                                        {"checksumEndian", byteOrderNames().at(little ? 1 : 0)}};
                    const TransmitSampleFrame built = buildTransmitSampleFrame(
                        QString::fromLatin1(payload.toHex()), "AA 55", "0D 0A", txFrame, false, false);
                    // Must hold before the frame is dereferenced below.
                    QVERIFY2(built.bytes, qPrintable(built.error));
                    const int width = checksumSize(kind);
                    const QByteArray frame = *built.bytes;
                    // The tail comes after the checksum, and the cuts below rely on these two last
                    // bytes.
                    QCOMPARE(frame.right(2), QByteArray("\x0D\x0A"));
                    // Cuts the frame into what is covered and what is carried. With 3 payload
                    // bytes, a 2-byte checksum and start 1, the frame has 9 bytes: the covered
                    // part is 9 - 2 - 2 - 1 = 4 bytes from byte 1, and the checksum sits at bytes
                    // 5 and 6.
                    Case c{kind, little, frame.mid(start, frame.size() - 2 - width - start), frame.mid(frame.size() - 2 - width, width)};
                    // One line per case with kind, byte order and covered bytes. A dash stands for
                    // no bytes, so the third column is not left blank.
                    input += QByteArray::number(kind) + (little ? " le " : " be ")
                             + (c.covered.isEmpty() ? QByteArray("-") : c.covered.toHex()) + '\n';
                    cases.append(c);
                }
            }
        }
        QStringList lines;
        QString error;
        // All cases go to the script in a single run, and its answers are matched to them by
        // position.
        QVERIFY2(vtltest::runOracleScript(vtltest::sourcePath("tests/studio/frameeditors/data/txchecksum_oracle.py"),
                                          input, &lines, &error),
                 qPrintable(error));
        // Checked first, because the loop reads lines by the index of the case.
        QCOMPARE(lines.size(), cases.size());
        for (int i = 0; i < cases.size(); ++i) {
            // Compared as text, so the frame's bytes are put in upper case like the script's
            // lines.
            QVERIFY2(QString::fromLatin1(cases.at(i).carried.toHex().toUpper()) == lines.at(i),
                     qPrintable(QStringLiteral("kind %1 %2 over %3: %4 vs crcmod %5")
                                    .arg(QString::number(cases.at(i).kind), cases.at(i).little ? "le" : "be",
                                         QString::fromLatin1(cases.at(i).covered.toHex()),
                                         QString::fromLatin1(cases.at(i).carried.toHex()), lines.at(i))));
        }
    }

    // These rows have no payload: the check judges whether the settings can work for some payload,
    // not for one in particular.
    void acceptCheck_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("txFrame");
        QTest::addColumn<bool>("can");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << "" << "" << "{}" << false << "";
        // Header, tail and CRC16 take 2 + 2 + 2 = 6 bytes before any payload, so 4 cannot be
        // reached.
        QTest::newRow("fixed length too small for the rest")
            << "AA55" << "55AA" << R"j({"fixedLength":4,"checksum":"CRC16-Modbus","checksumStart":0})j" << false
            << "组帧后为 6 字节，固定帧长为 4 字节";
        // The same 6 bytes leave room for a payload of exactly 3.
        QTest::newRow("fixed length that fits") << "AA55" << "55AA"
                                                << R"j({"fixedLength":9,"checksum":"CRC16-Modbus"})j" << false << "";
        // A long enough payload reaches byte 40, so the setting is allowed although a short sample
        // would fail with it.
        QTest::newRow("length field far out") << "AA" << "" << R"j({"lengthOffset":40})j" << false << "";
        QTest::newRow("length inside the header") << "AA 55" << "" << R"j({"lengthOffset":1})j" << false
                                                  << "长度字段位置须在帧头之后、数据末尾以内";
        // As with the length field, a longer payload can reach the start.
        QTest::newRow("checksum start far out") << "AA" << "" << R"j({"checksum":"异或","checksumStart":30})j"
                                                << false << "";
        // A length field at offset 8 is the ninth byte, beyond what a classic CAN frame holds, so
        // no payload can help.
        QTest::newRow("CAN length field beyond 8") << "" << "" << R"j({"lengthOffset":8})j" << true
                                                   << "发送数据超出 CAN 帧的载荷上限";
        // A start left over without a checksum bounds nothing.
        QTest::newRow("stale start, CAN") << "" << "" << R"j({"checksumStart":30})j" << true << "";
        QTest::newRow("both rules") << "" << "" << R"j({"fixedLength":4,"lengthOffset":0})j" << false
                                    << "固定帧长和长度字段只能选一个";
    }
    void acceptCheck()
    {
        QFETCH(QString, header);
        QFETCH(QString, tail);
        QFETCH(QString, txFrame);
        QFETCH(bool, can);
        QFETCH(QString, error);
        QCOMPARE(checkTransmitFraming(header, tail, obj(txFrame.toUtf8()), can, false), error);
    }

    // The check passes exactly when some payload of 0..N bytes frames, over random settings.
    void acceptCheckMatchesSomeFramedPayload()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator rng(seed);
        // The random offsets, starts and fixed lengths all stay below 20, so 300 bytes leave ample
        // room to find a payload that fits.
        const int kMaxPayload = 300;
        for (int round = 0; round < 400; ++round) {
            QJsonObject txFrame;
            // 0 sets no length rule, 1 a fixed length, 2 a length field and 3 both, which the
            // check has to refuse.
            const int rule = int(rng.bounded(4));
            // The upper bound is exclusive, so the fixed length is 1 to 19. The same holds for the
            // length size below, which is 1 or 2.
            if (rule == 1 || rule == 3)
                txFrame.insert("fixedLength", int(rng.bounded(1, 20)));
            if (rule == 2 || rule == 3) {
                txFrame.insert("lengthOffset", int(rng.bounded(12)));
                txFrame.insert("lengthSize", int(rng.bounded(1, 3)));
                txFrame.insert("lengthEndian", byteOrderNames().at(int(rng.bounded(2))));
                txFrame.insert("lengthCovers", lengthCoverOptions().at(int(rng.bounded(3))));
            }
            const int kind = int(rng.bounded(6));
            if (kind > 0)
                txFrame.insert("checksum", checksumNames().at(kind));
            // Without a checksum a start is still written about one time in four, to cover a
            // leftover value that must not limit anything.
            if (kind > 0 || rng.bounded(4) == 0)
                txFrame.insert("checksumStart", int(rng.bounded(14)));
            // About one round in five also caps the frame at 1 to 15 bytes.
            if (rng.bounded(5) == 0)
                txFrame.insert("maxFrameLength", int(rng.bounded(1, 16)));
            const bool can = rng.bounded(3) == 0;
            // FD is only drawn together with CAN.
            const bool fd = can && rng.bounded(2) == 0;
            // Up to three header bytes, and up to two tail bytes below; either may be empty.
            const QString header = QString::fromLatin1(QByteArray(int(rng.bounded(4)), '\xAA').toHex());
            const QString tail = QString::fromLatin1(QByteArray(int(rng.bounded(3)), '\x55').toHex());
            bool someFrames = false;
            // Stops at the first payload that can be framed. Only settings that fit none go
            // through all 301 lengths.
            for (int n = 0; n <= kMaxPayload && !someFrames; ++n) {
                someFrames = buildTransmitSampleFrame(QString::fromLatin1(QByteArray(n, '\x01').toHex()), header,
                                                      tail, txFrame, can, fd)
                                 .bytes.has_value();
            }
            const QString check = checkTransmitFraming(header, tail, txFrame, can, fd);
            // Catches both kinds of disagreement: a check that refuses settings some payload fits,
            // and one that passes settings none fits.
            QVERIFY2(check.isEmpty() == someFrames,
                     qPrintable(QStringLiteral("round %1: header %2 tail %3 can %4 fd %5 %6 -> %7")
                                    .arg(QString::number(round), header, tail, can ? "1" : "0", fd ? "1" : "0",
                                         QString::fromUtf8(QJsonDocument(txFrame).toJson(QJsonDocument::Compact)),
                                         check)));
        }
    }

    void formRowsAndReports()
    {
        QWidget host;
        QList<QPair<QString, QString>> parts;
        QList<QJsonObject> reports;
        // The 3 passed here is the offset proposed for a new length field, as the spin box shows
        // below.
        QScrollArea *area = buildTransmitFramingForm(
            &host, QJsonObject(), 3, [&](const QJsonObject &frame) { reports.append(frame); },
            [&](const QString &part, QWidget *control) { parts.append({part, control->objectName()}); });
        // Lists the controls in the order they are handed over, each with the frame part it
        // belongs to. The fixed length control is not among them.
        QCOMPARE(parts, (QList<QPair<QString, QString>>{{"length", "txFrame_lengthMode"},
                                                         {"length", "txFrame_lengthOffset"},
                                                         {"length", "txFrame_lengthSize"},
                                                         {"length", "txFrame_lengthEndian"},
                                                         {"length", "txFrame_lengthCovers"},
                                                         {"checksum", "txFrame_checksum"},
                                                         {"checksum", "txFrame_checksumStart"},
                                                         {"checksum", "txFrame_checksumEndian"}}));
        // Building the form fills the controls but must not report, or merely opening it would
        // look like an edit.
        QVERIFY(reports.isEmpty());
        auto *mode = area->findChild<SableQt::ComboBox *>("txFrame_lengthMode");
        auto *size = area->findChild<SableQt::ComboBox *>("txFrame_lengthSize");
        auto *checksum = area->findChild<SableQt::ComboBox *>("txFrame_checksum");
        QCOMPARE(mode->currentIndex(), 0);
        QCOMPARE(checksum->currentData().toString(), QStringLiteral("无"));
        // Hidden controls already hold their defaults, which are reported once their row comes
        // into use.
        QCOMPARE(area->findChild<QSpinBox *>("txFrame_fixedLength")->value(), 8);
        QCOMPARE(area->findChild<QSpinBox *>("txFrame_lengthOffset")->value(), 3);
        QVERIFY(!rowShown(area->findChild<QWidget *>("txFrame_fixedLength")));
        QVERIFY(!rowShown(area->findChild<QWidget *>("txFrame_lengthOffset")));
        QVERIFY(!rowShown(area->findChild<QWidget *>("txFrame_checksumStart")));

        // Index 0 is no length rule, 1 a fixed length and 2 a length field.
        mode->setCurrentIndex(2);
        // The report holds only the settings in use, so there is no fixed length and no checksum
        // key. The byte order is included even while its row is hidden.
        QCOMPARE(reports.last(), obj(R"j({"lengthOffset":3,"lengthSize":1,"lengthEndian":"大端(BE)","lengthCovers":"数据"})j"));
        QVERIFY(rowShown(area->findChild<QWidget *>("txFrame_lengthOffset")));
        // A single length byte has no order to choose, so the row waits until the size is 2.
        QVERIFY(!rowShown(area->findChild<QWidget *>("txFrame_lengthEndian")));
        size->setCurrentIndex(1);
        QVERIFY(rowShown(area->findChild<QWidget *>("txFrame_lengthEndian")));
        QCOMPARE(reports.last().value("lengthSize").toInt(), 2);
        checksum->setCurrentIndex(checksum->findData("异或"));
        QVERIFY(rowShown(area->findChild<QWidget *>("txFrame_checksumStart")));
        // XOR gives one byte, so it needs a start but no byte order. CRC16 below gives two and
        // shows the row.
        QVERIFY(!rowShown(area->findChild<QWidget *>("txFrame_checksumEndian")));
        checksum->setCurrentIndex(checksum->findData("CRC16-CCITT"));
        QVERIFY(rowShown(area->findChild<QWidget *>("txFrame_checksumEndian")));
        mode->setCurrentIndex(1);
        // Going over to a fixed length drops every length field key, while the checksum keys stay.
        QCOMPARE(reports.last(), obj(R"j({"fixedLength":8,"checksum":"CRC16-CCITT","checksumStart":0,"checksumEndian":"大端(BE)"})j"));
    }

    void formReadsStoredSettings()
    {
        QWidget host;
        // The proposed offset is 0 here, so finding 4 in the spin box shows that a stored offset
        // wins over the proposal.
        QScrollArea *area = buildTransmitFramingForm(
            &host, obj(R"j({"lengthOffset":4,"lengthSize":2,"lengthEndian":"小端(LE)","lengthCovers":"整帧","checksum":"CRC8","checksumStart":2})j"),
            0, [](const QJsonObject &) {});
        QCOMPARE(area->findChild<SableQt::ComboBox *>("txFrame_lengthMode")->currentIndex(), 2);
        QCOMPARE(area->findChild<QSpinBox *>("txFrame_lengthOffset")->value(), 4);
        // The size is stored as a number, but the combo box entry is compared by its text.
        QCOMPARE(area->findChild<SableQt::ComboBox *>("txFrame_lengthSize")->currentData().toString(), QStringLiteral("2"));
        QCOMPARE(area->findChild<SableQt::ComboBox *>("txFrame_lengthEndian")->currentData().toString(), QStringLiteral("小端(LE)"));
        QCOMPARE(area->findChild<SableQt::ComboBox *>("txFrame_lengthCovers")->currentData().toString(), QStringLiteral("整帧"));
        QCOMPARE(area->findChild<QSpinBox *>("txFrame_checksumStart")->value(), 2);
        QCOMPARE(area->findChild<SableQt::ComboBox *>("txFrame_checksum")->currentText(), QStringLiteral("CRC8"));
    }

    // The result holds only what differs from the given properties, so that untouched settings are
    // not written back.
    void dialogResults_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("can");
        QTest::addColumn<QString>("result");
        // Yes without an edit gives an empty object, and the stored checksum is not repeated.
        QTest::newRow("untouched") << R"j({"frameHeader":"AA 55","txFrame":{"checksum":"异或"}})j" << "" << "" << false
                                   << "{}";
        QTest::newRow("tail only") << R"j({"frameHeader":"AA 55"})j" << "" << "0D 0A" << false
                                   << R"j({"frameTail":"0D 0A"})j";
        // The stored tail was left alone, so only the new header is returned.
        QTest::newRow("header only") << R"j({"frameHeader":"AA 55","frameTail":"0D"})j" << "AA" << "" << false
                                     << R"j({"frameHeader":"AA"})j";
        // Text is put into both edits although they are hidden for CAN, and it still must not
        // reach the result.
        QTest::newRow("CAN never writes header or tail") << R"j({"canFd":true})j" << "AA" << "BB" << true << "{}";
    }
    void dialogResults()
    {
        QFETCH(QString, properties);
        QFETCH(QString, header);
        QFETCH(QString, tail);
        QFETCH(bool, can);
        QFETCH(QString, result);
        QWidget window;
        window.resize(1200, 860);
        window.show();
        std::optional<QJsonObject> answer;
        QVERIFY(modaltest::withDialog(
            "transmitFrameFormatEditor",
            [&](QDialog *dialog) {
                // An empty column means that the edit is left as it is, not that it is cleared.
                if (!header.isEmpty())
                    dialog->findChild<QLineEdit *>("txFrame_header")->setText(header);
                if (!tail.isEmpty())
                    dialog->findChild<QLineEdit *>("txFrame_tail")->setText(tail);
                QCOMPARE(dialog->findChild<QWidget *>("txFrame_header")->isVisible(), !can);
                dialog->accept();
            },
            [&] { answer = editTransmitFrameFormat(obj(properties.toUtf8()), can, &window); }));
        // Accepting always yields a value here, even an empty object; that is what separates it
        // from cancel.
        QVERIFY(answer);
        QCOMPARE(*answer, obj(result.toUtf8()));
    }

    void dialogPreviewsAndRefuses()
    {
        QWidget window;
        window.resize(1200, 860);
        window.show();
        // Starts out filled, so the last check can only pass if the cancelled call really returned
        // nothing.
        std::optional<QJsonObject> answer{QJsonObject()};
        QVERIFY(modaltest::withDialog(
            "transmitFrameFormatEditor",
            [&](QDialog *dialog) {
                auto *result = dialog->findChild<QLabel *>("txFrame_result");
                dialog->findChild<QLineEdit *>("txFrame_header")->setText("AA 55");
                auto *mode = dialog->findChild<SableQt::ComboBox *>("txFrame_lengthMode");
                mode->setCurrentIndex(2);
                // The offset spin kept its default from the empty header at build time.
                dialog->findChild<QSpinBox *>("txFrame_lengthOffset")->setValue(2);
                auto *checksum = dialog->findChild<SableQt::ComboBox *>("txFrame_checksum");
                checksum->setCurrentIndex(checksum->findData("和校验"));
                // Two header bytes, one length byte and one sum byte leave three for the sample
                // payload the dialog opens with: 2 + 1 + 3 + 1 = 7.
                QCOMPARE(result->text(), QStringLiteral("组帧结果 · 7 字节"));
                QVERIFY(dialog->findChild<QWidget *>("txFrame_diagram")->isVisible());
                // X is not a hex digit, so the error takes the place of the result and the diagram
                // is hidden.
                dialog->findChild<QLineEdit *>("txFrame_payload")->setText("0X");
                QCOMPARE(result->text(), QStringLiteral("示例载荷、帧头或帧尾含有无效的 HEX 字符"));
                QVERIFY(!dialog->findChild<QWidget *>("txFrame_diagram")->isVisible());
                // Fixed length 4 cannot hold header, tail and CRC16: Yes is refused.
                mode->setCurrentIndex(1);
                dialog->findChild<QSpinBox *>("txFrame_fixedLength")->setValue(4);
                dialog->findChild<QLineEdit *>("txFrame_tail")->setText("55AA");
                checksum->setCurrentIndex(checksum->findData("CRC16-Modbus"));
                // The sample payload is still unreadable at this point, yet the refusal speaks of
                // the length: accepting judges the framing settings and not the sample.
                qobject_cast<AppDialog *>(dialog)->yesButton()->click();
                auto *refusal = dialog->findChild<QLabel *>("txFrame_acceptError");
                // A refused Yes leaves the dialog open with its reason on view, so the test has to
                // reject it to get out of the modal call.
                QVERIFY(dialog->isVisible());
                QVERIFY(refusal->isVisible());
                QCOMPARE(refusal->text(), QStringLiteral("组帧后为 6 字节，固定帧长为 4 字节"));
                dialog->reject();
            },
            [&] { answer = editTransmitFrameFormat(QJsonObject(), false, &window); }));
        QVERIFY(!answer);
    }
};

QTEST_MAIN(TestTransmitFrameEditor)
#include "tst_transmitframeeditor.moc"
