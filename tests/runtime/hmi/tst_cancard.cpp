// The CAN card's form in the designer: which controls each adapter, model, display mode,
// FD choice and transport shows and enables, the settings the controls give a link, the
// timing hints and the SocketCAN set-up command.
#include "runtime/hmi/cards/cancard.h"

#include "comm/can/cansettings.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "runtime/hmi/can/cantimingdialog.h"
#include "runtime/hmi/displaytestkit.h"

#include <QJsonArray>
#include <QTest>

using namespace vtl;

namespace {

// Builds the card from stored properties alone, so a test sees the state that applying those
// properties leaves. The caller owns the card: it dies at the end of the test function, or earlier
// through reset().
std::unique_ptr<CanConfigCardWidget> makeCard(const QJsonObject &properties)
{
    auto card = displaytest::make<CanConfigCardWidget>("CanConfigCard", properties, QSize(380, 270));
    Q_ASSERT(card);
    return card;
}

// The named elements of the form that are not hidden.
QStringList shownElements(CanConfigCardWidget *card)
{
    const QList<QPair<const char *, QWidget *>> elements{
        {"channelRow", card->channelRow()},
        {"channelCaption", card->channelCaption()},
        {"deviceRow", card->deviceRow()},
        {"model", card->modelCombo()},
        {"detect", card->detectButton()},
        {"bitrateRow", card->bitrateRow()},
        {"samplePoint", card->samplePointCombo()},
        {"fdRow", card->fdRow()},
        {"dataBitrate", card->dataBitrateCombo()},
        {"dataSamplePoint", card->dataSamplePointCombo()},
        {"transportRow", card->transportRow()},
        {"localAddress", card->localAddressCombo()},
        {"isoTpRole", card->isoTpRoleCombo()},
        {"timingRow", card->timingRow()},
        {"calc", card->calculatorButton()},
        {"hint", card->hintLabel()},
    };
    QStringList shown;
    for (const auto &element : elements) {
        // isHidden() reads the widget's own hidden state, so the result does not depend on the
        // card being on screen, as isVisible() would. A control inside a hidden row still counts
        // as shown unless it is hidden itself. An accessor that returns null counts as not shown.
        if (element.second && !element.second->isHidden())
            shown << QString::fromLatin1(element.first);
    }
    return shown;
}

// Turns a space-separated list into names. Skipping empty parts matters where a literal is broken
// over two source lines and a space sits at the joint. The names are plain ASCII, which fromLatin1
// relies on.
QStringList split(const char *names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Each slot builds its own card, so no state passes from one test or data row to the next. Qt Test
// pairs a slot with the slot of the same name plus "_data" and runs it once per row. Values are
// streamed in the order of the addColumn calls and fetched by column name and type, so columns,
// rows and QFETCH lines have to change together.
class TestCanCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Some rules run through the rows. Compact mode drops fdRow, shows transportRow just when a
    // transport is chosen, and adds the hint when FD is in effect. localAddress goes with J1939
    // and GB/T 27930, isoTpRole with ISO-TP. A row that breaks one of these patterns needs a
    // matching change in the card.
    void formFollowsAdapterAndMode_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QStringList>("shown");

        // An FD model is stored even for the adapters that are not ZLG. It must not bring up the
        // ZLG controls there, yet the settings still have to report it.
        const QString fd200 = QStringLiteral("USBCANFD-200U");
        QTest::newRow("PCAN classic") << "PCAN" << fd200 << false << false << "关闭"
                                      << split("channelRow channelCaption bitrateRow samplePoint fdRow transportRow");
        QTest::newRow("PCAN FD") << "PCAN" << fd200 << false << true << "关闭"
                                 << split("channelRow channelCaption bitrateRow samplePoint fdRow dataBitrate "
                                          "dataSamplePoint transportRow");
        // Compact mode hides the FD row, but the data rate and data sample point stay, since FD is
        // still on and they still apply.
        QTest::newRow("PCAN compact FD") << "PCAN" << fd200 << true << true << "关闭"
                                         << split("channelRow channelCaption bitrateRow samplePoint dataBitrate "
                                                  "dataSamplePoint hint");
        QTest::newRow("PCAN compact J1939") << "PCAN" << fd200 << true << false << "J1939"
                                            << split("channelRow channelCaption bitrateRow samplePoint transportRow "
                                                     "localAddress");
        QTest::newRow("PCAN GB/T") << "PCAN" << fd200 << false << false << "GB/T 27930"
                                   << split("channelRow channelCaption bitrateRow samplePoint fdRow transportRow "
                                            "localAddress");
        QTest::newRow("ZLG classic BTR") << "ZLG" << "USBCAN-II" << false << false << "关闭"
                                         << split("channelCaption deviceRow model detect bitrateRow samplePoint "
                                                  "transportRow timingRow calc hint");
        // Expects the same controls as the classic row above although canFd is stored as true:
        // this model has no FD, so the stored choice must change neither the form nor the hint.
        QTest::newRow("ZLG BTR ignores FD") << "ZLG" << "USBCAN-II" << false << true << "关闭"
                                            << split("channelCaption deviceRow model detect bitrateRow samplePoint "
                                                     "transportRow timingRow calc hint");
        // This model shows no sample point and no calculator but keeps the timing row, so the
        // timing field and its calculator button are hidden independently of each other.
        QTest::newRow("ZLG E-U") << "ZLG" << "USBCAN-E-U" << false << false << "ISO-TP"
                                 << split("channelCaption deviceRow model detect bitrateRow transportRow isoTpRole "
                                          "timingRow");
        QTest::newRow("ZLG FD") << "ZLG" << fd200 << false << true << "关闭"
                                << split("channelCaption deviceRow model detect bitrateRow fdRow dataBitrate "
                                         "transportRow timingRow");
        QTest::newRow("ZLG compact FD ISO-TP") << "ZLG" << fd200 << true << true << "ISO-TP"
                                               << split("channelCaption deviceRow model detect bitrateRow dataBitrate "
                                                        "transportRow isoTpRole timingRow hint");
        // No bit rate row here, unlike PCAN or slcan: the rate is part of the set-up command that
        // the hint carries.
        QTest::newRow("SocketCAN") << "SocketCAN" << fd200 << false << false << "关闭"
                                   << split("channelRow channelCaption fdRow transportRow hint");
        QTest::newRow("SocketCAN compact FD") << "SocketCAN" << fd200 << true << true << "关闭"
                                              << split("channelRow channelCaption hint");
        // FD is stored as true, but slcan has no FD row or data rate, and the settings must report
        // canFd as false.
        QTest::newRow("slcan") << "slcan" << fd200 << false << true << "关闭"
                               << split("channelRow channelCaption bitrateRow transportRow");
        // The virtual bus has neither a channel nor a bit rate to choose, so just the FD and
        // transport rows are left.
        QTest::newRow("virtual") << "虚拟 CAN" << fd200 << false << true << "关闭"
                                 << split("fdRow transportRow");
        QTest::newRow("virtual compact FD") << "虚拟 CAN" << fd200 << true << true << "ISO-TP"
                                            << split("transportRow isoTpRole hint");
    }

    void formFollowsAdapterAndMode()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, model);
        QFETCH(bool, compact);
        QFETCH(bool, fd);
        QFETCH(QString, transport);
        QFETCH(QStringList, shown);

        // The Chinese values are the stored property texts: 简洁 is compact, 完整 is full and 关闭 is
        // off. They are compared as written, so the test must use the same spelling as the card.
        auto card = makeCard({{"defaultAdapter", adapter},
                              {"zlgModel", model},
                              {"displayMode", compact ? "简洁" : "完整"},
                              {"canFd", fd},
                              {"canTransport", transport}});
        QCOMPARE(shownElements(card.get()), shown);
        // Nothing is open in the designer: every setting can be changed.
        for (QWidget *control : std::initializer_list<QWidget *>{
                 card->adapterCombo(), card->modelCombo(), card->channelCombo(), card->bitrateCombo(),
                 card->fdCheck(), card->transportCombo(), card->customTimingEdit(), card->localAddressCombo()})
            QVERIFY(control->isEnabled());
        QCOMPARE(card->detectButton()->isEnabled(), true);
        // Unlike the detect button, the calculator button is enabled in exactly the rows that show
        // it.
        QCOMPARE(card->calculatorButton()->isEnabled(), shown.contains(QStringLiteral("calc")));
        // The connect button sits beside the last row in single-channel mode.
        QVERIFY(card->manageRow()->isHidden());
        QVERIFY(!card->connectButton()->isHidden());
        QVERIFY(card->parserCombo()->isHidden());

        const CanSettings s = card->cardSettings();
        QCOMPARE(s.adapter, adapter);
        QCOMPARE(s.model, model);
        QCOMPARE(s.transport, transport);
        // FD only where the adapter (and model) has it.
        const bool fdCapable = adapter != QLatin1String("slcan") && model != QLatin1String("USBCAN-II");
        QCOMPARE(s.canFd, fd && fdCapable);
    }

    // Each rate is first shown under PCAN, which accepts all of them, and then meets the ZLG list
    // for the model. A rate in the new list is kept, another falls back to 500k: 10k survives for
    // USBCAN-II but becomes 500k for USBCANFD-200U. The last column is the number of channels that
    // model offers.
    void switchingTheAdapterRefillsTheChoices_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("channels");

        QTest::newRow("classic model keeps 10k") << "USBCAN-II" << "10k" << "10k" << 2;
        QTest::newRow("FD model has no 10k") << "USBCANFD-200U" << "10k" << "500k" << 2;
        QTest::newRow("FD model has no 20k") << "USBCANFD-400U" << "20k" << "500k" << 4;
        QTest::newRow("FD model keeps 250k") << "USBCANFD-800U" << "250k" << "250k" << 8;
        QTest::newRow("mini gives 0 to 7") << "USBCANFD-100U-mini" << "1M" << "1M" << 8;
    }

    void switchingTheAdapterRefillsTheChoices()
    {
        QFETCH(QString, model);
        QFETCH(QString, rate);
        QFETCH(QString, expected);
        QFETCH(int, channels);

        auto card = makeCard({{"defaultAdapter", "PCAN"}, {"zlgModel", model}, {"defaultBitrate", rate}});
        QCOMPARE(comboCurrentValue(card->bitrateCombo()), rate);
        // findData gives -1 for a missing value. The device's own timing must be absent under
        // PCAN, or finding it selected after the switch would not show that the list was refilled.
        QVERIFY(card->samplePointCombo()->findData(QStringLiteral("设备标准")) < 0);
        QVERIFY(selectComboValue(card->adapterCombo(), QStringLiteral("ZLG")));
        QCOMPARE(comboCurrentValue(card->bitrateCombo()), expected);
        QCOMPARE(card->zlgChannelCombo()->count(), channels);
        // Channels are labelled from zero, so the last label is one less than the count: a model
        // with 4 channels ends at "3". Count and last label together catch a list that starts at
        // 1.
        QCOMPARE(card->zlgChannelCombo()->itemText(channels - 1), QString::number(channels - 1));
        // The ZLG sample points offer the device's own timing, selected by default.
        QCOMPARE(comboCurrentValue(card->samplePointCombo()), QStringLiteral("设备标准"));
        QVERIFY(card->cardSettings().deviceStandardTiming);
        QVERIFY(!card->modelCombo()->isHidden());
    }

    // The index range is 0 to 15. A stored 20 becomes 15 and -3 becomes 0, while 7 passes
    // unchanged.
    void deviceIndexIsClamped_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("above") << 20 << "15";
        QTest::newRow("below") << -3 << "0";
        QTest::newRow("inside") << 7 << "7";
    }

    void deviceIndexIsClamped()
    {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        auto card = makeCard({{"defaultAdapter", "ZLG"}, {"defaultDeviceIndex", stored}});
        QCOMPARE(card->deviceIndexCombo()->currentText(), shown);
        // The field and the settings must agree on the clamped value. Otherwise the card would
        // show one device and open another.
        QCOMPARE(card->cardSettings().deviceIndex, shown.toInt());
    }

    // The default interval is 50 ms for J1939, 10 for GB/T 27930 and 0 for ISO-TP. A stored value
    // equal to the default of the stored transport counts as not chosen by the user and gives way
    // to the default of the new one: 50 under J1939 becomes 10 under GB/T 27930. Any other value
    // is explicit and stays, as 30 does.
    void packetIntervalFollowsTheChosenTransport_data()
    {
        QTest::addColumn<QString>("stored");
        // A QJsonValue column lets a row hold a number, a text or nothing at all. QJsonValue() is
        // null and stands for a property that is not stored.
        QTest::addColumn<QJsonValue>("interval");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("expected");

        QTest::newRow("J1939 default to GB/T") << "J1939" << QJsonValue(50) << "GB/T 27930" << 10;
        QTest::newRow("J1939 explicit kept") << "J1939" << QJsonValue(30) << "GB/T 27930" << 30;
        QTest::newRow("same transport") << "J1939" << QJsonValue(50) << "J1939" << 50;
        QTest::newRow("off, absent, to ISO-TP") << "关闭" << QJsonValue() << "ISO-TP" << 0;
        QTest::newRow("GB/T 10 stays") << "GB/T 27930" << QJsonValue(10) << "GB/T 27930" << 10;
        QTest::newRow("GB/T default to J1939") << "GB/T 27930" << QJsonValue(10) << "J1939" << 50;
        // 50 is not the GB/T 27930 default, so it is kept as explicit. The result equals the J1939
        // default, but by the other path than in the row above.
        QTest::newRow("GB/T 50 kept") << "GB/T 27930" << QJsonValue(50) << "J1939" << 50;
        QTest::newRow("text value") << "J1939" << QJsonValue("50") << "ISO-TP" << 0;
        QTest::newRow("ISO-TP 0 to J1939") << "ISO-TP" << QJsonValue(0) << "J1939" << 50;
        QTest::newRow("ISO-TP 5 kept") << "ISO-TP" << QJsonValue(5) << "J1939" << 5;
    }

    void packetIntervalFollowsTheChosenTransport()
    {
        QFETCH(QString, stored);
        QFETCH(QJsonValue, interval);
        QFETCH(QString, chosen);
        QFETCH(int, expected);

        QJsonObject properties{{"defaultAdapter", "虚拟 CAN"}, {"canTransport", stored}};
        // A null is left out instead of being inserted, so the card sees a missing property and
        // not one with a null value.
        if (!interval.isUndefined() && !interval.isNull())
            properties.insert(QStringLiteral("canTpIntervalMs"), interval);
        auto card = makeCard(properties);
        QVERIFY(selectComboValue(card->transportCombo(), chosen));
        const CanSettings s = card->cardSettings();
        // QVERIFY returns from the test on failure, so the dereference below is not reached with
        // an empty optional.
        QVERIFY(s.tpIntervalMs.has_value());
        QCOMPARE(*s.tpIntervalMs, expected);
    }

    // The address comes from the field for J1939 and GB/T 27930, but from the stored property for
    // ISO-TP; with the transport off it is empty. A known address gets a labelled entry, so 0x56
    // shows as "56（充电机）" and yields 56. Text that matches no entry is trimmed and passed on as it
    // stands, even "zz". The entry 仅监听 (listen only) yields an empty address.
    void localAddressFollowsTheTransport_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed"); // "-" leaves the field as applied
        QTest::addColumn<QString>("fieldText");
        QTest::addColumn<QString>("address");

        QTest::newRow("typed F4, J1939") << "J1939" << "" << "F4" << "F4" << "F4";
        QTest::newRow("listen only") << "J1939" << "56" << "仅监听" << "仅监听" << "";
        QTest::newRow("stored 0x56 picks the charger") << "GB/T 27930" << "0x56" << "-" << "56（充电机）" << "56";
        QTest::newRow("stored 07 shown as typed") << "J1939" << " 07 " << "-" << "07" << "07";
        QTest::newRow("stored garbage shown as typed") << "J1939" << "zz" << "-" << "zz" << "zz";
        // Field and property differ on purpose: the field is changed to the charger entry, yet the
        // address must still be the trimmed property, F1.
        QTest::newRow("ISO-TP takes the property") << "ISO-TP" << " F1 " << "56（充电机）" << "56（充电机）" << "F1";
        QTest::newRow("no transport, no address") << "关闭" << "F4" << "-" << "F4（BMS）" << "";
    }

    void localAddressFollowsTheTransport()
    {
        QFETCH(QString, transport);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, fieldText);
        QFETCH(QString, address);

        auto card = makeCard({{"defaultAdapter", "PCAN"}, {"canTransport", transport}, {"canLocalAddress", stored}});
        if (typed != QLatin1String("-"))
            card->localAddressCombo()->setCurrentText(typed);
        QCOMPARE(card->localAddressCombo()->currentText(), fieldText);
        // A line edit scrolls to keep its cursor in view, so position 0 keeps the start of the
        // applied text readable in a narrow field. Typed text is left out of this check, since
        // setting it moves the cursor.
        if (typed == QLatin1String("-"))
            QCOMPARE(card->localAddressCombo()->cursorPosition(), 0);
        QCOMPARE(card->cardSettings().localAddress, address);
    }

    // A timing part is prescaler, segment 1, segment 2 and jump width. One bit lasts 1 + segment 1
    // + segment 2 quanta: 1,13,2,1 gives 16, so 8 MHz / 16 = 500k, sampled after 14 of 16 quanta,
    // 87.5%. At 80 MHz the same text gives 5M. The data part 2,7,2,1 gives 80 MHz / (2 × 10) = 4M.
    void pcanTimingHints_data()
    {
        QTest::addColumn<QString>("timing");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("rateRow");
        QTest::addColumn<bool>("dataRate");

        QTest::newRow("classic 8 MHz") << "1,13,2,1" << false << false << "500k · 87.5%" << false << false;
        QTest::newRow("FD 80 MHz, data rate chosen") << "1,13,2,1" << true << false << "5M · 87.5% / 2M" << false
                                                    << true;
        QTest::newRow("FD with a data part") << "1,13,2,1;2,7,2,1" << true << false << "5M · 87.5% / 4M" << false
                                            << false;
        // A prescaler of 2 with 16 quanta per bit gives 8 MHz / 32 = 250k. The sample falls after
        // 13 of 16 quanta, so the hint must keep the two decimals of 81.25%.
        QTest::newRow("odd sample point") << "2,12,3,1" << false << false << "250k · 81.25%" << false << false;
        // Text that does not parse still hides the rate row. Any custom timing replaces the chosen
        // rate, and the hint reports the error (位时序无效, invalid bit timing) instead of falling back
        // to 500k.
        QTest::newRow("not parsed") << "1,13" << false << false << "位时序无效" << false << false;
        QTest::newRow("compact FD, rates") << "" << true << true << "CAN FD · 500k/2M" << true << true;
        QTest::newRow("compact FD, custom") << "1,13,2,1" << true << true << "CAN FD · 5M · 87.5% / 2M" << false
                                           << true;
        QTest::newRow("no custom timing") << "" << true << false << "" << true << true;
    }

    void pcanTimingHints()
    {
        QFETCH(QString, timing);
        QFETCH(bool, fd);
        QFETCH(bool, compact);
        QFETCH(QString, hint);
        QFETCH(bool, rateRow);
        QFETCH(bool, dataRate);

        auto card = makeCard({{"defaultAdapter", "PCAN"},
                              {"customTiming", timing},
                              {"canFd", fd},
                              {"displayMode", compact ? "简洁" : "完整"},
                              {"defaultBitrate", "500k"},
                              {"defaultDataBitrate", "2M"}});
        QCOMPARE(card->hintLabel()->text(), hint);
        QCOMPARE(!card->hintLabel()->isHidden(), !hint.isEmpty());
        QCOMPARE(card->hintCaption()->isHidden(), hint.isEmpty());
        QCOMPARE(static_cast<SableQt::CaptionLabel *>(card->hintCaption())->text(), QStringLiteral("时序"));
        QCOMPARE(!card->bitrateRow()->isHidden(), rateRow);
        // The data rate stays selectable under FD as long as the timing has no data part after the
        // semicolon. With such a part it is hidden, because the text then fixes both rates.
        QCOMPARE(!card->dataBitrateCombo()->isHidden(), dataRate);
        // PCAN takes the property's timing; its own field belongs to ZLG.
        QCOMPARE(card->cardSettings().customTiming, timing);
        QVERIFY(card->timingRow()->isHidden());
    }

    // The name ends up in a command line meant for a shell, so one with any character outside
    // ASCII letters, digits and the . : - _ of these rows gives no command at all; it is not
    // escaped or shortened. The length limit is 15 characters, as Linux interface names have 16
    // bytes including the terminator. The last row ends in a full-width zero, which is a digit in
    // Unicode but not in ASCII.
    void socketCanShowsItsSetupCommand_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("command");

        // The card's values are converted for the ip tool: 250k becomes 250000, 4M becomes 4000000
        // and 80% becomes 0.8. restart-ms, the automatic restart after bus-off, goes with the
        // autoRecover property.
        const QString tail = QStringLiteral(" up type can bitrate 250000 sample-point 0.8 dbitrate 4000000 "
                                            "dsample-point 0.8 fd on restart-ms 1000");
        QTest::newRow("named") << "can1" << "sudo ip link set can1" + tail;
        QTest::newRow("empty is can0") << "" << "sudo ip link set can0" + tail;
        QTest::newRow("15 characters") << "abcdefghijklmno" << "sudo ip link set abcdefghijklmno" + tail;
        QTest::newRow("dots, colons, dashes") << "vcan0.1:a-b_c" << "sudo ip link set vcan0.1:a-b_c" + tail;
        QTest::newRow("16 characters") << "abcdefghijklmnop" << "";
        QTest::newRow("shell separator") << "can0;reboot" << "";
        QTest::newRow("space") << "can0 down" << "";
        QTest::newRow("substitution") << "$(id)" << "";
        QTest::newRow("slash") << "../can0" << "";
        QTest::newRow("non-ASCII") << "can０" << "";
    }

    void socketCanShowsItsSetupCommand()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, command);

        auto card = makeCard({{"defaultAdapter", "SocketCAN"},
                              {"defaultBitrate", "250k"},
                              {"defaultSamplePoint", "80%"},
                              {"canFd", true},
                              {"defaultDataBitrate", "4M"},
                              {"defaultDataSamplePoint", "80%"},
                              {"autoRecover", true}});
        // The name is set after the card is built, so the hint has to follow edits of the channel
        // field and not just the stored properties.
        card->channelCombo()->setCurrentText(interfaceName);
        QCOMPARE(card->hintLabel()->text(), command);
        QCOMPARE(card->hintLabel()->isHidden(), command.isEmpty());
        QCOMPARE(static_cast<SableQt::CaptionLabel *>(card->hintCaption())->text(), QStringLiteral("ip link"));
        // The label contains text typed by the user. With automatic format detection a QLabel
        // could render markup in it instead of showing the characters.
        QCOMPARE(card->hintLabel()->textFormat(), Qt::PlainText);
        // Not available on this system, but the card stays usable.
        QCOMPARE(card->connectButton()->toolTip(), QStringLiteral("此系统不支持 SocketCAN 适配器"));
        QVERIFY(card->connectButton()->isEnabled());
    }

    // Goes from an adapter without a tip to one with a tip and on to another without. The last
    // step proves that the tip is cleared again on a change and not just set.
    void availableAdaptersHaveNoConnectTip()
    {
        auto card = makeCard({{"defaultAdapter", "虚拟 CAN"}});
        QCOMPARE(card->connectButton()->toolTip(), QString());
        QVERIFY(selectComboValue(card->adapterCombo(), QStringLiteral("SocketCAN")));
        QCOMPARE(card->connectButton()->toolTip(), QStringLiteral("此系统不支持 SocketCAN 适配器"));
        QVERIFY(selectComboValue(card->adapterCombo(), QStringLiteral("slcan")));
        QCOMPARE(card->connectButton()->toolTip(), QString());
    }

    void zlgTimingFieldAndCalculator()
    {
        auto card = makeCard({{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"}, {"zlgCustomTiming", "zz"}});
        // Invalid text: the field shows the error and the hint says so.
        QVERIFY(card->customTimingEdit()->isError());
        QVERIFY(!card->customTimingEdit()->toolTip().isEmpty());
        QCOMPARE(card->hintLabel()->text(), QStringLiteral("位时序无效"));
        // The settings pass invalid timing on unchanged. Reporting it is left to the field and the
        // hint.
        QCOMPARE(card->cardSettings().customTiming, QStringLiteral("zz"));

        card->customTimingEdit()->setText(QStringLiteral("00,1C"));
        QVERIFY(!card->customTimingEdit()->isError());
        QVERIFY(!card->hintLabel()->text().isEmpty());
        QVERIFY(card->hintLabel()->text() != QStringLiteral("位时序无效"));
        QVERIFY(card->bitrateRow()->isHidden()); // the register pair fixes the rate

        card->openTimingCalculator();
        QVERIFY(card->timingDialog());
        // A QPointer becomes null when its object is destroyed, which is what the last check of
        // this test relies on. A raw pointer would keep its old value.
        QPointer<AppDialog> dialog = card->timingDialog();
        card->openTimingCalculator(); // one at a time
        QCOMPARE(card->timingDialog(), dialog.data());

        // A result for another model, or after the adapter changed, is not taken.
        card->applyCalculatedTiming(QStringLiteral("USBCAN-I"), QStringLiteral("01,2F"));
        QCOMPARE(card->customTimingEdit()->text(), QStringLiteral("00,1C"));
        card->applyCalculatedTiming(QStringLiteral("USBCAN-II"), QStringLiteral("01,2F"));
        QCOMPARE(card->customTimingEdit()->text(), QStringLiteral("01,2F"));
        QCOMPARE(card->cardSettings().customTiming, QStringLiteral("01,2F"));

        // Destroying the card takes the calculator along.
        card.reset();
        QVERIFY(!dialog);
    }

    void acceptedCalculatorFillsTheTimingField()
    {
        auto card = makeCard({{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-I"}, {"defaultBitrate", "250k"}});
        card->openTimingCalculator();
        auto *dialog = qobject_cast<CanTimingDialog *>(card->timingDialog());
        QVERIFY(dialog);
        // Read before accept(), because the dialog is deleted once it has closed.
        const QString chosen = dialog->selectedParameter();
        QVERIFY(!chosen.isEmpty());
        QPointer<CanTimingDialog> guard(dialog);
        dialog->accept();
        QCOMPARE(card->customTimingEdit()->text(), chosen);
        QVERIFY(card->bitrateRow()->isHidden());
        // The deletion comes later than accept(), through the event loop. QTRY_VERIFY keeps
        // processing events until the guard is null, where a plain QVERIFY would look too early.
        QTRY_VERIFY(!guard); // deleted once closed
        QVERIFY(!card->timingDialog());

        // A model changed while the calculator was open: its result is not taken.
        card->customTimingEdit()->clear();
        card->openTimingCalculator();
        dialog = qobject_cast<CanTimingDialog *>(card->timingDialog());
        QVERIFY(dialog);
        // The model changes between opening and accepting, so the accepted result belongs to
        // USBCAN-I while the card is now on USBCAN-II.
        QVERIFY(selectComboValue(card->modelCombo(), QStringLiteral("USBCAN-II")));
        dialog->accept();
        QCOMPARE(card->customTimingEdit()->text(), QString());
    }

    // Both the adapter and the model count. The PCAN row stores USBCAN-II, a model that has the
    // calculator under ZLG, and must still be refused.
    void calculatorOnlyForClassicZlg_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("model");
        QTest::newRow("ZLG FD") << "ZLG" << "USBCANFD-200U";
        QTest::newRow("ZLG E-U") << "ZLG" << "USBCAN-E-U";
        QTest::newRow("PCAN") << "PCAN" << "USBCAN-II";
    }

    void calculatorOnlyForClassicZlg()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, model);
        auto card = makeCard({{"defaultAdapter", adapter}, {"zlgModel", model}});
        // Called directly, not through the button: the method itself has to refuse, since a hidden
        // button alone would not stop other callers.
        card->openTimingCalculator();
        QVERIFY(!card->timingDialog());
        QVERIFY(card->calculatorButton()->isHidden());
    }

    // Options the adapter lacks are dropped from the settings even when their properties are
    // stored. All of listenOnly, termination and autoRecover are stored as true, but slcan keeps
    // just the first. The custom timing, which PCAN would take from the same property, comes out
    // empty.
    void settingsFromPropertiesAndCapabilities()
    {
        auto card = makeCard({{"defaultAdapter", "slcan"},
                              {"defaultBitrate", "125k"},
                              {"listenOnly", true},
                              {"termination", true},
                              {"autoRecover", true},
                              {"customTiming", "1,13,2,1"},
                              {"canBrs", false},
                              {"canIsoTpPadding", "0xAA"},
                              {"canTxInitialMaxAge", 1500}});
        // Blanks around the typed device name must be trimmed, or the port would be looked up
        // under a name that does not exist.
        card->channelCombo()->setCurrentText(QStringLiteral("  /dev/ttyACM0 "));
        CanSettings s = card->cardSettings();
        QCOMPARE(s.device, QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(s.bitrate, 125000u);
        QVERIFY(s.listenOnly);    // slcan can listen only
        QVERIFY(!s.termination);  // but has no switchable termination
        QVERIFY(!s.autoRecover);  // nor recovery
        QVERIFY(s.customTiming.isEmpty());
        QVERIFY(!s.brs);
        QCOMPARE(s.isoTpPadding, QStringLiteral("0xAA"));
        QCOMPARE(s.txInitialMaxAgeMs, 1500);

        // A detected device's label stands for its value.
        card->channelCombo()->addItem(QStringLiteral("PCAN-USB 1"), QIcon(), QStringLiteral("PCAN_USBBUS1"));
        card->channelCombo()->setCurrentText(QStringLiteral("PCAN-USB 1"));
        QCOMPARE(card->cardSettings().device, QStringLiteral("PCAN_USBBUS1"));

        // The single virtual card always uses the loopback bus.
        QVERIFY(selectComboValue(card->adapterCombo(), QStringLiteral("虚拟 CAN")));
        QCOMPARE(card->cardSettings().device, QString());
    }
};

// QTEST_MAIN creates the QApplication that widgets need before the slots run. The class with
// Q_OBJECT is defined in this .cpp, so its moc output has to be included below it.
QTEST_MAIN(TestCanCard)
#include "tst_cancard.moc"
