/*
 * Checks the spin box family: its shape, stepping, error state, read-only layout, flyout, context
 * menu, arrow icons and focus policy. For tests that cover the whole family, make builds a box
 * from its type name and wrap hides the concrete type behind a Member, so the same steps run on
 * all ten types. Plain types carry two buttons, compact ones a single button and a flyout. The
 * theme is shared by the whole process, so a test that changes it must set it back to light. Tests
 * that depend on focus or real sizes show a window first.
 */
#include "kit/common/thememanager.h"
#include "kit/components/edit/editmenus.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/edit/edittestkit.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace SableQt;

namespace {

using edittest::focusInWindow;

// Uniform access to the ten members of the family.
struct Member
{
    // Not owned: the parent handed to make deletes the box. The functions below exist because
    // QAbstractSpinBox does not declare the kit's own methods.
    QAbstractSpinBox *box = nullptr;
    std::function<void(bool)> setError;
    std::function<bool()> isError;
    std::function<void(bool)> setReadOnly;
    // The two kinds are told apart by null pointers: up and down return null for a compact box,
    // compact and flyout return null for a plain one. Check before use.
    std::function<SpinButton *()> up;
    std::function<SpinButton *()> down;
    std::function<CompactSpinButton *()> compact;
    std::function<Flyout *()> flyout;
};

// Works for any type that has these method names, without a common kit base class. The lambdas
// keep the raw pointer, so a Member must not be used after its box is deleted.
template<typename T>
Member wrap(T *box)
{
    Member m;
    m.box = box;
    m.setError = [box](bool e) { box->setError(e); };
    m.isError = [box] { return box->isError(); };
    m.setReadOnly = [box](bool r) { box->setReadOnly(r); };
    m.up = [box] { return box->upButton(); };
    m.down = [box] { return box->downButton(); };
    m.compact = [box] { return box->compactButton(); };
    m.flyout = [box] { return box->flyout(); };
    return m;
}

// The names are those in the familyShape_data table, and each must equal the "sqw" property of the
// type built, which familyShape compares.
Member make(const QString &name, QWidget *parent)
{
    if (name == QLatin1String("SpinBox"))
        return wrap(new SpinBox(parent));
    if (name == QLatin1String("DoubleSpinBox"))
        return wrap(new DoubleSpinBox(parent));
    if (name == QLatin1String("DateEdit"))
        return wrap(new DateEdit(parent));
    if (name == QLatin1String("TimeEdit"))
        return wrap(new TimeEdit(parent));
    if (name == QLatin1String("DateTimeEdit"))
        return wrap(new DateTimeEdit(parent));
    if (name == QLatin1String("CompactSpinBox"))
        return wrap(new CompactSpinBox(parent));
    if (name == QLatin1String("CompactDoubleSpinBox"))
        return wrap(new CompactDoubleSpinBox(parent));
    if (name == QLatin1String("CompactDateEdit"))
        return wrap(new CompactDateEdit(parent));
    if (name == QLatin1String("CompactTimeEdit"))
        return wrap(new CompactTimeEdit(parent));
    // Reached by any name not matched above, so a new type needs its own test before this line.
    return wrap(new CompactDateTimeEdit(parent));
}

// Looks at direct children only, so a line edit nested deeper in the box is not taken by mistake.
// Returns null if there is none.
QLineEdit *innerEdit(QAbstractSpinBox *box)
{
    return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class TestSpinBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    // Runs after every test, failed ones included. A popup left open would otherwise be the one
    // that activePopupWidget() hands to the next test. The loop goes on until no popup is active,
    // since closing one can uncover another.
    void cleanup()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // StrongFocus accepts Tab and click, and WheelFocus adds the wheel. The policy column is an
    // int, so the test casts the box's own policy before comparing.
    void wheelFocusFollowsWhereTheFieldSits_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("policy");
        QTest::newRow("in a plain window") << QStringLiteral("plain") << int(Qt::WheelFocus);
        QTest::newRow("in a scroll area's content") << QStringLiteral("content") << int(Qt::StrongFocus);
        QTest::newRow("deep in the content") << QStringLiteral("deep") << int(Qt::StrongFocus);
        QTest::newRow("on the area's corner, which does not scroll") << QStringLiteral("corner") << int(Qt::WheelFocus);
        QTest::newRow("moved out of the content") << QStringLiteral("moved out") << int(Qt::WheelFocus);
        QTest::newRow("no focus asked by its maker") << QStringLiteral("no focus") << int(Qt::NoFocus);
    }

    // In scrolled content the wheel may not put the focus in a field (a click or Tab does);
    // elsewhere the field keeps Qt's policy, and a maker's own policy stays.
    void wheelFocusFollowsWhereTheFieldSits()
    {
        QFETCH(QString, place);
        QFETCH(int, policy);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *area = new ScrollArea(&window);
        layout->addWidget(area);
        // "inner" adds a level between the content and the box, so the "deep" row shows that the
        // scroll area is found through more than the direct parent.
        auto *content = new QWidget;
        auto *inner = new QWidget(content);
        area->setWidget(content);
        // The box starts as a child of the window, which is already the right place for the
        // "plain" row, so no branch below handles it.
        auto *box = new SpinBox(&window);
        if (place == QLatin1String("content") || place == QLatin1String("moved out") || place == QLatin1String("no focus"))
            box->setParent(content);
        else if (place == QLatin1String("deep"))
            box->setParent(inner);
        else if (place == QLatin1String("corner"))
            area->setCornerWidget(box);
        if (place == QLatin1String("no focus"))
            box->setFocusPolicy(Qt::NoFocus);
        window.show();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (place == QLatin1String("moved out")) {
            // Checked before the move, so that the WheelFocus expected at the end proves the
            // policy was restored and not merely never changed.
            QCOMPARE(box->focusPolicy(), Qt::StrongFocus);
            // setParent hides a widget, so the box has to be shown again after the move.
            box->setParent(&window);
            box->show();
        }
        QCOMPARE(int(box->focusPolicy()), policy);
    }

    // Also feeds the read-only test. The row label, the name given to make and the expected "sqw"
    // value are the same string.
    void familyShape_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("compact");
        for (const char *n : {"SpinBox", "DoubleSpinBox", "DateEdit", "TimeEdit", "DateTimeEdit"})
            QTest::newRow(n) << QString::fromLatin1(n) << false;
        for (const char *n :
             {"CompactSpinBox", "CompactDoubleSpinBox", "CompactDateEdit", "CompactTimeEdit", "CompactDateTimeEdit"})
            QTest::newRow(n) << QString::fromLatin1(n) << true;
    }

    void familyShape()
    {
        QFETCH(QString, name);
        QFETCH(bool, compact);
        QWidget window;
        Member m = make(name, &window);
        QCOMPARE(m.box->property("sqw").toString(), name);
        QCOMPARE(m.box->height(), 33);
        QCOMPARE(m.box->buttonSymbols(), QAbstractSpinBox::NoButtons);
        QCOMPARE(m.box->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(m.box->font().pixelSize(), 14);
        // The pointers are turned into bool, so these four lines check which parts exist: a plain
        // box has up and down, a compact one has the single button and the flyout.
        QCOMPARE(bool(m.up()), !compact);
        QCOMPARE(bool(m.down()), !compact);
        QCOMPARE(bool(m.compact()), compact);
        QCOMPARE(bool(m.flyout()), compact);
        if (compact) {
            // The same flyout is opened again and again during the life of the box, so closing it
            // must not delete it.
            QVERIFY(!m.flyout()->isDeleteOnClose());
            QVERIFY(!m.flyout()->popupMode());
            QCOMPARE(m.compact()->size(), QSize(26, 33));
        } else {
            QCOMPARE(m.up()->size(), QSize(31, 23));
            QCOMPARE(m.up()->iconType(), SpinIconType::Up);
            QCOMPARE(m.down()->iconType(), SpinIconType::Down);
        }
    }

    // A new box is not in error, so setError(false) changes nothing and stays silent. Of the two
    // setError(true) calls only the first is a change, which gives one signal.
    void errorSignalsOnlyChanges()
    {
        SpinBox box;
        QSignalSpy spy(&box, &SpinBox::errorChanged);
        box.setError(false);
        QCOMPARE(spy.count(), 0);
        box.setError(true);
        box.setError(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QVERIFY(box.isError());
    }

    void focusBandIsAccentOrCritical()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new SpinBox(&window);
        layout->addWidget(box);
        window.resize(240, 60);
        QVERIFY(focusInWindow(&window, box));
        // The middle of the lowest pixel row: for a height of 33, y is 32.
        const QPoint probe(box->width() / 2, box->height() - 1);
        box->setError(true);
        const QColor seen = box->grab().toImage().pixelColor(probe);
        // Each channel may be off by up to 15, which leaves room for blending: red from 181 to 211
        // around 0xc4 (196), green from 28 to 58 around 0x2b (43). Blue is not checked.
        QVERIFY2(std::abs(seen.red() - 0xc4) < 16 && std::abs(seen.green() - 0x2b) < 16, qPrintable(seen.name()));
    }

    void buttonsStepTheValue()
    {
        SpinBox box;
        box.setRange(0, 10);
        box.setValue(5);
        box.upButton()->click();
        QCOMPARE(box.value(), 6);
        box.downButton()->click();
        box.downButton()->click();
        QCOMPARE(box.value(), 4);
        // At the upper end of the range a step does nothing: the value stays 10 and does not wrap
        // to 0.
        box.setValue(10);
        box.upButton()->click();
        QCOMPARE(box.value(), 10);

        DateEdit date;
        date.setDate(QDate(2026, 12, 17));
        // A step changes the current section, so the day must be chosen first for 17 to become 18.
        date.setCurrentSection(QDateTimeEdit::DaySection);
        date.upButton()->click();
        QCOMPARE(date.date(), QDate(2026, 12, 18));
    }

    void readOnlyHidesButtonsAndWidensTheText_data()
    {
        familyShape_data();
    }

    // Measures the inner line edit before and after. The gain is the difference in right padding,
    // 80 - 10 = 70 pixels with two buttons and 26 - 10 = 16 with one, and does not depend on the
    // box being 240 wide. Going back to editable must restore the first width exactly.
    void readOnlyHidesButtonsAndWidensTheText()
    {
        QFETCH(QString, name);
        QFETCH(bool, compact);
        QWidget window;
        Member m = make(name, &window);
        m.box->resize(240, 33);
        window.show();
        // The width is read only once the window is on screen, when the layout has given the line
        // edit its final size.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLineEdit *edit = innerEdit(m.box);
        QVERIFY(edit);
        const int normalWidth = edit->width();
        m.setReadOnly(true);
        QVERIFY(m.box->isReadOnly());
        QCOMPARE(m.box->property("symbolVisible").toBool(), false);
        if (compact) {
            QVERIFY(m.compact()->isHidden());
        } else {
            QVERIFY(m.up()->isHidden());
            QVERIFY(m.down()->isHidden());
        }
        // The right padding goes from 80 (26 compact) to 10.
        QCOMPARE(edit->width() - normalWidth, compact ? 16 : 70);
        m.setReadOnly(false);
        QCOMPARE(edit->width(), normalWidth);
        if (compact)
            QVERIFY(!m.compact()->isHidden());
        else
            QVERIFY(!m.up()->isHidden() && !m.down()->isHidden());
    }

    void compactFlyoutFollowsTheFocus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new CompactSpinBox(&window);
        auto *other = new SpinBox(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        box->setValue(3);
        // Focus begins on the other field, so that the later setFocus() on the compact box is a
        // real change of focus and the flyout is known to start hidden.
        QVERIFY(focusInWindow(&window, other));
        QVERIFY(!box->flyout()->isVisible());

        box->setFocus();
        QTRY_VERIFY(box->flyout()->isVisible());
        // The flyout's buttons act on the box that owns it: up takes 3 to 4, then two downs take
        // it to 2.
        auto *view = qobject_cast<SpinFlyoutView *>(box->flyout()->view());
        QVERIFY(view);
        view->upButton()->click();
        QCOMPARE(box->value(), 4);
        view->downButton()->click();
        view->downButton()->click();
        QCOMPARE(box->value(), 2);

        // Focus inside the flyout keeps it; focus elsewhere hides it. Without a window manager the
        // windows are activated by hand.
        view->upButton()->setFocusPolicy(Qt::StrongFocus);
        QApplication::setActiveWindow(box->flyout());
        view->upButton()->setFocus();
        // Lets pending focus events run first; without this the check below could pass before a
        // wrong hide had its chance to happen.
        QCoreApplication::processEvents();
        QVERIFY(box->flyout()->isVisible());
        QApplication::setActiveWindow(&window);
        other->setFocus();
        QTRY_VERIFY(!box->flyout()->isVisible());

        // The focus is on the other field here and click() does not move it, so the button must
        // open the flyout by itself.
        box->compactButton()->click();
        QVERIFY(box->flyout()->isVisible());
        // Hiding the symbol must also close a flyout that is already open. Read-only mode turns
        // the same property off.
        box->setSymbolVisible(false);
        QVERIFY(!box->flyout()->isVisible());
    }

    void readOnlyCompactOpensNoFlyout()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new CompactDoubleSpinBox(&window);
        auto *other = new SpinBox(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        box->setReadOnly(true);
        QVERIFY(focusInWindow(&window, other));
        box->setFocus();
        // Waits until the focus has really arrived; otherwise the flyout might be hidden only
        // because nothing had happened yet.
        QTRY_VERIFY(box->hasFocus());
        QVERIFY(!box->flyout()->isVisible());
        // The button is hidden in read-only mode, but click() can still be called from code, so
        // the box must also refuse to open the flyout on this path.
        box->compactButton()->click();
        QVERIFY(!box->flyout()->isVisible());
    }

    void rightClickShowsTheKitMenu()
    {
        SpinBox box;
        box.setValue(42);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // With the CustomContextMenu policy Qt reports a right click through this signal, so
        // emitting it stands for the click without mouse events.
        Q_EMIT box.customContextMenuRequested(QPoint(5, 5));
        // The cast gives null both when no popup is open and when the popup is of another type, so
        // one check covers both cases.
        auto *menu = qobject_cast<LineEditMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->lineEdit(), innerEdit(&box));
        QCOMPARE(menu->animationType(), MenuAnimationType::FadeInDropDown);
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        // The menu deletes itself on close and leaves the raw pointer dangling, so only the guard
        // may be read afterwards.
        QPointer<LineEditMenu> guard(menu);
        menu->close();
        QTRY_VERIFY(!guard);
    }

    // The path is worked out from the theme at the moment of the call, so a switch of theme takes
    // effect on the next draw without any object being told.
    void iconFollowsTheThemeOnEveryDraw()
    {
        ThemeManager::instance()->setTheme(Theme::Light);
        QCOMPARE(spinIconPath(SpinIconType::Up), QStringLiteral(":/qsablewidgets/images/spin_box/Up_black.svg"));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(spinIconPath(SpinIconType::Down), QStringLiteral(":/qsablewidgets/images/spin_box/Down_white.svg"));

        // A white arrow on a black picture in the dark theme, a black one on white in the light.
        QImage dark(20, 20, QImage::Format_ARGB32);
        dark.fill(Qt::black);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&dark);
            drawSpinIcon(&p, SpinIconType::Up, QRectF(2, 2, 16, 16));
        }
        // Takes the brightest pixel of the whole picture, so the test does not depend on where the
        // arrow's strokes fall. The black background counts as 0, and so would a black arrow; only
        // a light one gets past 200 of 255.
        int brightest = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                brightest = std::max(brightest, qGray(dark.pixel(x, y)));
        QVERIFY(brightest > 200);
        ThemeManager::instance()->setTheme(Theme::Light);
    }
};

QTEST_MAIN(TestSpinBox)
#include "tst_spinbox.moc"
