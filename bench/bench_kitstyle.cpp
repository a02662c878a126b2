// Kit styling: pages of kit widgets built and shown, beside the same pages of plain Qt widgets
// without any sheet, measured in the same run.
//   bench_kitstyle [rounds] [buttons|forms|kit]   (kit, kitform: only kit pages; for profiling)
// - 300 push buttons on a page, built and shown;
// - forms of 50, 100 and 150 editors in setting cards (line edits, spin boxes, combo boxes,
//   switches, buttons), rebuilt inside a shown window as a property panel does on every
//   selection: ms per form.
// The plain pages run first: the kit's first widget installs its application sheet.
#include "bench/benchutil.h"
#include "kit/common/stylesheet.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/settings/settingcard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr double kButtonsLimitMs = 300.0;
constexpr double kFormLimitMs = 50.0;

struct Sample
{
    double wallMs = 0;
    double cpuMs = 0;
};

struct Figures
{
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(const Sample &s)
    {
        wall.push_back(s.wallMs);
        cpu.push_back(s.cpuMs);
    }
    double medianWall() const { return bench::median(wall); }
    double medianCpu() const { return bench::median(cpu); }
};

Sample timed(const std::function<void()> &work)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = bench::threadSeconds();
    work();
    return {wall.nsecsElapsed() / 1e6, (bench::threadSeconds() - cpu) * 1e3};
}

// Shows the window and waits until it is on the screen and painted.
void showAndPaint(QWidget *window)
{
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    window->repaint();
}

// A page of `count` push buttons on a grid, built and shown in a window of its own.
Sample buttonsPage(bool kit, int count)
{
    QWidget *window = nullptr;
    const Sample sample = timed([&] {
        window = new QWidget;
        window->resize(1500, 900);
        auto *grid = new QGridLayout(window);
        for (int i = 0; i < count; ++i) {
            QPushButton *button = kit ? new SableQt::PushButton(window) : new QPushButton(window);
            button->setText(QStringLiteral("Button %1").arg(i));
            grid->addWidget(button, i / 15, i % 15);
        }
        showAndPaint(window);
    });
    delete window;
    return sample;
}

QWidget *editorFor(bool kit, int index, QWidget *parent)
{
    switch (index % 5) {
    case 0: {
        QLineEdit *edit = kit ? new SableQt::LineEdit(parent) : new QLineEdit(parent);
        edit->setText(QStringLiteral("value %1").arg(index));
        return edit;
    }
    case 1: {
        QSpinBox *spin = kit ? new SableQt::SpinBox(parent) : new QSpinBox(parent);
        spin->setRange(0, 1000);
        spin->setValue(index);
        return spin;
    }
    case 2: {
        const QStringList items{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
        if (kit) {
            auto *combo = new SableQt::ComboBox(parent);
            combo->addItems(items);
            return combo;
        }
        auto *combo = new QComboBox(parent);
        combo->addItems(items);
        return combo;
    }
    case 3:
        if (kit)
            return new SableQt::SwitchButton(parent);
        return new QCheckBox(QStringLiteral("Off"), parent);
    default: {
        QPushButton *button = kit ? new SableQt::PushButton(parent) : new QPushButton(parent);
        button->setText(QStringLiteral("Choose"));
        return button;
    }
    }
}

// One row of a form: a card with a title, a content line and its editor at the right.
QWidget *formRow(bool kit, int index, QWidget *parent)
{
    const QString title = QStringLiteral("Property %1").arg(index);
    const QString content = QStringLiteral("What property %1 does").arg(index);
    if (kit) {
        auto *card = new SableQt::SettingCard(QIcon(), title, content, parent);
        card->widgetLayout()->addWidget(editorFor(true, index, card), 0, Qt::AlignRight);
        return card;
    }
    auto *card = new QFrame(parent);
    auto *row = new QHBoxLayout(card);
    auto *texts = new QVBoxLayout;
    texts->addWidget(new QLabel(title, card));
    texts->addWidget(new QLabel(content, card));
    row->addLayout(texts, 1);
    row->addWidget(editorFor(false, index, card), 0, Qt::AlignRight);
    return card;
}

// A form of `count` rows built inside the shown panel, painted, then dropped.
Sample form(bool kit, QWidget *panel, int count)
{
    QWidget *page = nullptr;
    const Sample sample = timed([&] {
        page = new QWidget(panel);
        auto *column = new QVBoxLayout(page);
        column->setSpacing(4);
        for (int i = 0; i < count; ++i)
            column->addWidget(formRow(kit, i, page));
        panel->layout()->addWidget(page);
        page->show();
        QCoreApplication::processEvents();
        panel->repaint();
    });
    delete page;
    return sample;
}

struct Results
{
    Figures buttons;
    Figures forms[3];
};

const int kFormSizes[3] = {50, 100, 150};

Results run(bool kit, int rounds, const QString &what)
{
    Results results;
    for (int r = 0; r < rounds && what != QLatin1String("forms"); ++r)
        results.buttons.add(buttonsPage(kit, 300));
    if (what == QLatin1String("buttons"))
        return results;
    QWidget panel;
    panel.resize(600, 900);
    new QVBoxLayout(&panel);
    showAndPaint(&panel);
    for (int f = 0; f < 3; ++f) {
        form(kit, &panel, kFormSizes[f]); // warm-up
        for (int r = 0; r < rounds; ++r)
            results.forms[f].add(form(kit, &panel, kFormSizes[f]));
    }
    return results;
}

void report(const char *what, const Figures &kit, const Figures &plain, double limit)
{
    std::printf("  %-30s kit %7.1f ms (cpu %7.1f)   plain %7.1f ms (cpu %7.1f)   x%.1f   (goal %.0f ms: %s)\n", what,
                kit.medianWall(), kit.medianCpu(), plain.medianWall(), plain.medianCpu(),
                plain.medianCpu() > 0 ? kit.medianCpu() / plain.medianCpu() : 0.0, limit,
                kit.medianWall() <= limit ? "within" : "OVER");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    SableQt::ThemeManager::instance()->applyTo(&app);

    const QString what = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    if (what == QLatin1String("kit")) {
        buttonsPage(true, 300);
        return 0;
    }
    if (what == QLatin1String("kitform")) {
        QWidget panel;
        panel.resize(600, 900);
        new QVBoxLayout(&panel);
        showAndPaint(&panel);
        for (int r = 0; r < rounds; ++r)
            form(true, &panel, 100);
        return 0;
    }
    if (what == QLatin1String("repolish")) {
        // The cost of Qt matching one shown kit button's rules: a repolish matches them twice.
        QWidget window;
        auto *button = new SableQt::PushButton(&window);
        button->setText(QStringLiteral("Button"));
        showAndPaint(&window);
        const Sample s = timed([&] {
            for (int i = 0; i < 2000; ++i)
                SableQt::repolish(button);
        });
        std::printf("repolish of a shown kit button: %.1f us (cpu %.1f us)\n", s.wallMs / 2, s.cpuMs / 2);
        return 0;
    }
    const long startKb = bench::statusKb("VmRSS:");
    const Results plain = run(false, rounds, what);
    const long plainKb = bench::statusKb("VmRSS:");
    const Results kit = run(true, rounds, what);
    const long kitKb = bench::statusKb("VmRSS:");

    std::printf("kit styling, median of %d rounds (platform %s)\n", rounds, qPrintable(QGuiApplication::platformName()));
    report("300 push buttons shown", kit.buttons, plain.buttons, kButtonsLimitMs);
    for (int f = 0; f < 3; ++f) {
        const QByteArray what = QByteArrayLiteral("form of ") + QByteArray::number(kFormSizes[f]) + " editors";
        report(what.constData(), kit.forms[f], plain.forms[f], kFormLimitMs);
    }
    std::printf("  memory: %.1f MB at start, %.1f MB after the plain pages, %.1f MB after the kit pages\n",
                startKb / 1024.0, plainKb / 1024.0, kitKb / 1024.0);
    return 0;
}
