// Every writer of a whole file, in one table: a FIFO, a private device node or a link to
// either in the file's place is refused and left as it was (and nothing waits on the FIFO);
// a link to a regular file is written through; a full file system, a file size limit and a
// kill half way leave the old file whole and say that the write failed. The one writer
// itself, core's and the kit's, takes the same rows and names up to the file system's limit.
// And the run-time save dialogs that add a suffix ask before replacing the file the name
// finally names.
#include "comm/modbus/modbusmap.h"
#include "core/binding/bindingspec.h"
#include "core/project/project.h"
#include "gui/appearancefile.h"
#include "core/common/atomicfile.h"
#include "kit/common/kitfile.h"
#include "kit/common/sableconfig.h"
#include "kit/plot/realtimeplotwidget.h"
#include "runtime/alarmhistory.h"
#include "runtime/hmi/alarms/alarmlist.h"
#include "runtime/hmi/can/canmonitorwidget.h"
#include "runtime/hmi/charts/digitaltimingchartwidget.h"
#include "runtime/hmi/charts/realtimechartwidget.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/hmi/widgets/datatablewidget.h"
#include "runtime_app/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QAbstractButton>
#include <QPixmap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

#include "runtime/hmi/hmitestkit.h"
#include "common/filenodes.h"
#include "common/files.h"
#include "common/forkedchild.h"
#include "common/savedialogs.h"

using namespace vtl;

namespace {

// One writer: the name its file must have, whether it says why it failed, and the write
// itself (false and, where it says so, the message when it failed). A full file system
// keeps spareBlocks free for what the writer needs before the file itself.
struct FileWriter
{
    QString fileName;
    bool says = true;
    std::function<bool(const QString &path, QString *message)> write;
    int spareBlocks = 0;
};

const QByteArray kOldText = QByteArray("old content, to be kept whole\n").repeated(8);
// The history writer merges the old file: it has to be a history.
const QByteArray kOldHistory =
    R"([{"entryId":"old","event":"raised","id":"a","level":1,"text":"old","time":"2026-01-01T00:00:00.000Z"}])";

// The one writer, core's or the kit's: one behaviour in two libraries.
bool writeThrough(const QString &writer, const QString &path, const QByteArray &bytes, QString *message)
{
    if (writer == QLatin1String("core"))
        return writeFileAtomically(path, bytes, message);
    return SableQt::writeKitFileAtomically(
        path, [&bytes](QIODevice &file) { return SableQt::writeAllKitBytes(file, bytes); }, false);
}

// The write in a child of the test with a file size limit of one byte: "limit" makes the
// write past it fail, "kill" lets the system end the child there, in the middle of the write.
vtltest::ChildResult writeInChild(const FileWriter &writer, const QString &path, const QString &limit)
{
    return vtltest::runInChildWithin(
        20000,
        [limit] {
            if (limit.isEmpty())
                return;
            const rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);
            std::signal(SIGXFSZ, limit == QLatin1String("kill") ? SIG_DFL : SIG_IGN);
            const rlimit one{1, 1};
            setrlimit(RLIMIT_FSIZE, &one);
        },
        [&writer, &path](QString *message) { return writer.write(path, message); });
}

} // namespace

Q_DECLARE_METATYPE(FileWriter)

class TestFileWriters : public QObject
{
    Q_OBJECT

    QTemporaryDir m_base;
    RuntimeContext m_context;
    QString m_notice;
    std::unique_ptr<DataTableWidget> m_table;
    std::unique_ptr<CanMonitorWidget> m_monitor;
    std::unique_ptr<RealtimeChartWidget> m_chart;
    std::unique_ptr<DigitalTimingChartWidget> m_timing;
    std::unique_ptr<AlarmListWidget> m_alarms;
    std::unique_ptr<SableQt::RealtimePlotWidget> m_plot;
    QPixmap m_page;

    template <typename W>
    std::unique_ptr<W> made(const char *type, const QJsonObject &properties = {})
    {
        HmiWidget *widget = createWidget(QString::fromLatin1(type), properties, nullptr, m_base.path());
        return std::unique_ptr<W>(dynamic_cast<W *>(widget));
    }

    // What the widget told the page, for the writers whose failure is a notice.
    std::function<bool(const QString &, QString *)> noticed(std::function<bool(const QString &)> write)
    {
        return [this, write](const QString &path, QString *message) {
            m_notice.clear();
            const bool ok = write(path);
            *message = m_notice;
            return ok;
        };
    }

    QList<std::pair<QString, FileWriter>> writers()
    {
        QList<std::pair<QString, FileWriter>> all;
        for (const char *writer : {"core", "kit"}) {
            const QString name = QString::fromLatin1(writer);
            all.append({name + QStringLiteral("'s writer"),
                        {"w.bin", name == QLatin1String("core"), [name](const QString &path, QString *message) {
                             return writeThrough(name, path, QByteArray(16384, 'n'), message);
                         }}});
        }
        all.append({"project", {"p.orvp", true, [](const QString &path, QString *message) {
                        Project project;
                        project.widgets = QJsonArray{QJsonObject{{"id", "label1"}, {"type", "Label"},
                                                                 {"properties", QJsonObject{{"text", "A"}}}}};
                        return project.save(path, message);
                    }}});
        const auto pointMap = [] {
            ModbusMap map;
            map.name = QStringLiteral("pump");
            ModbusMapPoint point;
            point.key = QStringLiteral("speed");
            point.name = QStringLiteral("Speed");
            point.address = 0;
            map.points.append(point);
            return map;
        };
        all.append({"point map json", {"m.mbmap.json", true, [pointMap](const QString &path, QString *message) {
                        return pointMap().saveJson(path, message);
                    }}});
        all.append({"point map csv", {"m.csv", true, [pointMap](const QString &path, QString *message) {
                        return pointMap().saveCsv(path, message);
                    }}});
        all.append({"appearance file", {"appearance.json", true, [](const QString &path, QString *message) {
                        return writeAppearanceFile(QFileInfo(path).path(), 1, QColor(Qt::red), "en_US", message);
                    }}});
        all.append({"kit settings", {"sable.json", false, [](const QString &path, QString *) {
                        return SableQt::SableConfig::instance()->save(path);
                    }}});
        all.append({"plot csv", {"plot.csv", false, [this](const QString &path, QString *) {
                        return m_plot->writeCsv(path);
                    }}});
        all.append({"plot image", {"plot.png", false, [this](const QString &path, QString *) {
                        return m_plot->writeImage(path);
                    }}});
        all.append({"screenshot", {"shot.png", true, [this](const QString &path, QString *message) {
                        return saveScreenshot(m_page, path, message);
                    }}});
        all.append({"data table csv", {"t.csv", true, [this](const QString &path, QString *message) {
                        return m_table->writeCsv(path, message);
                    }}});
        all.append({"can monitor csv", {"can.csv", true, [this](const QString &path, QString *message) {
                        return m_monitor->writeCsv(path, message);
                    }}});
        all.append({"chart data", {"curves.csv", true, [this](const QString &path, QString *message) {
                        // The chart's status line says what failed; it stays as it was otherwise.
                        const QString before = m_chart->statusText();
                        m_chart->saveCurves(path);
                        *message = m_chart->statusText();
                        return *message == before;
                    }}});
        all.append({"timing data", {"timing.csv", true, noticed([this](const QString &path) {
                        return m_timing->exportFullData(path);
                    })}});
        all.append({"alarm history", {"h.json", true, [](const QString &path, QString *message) {
                        const QJsonArray entries{QJsonObject{{"entryId", "new"}, {"event", "raised"}, {"id", "b"},
                                                             {"level", 2}, {"text", "new"},
                                                             {"time", "2026-01-02T00:00:00.000Z"}}};
                        QJsonArray merged;
                        return writeAlarmHistory(path, entries, 0, &merged, message);
                    }, 1}}); // its lock file takes a block
        all.append({"alarm history export", {"alarms.csv", true, noticed([this](const QString &path) {
                        return m_alarms->exportHistoryTo(false, path);
                    })}});
        return all;
    }

    static QByteArray oldContentFor(const FileWriter &writer)
    {
        return writer.fileName == QLatin1String("h.json") ? kOldHistory : kOldText;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Project project;
        project.filePath = m_base.filePath(QStringLiteral("page.orvp"));
        QVERIFY(vtltest::writeBytes(project.filePath, "{}"));
        m_context.loadProject(project);
        connect(&m_context, &RuntimeContext::notificationRequested, this,
                [this](const QString &, const QString &content) { m_notice = content; });
        m_table = made<DataTableWidget>("DataTable");
        m_monitor = made<CanMonitorWidget>("CanMonitor", {{"sourceCardId", "can1"}});
        m_chart = made<RealtimeChartWidget>("RealtimeChart", {{"curveCount", 1}});
        m_timing = made<DigitalTimingChartWidget>("DigitalTimingChart");
        QVERIFY(m_table && m_monitor && m_chart && m_timing);
        m_alarms = std::make_unique<AlarmListWidget>(hmitest::metaOf("AlarmList"));
        for (HmiWidget *widget : std::initializer_list<HmiWidget *>{m_chart.get(), m_timing.get(), m_alarms.get()})
            widget->attachRuntime(&m_context);
        m_context.setActive(true);
        for (int level : {1, 3, 0})
            m_timing->setValue(level, BindingSpec());
        m_plot = std::make_unique<SableQt::RealtimePlotWidget>();
        for (int i = 0; i < 2000; ++i)
            m_plot->appendPoint(i * 0.5, i % 17);
        m_plot->resize(640, 320);
        m_page = QPixmap(400, 300);
        m_page.fill(Qt::darkCyan);
    }

    void cleanupTestCase()
    {
        m_alarms.reset();
        m_timing.reset();
        m_chart.reset();
        m_monitor.reset();
        m_table.reset();
        m_plot.reset();
    }

    // Each writer over what stands in its file's place.
    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<FileWriter>("writer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("linked");
        for (const auto &[name, writer] : writers()) {
            for (const char *kind : {"fifo", "device"}) {
                QTest::newRow(qPrintable(name + QStringLiteral(", ") + QLatin1String(kind))) << writer << kind << false;
                QTest::newRow(qPrintable(name + QStringLiteral(", link to a ") + QLatin1String(kind)))
                    << writer << kind << true;
            }
        }
    }
    void refusesWhatIsNoRegularFile()
    {
        QFETCH(FileWriter, writer);
        QFETCH(QString, kind);
        QFETCH(bool, linked);
        QTemporaryDir dir;
        const QString node = dir.filePath(linked ? QStringLiteral("node") : writer.fileName);
        if (!vtltest::makeNode(kind, node)) {
            if (kind == QLatin1String("device") && errno == EPERM)
                QSKIP("making a device node needs root");
            QFAIL(qPrintable(qt_error_string(errno)));
        }
        const QString path = dir.filePath(writer.fileName);
        if (linked)
            QVERIFY(QFile::link(QStringLiteral("node"), path));
        const QString nodeBefore = vtltest::nodeOf(node);
        const QStringList entriesBefore = vtltest::entriesIn(dir.path());

        const vtltest::ChildResult result = writeInChild(writer, path, QString());
        QVERIFY2(!result.timedOut, "the writer waits on the node");
        QVERIFY(!result.ok);
        if (writer.says)
            QVERIFY2(result.message.contains(QDir::toNativeSeparators(path)), qPrintable(result.message));
        QCOMPARE(vtltest::nodeOf(node), nodeBefore);
        QCOMPARE(vtltest::entriesIn(dir.path()), entriesBefore);
        QCOMPARE(QFileInfo(path).isSymLink(), linked);
    }

    // A file dialog gives a folder whose name is not UTF-8 as text with a replacement
    // character, which names its twin beside it: no writer writes into that twin, nor into
    // the folder meant, as it cannot say which one the text stands for.
    void writesNothingIntoTheTwinOfAFolderNamedWithOtherBytes_data()
    {
        QTest::addColumn<FileWriter>("writer");
        for (const auto &[name, writer] : writers())
            QTest::newRow(qPrintable(name)) << writer;
    }
    void writesNothingIntoTheTwinOfAFolderNamedWithOtherBytes()
    {
        QFETCH(FileWriter, writer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray mine = QFile::encodeName(dir.path()) + "/target\xff";
        const QByteArray twin = QFile::encodeName(dir.path()) + "/target\xef\xbf\xbd";
        const auto cleanUp = qScopeGuard([&] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(mine.toStdString()), ignored);
        });
        QVERIFY(::mkdir(mine.constData(), 0755) == 0);
        QVERIFY(::mkdir(twin.constData(), 0755) == 0);
        const QString answer = QFile::decodeName(twin) + u'/' + writer.fileName;

        const vtltest::ChildResult result = writeInChild(writer, answer, QString());
        QVERIFY2(!result.timedOut, "the writer hangs");
        QVERIFY(!result.ok);
        QVERIFY(QDir(QFile::decodeName(twin)).isEmpty());
        QVERIFY(std::filesystem::is_empty(std::filesystem::path(mine.toStdString())));
    }

    // A name is judged by the bytes its text stands for: a new file in a new folder whose
    // names hold the replacement character itself (valid UTF-8, nothing that reads the same
    // anywhere) is written there by every writer, under those bytes.
    void writesANewNameThatHoldsAReplacementCharacter_data()
    {
        QTest::addColumn<FileWriter>("writer");
        for (const auto &[name, writer] : writers())
            QTest::newRow(qPrintable(name)) << writer;
    }
    void writesANewNameThatHoldsAReplacementCharacter()
    {
        QFETCH(FileWriter, writer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path()) + "/new\xef\xbf\xbd";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        const QString path = QFile::decodeName(folder) + QStringLiteral("/\uFFFD") + writer.fileName;
        const vtltest::ChildResult result = writeInChild(writer, path, QString());
        QVERIFY2(!result.timedOut, "the writer hangs");
        QVERIFY2(result.ok, qPrintable(result.message));
        // The appearance file's writer names the file in the folder itself.
        const QString written = writer.fileName == QLatin1String("appearance.json")
            ? QFile::decodeName(folder) + u'/' + writer.fileName
            : path;
        QVERIFY(std::filesystem::is_regular_file(std::filesystem::path(QFile::encodeName(written).toStdString())));
    }

    // A link to a regular file keeps working: what it leads to is written, the link stays.
    void writesThroughALinkToARegularFile_data()
    {
        QTest::addColumn<FileWriter>("writer");
        for (const auto &[name, writer] : writers())
            QTest::newRow(qPrintable(name)) << writer;
    }
    void writesThroughALinkToARegularFile()
    {
        QFETCH(FileWriter, writer);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString real = dir.filePath(QStringLiteral("real/") + writer.fileName);
        QVERIFY(vtltest::writeBytes(real, oldContentFor(writer)));
        const QString path = dir.filePath(writer.fileName);
        QVERIFY(QFile::link(QStringLiteral("real/") + writer.fileName, path));
        const vtltest::ChildResult result = writeInChild(writer, path, QString());
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(QFileInfo(path).isSymLink());
        const QByteArray written = vtltest::readBytes(real);
        QVERIFY(!written.isEmpty());
        QVERIFY(written != oldContentFor(writer));
    }

    // A write that cannot finish leaves the old file whole.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<FileWriter>("writer");
        QTest::addColumn<QString>("failure");
        for (const auto &[name, writer] : writers()) {
            for (const char *failure : {"full file system", "file size limit", "killed in the write"})
                QTest::newRow(qPrintable(name + QStringLiteral(", ") + QLatin1String(failure))) << writer << failure;
        }
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(FileWriter, writer);
        QFETCH(QString, failure);
        const QByteArray old = oldContentFor(writer);
        std::unique_ptr<vtltest::SmallFileSystem> small;
        QTemporaryDir dir;
        QString folder = dir.path();
        if (failure == QLatin1String("full file system")) {
            small = std::make_unique<vtltest::SmallFileSystem>();
            if (!small->isMounted())
                QSKIP("mounting a small file system needs root");
            folder = small->path();
        }
        const QString path = QDir(folder).filePath(writer.fileName);
        QVERIFY(vtltest::writeBytes(path, old));
        if (small)
            QVERIFY(small->fill(writer.spareBlocks));
        const QStringList entriesBefore = vtltest::entriesIn(folder);

        const QString limit = failure == QLatin1String("file size limit") ? QStringLiteral("limit")
                              : failure == QLatin1String("killed in the write") ? QStringLiteral("kill")
                                                                                 : QString();
        const vtltest::ChildResult result = writeInChild(writer, path, limit);
        QVERIFY(!result.timedOut);
        QVERIFY2(!result.ok, "the failed write reported success");
        QCOMPARE(vtltest::readBytes(path), old);
        if (limit != QLatin1String("kill")) {
            if (writer.says)
                QVERIFY2(!result.message.isEmpty(), "the failure says nothing");
            // Nothing is left beside it either.
            QCOMPARE(vtltest::entriesIn(folder), entriesBefore);
        }
    }

    // A name up to the file system's limit is written whole, new or over the old file (whose
    // permissions stay), also behind a short link; a longer one is refused. Nothing is left
    // beside the file either way.
    void writesNamesUpToTheLimit_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("viaLink");
        QTest::addColumn<bool>("writes");
        const auto ascii = [](int bytes) -> QString { return QString(bytes - 4, QLatin1Char('a')) + QStringLiteral(".bin"); };
        for (const char *writer : {"core", "kit"}) {
            const auto row = [writer](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(writer), QLatin1String(name))))
                       << QString::fromLatin1(writer);
            };
            row("248 bytes") << ascii(248) << false << true;
            row("249 bytes") << ascii(249) << false << true;
            row("255 bytes") << ascii(255) << false << true;
            row("85 Chinese characters") << QString(85, QChar(0x4E2D)) << false << true;
            row("a short link to 255 bytes") << ascii(255) << true << true;
            row("256 bytes") << ascii(256) << false << false;
            row("86 Chinese characters") << QString(86, QChar(0x4E2D)) << false << false;
        }
    }
    void writesNamesUpToTheLimit()
    {
        QFETCH(QString, writer);
        QFETCH(QString, name);
        QFETCH(bool, viaLink);
        QFETCH(bool, writes);
        const vtltest::NamedTarget target(name, viaLink ? QStringLiteral("w.bin") : QString());
        QCOMPARE(target.linked, viaLink);
        QString message;
        if (!writes) {
            QVERIFY(!writeThrough(writer, target.path, "first", &message));
            if (writer == QLatin1String("core"))
                QCOMPARE(message, QStringLiteral("无法写入 %1: 文件名过长").arg(QDir::toNativeSeparators(target.path)));
            QCOMPARE(vtltest::entriesIn(target.dir.path()), QStringList());
            return;
        }
        QVERIFY2(writeThrough(writer, target.path, "first", &message), qPrintable(message));
        QCOMPARE(vtltest::readBytes(target.file), QByteArray("first"));
        QCOMPARE(vtltest::entriesIn(target.dir.path()), target.entries);

        const QFile::Permissions kept = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(target.file, kept));
        QVERIFY2(writeThrough(writer, target.path, "second", &message), qPrintable(message));
        QCOMPARE(vtltest::readBytes(target.file), QByteArray("second"));
        QCOMPARE(QFileInfo(target.file).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), kept);
        QCOMPARE(vtltest::entriesIn(target.dir.path()), target.entries);
        QCOMPARE(QFileInfo(target.path).isSymLink(), viaLink);
    }

    // The save dialogs that add a suffix to the name typed ask before replacing the file the
    // name finally names, and leave it as it was when told not to.
    void saveDialogsAskAboutTheFileTheNameBecomes_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("exists"); // the file already there
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("asked");
        for (const char *dialog : {"data table", "can monitor", "chart data", "timing data"}) {
            const QString name = QString::fromLatin1(dialog);
            QTest::newRow(qPrintable(name + QStringLiteral(", kept"))) << name << "x" << "x.csv" << false << true;
            QTest::newRow(qPrintable(name + QStringLiteral(", replaced"))) << name << "x" << "x.csv" << true << true;
            QTest::newRow(qPrintable(name + QStringLiteral(", nothing there")))
                << name << "x" << "other.csv" << false << false;
        }
        // The name typed is what the dialog itself asked about: no second question.
        QTest::newRow("data table, another suffix typed") << "data table" << "x.txt" << "x.txt.csv" << true << true;
    }
    void saveDialogsAskAboutTheFileTheNameBecomes()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, typed);
        QFETCH(QString, exists);
        QFETCH(bool, replace);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        QVERIFY(vtltest::writeBytes(dir.filePath(exists), kOldText));
        const QString target = dir.filePath(typed.endsWith(QLatin1String(".csv")) ? typed : typed + QStringLiteral(".csv"));
        const QString typedPath = dir.filePath(typed);
        // The question covers the widget's window, which a user sees.
        for (QWidget *widget : std::initializer_list<QWidget *>{m_table.get(), m_monitor.get(), m_chart.get(), m_timing.get()})
            widget->show();
        {
            vtltest::SaveDialogAnswers answers(typedPath, replace);
            if (dialog == QLatin1String("data table")) {
                m_table->exportCsv();
            } else if (dialog == QLatin1String("can monitor")) {
                m_monitor->exportCsv();
            } else if (dialog == QLatin1String("chart data")) {
                for (QAbstractButton *button : m_chart->findChildren<QAbstractButton *>()) {
                    if (button->toolTip() == QStringLiteral("保存完整曲线数据"))
                        button->click();
                }
            } else {
                m_timing->exportFullDataInteractive();
            }
            QVERIFY(answers.typedName());
            QCOMPARE(answers.asked(), asked);
            if (asked)
                QCOMPARE(answers.shownPath(), QDir::toNativeSeparators(target));
        }
        const bool written = !asked || replace;
        QVERIFY(QFileInfo::exists(target) == (written || target == dir.filePath(exists)));
        if (target == dir.filePath(exists))
            QCOMPARE(vtltest::readBytes(target) == kOldText, !written);
    }
};

QTEST_MAIN(TestFileWriters)
#include "tst_filewriters.moc"
