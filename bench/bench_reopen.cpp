// A project opened again over itself in the Studio's design page, three times, as a user does
// after editing the file elsewhere: the resident memory and the heap in use once each open has
// finished and the old page is gone. The same page of plain Qt widgets built four times in
// another process, each new page made before the old one is deleted (the page's own order), is
// the reference. Ends with "name: value unit" lines.
//   bench_reopen [widgets, default 1000]
#include "bench/benchutil.h"
#include "bench/scalepage.h"
#include "bench/plainpage.h"
#include "bench/runtimepage.h"

#include "core/project/project.h"
#include "studio/designer/designerpage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kOpens = 4; // the first and three again

double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Turns the event loop until the heap in use has stood still for half a second (the old page
// is deleted a share at a time), at most 20 s.
void settle()
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer still;
    still.start();
    double last = heapMb();
    while (total.elapsed() < 20000 && still.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // What the Studio's event loop does once control is back with it: this program turns
        // no loop of its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double now = heapMb();
        if (std::abs(now - last) > 0.05) {
            last = now;
            still.restart();
        }
    }
}

int plainChild(const QString &path)
{
    vtl::Project project;
    QString error;
    if (!vtl::loadProjectFile(path, project, &error))
        return 1;
    QWidget *page = nullptr;
    for (int i = 0; i < kOpens; ++i) {
        QWidget *next = bench::plainPageWindow(project.widgets, QSize(project.canvasWidth, project.canvasHeight),
                                               QSize(1300, 800));
        bench::showUntilExposed(next);
        delete page;
        page = next;
        settle();
        std::printf("%.1f %.1f\n", bench::residentMegabytes(), heapMb());
    }
    delete page;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--plain-child") == 0)
        return plainChild(QString::fromLocal8Bit(argv[2]));
    const int widgets = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reopen.orvp"));
    if (!bench::makeScalePage(widgets, path))
        return 1;

    QProcess plain;
    plain.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--plain-child"), path});
    if (!plain.waitForFinished(600000) || plain.exitCode() != 0) {
        std::fprintf(stderr, "the plain reference failed\n");
        return 1;
    }
    const QList<QByteArray> plainLines = plain.readAllStandardOutput().trimmed().split('\n');

    std::printf("the Studio's design page opening a %d-widget project over itself (platform %s)\n", widgets,
                qPrintable(QGuiApplication::platformName()));
    const double before = bench::residentMegabytes();
    auto *page = new vtl::DesignerPage;
    page->resize(1300, 800);
    bench::showUntilExposed(page);
    std::printf("  %-22s %12s %12s %14s %10s\n", "", "resident MB", "heap MB", "plain res. MB", "open ms");
    double first = 0;
    double last = 0;
    double lastHeap = 0;
    for (int i = 0; i < kOpens; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!page->openProject(path)) {
            std::fprintf(stderr, "the project did not open\n");
            return 1;
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        settle();
        const double resident = bench::residentMegabytes();
        const double heap = heapMb();
        const QList<QByteArray> plainFigures = plainLines.value(i).split(' ');
        std::printf("  %-22s %12.1f %12.1f %14s %10.0f\n",
                    i == 0 ? "first open" : qPrintable(QStringLiteral("open again %1").arg(i)), resident, heap,
                    plainFigures.value(0).constData(), ms);
        if (i == 0)
            first = resident;
        last = resident;
        lastHeap = heap;
    }
    std::printf("  (%.1f MB resident before the page)\n", before);
    std::printf("studio resident after first open: %.1f MB\n", first);
    std::printf("studio resident after three re-opens: %.1f MB\n", last);
    std::printf("studio heap after three re-opens: %.1f MB\n", lastHeap);
    std::printf("studio re-open resident growth: %.1f %%\n", first > 0 ? 100.0 * (last - first) / first : 0.0);
    std::printf("plain resident after first build: %s MB\n", plainLines.value(0).split(' ').value(0).constData());
    std::printf("plain resident after three rebuilds: %s MB\n",
                plainLines.value(kOpens - 1).split(' ').value(0).constData());
    delete page;
    return 0;
}
