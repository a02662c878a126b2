// Freed memory handed back to the system: only when the allocator holds more than the bound.
#include "core/common/heaptrim.h"

#include <QTest>

#include <cstdint>

#include "common/freedmemory.h"
#include "common/sanitized.h"

using namespace vtl;

class TestHeapTrim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handsBackWhatIsHeldPastTheBound_data()
    {
        QTest::addColumn<quint64>("bound");
        QTest::addColumn<bool>("trimmed");
        QTest::newRow("more held than the bound") << quint64(16) * 1024 * 1024 << true;
        QTest::newRow("less held than the bound") << quint64(SIZE_MAX) << false;
    }

    void handsBackWhatIsHeldPastTheBound()
    {
#if !defined(__GLIBC__)
        QSKIP("only glibc's allocator can be asked");
#endif
        if (vtltest::kSanitized)
            QSKIP("a sanitizer's allocator keeps freed memory aside");
        QFETCH(quint64, bound);
        QFETCH(bool, trimmed);
        const double before = vtltest::residentAnonymousMb();
        QVERIFY(before > 0);
        vtltest::TouchedFreedMemory freed(64);
        const double held = vtltest::residentAnonymousMb();
        QVERIFY2(held - before > 32, qPrintable(QStringLiteral("%1 -> %2 MB").arg(before).arg(held)));
        QCOMPARE(releaseFreedMemory(std::size_t(bound)), trimmed);
        const double after = vtltest::residentAnonymousMb();
        if (trimmed)
            QVERIFY2(held - after > 40, qPrintable(QStringLiteral("%1 -> %2 MB").arg(held).arg(after)));
        else
            QVERIFY2(held - after < 8, qPrintable(QStringLiteral("%1 -> %2 MB").arg(held).arg(after)));
    }

    // A frame-sized scratch block freed and made again, frame after frame: left to glibc's own
    // rule the second comes from the heap and its pages stay there when it is freed.
    void largeBlocksStayApart_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::newRow("just past the threshold") << quint64(256) * 1024;
        QTest::newRow("a frame's picture") << quint64(4) * 1024 * 1024;
        QTest::newRow("a large window's picture") << quint64(24) * 1024 * 1024;
    }

    void largeBlocksStayApart()
    {
#if !defined(__GLIBC__)
        QSKIP("only glibc's allocator can be asked");
#endif
        if (vtltest::kSanitized)
            QSKIP("a sanitizer's allocator has rules of its own");
        QFETCH(quint64, bytes);
        keepLargeBlocksApart(128 * 1024);
        QVERIFY(vtltest::largeBlockMadeAgainIsMappedApart(std::size_t(bytes)));
        QVERIFY(vtltest::largeBlockMadeAgainIsMappedApart(std::size_t(bytes)));
    }
};

QTEST_GUILESS_MAIN(TestHeapTrim)
#include "tst_heaptrim.moc"
