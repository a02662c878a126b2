// A second program for the paint thread tests: paints a large widget after the address space
// left under its limit is taken, all but a little, so that no thread can start any more.
//   paint started|unstarted: with or without the paint threads started first; prints the
//   colour at the middle of the picture once painted.
#include "gui/paintthreads.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <sys/mman.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kSide = 3000;

// Fills and strokes large areas, as a gauge or a table of the size does.
class BigWidget : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor(20, 110, 200));
        painter.setPen(QPen(QColor(250, 250, 250, 180), 200, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(rect().adjusted(300, 300, -300, -300), 225 * 16, -270 * 16);
    }
};

// Maps the address space left in blocks of shrinking size until none is left, then gives a
// little back for the allocations of the paint itself: far less than a thread's stack.
void takeTheAddressSpace()
{
    static std::vector<std::pair<void *, std::size_t>> taken;
    for (std::size_t block = std::size_t(64) << 20; block >= (std::size_t(1) << 20); block /= 2) {
        for (;;) {
            void *at = mmap(nullptr, block, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (at == MAP_FAILED)
                break;
            taken.emplace_back(at, block);
        }
    }
    for (int i = 0; i < 3 && !taken.empty(); ++i) {
        munmap(taken.back().first, taken.back().second);
        taken.pop_back();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3 || qstrcmp(argv[1], "paint") != 0)
        return 2;
    if (qstrcmp(argv[2], "started") == 0)
        vtl::startPaintThreads();
    BigWidget widget;
    widget.resize(kSide, kSide);
    QImage picture(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return 3;
    takeTheAddressSpace();
    widget.render(&picture);
    const QColor middle = picture.pixelColor(kSide / 2, kSide - 10);
    std::printf("painted %s\n", qPrintable(middle.name()));
    std::fflush(stdout);
    return 0;
}
