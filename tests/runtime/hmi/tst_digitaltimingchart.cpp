// The timing chart widget on a running page: window choices, bit-profile values, per-channel
// bindings, the recording spool, export and import, and the continuous CSV export.

#include "runtime/hmi/charts/digitaltimingchartwidget.h"

#include "core/can/canframe.h"
#include "core/common/message.h"
#include "core/project/project.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/menu/roundmenu.h"
#include "runtime/commhub.h"
#include "runtime/hmi/charts/digitaltimingplot.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/projectdata.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <QTimer>

#include "runtime/hmi/hmitestkit.h"

using namespace vtl;
using hmitest::fixtureObject;
using hmitest::readAll;

namespace {

// Gives the project one TCP card and two CAN cards. The second CAN card exists so that a frame can
// come from a known card that is not the one a channel is bound to.
const char *kTimingCards = R"([{"id":"tcp","type":"TcpConfigCard","properties":{"defaultParser":"json"}},
                          {"id":"can","type":"CanConfigCard","properties":{}},
                          {"id":"can2","type":"CanConfigCard","properties":{}}])";

CanFrame timingFrame(quint32 id, const QByteArray &data)
{
    CanFrame frame;
    frame.id = id;
    frame.data = data;
    return frame;
}

// The token stands for one open stream: frames and the later streamClosed() must carry the same
// one for the channel to lose its level. Token 0 is used for the case that changes nothing.
DataSource timingCanSource(const char *card, quint64 token, const char *subchannel = "", const char *peer = "")
{
    DataSource source;
    source.cardId = QString::fromLatin1(card);
    source.token = token;
    source.subchannel = QString::fromLatin1(subchannel);
    source.peer = QString::fromLatin1(peer);
    source.fromCan = true;
    return source;
}

// Channel n is bit n in both words of a sample, so channel must be 0 to 31. The result is empty
// when the channel has no level, which is different from false.
std::optional<bool> levelOf(const TimingSample &sample, int channel)
{
    return timingChannelLevel(sample.levels, sample.known, quint32(1) << channel);
}

// A saved project (so UI state has a key), its running context and one timing chart.
struct TimingChartPage
{
    // Declared first and so destroyed last: the project file's folder outlives the context and the
    // chart that use it.
    QTemporaryDir dir;
    RuntimeContext context;
    std::unique_ptr<DigitalTimingChartWidget> chart;
    QStringList notices;

    explicit TimingChartPage(const QByteArray &properties, const QByteArray &points = "[]",
                             const QByteArray &profiles = "{}")
    {
        Project project;
        project.filePath = dir.filePath(QStringLiteral("page.vtl"));
        // Creates the project file empty. The import test later uses it as a file that exists but
        // holds no timing data.
        QFile file(project.filePath);
        file.open(QIODevice::WriteOnly);
        file.close();
        project.widgets = QJsonDocument::fromJson(kTimingCards).array();
        project.logic = fixtureObject("{\"points\":" + points + "}");
        // The project and the bit profiles are in the context before the chart is made and
        // attached, so a bitProfile property can be resolved at the start.
        context.loadProject(project);
        context.setBitProfiles(fixtureObject(profiles));
        // Made through the registry by type name, the way a page gets its widgets. It has no
        // parent, so the unique_ptr is its sole owner; the cast gives null if the name belongs to
        // another class.
        HmiWidget *made = createWidget(QStringLiteral("DigitalTimingChart"), fixtureObject(properties), nullptr, QString());
        chart.reset(dynamic_cast<DigitalTimingChartWidget *>(made));
        Q_ASSERT(chart);
        chart->resize(640, 300);
        context.addWidget(QStringLiteral("timing1"), chart.get());
        QObject::connect(&context, &RuntimeContext::notificationRequested, &context,
                         [this](const QString &title, const QString &text, const QString &type, int ms) {
                             // Kept as title|type|milliseconds, for example "时序记录失败|错误|2000". The
                             // text is left out so that comparisons do not depend on the detailed
                             // reason.
                             notices << title + QLatin1Char('|') + type + QLatin1Char('|') + QString::number(ms);
                             Q_UNUSED(text);
                         });
    }
    // notices is declared after chart and would be destroyed before it. Resetting the chart here
    // lets it go while the list, the context and the folder all still exist, so a notification
    // sent during its teardown still has somewhere to land.
    ~TimingChartPage() { chart.reset(); }

    // Attaches first, so that the chart sees the change to active as the start of a run. A test
    // may call this again after detachRuntime() to attach once more.
    void start()
    {
        chart->attachRuntime(&context);
        context.setActive(true);
        chart->show(); // the read-out follows the clock's tick, which runs while shown
    }
    // Joins the context's key for this chart with the setting's name, so tests read and write the
    // same QSettings entries as the widget.
    QString key(const char *name) const { return context.widgetKey(chart.get()) + QLatin1Char('/') + QLatin1String(name); }
    // The newest recorded sample; an empty one before anything was recorded.
    TimingSample newest() const
    {
        const auto &samples = chart->plot()->samples();
        return samples.empty() ? TimingSample{-1, 0, 0} : samples.back();
    }
    void setPoint(const char *name, const QVariant &value)
    {
        DataSource source;
        source.cardId = QStringLiteral("tcp");
        source.token = 7;
        context.projectData()->setPointValue(QString::fromLatin1(name), value, source, ProjectData::Valid,
                                             QDateTime(), QString());
        // Runs the recalculation at once, so the chart has already taken the new value when this
        // returns and tests can look at newest() directly.
        context.projectData()->recalculate();
    }
};

QStringList comboTexts(const SableQt::ComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

class TestDigitalTimingChart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        // A default-constructed QSettings uses this format, the path below and the organization
        // name. All three are set before the first one is made, which keeps the tests inside the
        // temporary folder and off the user's own settings.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QCoreApplication::setOrganizationName(QStringLiteral("vtl-test-timingchart"));
    }
    // Runs before every test function and every data row, so no saved window, mask or export state
    // carries over.
    void init() { QSettings().clear(); }

    // Windows outside the presets get one custom entry just before "自定义…".
    void customWindowEntries()
    {
        TimingChartPage page("{}");
        SableQt::ComboBox *combo = page.chart->windowCombo();
        const QStringList presets = comboTexts(combo);
        QCOMPARE(presets.last(), QStringLiteral("自定义…"));

        // Windows are held between 1 and 3600 seconds: 0 becomes 1 here, and 5000 becomes 3600
        // below.
        page.chart->setWindowSeconds(0);
        QCOMPARE(page.chart->windowSeconds(), 1);
        QStringList expected = presets;
        // Position size - 1 is in front of the last entry, so "自定义…" stays at the end of the list.
        expected.insert(expected.size() - 1, QStringLiteral("1 秒"));
        QCOMPARE(comboTexts(combo), expected);
        QCOMPARE(combo->currentText(), QStringLiteral("1 秒"));

        page.chart->setWindowSeconds(5000);
        QCOMPARE(page.chart->windowSeconds(), 3600);
        // Neither 45 nor 90 is a preset. The second replaces the custom entry left by the first,
        // so the list keeps its length.
        page.chart->setWindowSeconds(45);
        page.chart->setWindowSeconds(90);
        expected[expected.size() - 2] = QStringLiteral("90 秒");
        QCOMPARE(comboTexts(combo), expected);
        // 30 is a preset and is simply selected. The 90-second entry stays in the list as an
        // unselected choice.
        page.chart->setWindowSeconds(30);
        QCOMPARE(combo->currentText(), QStringLiteral("30 秒"));
        QCOMPARE(comboTexts(combo), expected);
        QCOMPARE(page.chart->plot()->windowSeconds(), 30);

        // Choosing a preset in the combo is kept for the next run.
        page.start();
        // Each entry carries its seconds as item data, so the preset is found by value and not by
        // its text. Choosing it must also save 60 under "timingWindow".
        combo->setCurrentIndex(combo->findData(60));
        QCOMPARE(page.chart->windowSeconds(), 60);
        QCOMPARE(QSettings().value(page.key("timingWindow")).toInt(), 60);
    }

    void bitProfileValues_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("readout");
        // The number of hex digits follows the width: 8 bits give two digits, so 15 reads 0x0F,
        // and 16 bits give four, so 255 reads 0x00FF.
        QTest::newRow("15 in 8 bits") << QByteArray() << QVariant(15) << "0x0F";
        // 8 bits hold 0 to 255. 256 is reported as bad data; it is not cut down to 0.
        QTest::newRow("256 in 8 bits") << QByteArray() << QVariant(256) << "数据异常";
        QTest::newRow("negative") << QByteArray() << QVariant(-1) << "数据异常";
        QTest::newRow("fraction") << QByteArray() << QVariant(2.5) << "数据异常";
        // A bool would convert to 1 without trouble, but it is refused as a whole value. The text
        // "3" in the next row is accepted.
        QTest::newRow("bool") << QByteArray() << QVariant(true) << "数据异常";
        QTest::newRow("text number") << QByteArray() << QVariant(QStringLiteral("3")) << "0x03";
        QTest::newRow("255 in 16 bits") << QByteArray("p16") << QVariant(255) << "0x00FF";
    }

    void bitProfileValues()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QVariant, value);
        QFETCH(QString, readout);
        // Without a profile the chart falls back to 8 bits; "p16" is defined in the page's
        // profiles with a width of 16.
        const QByteArray props = profile.isEmpty() ? QByteArray("{}") : "{\"bitProfile\":\"" + profile + "\"}";
        TimingChartPage page(props, "[]", R"({"p16":{"width":16,"bits":[]}})");
        page.start();
        QCOMPARE(page.chart->bitCount(), profile.isEmpty() ? 8 : 16);
        page.chart->setValue(value, BindingSpec());
        // The read-out is refreshed by a clock tick and not by setValue() itself, so the
        // comparison is retried until the tick has come.
        QTRY_COMPARE(page.chart->readoutText(), readout);
    }

    // Equal values are stored once; a stale state in between records a sample without levels.
    void staleStateBreaksTheLevels()
    {
        TimingChartPage page("{}");
        page.start();
        page.chart->setValue(5, BindingSpec());
        page.chart->setValue(5, BindingSpec());
        // The second 5 equals the newest sample and is dropped.
        QCOMPARE(page.chart->plot()->samples().size(), std::size_t(1));
        page.chart->setDataState(HmiWidget::DataState::NotCurrent);
        page.chart->setValue(5, BindingSpec());
        // The stale state adds a sample without levels. The next 5 then differs from the newest
        // sample and is stored again, which makes three: 5, no levels, 5.
        QCOMPARE(page.chart->plot()->samples().size(), std::size_t(3));
        QCOMPARE(page.chart->history().count(), 3);
    }

    // The older 16-bit mask is the default of the 32-bit one: channels 8 to 15 start hidden.
    void legacyMaskDefault()
    {
        QByteArray props = R"({"timingSource":"逐路绑定","curveCount":20})";
        TimingChartPage page(props);
        // The key comes from the page, so this can be written only once the page exists, and it
        // must precede start(), where the chart takes up the saved mask.
        QSettings().setValue(page.key("timingBoundChannels"), 0x00FF);
        page.start();
        // The old mask supplies the low 16 bits, 0x00FF. The high 16 bits had no counterpart in it
        // and start switched on, which gives 0xFFFF00FF.
        QCOMPARE(uint(page.chart->visibleMask()), 0xFFFF00FFu);
        QStringList shown;
        for (const DigitalTimingPlot::Channel &channel : page.chart->plot()->channels())
            shown << QString::number(qCountTrailingZeroBits(channel.mask));
        // 20 curves less the hidden 8 to 15 leave 12: channels 0 to 7 and 16 to 19.
        QCOMPARE(shown.size(), 12);
        QVERIFY(!shown.contains(QStringLiteral("8")) && !shown.contains(QStringLiteral("15")));
        QVERIFY(shown.contains(QStringLiteral("7")) && shown.contains(QStringLiteral("16")));

        // A new choice is saved under the 32-bit key, which from then on takes the place of the
        // old default.
        page.chart->setVisibleMask(0x1);
        QCOMPARE(QSettings().value(page.key("timingBoundChannels32")).toUInt(), 1u);
    }

    // The channel menu names bits by number, with the profile's name when it differs; a row
    // switches its channel.
    void channelMenu()
    {
        // The first three names equal the default names, so their rows show them once. Bit 3 is
        // called "Ready", which differs from "B3", so both appear.
        TimingChartPage page(R"({"bitProfile":"p"})", "[]",
                             R"({"p":{"width":8,"bits":[{"name":"B0"},{"name":"B1"},{"name":"B2"},{"name":"Ready"}]}})");
        page.start();
        QAbstractButton *channels = nullptr;
        for (QAbstractButton *b : page.chart->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("通道"))
                channels = b;
        QVERIFY(channels);
        channels->click();
        auto *menu = page.chart->findChild<SableQt::RoundMenu *>();
        QVERIFY(menu);
        QStringList rows;
        QAction *ready = nullptr;
        for (QAction *action : menu->menuActions()) {
            // Separators are actions too and would shift the expected positions of the rows.
            if (action->isSeparator())
                continue;
            rows << action->text();
            if (action->text() == QStringLiteral("B3 · Ready"))
                ready = action;
        }
        QCOMPARE(rows.mid(0, 5), (QStringList{QStringLiteral("全部显示"), QStringLiteral("B0"), QStringLiteral("B1"),
                                             QStringLiteral("B2"), QStringLiteral("B3 · Ready")}));
        QVERIFY(ready && ready->isChecked());
        ready->trigger();
        // Switching off channel 3 clears bit 3, 0x8, from a mask of all ones. The bits above the
        // profile's 8 stay set; the plot draws the 7 remaining channels of the 8.
        QCOMPARE(uint(page.chart->visibleMask()), 0xFFFFFFF7u);
        QCOMPARE(QSettings().value(page.key("timingChannels")).toUInt(), 0xFFFFFFF7u);
        QCOMPARE(page.chart->plot()->channels().size(), 7);
        menu->close();
    }

    // Spool failures are reported once per attach, while the plot goes on.
    void spoolFailureNotifiesOncePerAttach()
    {
        // A temporary folder that is a plain file: the spool cannot be made there.
        QTemporaryDir holder;
        const QString notAFolder = holder.filePath(QStringLiteral("file"));
        QFile blocker(notAFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray tmp = qgetenv("TMPDIR");
        // Qt takes its temporary folder from TMPDIR on Unix. Pointing it at a plain file makes
        // creating the spool fail whatever rights the test runs with.
        qputenv("TMPDIR", notAFolder.toLocal8Bit());
        TimingChartPage page("{}");
        page.start();
        for (int v : {1, 2, 3})
            page.chart->setValue(v, BindingSpec());
        // Three values meet the same failure, but one notification is expected, and all three
        // samples still reach the plot.
        QCOMPARE(page.notices, QStringList{QStringLiteral("时序记录失败|错误|2000")});
        QCOMPARE(page.chart->plot()->samples().size(), std::size_t(3));
        // Detaching re-arms the notification. The values 4 and 5 after the new start add one more,
        // which makes two in all.
        page.chart->detachRuntime();
        page.start();
        page.chart->setValue(4, BindingSpec());
        page.chart->setValue(5, BindingSpec());
        QCOMPARE(page.notices.size(), 2);
        // The environment belongs to the whole process, so it is put back for the tests that
        // follow. An empty saved value means the variable is removed again.
        if (tmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
    }

    void perChannelLevels_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("level"); // -1: none
        QTest::newRow("0.0") << QVariant(0.0) << 0;
        QTest::newRow("1.0") << QVariant(1.0) << 1;
        QTest::newRow("2") << QVariant(2) << -1;
        QTest::newRow("text") << QVariant(QStringLiteral("x")) << -1;
    }

    // A data-point channel takes 0 and 1; anything else leaves it without a level, and a
    // point missing from the values keeps its level.
    void perChannelLevels()
    {
        QFETCH(QVariant, value);
        QFETCH(int, level);
        // Channel 0 follows point "a" and channel 1 follows point "b". Keeping b at 1 shows that a
        // bad value for a does not disturb its neighbour.
        TimingChartPage page(R"({"timingSource":"逐路绑定","curveCount":2,
                      "_curve_0_parseMode":"工程数据点","_curve_0_key":"a",
                      "_curve_1_parseMode":"工程数据点","_curve_1_key":"b"})",
                             R"([{"name":"a","binding":{"parseMode":"键值匹配","key":"a","sourceCardId":"tcp"}},
                      {"name":"b","binding":{"parseMode":"键值匹配","key":"b","sourceCardId":"tcp"}}])");
        page.start();
        QVERIFY(page.chart->plot()->samples().empty());
        page.setPoint("b", 1);
        // Only b has a value so far, so the known mask is bit 1, which is 2.
        QCOMPARE(page.newest().known, 2u);
        page.setPoint("a", value);
        // newest() returns a copy; binding it to a const reference keeps that copy alive to the
        // end of the test.
        const TimingSample &s = page.newest();
        const std::optional<bool> a = timingChannelLevel(s.levels, s.known, 1);
        // Turns the optional into -1, 0 or 1, so a failed comparison prints a plain number.
        QCOMPARE(a.has_value() ? int(*a) : -1, level);
        QCOMPARE(timingChannelLevel(s.levels, s.known, 2), std::optional<bool>(true));
        QTRY_VERIFY(page.chart->readoutText().startsWith(QStringLiteral("有效 ")));
    }

    // A start seeds data-point channels from the points' current values; a stop records a
    // sample without levels.
    void startSeedsFromCurrentValues()
    {
        TimingChartPage page(R"({"timingSource":"逐路绑定","curveCount":1,"_curve_0_parseMode":"工程数据点","_curve_0_key":"a"})",
                             R"([{"name":"a","binding":{"parseMode":"键值匹配","key":"a","sourceCardId":"tcp"}}])");
        // Set before the chart is attached, so the chart cannot have seen this change happen. The
        // level found after the start must come from reading the current value.
        page.setPoint("a", 1);
        page.start();
        QCOMPARE(levelOf(page.newest(), 0), std::optional<bool>(true));
        page.context.setActive(false);
        QCOMPARE(page.newest().known, 0u);
        page.context.setActive(true);
        page.setPoint("a", 0);
        QCOMPARE(levelOf(page.newest(), 0), std::optional<bool>(false));
        // The three are the seeded 1, the stop sample and the new 0. Becoming active again adds
        // none of its own here.
        QCOMPARE(page.chart->plot()->samples().size(), std::size_t(3));
    }

    // A recording never starts with a sample in which no channel has a level.
    void perChannelFirstSampleHasALevel()
    {
        TimingChartPage page(R"({"timingSource":"逐路绑定","curveCount":1,"_curve_0_parseMode":"工程数据点","_curve_0_key":"a"})",
                             R"([{"name":"a","binding":{"parseMode":"键值匹配","key":"a","sourceCardId":"tcp"}}])");
        page.start();
        // 7 is neither 0 nor 1, so the single channel gets no level, and with nothing recorded
        // before it the sample is not stored. The 0 that follows is the first entry.
        page.setPoint("a", 7);
        QVERIFY(page.chart->plot()->samples().empty());
        page.setPoint("a", 0);
        QCOMPARE(page.chart->plot()->samples().size(), std::size_t(1));
    }

    void exportRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "data.csv";
        QTest::newRow("json") << "data.json";
    }

    // What was recorded comes back through the reader, with a closing row at the export time.
    void exportRoundTrip()
    {
        QFETCH(QString, name);
        TimingChartPage page("{}");
        page.start();
        // Neighbouring values differ, so none is dropped as a repeat and all four are stored. 255
        // sets all eight channels.
        for (int v : {1, 3, 0, 255})
            page.chart->setValue(v, BindingSpec());
        const QString path = page.dir.filePath(name);
        QVERIFY(page.chart->exportFullData(path));
        QString error;
        // The reader is told the format by a flag, which is taken here from the file name's
        // ending.
        const std::optional<TimingData> data = readTimingFile(readAll(path), name.endsWith(QLatin1String(".json")), &error);
        QVERIFY2(data, qPrintable(error));
        QCOMPARE(data->channels, page.chart->channelNames());
        QCOMPARE(data->channels.size(), 8);
        // At least four, because the closing row at the export time may follow the recorded
        // samples.
        QVERIFY(data->samples.size() >= 4);
        const quint32 expected[] = {1, 3, 0, 255};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(data->samples[std::size_t(i)].levels, expected[i]);
            // 0xFF says that all eight channels have a level, which also holds for the value 0:
            // low is a level, not a gap.
            QCOMPARE(data->samples[std::size_t(i)].known, 0xFFu);
        }

        // The same file imported replaces the live view until the user returns to it.
        QVERIFY(page.chart->loadImport(path, &error));
        QVERIFY(page.chart->plot()->isImported());
        QCOMPARE(page.chart->readoutText(), QStringLiteral("记录 · %1").arg(name));
        QCOMPARE(page.chart->followText(), QStringLiteral("回到实时"));
        auto *exportButton = page.chart->findChild<QAbstractButton *>(QStringLiteral("timingExport"));
        // Export is off while an imported recording is on screen and comes back together with the
        // live view.
        QVERIFY(!exportButton->isEnabled());
        page.chart->toggleFollow();
        QVERIFY(!page.chart->plot()->isImported());
        QVERIFY(exportButton->isEnabled());

        // A file that cannot be written leaves a notification and no file.
        QVERIFY(!page.chart->exportFullData(page.dir.filePath(QStringLiteral("missing/") + name)));
        QCOMPARE(page.notices, QStringList{QStringLiteral("时序数据导出失败|错误|2000")});
        // The project file is empty and cannot be read as a recording. The failed import leaves
        // the live view in place.
        QVERIFY(!page.chart->loadImport(page.dir.filePath(QStringLiteral("page.vtl")), &error));
        QVERIFY(!page.chart->plot()->isImported());

        // A FIFO picked by mistake is refused at once instead of waiting for a writer.
        const QString fifo = page.dir.filePath(QStringLiteral("pipe.") + name.section(QLatin1Char('.'), -1));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        error.clear();
        QVERIFY(!page.chart->loadImport(fifo, &error));
        QCOMPARE(error, QStringLiteral("不是普通文件"));
        QVERIFY(!page.chart->plot()->isImported());
    }

    // Every run writes a file of its own; the closing row comes before the stop sample.
    void autoExportPerRun()
    {
        TimingChartPage page("{}");
        QTemporaryDir out;
        page.start();
        page.chart->setValue(1, BindingSpec());
        // Setting the folder during a run opens a file at once. Its first data row holds the
        // levels of that moment, the value 1 set just before.
        page.chart->setAutoExportFolder(out.path());
        QVERIFY(page.chart->autoExportOpen());
        QVERIFY(page.chart->readoutText().endsWith(QStringLiteral(" · 自动导出中")));
        QCOMPARE(QSettings().value(page.key("timingAutoExport")).toBool(), true);
        page.chart->setValue(6, BindingSpec());
        // Remembered now, because the next run switches autoExportPath() to its own file.
        const QString first = page.chart->autoExportPath();
        page.context.setActive(false); // stop: closing row, then the sample without levels
        QVERIFY(!page.chart->autoExportOpen());
        QCOMPARE(page.newest().known, 0u);

        const QList<QByteArray> lines = readAll(first).split('\n');
        QStringList rows;
        for (const QByteArray &line : lines)
            if (!line.trimmed().isEmpty())
                rows << QString::fromUtf8(line.trimmed());
        QVERIFY(rows.first().contains(QStringLiteral("time_s")));
        QCOMPARE(rows.size(), 4); // header, opening row, the change to 6, the closing row
        // 6 is binary 110, so channels 0 to 7 read 0,1,1,0,0,0,0,0. The closing row repeats these
        // last levels, which shows it was written before the stop sample took them away.
        QVERIFY(rows.last().endsWith(QStringLiteral(",0,1,1,0,0,0,0,0")));

        page.context.setActive(true);
        QVERIFY(page.chart->autoExportOpen());
        QVERIFY(page.chart->autoExportPath() != first);
        QVERIFY(QFileInfo(page.chart->autoExportPath()).fileName().startsWith(QStringLiteral("timing-")));
        const QString second = page.chart->autoExportPath();
        page.chart->switchAutoExportOff();
        QVERIFY(!page.chart->autoExportOpen());
        QCOMPARE(QSettings().value(page.key("timingAutoExport")).toBool(), false);
        // Two runs, two files. Switching export off closes the second file but does not delete it.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 2);
        QVERIFY(readAll(first) != readAll(second));
    }

    // A folder that is gone stops automatic export at the next start, with one notification,
    // and saves it as off.
    void autoExportFolderGone()
    {
        TimingChartPage page("{}");
        // Held on the heap so that deleting it removes the folder in the middle of the test,
        // between one run and the next.
        auto *out = new QTemporaryDir;
        const QString folder = out->path();
        page.start();
        page.chart->setAutoExportFolder(folder);
        QVERIFY(page.chart->autoExportOpen());
        page.context.setActive(false);
        delete out;
        page.context.setActive(true);
        QVERIFY(!page.chart->autoExportOpen());
        QVERIFY(!page.chart->autoExportOn());
        QCOMPARE(page.notices, QStringList{QStringLiteral("时序自动导出已停止|错误|2000")});
        QCOMPARE(QSettings().value(page.key("timingAutoExport")).toBool(), false);
        // Another stop and start shows that export really is off: no new attempt is made, so the
        // count stays at one notification.
        page.context.setActive(false);
        page.context.setActive(true);
        QCOMPARE(page.notices.size(), 1);
        // The export folder opens only while it is a folder.
        QVERIFY(!page.chart->openExportFolder());
    }

    void canChannelSources_data()
    {
        QTest::addColumn<QString>("card");     // the binding's source card
        QTest::addColumn<QString>("endpoint"); // the binding's endpoint
        QTest::addColumn<QString>("fromCard");
        QTest::addColumn<QString>("subchannel");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("taken");
        // "@all" as the source card lets frames from either CAN card through, here from can2.
        QTest::newRow("any card") << "@all" << "" << "can2" << "" << "" << true;
        QTest::newRow("own card") << "can" << "" << "can" << "" << "" << true;
        QTest::newRow("other card") << "can" << "" << "can2" << "" << "" << false;
        // The binding names no endpoint, so a frame from sub-channel CAN1 of the right card is
        // accepted as well.
        QTest::newRow("sub-channel of its card") << "can" << "" << "can" << "CAN1" << "" << true;
    }

    // A CAN channel takes frames only from its card and endpoint.
    void canChannelSources()
    {
        QFETCH(QString, card);
        QFETCH(QString, endpoint);
        QFETCH(QString, fromCard);
        QFETCH(QString, subchannel);
        QFETCH(QString, peer);
        QFETCH(bool, taken);
        QJsonObject props = fixtureObject(R"({"timingSource":"逐路绑定","curveCount":1,"_curve_0_parseMode":"CAN信号",
                                    "_curve_0_canId":"123","_curve_0_canStartBit":0,"_curve_0_canBitLength":8})");
        // Card and endpoint vary with the data row, so they are added to the fixed properties
        // here.
        props.insert(QStringLiteral("_curve_0_sourceCardId"), card);
        props.insert(QStringLiteral("_curve_0_sourceEndpoint"), endpoint);
        TimingChartPage page(QJsonDocument(props).toJson());
        page.start();
        // Bits 0 to 7 of the data byte 01 give the value 1, a high level. The decoded message is
        // empty because this channel reads the raw frame by identifier.
        Q_EMIT page.context.commHub()->canFrameDecoded(
            timingFrame(0x123, QByteArray::fromHex("01")), Message(),
            timingCanSource(fromCard.toLatin1().constData(), 5, subchannel.toLatin1().constData(), peer.toLatin1().constData()));
        // A recording does not begin without a level, so whether a sample exists at all shows
        // whether the frame was taken.
        QCOMPARE(!page.chart->plot()->samples().empty(), taken);
        if (taken)
            QCOMPARE(levelOf(page.newest(), 0), std::optional<bool>(true));
    }

    // CAN levels go through each channel's arbitration: a closed stream takes its level away at
    // once; token 0 changes nothing; other identifiers, remote frames and a named signal the
    // frame does not carry leave the channels alone.
    void canChannelLevels()
    {
        // Channel 0 cuts bits 0 to 7 out of frames with identifier 0x123; the "123" in the
        // properties is hexadecimal. Channel 1 looks up the signal "Door" in the decoded message,
        // so a single frame can feed both.
        TimingChartPage page(R"({"timingSource":"逐路绑定","curveCount":2,
                      "_curve_0_parseMode":"CAN信号","_curve_0_canId":"123","_curve_0_canStartBit":0,
                      "_curve_0_canBitLength":8,"_curve_0_sourceCardId":"can",
                      "_curve_1_parseMode":"CAN 信号名称","_curve_1_key":"Door","_curve_1_sourceCardId":"can"})");
        page.start();
        CommHub *hub = page.context.commHub();
        Message door;
        door.set(QStringLiteral("Door"), 1);
        Q_EMIT hub->canFrameDecoded(timingFrame(0x123, QByteArray::fromHex("01")), door, timingCanSource("can", 5));
        QCOMPARE(levelOf(page.newest(), 0), std::optional<bool>(true));
        QCOMPARE(levelOf(page.newest(), 1), std::optional<bool>(true));

        const std::size_t before = page.chart->plot()->samples().size();
        // Carries 00, which would pull channel 0 low if a remote frame were evaluated. The frame
        // with identifier 0x124 below carries 00 for the same reason, so an unchanged sample count
        // means both were passed over.
        CanFrame remote = timingFrame(0x123, QByteArray::fromHex("00"));
        remote.remote = true;
        Q_EMIT hub->canFrameDecoded(remote, Message(), timingCanSource("can", 5));
        Q_EMIT hub->canFrameDecoded(timingFrame(0x124, QByteArray::fromHex("00")), Message(), timingCanSource("can", 5));
        QCOMPARE(page.chart->plot()->samples().size(), before);

        // A value that is neither 0 nor 1 leaves the channel without a level.
        Q_EMIT hub->canFrameDecoded(timingFrame(0x123, QByteArray::fromHex("07")), Message(), timingCanSource("can", 5));
        QCOMPARE(levelOf(page.newest(), 0), std::nullopt);
        QCOMPARE(levelOf(page.newest(), 1), std::optional<bool>(true));
        Q_EMIT hub->canFrameDecoded(timingFrame(0x123, QByteArray::fromHex("00")), Message(), timingCanSource("can", 5));
        QCOMPARE(levelOf(page.newest(), 0), std::optional<bool>(false));

        // Token 0 names no stream, so the level stays. The second call carries token 5, the one
        // the frames came with, and takes the level away from both channels without waiting for a
        // timeout.
        Q_EMIT hub->streamClosed(timingCanSource("can", 0), nullptr);
        QCOMPARE(levelOf(page.newest(), 0), std::optional<bool>(false));
        Q_EMIT hub->streamClosed(timingCanSource("can", 5), nullptr);
        QCOMPARE(levelOf(page.newest(), 0), std::nullopt);
        QCOMPARE(levelOf(page.newest(), 1), std::nullopt);
    }

    // The page may drop the chart while its save dialog is open; the answer then writes nothing.
    void detachWhileSaving()
    {
        TimingChartPage page("{}");
        page.start();
        page.chart->setValue(1, BindingSpec());
        const QString target = page.dir.filePath(QStringLiteral("late.csv"));
        bool seen = false;
        // The save dialog runs its own event loop inside exportFullDataInteractive(), so the
        // test's next line is not reached until it closes. The timer fires in that inner loop and
        // operates the dialog from there.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            seen = true;
            // The chart is detached before the dialog is answered, so by the time a file name
            // comes back there is no running page behind it.
            page.chart->detachRuntime();
            dialog->selectFile(target);
            // Called by name through the meta-object, because accept() is protected in
            // QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept");
            // A dialog that has not listed its folder yet may refuse the answer: cancel then.
            QTimer::singleShot(300, dialog, [dialog] {
                if (dialog->isVisible())
                    QMetaObject::invokeMethod(dialog, "reject");
            });
        });
        poll.start();
        page.chart->exportFullDataInteractive();
        // Shows that the dialog really came up. Without this check a missing file would prove
        // nothing about the detached case.
        QVERIFY(seen);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!page.chart->isAttached());
    }
};

QTEST_MAIN(TestDigitalTimingChart)
#include "tst_digitaltimingchart.moc"
