/*
 * Checks how ZLG bit timing settings become either a BTR register pair or a list of named device
 * values, and how wrong settings are refused with an exact message. Rows built by timingSettings
 * go through ZlgTiming::resolve together with the model that findZlgModel returns. The parts
 * around it are tested on their own: the search for timing candidates, the matching of USB names
 * to models, and the reading and formatting of texts. Device detection uses a fake name source,
 * which is set globally and must be cleared afterwards.
 */
#include "comm/can/cansettings.h"
#include "comm/can/zlg/zlgdevices.h"
#include "comm/can/zlgtiming.h"
#include "core/can/zlgmodel.h"

#include <QTest>

using namespace vtl;

class TstZlgTiming : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resolves_data();
    void resolves();
    void refuses_data();
    void refuses();
    void searchedBtrUsesSjwOne();
    void ranksCandidates();
    void refusesCandidateArguments_data();
    void refusesCandidateArguments();
    void matchesModels_data();
    void matchesModels();
    void detectsThroughTheDeviceList();
    void recognisesZcanproResults_data();
    void recognisesZcanproResults();
    void formatsSamplePoints_data();
    void formatsSamplePoints();
    void hintsPerModel();
};

namespace {

// Fields not set here keep their defaults, and rows rely on that: "fd on" expects a data rate of
// 2M without setting one.
CanSettings timingSettings(const QString &model, quint32 rate, const QString &custom = QString())
{
    CanSettings s;
    s.model = model;
    s.bitrate = rate;
    s.customTiming = custom;
    return s;
}

using Values = QList<QPair<QByteArray, QByteArray>>;

} // namespace

void TstZlgTiming::resolves_data()
{
    QTest::addColumn<CanSettings>("settings");
    QTest::addColumn<bool>("hasBtr");
    QTest::addColumn<int>("btr");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("description");

    QTest::newRow("rate 500k") << timingSettings("USBCAN-2E-U", 500000) << false << 0
                               << Values{{"baud_rate", "500000"}} << "500k";
    // The model refuses a 3M data rate once CAN FD is on, as refuses_data shows. With FD off it is
    // written unchecked, and the description leaves it out.
    CanSettings fdOff = timingSettings("USBCANFD-200U", 500000);
    fdOff.dataBitrate = 3000000;
    QTest::newRow("fd kind, fd off: data rate written untested")
        << fdOff << false << 0
        << Values{{"canfd_abit_baud_rate", "500000"}, {"canfd_dbit_baud_rate", "3000000"}} << "500k";
    CanSettings fdOn = timingSettings("USBCANFD-200U", 500000);
    fdOn.canFd = true;
    QTest::newRow("fd on") << fdOn << false << 0
                           << Values{{"canfd_abit_baud_rate", "500000"}, {"canfd_dbit_baud_rate", "2000000"}}
                           << "500k/2M";
    // BTR 00,1C holds BRP 1, TSEG1 13, TSEG2 2 and SJW 1, each stored less one. A bit lasts 1 + 13
    // + 2 = 16 quanta and is sampled after 14 of them: 14 / 16 = 87.5%.
    CanSettings standard = timingSettings("USBCAN-II", 500000);
    standard.deviceStandardTiming = true;
    QTest::newRow("btr standard table") << standard << true << 0x001C << Values{}
                                        << QStringLiteral("500k · 87.5% · BTR 00,1C");
    // Five spellings of one timing. The bitrate setting says 250k while the result is 500k, so
    // custom text takes precedence over the selected rate.
    for (const char *text : {"0x00,0x1c", "00,1C", "(00,1C)", "500kbps(87.5%),(0x00,0x1C)", "1,13,2,1"})
        QTest::newRow(text) << timingSettings("USBCAN-II", 250000, text) << true << 0x001C << Values{}
                            << QStringLiteral("500k · 87.5% · BTR 00,1C");
    QTest::newRow("4E-U decimal rate") << timingSettings("USBCAN-4E-U", 500000, " 200000 ") << false << 0
                                       << Values{{"baud_rate_custom", "200000"}} << "200k";
    // A ZCANPRO result is kept unchanged as the value, while the description drops the final group
    // in parentheses.
    QTest::newRow("8E-U two values")
        << timingSettings("USBCAN-8E-U", 500000, "500Kbps(80%),(0x1c, 0x0014)") << false << 0
        << Values{{"baud_rate_custom", "500Kbps(80%),(0x1c, 0x0014)"}} << "500Kbps(80%)";
    CanSettings fdCustom = timingSettings("USBCANFD-200U", 500000, "500kbps(80%),2Mbps(75%),(1,2,3)");
    fdCustom.canFd = true;
    QTest::newRow("fd custom three values")
        << fdCustom << false << 0 << Values{{"baud_rate_custom", "500kbps(80%),2Mbps(75%),(1,2,3)"}}
        << "500kbps(80%),2Mbps(75%)";
}

void TstZlgTiming::resolves()
{
    QFETCH(CanSettings, settings);
    QFETCH(bool, hasBtr);
    QFETCH(int, btr);
    // The alias is needed here: QFETCH is a macro, and the comma inside the QPair type would split
    // its arguments.
    QFETCH(Values, values);
    QFETCH(QString, description);
    QString error;
    // The model pointer is dereferenced at once, so a row must name a model that findZlgModel
    // knows.
    const ZlgTimingResult r = ZlgTiming::resolve(*findZlgModel(settings.model), settings, &error);
    QVERIFY2(r.ok, qPrintable(error));
    QCOMPARE(r.hasBtr, hasBtr);
    if (hasBtr)
        QCOMPARE(int(r.btr), btr);
    QCOMPARE(r.values, values);
    QCOMPARE(r.description, description);
}

void TstZlgTiming::refuses_data()
{
    QTest::addColumn<CanSettings>("settings");
    QTest::addColumn<QString>("message");
    CanSettings fd = timingSettings("USBCAN-2E-U", 500000);
    fd.canFd = true;
    QTest::newRow("fd on a classic model") << fd << "USBCAN-2E-U 不支持 CAN FD";
    // The rate 33333 is refused in three ways in this table: here by the model's rate list,
    // further down by the standard BTR table and by the timing search.
    QTest::newRow("rate not listed") << timingSettings("USBCAN-2E-U", 33333) << "USBCAN-2E-U 不支持波特率 33.333k";
    CanSettings data = timingSettings("USBCANFD-200U", 500000);
    data.canFd = true;
    data.dataBitrate = 3000000;
    QTest::newRow("data rate not listed") << data << "USBCANFD-200U 不支持数据域波特率 3M";
    CanSettings standard = timingSettings("USBCAN-II", 33333);
    standard.deviceStandardTiming = true;
    QTest::newRow("btr table lacks the rate") << standard << "USBCAN-II 不支持波特率 33.333k";
    const QString tooLong = "ZLG 自定义位时序格式无效，请粘贴此型号的 ZCANPRO 完整计算结果";
    QTest::newRow("513 characters") << timingSettings("USBCAN-2E-U", 500000, QString(513, 'a')) << tooLong;
    QTest::newRow("tab inside") << timingSettings("USBCAN-4E-U", 500000, "200\t000") << tooLong;
    const QString fourE = "USBCAN-4E-U 自定义位时序须为 1–1000000 的十进制波特率（bps）";
    // 0 and 1000001 lie just outside the accepted range.
    QTest::newRow("4E-U zero") << timingSettings("USBCAN-4E-U", 500000, "0") << fourE;
    QTest::newRow("4E-U above 1M") << timingSettings("USBCAN-4E-U", 500000, "1000001") << fourE;
    QTest::newRow("value count wrong")
        << timingSettings("USBCAN-8E-U", 500000, "500kbps(80%),(0x1c)")
        << "ZLG 自定义位时序格式与 USBCAN-8E-U 不符，请粘贴此型号的 ZCANPRO 完整计算结果";
    // The part after the semicolon describes a data phase, for which the BTR pair has no room.
    QTest::newRow("data phase on btr")
        << timingSettings("USBCAN-II", 500000, "1,13,2,1;1,5,2,1") << "此 ZLG 型号只有经典 CAN 位时序，不能填写数据域";
    QTest::newRow("btr limits") << timingSettings("USBCAN-II", 500000, "0,13,2,1")
                                << "自定义位时序 BRP=0 超出此适配器的范围 1–64";
    // BRP 1 with 16 quanta gives 500k, so quanta run at 8 MHz. Here a bit has 1 + 5 + 1 = 7 of
    // them, about 1.143M, which is too fast although the fields themselves pass.
    QTest::newRow("faster than 1M") << timingSettings("USBCAN-II", 500000, "1,5,1,1")
                                    << "ZLG 经典 CAN 自定义波特率不能超过 1M";
    QTest::newRow("no known form") << timingSettings("USBCAN-II", 500000, "fast please")
                                   << "ZLG 位时序格式无效：请填 BTR0,BTR1、BRP,TSEG1,TSEG2,SJW 或 ZCANPRO 结果";
    CanSettings badPoint = timingSettings("USBCAN-II", 500000);
    badPoint.samplePoint = 1.0;
    QTest::newRow("bad sample point") << badPoint << "ZLG 波特率或采样点无效";
    // The nearest timing divides 8 MHz by 240 and gives 33333.33, about 10 ppm off, which the
    // search does not accept here.
    QTest::newRow("search finds nothing") << timingSettings("USBCAN-II", 33333) << "此适配器无法实现波特率 33.333k";
}

void TstZlgTiming::refuses()
{
    QFETCH(CanSettings, settings);
    QFETCH(QString, message);
    QString error;
    const ZlgTimingResult r = ZlgTiming::resolve(*findZlgModel(settings.model), settings, &error);
    QVERIFY(!r.ok);
    QCOMPARE(error, message);
}

// Neither custom text nor the standard table is selected, so the timing comes from the search.
void TstZlgTiming::searchedBtrUsesSjwOne()
{
    const ZlgTimingResult r =
        ZlgTiming::resolve(*findZlgModel("USBCAN-II"), timingSettings("USBCAN-II", 500000), nullptr);
    QVERIFY(r.ok);
    QCOMPARE(canBitTimingFromBtr(r.btr).sjw, 1);
    QCOMPARE(r.description, QStringLiteral("500k · 87.5% · BTR 00,1C"));
}

void TstZlgTiming::ranksCandidates()
{
    // The arguments are rate, sample point, SJW and the allowed error in ppm; zero admits just
    // exact rates.
    const QList<CanTimingCandidate> exact = canTimingCandidates(500000, 0.875, 1, 0);
    QVERIFY(!exact.isEmpty());
    QCOMPARE(exact.first().brp, 1);
    QCOMPARE(exact.first().tseg1, 13);
    QCOMPARE(exact.first().tseg2, 2);
    QCOMPARE(exact.first().btr, quint16(0x001C));
    // QCOMPARE allows doubles a relative error, which shrinks to nothing against 0.0, so the match
    // must be exact.
    for (const CanTimingCandidate &c : exact)
        QCOMPARE(c.errorPpm, 0.0);
    // Ordered by error, then distance from the sample point, then closeness to 16 quanta.
    const QList<CanTimingCandidate> near = canTimingCandidates(83333, 0.8, 2, 10000);
    // 8 MHz / 83333 is about 96.0004, so no candidate is exact. Requiring more than three results
    // makes sure the loop below compares something.
    QVERIFY(near.size() > 3);
    // Rounding to millionths of a ppm keeps floating-point noise between equal errors from
    // counting as a wrong order.
    for (int i = 1; i < near.size(); ++i)
        QVERIFY(std::llround(near[i - 1].errorPpm * 1e6) <= std::llround(near[i].errorPpm * 1e6));
    // TSEG2 may not be shorter than the requested SJW of 2. The tiny margin absorbs rounding at
    // the 10000 ppm limit.
    for (const CanTimingCandidate &c : near)
        QVERIFY(c.tseg2 >= 2 && c.errorPpm <= 10000 + 1e-9);
}

// Each row spoils one argument of the valid call 500000, 0.875, 1, 0. SJW has two bits in BTR0,
// hence at most 4. An ordered comparison with NaN is false, so a test such as rate > 1000000 alone
// would let it through.
void TstZlgTiming::refusesCandidateArguments_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("point");
    QTest::addColumn<int>("sjw");
    QTest::addColumn<int>("ppm");
    QTest::newRow("sjw 5") << 500000.0 << 0.875 << 5 << 0;
    QTest::newRow("ppm 10001") << 500000.0 << 0.875 << 1 << 10001;
    QTest::newRow("negative ppm") << 500000.0 << 0.875 << 1 << -1;
    QTest::newRow("rate above 1M") << 1000001.0 << 0.875 << 1 << 0;
    QTest::newRow("point 1") << 500000.0 << 1.0 << 1 << 0;
    QTest::newRow("nan") << qQNaN() << 0.875 << 1 << 0;
}

void TstZlgTiming::refusesCandidateArguments()
{
    QFETCH(double, rate);
    QFETCH(double, point);
    QFETCH(int, sjw);
    QFETCH(int, ppm);
    QVERIFY(canTimingCandidates(rate, point, sjw, ppm).isEmpty());
}

void TstZlgTiming::matchesModels_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("models");
    // USBCAN-II is also a prefix of this name; the longest match wins, and the model is listed
    // once although two devices carry it.
    QTest::newRow("longest name, once") << QStringList{"ZLG USBCAN-II+ Device", "USBCAN-II+ interface"}
                                        << QStringList{"USBCAN-II+"};
    QTest::newRow("letter case") << QStringList{"usbcanfd-200u"} << QStringList{"USBCANFD-200U"};
    // The text begins with USBCAN-I, but the digit after it makes it part of a longer name, so it
    // does not count.
    QTest::newRow("digit follows") << QStringList{"USBCAN-I2"} << QStringList{};
    QTest::newRow("mini not plain") << QStringList{"USBCANFD-100U-mini"} << QStringList{"USBCANFD-100U-mini"};
    QTest::newRow("order found") << QStringList{"USBCAN-E-U", "x USBCAN-I y", "USBCAN-E-U"}
                                 << QStringList{"USBCAN-E-U", "USBCAN-I"};
}

void TstZlgTiming::matchesModels()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, models);
    QCOMPARE(matchZlgModels(devices), models);
}

namespace {
// One unrelated name and two for the same model, so the result shows both filtering and merging.
bool twoDevices(QStringList *names)
{
    *names = {"USB Root Hub", "ZLG USBCANFD-200U", "USBCANFD-200U"};
    return true;
}
bool unreadable(QStringList *)
{
    return false;
}
} // namespace

void TstZlgTiming::detectsThroughTheDeviceList()
{
    setUsbDeviceNameSource(twoDevices);
    QString error;
    QCOMPARE(listUsbDevices(&error), QStringList{"USBCANFD-200U"});
    QVERIFY(error.isEmpty());
    setUsbDeviceNameSource(unreadable);
    // An empty list alone would not tell a failed read from no devices, so the error text is
    // checked as well.
    QVERIFY(listUsbDevices(&error).isEmpty());
    QCOMPARE(error, QStringLiteral("无法读取已连接的 USB 设备"));
    setUsbDeviceNameSource(nullptr);
}

// With fd set, a second rate group for the data phase is required, and without it that group is
// refused. The count fixes how many values the final parentheses hold; they may be decimal or hex,
// with blanks around them.
void TstZlgTiming::recognisesZcanproResults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fd");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("match");
    QTest::newRow("classic one") << "500kbps(87.5%),(0x001C)" << false << 1 << true;
    QTest::newRow("spaces") << "1 Mbps ( 75% ) , ( 0x1, 2 )" << false << 2 << true;
    QTest::newRow("fd") << "500kbps(80%),2Mbps(75%),(1,2,3)" << true << 3 << true;
    QTest::newRow("fd group missing") << "500kbps(80%),(1,2,3)" << true << 3 << false;
    QTest::newRow("fd group unexpected") << "500kbps(80%),2Mbps(75%),(1,2,3)" << false << 3 << false;
    QTest::newRow("count wrong") << "500kbps(80%),(1,2)" << false << 3 << false;
    QTest::newRow("nine digits") << "500kbps(80%),(123456789)" << false << 1 << false;
    QTest::newRow("trailing text") << "500kbps(80%),(1) x" << false << 1 << false;
}

void TstZlgTiming::recognisesZcanproResults()
{
    QFETCH(QString, text);
    QFETCH(bool, fd);
    QFETCH(int, count);
    QFETCH(bool, match);
    QCOMPARE(matchesZcanproResult(text, fd, count), match);
}

void TstZlgTiming::formatsSamplePoints_data()
{
    QTest::addColumn<double>("point");
    QTest::addColumn<QString>("text");
    QTest::newRow("87.5") << 0.875 << "87.5%";
    QTest::newRow("80") << 0.8 << "80%";
    QTest::newRow("75") << 0.75 << "75%";
    // Rounded to two decimals with trailing zeros dropped, hence 80% and not 80.00%.
    QTest::newRow("two decimals") << 0.83333 << "83.33%";
}

void TstZlgTiming::formatsSamplePoints()
{
    QFETCH(double, point);
    QFETCH(QString, text);
    QCOMPARE(samplePointText(point), text);
}

// The hint shows a form that resolve takes for the model: the BTR and decimal examples also appear
// among the accepted rows of resolves_data.
void TstZlgTiming::hintsPerModel()
{
    QCOMPARE(ZlgTiming::customHint(*findZlgModel("USBCAN-II")), QStringLiteral("00,1C / 1,13,2,1"));
    QCOMPARE(ZlgTiming::customHint(*findZlgModel("USBCAN-4E-U")), QStringLiteral("200000"));
    QCOMPARE(ZlgTiming::customHint(*findZlgModel("USBCANFD-200U")),
             QStringLiteral("粘贴此型号的 ZCANPRO 计算结果"));
}

// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_GUILESS_MAIN(TstZlgTiming)
#include "tst_zlgtiming.moc"
