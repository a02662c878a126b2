// What a page is estimated to need before it is built, against what the machine has left:
// everyday pages fit anywhere, the pages that ended the Studio and the Runtime are counted
// near what they took (by the number of widgets, their size on the canvas, their record
// columns, options and texts, the pixels of their images, the Runtime's canvas), widgets
// inside containers count, and a page past the memory left is refused with both figures.
#include "runtime/hmi/pagememory.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

#include <sys/stat.h>

#include "common/testpaths.h"

using namespace vtl;

namespace {

constexpr qint64 kMb = 1024 * 1024;

QJsonArray manyOf(const QString &type, int count)
{
    QJsonArray widgets;
    for (int i = 0; i < count; ++i)
        widgets.append(QJsonObject{{"id", QStringLiteral("w%1").arg(i)}, {"type", type}});
    return widgets;
}

// count widgets of the type, each side x side pixels, with the properties given.
QJsonArray sized(const QString &type, int count, double side, const QJsonObject &properties = {})
{
    QJsonArray widgets;
    for (int i = 0; i < count; ++i) {
        widgets.append(QJsonObject{{"id", QStringLiteral("w%1").arg(i)},
                                   {"type", type},
                                   {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", side}, {"h", side}}},
                                   {"properties", properties}});
    }
    return widgets;
}

QJsonObject recordColumns(int count)
{
    QJsonArray columns;
    for (int i = 0; i < count; ++i)
        columns.append(QJsonObject{{"field", QStringLiteral("f%1").arg(i)}, {"label", QStringLiteral("Column %1").arg(i)}});
    return QJsonObject{{"recordMode", "逐行记录"}, {"recordColumns", columns}};
}

QJsonObject options(int count, const QString &look)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{"label", QStringLiteral("Option %1").arg(i)}, {"value", QString::number(i)}});
    return QJsonObject{{"selectionStyle", look}, {"options", items}};
}

QJsonArray demoWidgets()
{
    QFile file(vtltest::sourcePath("examples/local_demo.orvp"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("widgets").toArray();
}

struct MemoryLeft
{
    explicit MemoryLeft(qint64 bytes) { setAvailableMemoryOverride(bytes); }
    ~MemoryLeft() { setAvailableMemoryOverride(-1); }
};

// count image widgets that show the file.
QJsonArray images(int count, const QString &path)
{
    return sized("ImageDisplay", count, 200, QJsonObject{{"imagePath", path}});
}

} // namespace

class TestPageMemory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Pictures of many pixels in few bytes: one colour, one bit a pixel.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QImage large(5600, 5600, QImage::Format_Mono);
        large.fill(0);
        QVERIFY(large.save(m_dir.filePath("large.png"), "PNG"));
        QFile whole(m_dir.filePath("large.png"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const qsizetype data = bytes.indexOf("IDAT");
        QVERIFY(data > 0);
        QFile cut(m_dir.filePath("cut.png"));
        QVERIFY(cut.open(QIODevice::WriteOnly) && cut.write(bytes.left(data + 8)) == data + 8);
        cut.close();
        QImage small(16, 16, QImage::Format_ARGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(m_dir.filePath("small.png"), "PNG"));
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath("fifo.png")).constData(), 0600), 0);
    }

    // Lower and upper bounds in MB, for the Runtime and the Studio: the demo must fit on any
    // panel PC; the pages measured (3,000 data tables: 2.17 GB in the Studio; twelve gauges of
    // 3000 px: 465 MB on the canvas and 42 MB in the Runtime; 300 tables of 2,000 columns: 622
    // MB in the Runtime, 598 MB in the Studio) must come out near what they took, or a machine
    // without it ends the program.
    void estimates_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<int>("runtimeAtLeast");
        QTest::addColumn<int>("runtimeAtMost");
        QTest::addColumn<int>("designerAtLeast");
        QTest::addColumn<int>("designerAtMost");
        QTest::newRow("empty page") << QJsonArray() << 0 << 64 << 0 << 64;
        QTest::newRow("the local demo") << demoWidgets() << 0 << 100 << 0 << 100;
        QTest::newRow("3,000 data tables") << manyOf("DataTable", 3000) << 1200 << 4000 << 1800 << 6000;
        QTest::newRow("100,000 buttons") << manyOf("PushButton", 100000) << 4000 << 20000 << 8000 << 30000;
        QTest::newRow("a type not measured") << QJsonArray{QJsonObject{{"type", "NoSuchWidget"}}} << 0 << 64 << 0 << 64;
        // Each gauge has a picture of its size on the canvas; the Runtime draws its page into
        // one of the window's size.
        QTest::newRow("twelve gauges of 9000 px") << sized("GaugeMeter", 12, 9000) << 0 << 64 << 3700 << 8000;
        QTest::newRow("twelve gauges of 3000 px") << sized("GaugeMeter", 12, 3000) << 0 << 64 << 460 << 1000;
        QTest::newRow("twelve gauges of the usual size") << sized("GaugeMeter", 12, 180) << 0 << 64 << 0 << 64;
        QTest::newRow("a chart of 3000 px") << sized("RealtimeChart", 1, 3000) << 0 << 64 << 100 << 200;
        QTest::newRow("a gauge of no size") << sized("GaugeMeter", 1, -500) << 0 << 64 << 0 << 64;
        QTest::newRow("a gauge past any screen") << sized("GaugeMeter", 1, 1e300) << 0 << 64 << 1000000 << INT_MAX;
        QTest::newRow("300 tables of 2,000 record columns") << sized("DataTable", 300, 350, recordColumns(2000))
                                                            << 620 << 1000 << 600 << 1000;
        QTest::newRow("a table of 10,000 record columns") << sized("DataTable", 1, 350, recordColumns(10000))
                                                          << 40 << 64 << 37 << 64;
        QJsonObject latestOnly = recordColumns(10000);
        latestOnly.insert("recordMode", "最新一帧");
        QTest::newRow("columns of a table that shows the latest frame") << sized("DataTable", 1, 350, latestOnly)
                                                                        << 0 << 36 << 0 << 36;
        QTest::newRow("500 radio options") << sized("ComboBox", 1, 200, options(500, "单选组")) << 60 << 100 << 60 << 100;
        QTest::newRow("500 segments") << sized("ComboBox", 1, 200, options(500, "分段")) << 48 << 100 << 48 << 100;
        QTest::newRow("2,000 options in a drop-down") << sized("ComboBox", 1, 200, options(2000, "下拉框"))
                                                      << 33 << 64 << 32 << 64;
        QTest::newRow("a label of 50 MB") << sized("Label", 1, 200, QJsonObject{{"text", QString(50 << 20, 'x')}})
                                          << 130 << 300 << 130 << 300;
        QTest::newRow("a title of 50 MB in Chinese")
            << sized("GroupBox", 1, 200, QJsonObject{{"title", QString((50 << 20) / 3, QChar(0x4E2D))}}) << 130 << 300
            << 130 << 300;
        const QJsonArray big = sized("GaugeMeter", 1, 9000);
        QTest::newRow("a large gauge in a group")
            << QJsonArray{QJsonObject{{"type", "GroupBox"}, {"children", big}}} << 0 << 64 << 300 << 700;
    }
    void estimates()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(int, runtimeAtLeast);
        QFETCH(int, runtimeAtMost);
        QFETCH(int, designerAtLeast);
        QFETCH(int, designerAtMost);
        QVERIFY(!widgets.isEmpty() || QByteArray(QTest::currentDataTag()) == "empty page");
        const qint64 runtime = estimatePageMemory(widgets, PageBuilder::Runtime) / kMb;
        const qint64 designer = estimatePageMemory(widgets, PageBuilder::Designer) / kMb;
        QVERIFY2(runtime >= runtimeAtLeast && runtime <= runtimeAtMost, qPrintable(QString::number(runtime)));
        QVERIFY2(designer >= designerAtLeast && designer <= designerAtMost, qPrintable(QString::number(designer)));
    }

    // An image is held decoded, four bytes a pixel, whatever its file takes: twelve of 5600 x
    // 5600 took 1.5 GB and were estimated at 42 MB. Only the file's header is read: a file cut
    // after it counts as whole. A relative path is taken in the project's folder; a file that
    // is not there, or no regular file, shows the placeholder and counts nothing.
    void imagesCountByTheirPixels_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("atLeastMb");
        QTest::addColumn<int>("atMostMb");
        const qint64 pixels = qint64(5600) * 5600 * 4 / kMb;
        const QString large = m_dir.filePath("large.png");
        QTest::newRow("twelve images of 5600 x 5600") << images(12, large) << QString() << int(12 * pixels)
                                                       << int(12 * pixels + 64);
        QTest::newRow("one of them") << images(1, large) << QString() << int(pixels) << int(pixels + 64);
        QTest::newRow("one file shown by twelve widgets, a copy each")
            << images(12, "large.png") << m_dir.path() << int(12 * pixels) << int(12 * pixels + 64);
        QTest::newRow("a file cut after its header") << images(1, m_dir.filePath("cut.png")) << QString() << int(pixels)
                                                     << int(pixels + 64);
        QTest::newRow("in a group") << QJsonArray{QJsonObject{{"type", "GroupBox"}, {"children", images(2, large)}}}
                                    << QString() << int(2 * pixels) << int(2 * pixels + 64);
        QTest::newRow("a small image") << images(12, m_dir.filePath("small.png")) << QString() << 0 << 64;
        QTest::newRow("relative, in another folder") << images(12, "large.png") << QDir::rootPath() << 0 << 64;
        QTest::newRow("no such file") << images(12, m_dir.filePath("none.png")) << QString() << 0 << 64;
        QTest::newRow("a FIFO") << images(12, m_dir.filePath("fifo.png")) << QString() << 0 << 64;
        QTest::newRow("no image") << images(12, QString()) << QString() << 0 << 64;
    }
    void imagesCountByTheirPixels()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(QString, base);
        QFETCH(int, atLeastMb);
        QFETCH(int, atMostMb);
        for (PageBuilder builder : {PageBuilder::Runtime, PageBuilder::Designer}) {
            const qint64 mb = estimatePageMemory(widgets, builder, QSize(), base) / kMb;
            QVERIFY2(mb >= atLeastMb && mb <= atMostMb, qPrintable(QString::number(mb)));
        }
        // Half of what the images take is left: refused for them alone.
        const MemoryLeft memory(atLeastMb > 0 ? qint64(atLeastMb) * kMb / 2 : qint64(1) << 40);
        QString error;
        QCOMPARE(pageFitsInMemory(widgets, PageBuilder::Runtime, &error, QSize(), base), atLeastMb == 0);
    }

    // The canvas holds more for each widget of the catalog's look than the running page.
    void canvasHoldsMoreThanTheRunningPage()
    {
        for (const QJsonArray &widgets : {demoWidgets(), manyOf("DataTable", 3000), manyOf("PushButton", 100000),
                                          sized("GaugeMeter", 12, 9000)})
            QVERIFY(estimatePageMemory(widgets, PageBuilder::Designer) >= estimatePageMemory(widgets, PageBuilder::Runtime));
    }

    // The Runtime's page keeps a picture of the canvas size: 8000 x 8000 took 250 MB more than
    // 800 x 600. The canvas draws the design page in its view.
    void runningPageOfTheCanvasSize_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("atLeastMb");
        QTest::addColumn<int>("atMostMb");
        QTest::newRow("none given") << QSize() << 0 << 1;
        QTest::newRow("1200 x 800") << QSize(1200, 800) << 3 << 8;
        QTest::newRow("8000 x 8000") << QSize(8000, 8000) << 244 << 300;
        QTest::newRow("20000 x 20000") << QSize(20000, 20000) << 1525 << 1700;
        QTest::newRow("negative") << QSize(-5, 800) << 0 << 1;
    }
    void runningPageOfTheCanvasSize()
    {
        QFETCH(QSize, canvas);
        QFETCH(int, atLeastMb);
        QFETCH(int, atMostMb);
        const QJsonArray widgets = manyOf("Label", 3);
        const qint64 runtime = estimatePageMemory(widgets, PageBuilder::Runtime, canvas)
                               - estimatePageMemory(widgets, PageBuilder::Runtime);
        QVERIFY2(runtime >= atLeastMb * kMb && runtime <= atMostMb * kMb, qPrintable(QString::number(runtime)));
        QCOMPARE(estimatePageMemory(widgets, PageBuilder::Designer, canvas), estimatePageMemory(widgets, PageBuilder::Designer));
    }

    // Widgets inside containers and tab pages are built too.
    void childrenCount()
    {
        const QJsonArray flat = manyOf("DataTable", 500);
        const QJsonArray nested{QJsonObject{{"type", "GroupBox"},
                                            {"children", QJsonArray{QJsonObject{{"type", "TabWidget"}, {"children", flat}}}}}};
        for (PageBuilder builder : {PageBuilder::Runtime, PageBuilder::Designer})
            QVERIFY(estimatePageMemory(nested, builder) >= estimatePageMemory(flat, builder));
    }

    void refusedPastTheMemoryLeft_data()
    {
        QTest::addColumn<qint64>("leftMb");
        QTest::addColumn<bool>("fits");
        QTest::newRow("plenty") << qint64(100000) << true;
        QTest::newRow("exactly enough") << qint64(-1) << true;
        QTest::newRow("one MB short") << qint64(-2) << false;
        QTest::newRow("none") << qint64(0) << false;
    }
    void refusedPastTheMemoryLeft()
    {
        QFETCH(qint64, leftMb);
        QFETCH(bool, fits);
        const QJsonArray widgets = manyOf("DataTable", 1000);
        const qint64 needed = estimatePageMemory(widgets, PageBuilder::Designer);
        const qint64 left = leftMb == -1 ? needed : leftMb == -2 ? needed - kMb : leftMb * kMb;
        const MemoryLeft memory(left);
        QString error;
        QCOMPARE(pageFitsInMemory(widgets, PageBuilder::Designer, &error), fits);
        if (fits) {
            QVERIFY(error.isEmpty());
            return;
        }
        QVERIFY2(error.contains(QStringLiteral("需要 %1 MB").arg((needed + kMb - 1) / kMb))
                     && error.contains(QStringLiteral("只有 %1 MB").arg(left / kMb)),
                 qPrintable(error));
    }

    // Without a figure set, the machine's own: something, and no more than it has.
    void readsTheMachine()
    {
        setAvailableMemoryOverride(-1);
        const qint64 available = availableMemory();
        QVERIFY(available > 0);
        QFile meminfo(QStringLiteral("/proc/meminfo"));
        QVERIFY(meminfo.open(QIODevice::ReadOnly));
        const QByteArray text = meminfo.readAll();
        const int at = text.indexOf("MemTotal:");
        QVERIFY(at >= 0);
        const qint64 total = text.mid(at + 9, text.indexOf('\n', at) - at - 9).trimmed().split(' ').value(0).toLongLong() * 1024;
        QVERIFY(available <= total);
    }
};

QTEST_MAIN(TestPageMemory)
#include "tst_pagememory.moc"
