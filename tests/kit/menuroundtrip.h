#pragma once

// A menu opened, closed and followed by a dialog on a real X server, as the user does it: keys
// and clicks go through the server (xdotool), and the dialog is looked for on the screen's own
// pixels. What a menu may leave behind in its window (a dialog that is never drawn, a window
// that takes no key) shows only there, not on the offscreen platform.
//
// The steps of a trip run from a timer, so they go on inside a nested event loop that one of
// them starts (a menu's execAndWait, a dialog's exec). Every wait is for a condition, with a
// generous limit that only a fault reaches.
#include "common/testpaths.h"
#include "kit/components/dialogs/maskdialogbase.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/popupscreen.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace menutrip {

// The three ways a user closes a menu.
enum class Close { Escape, ClickElsewhere, Item };

inline QString xdotool()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

// Input through the X server, as from the keyboard and the mouse. xdotool waits for the server
// to take it; a wait that does not end is given up after a while instead of holding the test.
inline void xInput(const QStringList &arguments)
{
    QProcess input;
    input.start(xdotool(), arguments);
    if (!input.waitForFinished(20000)) {
        input.kill();
        input.waitForFinished(5000);
    }
}

inline void pressKey(const QString &keysym)
{
    xInput({QStringLiteral("key"), keysym});
}

inline void moveTo(const QPoint &global)
{
    xInput({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

inline void typeText(const QString &text)
{
    xInput({QStringLiteral("type"), text});
}

inline void clickAt(const QPoint &global, int button = 1)
{
    xInput({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
            QStringLiteral("click"), QString::number(button)});
}

// Notches of the mouse wheel over that point: buttons 4 (up, away from the user) or 5 (down).
inline void wheelAt(const QPoint &global, int notches)
{
    xInput({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
            QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(std::abs(notches)),
            QStringLiteral("--delay"), QStringLiteral("40"), notches > 0 ? QStringLiteral("4") : QStringLiteral("5")});
}

inline QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

inline bool animating(const QObject *object)
{
    const QList<QAbstractAnimation *> animations = object->findChildren<QAbstractAnimation *>();
    for (const QAbstractAnimation *animation : animations) {
        if (animation->state() == QAbstractAnimation::Running)
            return true;
    }
    return false;
}

// The kit menus on the screen.
inline QList<SableQt::RoundMenu *> shownMenus()
{
    QList<SableQt::RoundMenu *> shown;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *menu = qobject_cast<SableQt::RoundMenu *>(window); menu && menu->isVisible())
            shown.append(menu);
    }
    return shown;
}

// The menu the user works in now, once it stands still.
inline SableQt::RoundMenu *settledMenu()
{
    auto *menu = qobject_cast<SableQt::RoundMenu *>(QApplication::activePopupWidget());
    return menu && menu->isVisible() && !animating(menu) ? menu : nullptr;
}

// The centre of the shown row with this text (any row that can be picked for an empty text),
// in the active menu first; null when none shows.
inline std::optional<QPoint> rowCentre(const QString &text)
{
    QList<SableQt::RoundMenu *> menus = shownMenus();
    if (auto *active = qobject_cast<SableQt::RoundMenu *>(QApplication::activePopupWidget())) {
        menus.removeAll(active);
        menus.prepend(active);
    }
    for (SableQt::RoundMenu *menu : menus) {
        QListWidget *view = menu->view();
        for (int i = 0; i < view->count(); ++i) {
            QListWidgetItem *item = view->item(i);
            const bool pickable = (item->flags() & Qt::ItemIsEnabled) && !view->itemWidget(item);
            if (text.isEmpty() ? !pickable : item->text().trimmed() != text)
                continue;
            const QRect rect = view->visualItemRect(item);
            if (rect.isEmpty() || !view->viewport()->rect().contains(rect.center()))
                continue;
            return view->viewport()->mapToGlobal(rect.center());
        }
    }
    return std::nullopt;
}

// A kit dialog on the screen that has faded in, of that object name unless it is empty; null
// when none.
inline SableQt::MaskDialogBase *shownDialog(const QString &name = QString())
{
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        auto *dialog = qobject_cast<SableQt::MaskDialogBase *>(widget);
        if (dialog && dialog->isVisible() && !dialog->isClosing() && !dialog->graphicsEffect() && !animating(dialog)
            && (name.isEmpty() || dialog->objectName() == name))
            return dialog;
    }
    return nullptr;
}

inline bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// How much of what the dialog's frame draws on its own background (its texts, buttons and
// borders, inside its rounded corners) the screen shows, read back from the X server: a frame
// that is never drawn leaves what lay there before, which matches almost none of it.
inline double drawnShare(QWidget *frame, const QRect &inner);

inline double drawnShare(SableQt::MaskDialogBase *dialog)
{
    QFrame *frame = dialog->widget();
    return drawnShare(frame, frame->rect().adjusted(12, 12, -12, -12));
}

// The same for any widget's part (in its own coordinates): how much of what it draws on its
// most frequent colour the screen shows.
inline double drawnShare(QWidget *frame, const QRect &inner)
{
    if (inner.isEmpty())
        return 0;
    QImage drawn = frame->grab(inner).toImage().convertToFormat(QImage::Format_RGB32);
    QScreen *screen = frame->screen();
    const QPoint at = frame->mapToGlobal(inner.topLeft()) - screen->geometry().topLeft();
    const QImage shown =
        screen->grabWindow(0, at.x(), at.y(), inner.width(), inner.height()).toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.isNull())
        return 0;
    if (drawn.size() != shown.size())
        drawn = drawn.scaled(shown.size());
    // The frame's background: its most frequent colour.
    QHash<QRgb, int> counts;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x)
            ++counts[line[x] | 0xff000000u];
    }
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    qint64 ink = 0;
    qint64 same = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if (near(a[x], background, 24))
                continue;
            ++ink;
            if (near(a[x], b[x], 16))
                ++same;
        }
    }
    return ink == 0 ? 0 : double(same) / ink;
}

// Steps run one after another. A step returns true once it is done; it is asked again at each
// tick until then, for at most its limit. A step that runs out ends the run (a soft one only
// adds its failure): the menus and dialogs still shown are closed, so that no nested loop is
// left waiting.
class Steps : public QObject
{
public:
    using Step = std::function<bool()>;

    static constexpr int kLimitMs = 20000;

    Steps()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void add(const QString &what, Step step, int limitMs = kLimitMs) { m_steps.append({what, std::move(step), limitMs, false}); }
    // A step whose failure is told but does not end the run: the steps after it still say
    // what they find.
    void check(const QString &what, Step step) { m_steps.append({what, std::move(step), kLimitMs, true}); }
    void act(const QString &what, std::function<void()> action)
    {
        add(what, [action = std::move(action)] {
            action();
            return true;
        });
    }
    // Something a failing step adds to its message (the share drawn, a missing row).
    void note(const QString &detail) { m_note = detail; }

    // Runs the steps and waits until they are over, or the limit has passed (false): the wait
    // turns the event loop a round at a time and ticks after each, and inside a nested loop
    // that a step starts the timer ticks.
    bool run(int limitMs)
    {
        m_since.start();
        m_timer.start();
        const QDeadlineTimer deadline(limitMs);
        while (!m_done && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            tick();
        }
        if (m_done)
            return true;
        m_failures << QStringLiteral("the steps ran out of time");
        finish();
        return false;
    }
    QString failure() const { return m_failure; }

private:
    struct Entry
    {
        QString what;
        Step step;
        int limitMs;
        bool soft;
    };

    void tick()
    {
        if (m_busy || m_done)
            return;
        m_busy = true;
        if (m_next >= m_steps.size()) {
            finish();
        } else if (m_steps[m_next].step()) {
            next();
        } else if (m_since.elapsed() > m_steps[m_next].limitMs) {
            const Entry &entry = m_steps[m_next];
            m_failures << entry.what + QStringLiteral(": not within %1 s").arg(entry.limitMs / 1000)
                              + (m_note.isEmpty() ? QString() : QStringLiteral(" (") + m_note + QLatin1Char(')'));
            if (entry.soft)
                next();
            else
                finish();
        }
        m_busy = false;
    }

    void next()
    {
        ++m_next;
        m_note.clear();
        m_since.restart();
    }

    void finish()
    {
        m_failure = m_failures.join(QStringLiteral("; "));
        m_done = true;
        m_timer.stop();
        if (m_failures.isEmpty())
            return;
        for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
            QApplication::activePopupWidget()->close();
        const QList<QWidget *> widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets) {
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
                dialog->reject();
        }
    }

    QList<Entry> m_steps;
    int m_next = 0;
    QElapsedTimer m_since;
    QTimer m_timer;
    QString m_note;
    QStringList m_failures;
    QString m_failure;
    bool m_busy = false;
    bool m_done = false;
};

// A point of the area (in global coordinates) that no shown menu covers, for a click beside
// the menus; null when the menus cover it all.
inline std::optional<QPoint> pointBeside(const QRect &area)
{
    const QList<SableQt::RoundMenu *> menus = shownMenus();
    for (int y = area.top() + 8; y < area.bottom(); y += 16) {
        for (int x = area.left() + 8; x < area.right(); x += 16) {
            const QPoint at(x, y);
            bool covered = false;
            for (const SableQt::RoundMenu *menu : menus)
                covered = covered || menu->frameGeometry().contains(at);
            if (!covered)
                return at;
        }
    }
    return std::nullopt;
}

inline QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// One menu's trip: how it opens, the row an item close clicks (empty: the first that can be
// picked), a part of the window (global coordinates) where a click does no harm, what the
// window must have finished before the dialog is asked for, how that dialog opens (unless the
// item opens one itself) and its object name (empty: any kit dialog).
struct Trip
{
    std::function<void(Steps &)> open;
    QString item;
    std::function<QRect()> elsewhere;
    std::function<bool()> settled;
    std::function<void()> openDialog;
    QString dialogName;
    bool itemOpensDialog = false;
};

// The X-server tests run with no compositing manager: there a menu shows its list and around
// it the window beneath, not the black square a translucent window shows (a few dark pixels of
// that window's own may lie under the menu's edge).
inline void addNoBlackSquare(Steps &steps)
{
    auto lastLook = std::make_shared<QElapsedTimer>();
    steps.check(QStringLiteral("the menu shows no black square around its list"), [&steps, lastLook] {
        SableQt::RoundMenu *menu = settledMenu();
        QWidget *window = QApplication::activeWindow();
        if (!menu || !window || (lastLook->isValid() && lastLook->elapsed() < 200))
            return false;
        lastLook->start();
        const popupscreen::Beside beside =
            popupscreen::besideCard(menu, menu->view(), QRegion(window->geometry()));
        steps.note(beside.describe());
        return beside.looked > 0 && beside.blackShare() <= 0.05;
    });
}

// The menu opens, closes the given way, and then a dialog is drawn on the screen and takes a key.
inline void addRoundTrip(Steps &steps, const Trip &trip, Close close)
{
    trip.open(steps);
    steps.add(QStringLiteral("the menu shows"), [] { return settledMenu() != nullptr; });
    if (close == Close::Escape)
        addNoBlackSquare(steps);
    switch (close) {
    case Close::Escape: {
        // Each Escape closes the menu the user is in; a sub-menu may take its parent along.
        auto pressedAt = std::make_shared<int>(-1);
        steps.add(QStringLiteral("Escape closes the menus"), [pressedAt] {
            const int shown = int(shownMenus().size());
            if (shown == 0)
                return true;
            if (*pressedAt < 0 || shown < *pressedAt) {
                *pressedAt = shown;
                pressKey(QStringLiteral("Escape"));
            }
            return false;
        });
        break;
    }
    case Close::ClickElsewhere: {
        auto clicked = std::make_shared<bool>(false);
        steps.add(QStringLiteral("a click elsewhere"), [&steps, clicked, elsewhere = trip.elsewhere] {
            if (*clicked)
                return true;
            const std::optional<QPoint> at = pointBeside(elsewhere());
            if (!at) {
                steps.note(QStringLiteral("the menus cover the place for it"));
                return false;
            }
            clickAt(*at);
            *clicked = true;
            return true;
        });
        break;
    }
    case Close::Item: {
        auto clicked = std::make_shared<bool>(false);
        steps.add(QStringLiteral("a click on \"%1\"").arg(trip.item), [&steps, clicked, item = trip.item] {
            if (*clicked)
                return true;
            const std::optional<QPoint> at = rowCentre(item);
            if (!at) {
                steps.note(QStringLiteral("no row \"%1\" shown").arg(item));
                return false;
            }
            clickAt(*at);
            *clicked = true;
            return true;
        });
        break;
    }
    }
    steps.add(QStringLiteral("no menu is left"), [] { return shownMenus().isEmpty() && !QApplication::activePopupWidget(); });
    const bool itemDialog = close == Close::Item && trip.itemOpensDialog;
    if (trip.settled && !itemDialog)
        steps.add(QStringLiteral("the window has done what the menu asked"), trip.settled);
    if (!itemDialog && trip.openDialog)
        steps.act(QStringLiteral("a dialog is asked for"), trip.openDialog);

    auto dialog = std::make_shared<QPointer<SableQt::MaskDialogBase>>();
    const QString name = itemDialog ? QString() : trip.dialogName;
    steps.add(QStringLiteral("the dialog shows"), [dialog, name] {
        *dialog = shownDialog(name);
        return !dialog->isNull();
    });
    // The screen is read back a few times a second, not at every tick: each reading copies the
    // frame's pixels from the X server.
    auto lastLook = std::make_shared<QElapsedTimer>();
    steps.check(QStringLiteral("the dialog is drawn on the screen"), [&steps, dialog, lastLook] {
        if (!*dialog || (lastLook->isValid() && lastLook->elapsed() < 200))
            return false;
        lastLook->start();
        const double share = drawnShare(*dialog);
        steps.note(QStringLiteral("%1 % of what its frame draws shown").arg(qRound(share * 100)));
        return share >= 0.97;
    });
    auto pressed = std::make_shared<bool>(false);
    steps.add(QStringLiteral("the dialog takes Escape"), [dialog, pressed] {
        if (!*pressed) {
            *pressed = true;
            pressKey(QStringLiteral("Escape"));
            return false;
        }
        return dialog->isNull() || !(*dialog)->isVisible();
    });
}

// What a failed round trip met on its way; empty when it went as the user expects.
inline QString roundTripFailure(const Trip &trip, Close close)
{
    Steps steps;
    addRoundTrip(steps, trip, close);
    steps.run(280000);
    return steps.failure();
}

// The window shown and holding the keyboard, which without a window manager only it asks for.
inline bool shownActive(QWidget *window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Why a test of menus on the X server cannot run here; empty when it can.
inline QString unrunnableHere()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("needs an X server: run under xvfb-run");
    if (xdotool().isEmpty())
        return QStringLiteral("needs xdotool to type and click through the X server");
    return QString();
}

// The rows a test is listed with in a table of places, by default scripts/menus_listed.txt,
// the table of every place that makes a menu (scripts/check_menus.py keeps it whole), in the
// list's order.
inline QStringList listedRows(const QString &test, const QString &list = QStringLiteral("scripts/menus_listed.txt"))
{
    QStringList rows;
    QFile file(vtltest::sourcePath(qPrintable(list)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || !line.front().isSpace() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QString entry = line.trimmed();
        const qsizetype colon = entry.indexOf(QStringLiteral(": "));
        if (colon < 0 || entry.left(colon) != test)
            continue;
        const QStringList named = entry.mid(colon + 2).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &row : named) {
            if (!rows.contains(row.trimmed()))
                rows.append(row.trimmed());
        }
    }
    return rows;
}

inline QStringList sortedRows(const QString &test, const QString &list = QStringLiteral("scripts/menus_listed.txt"))
{
    QStringList rows = listedRows(test, list);
    rows.sort();
    return rows;
}

// A test's table: a row for each menu the test is listed with. Each way of closing the menus
// has a test function of its own: one function's rows together must end within QtTest's limit.
inline void addMenuRows(const QString &test)
{
    QTest::addColumn<QString>("menu");
    for (const QString &menu : listedRows(test))
        QTest::newRow(qPrintable(menu)) << menu;
}

// What scripts/check_menus.py says of the checkout, when it finds a place that makes a menu
// and is not listed (or a listed one that is gone); empty when every place is listed. Null
// when there is no Python to run it.
inline std::optional<QString> menuListProblems()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return std::nullopt;
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(python, {vtltest::sourcePath("scripts/check_menus.py"), vtltest::sourcePath()});
    if (!check.waitForFinished(120000))
        return QStringLiteral("the check did not finish");
    const QString said = QString::fromUtf8(check.readAll());
    return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0 ? QString() : said;
}

} // namespace menutrip
