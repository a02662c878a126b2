// What a page is estimated to need before it is built, against what the machine has left:
// everyday pages fit anywhere, the pages that ended the Studio and the Runtime are counted
// near what they took, widgets inside containers count, and a page past the memory left is
// refused with both figures.
#include "runtime/hmi/pagememory.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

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

} // namespace

class TestPageMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Lower and upper bounds in MB, for the Runtime and the Studio: the demo must fit on any
    // panel PC; the pages measured (3,000 data tables: 2.17 GB in the Studio) must come out
    // near what they took, or a machine without it ends the program.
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
        // The canvas holds more for each widget than the running page.
        QVERIFY(designer >= runtime);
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
