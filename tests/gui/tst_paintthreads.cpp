// A paint under an address-space limit with nothing left to start a thread: Qt's raster engine
// spreads a large fill over its thread pool and waits for every part; with the pool's threads
// started before, the paint ends and draws what it was asked.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include "common/programrun.h"
#include "common/sanitized.h"
#include "common/testpaths.h"

class TestPaintThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paintEndsWhenNoThreadCanStart()
    {
        if (vtltest::kSanitized)
            QSKIP("a sanitizer reserves more address space than the limit");
        constexpr rlim_t kLimit = rlim_t(2048) * 1024 * 1024;
        QTemporaryDir config;
        QVERIFY(config.isValid());
        QProcess child;
        child.setProcessEnvironment(vtltest::offscreenEnvironment(config.path()));
        child.setChildProcessModifier([] {
            const rlimit limit{kLimit, kLimit};
            setrlimit(RLIMIT_AS, &limit);
        });
        child.start(vtltest::programPath("gui_paintthreads_child"), {QStringLiteral("paint"), QStringLiteral("started")});
        // A paint that waits for a thread that never started waits for ever: the bound only
        // ends the test, it is no measure of speed.
        const bool finished = child.waitForFinished(120000);
        if (!finished) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(finished, "the paint is still waiting");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The fill colour below the arc.
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("painted #146ec8"));
    }
};

QTEST_GUILESS_MAIN(TestPaintThreads)
#include "tst_paintthreads.moc"
