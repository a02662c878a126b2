// The mouse wheel over the kit's fields on a real X server, as a user turns it: a field in a
// scroll area's content takes it only once the focus is in it, otherwise the area scrolls;
// a field outside any scroll area takes it as before. The wheel goes through the server
// (xdotool), since only a real wheel is handed from the field on to its parents. Run under
// xvfb-run; on any other platform it skips.
#include "kit/common/thememanager.h"
#include "kit/components/basic/slider.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/view/itemviews.h"
#include "kit/kittest.h"
#include "kit/menuroundtrip.h"

#include <QAbstractSpinBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace SableQt;

namespace fieldwheel {

using Make = std::function<QWidget *(QWidget *)>;

template<class Box>
Make spinLike()
{
    return [](QWidget *parent) -> QWidget * { return new Box(parent); };
}

// What the field shows the user, which a wheel that it took changes.
QString shown(QWidget *field)
{
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        return spin->text();
    if (auto *slider = qobject_cast<QAbstractSlider *>(field))
        return QString::number(slider->value());
    if (auto *combo = qobject_cast<ComboBox *>(field))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text();
    return QString();
}

// The field with a value in the middle of its range, so a step either way shows.
void setMiddle(QWidget *field)
{
    if (auto *spin = qobject_cast<QSpinBox *>(field)) {
        spin->setRange(0, 100);
        spin->setValue(50);
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(field)) {
        spin->setRange(0, 100);
        spin->setValue(50);
    } else if (auto *edit = qobject_cast<QDateTimeEdit *>(field)) {
        edit->setDateTime(QDateTime(QDate(2024, 6, 15), QTime(12, 30)));
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(field)) {
        slider->setRange(0, 100);
        slider->setValue(50);
    } else if (auto *combo = qobject_cast<ComboBox *>(field)) {
        combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        combo->setCurrentIndex(1);
    } else if (auto *combo = qobject_cast<EditableComboBox *>(field)) {
        combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        combo->setCurrentIndex(1);
    }
    if (auto *slider = qobject_cast<QSlider *>(field))
        slider->setFixedWidth(240);
}

// A long form in a kit scroll area, the field in its middle and the area scrolled so the
// field stands in the middle of the view, with room to scroll either way.
struct ScrolledForm
{
    explicit ScrolledForm(const Make &make)
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(40, 40, 420, 400);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new ScrollArea(&window);
        layout->addWidget(area);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addSpacing(900);
        field = make(content);
        setMiddle(field);
        column->addWidget(field, 0, Qt::AlignLeft);
        column->addSpacing(1800);
        area->setWidget(content);
    }

    bool shownAt()
    {
        if (!menutrip::shownActive(&window))
            return false;
        area->verticalScrollBar()->setValue(field->y() - 150);
        return QTest::qWaitFor([this] { return field->visibleRegion().boundingRect() == field->rect(); });
    }

    int scrolled() const { return area->verticalScrollBar()->value(); }

    QWidget window;
    ScrollArea *area = nullptr;
    QWidget *field = nullptr;
};

// The area's smooth scroll has run out and its position stays.
bool settled(ScrollArea *area)
{
    SmoothScrollEngine *engine = area->scrollDelegate()->engine(Qt::Vertical);
    int last = area->verticalScrollBar()->value();
    QElapsedTimer still;
    still.start();
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTest::qWait(20);
        const int now = area->verticalScrollBar()->value();
        if (now != last || engine->isRunning()) {
            last = now;
            still.restart();
        } else if (still.elapsed() > 300) {
            return true;
        }
    }
    return false;
}

// The field's value a little after the wheel, once the X server has handed everything over.
QString afterWheel(QWidget *field, const QString &before)
{
    // Most often nothing changes: the wait runs out.
    const bool changed = QTest::qWaitFor([&] { return shown(field) != before; }, 600);
    Q_UNUSED(changed)
    return shown(field);
}

// The point of the field that a user wheels over: its text, clear of the step buttons.
QPoint over(QWidget *field)
{
    if (qobject_cast<QAbstractSpinBox *>(field))
        return field->mapToGlobal(QPoint(24, field->height() / 2));
    return menutrip::centreOf(field);
}

} // namespace fieldwheel

class TestFieldWheelXcb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = menutrip::unrunnableHere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void fields_data()
    {
        QTest::addColumn<fieldwheel::Make>("make");
        // Whether the field steps under the wheel once it has the focus.
        QTest::addColumn<bool>("steps");
        QTest::newRow("spin box") << fieldwheel::spinLike<SpinBox>() << true;
        QTest::newRow("decimal spin box") << fieldwheel::spinLike<DoubleSpinBox>() << true;
        QTest::newRow("date edit") << fieldwheel::spinLike<DateEdit>() << true;
        QTest::newRow("time edit") << fieldwheel::spinLike<TimeEdit>() << true;
        QTest::newRow("date and time edit") << fieldwheel::spinLike<DateTimeEdit>() << true;
        QTest::newRow("compact spin box") << fieldwheel::spinLike<CompactSpinBox>() << true;
        QTest::newRow("compact decimal spin box") << fieldwheel::spinLike<CompactDoubleSpinBox>() << true;
        QTest::newRow("compact date edit") << fieldwheel::spinLike<CompactDateEdit>() << true;
        QTest::newRow("compact time edit") << fieldwheel::spinLike<CompactTimeEdit>() << true;
        QTest::newRow("compact date and time edit") << fieldwheel::spinLike<CompactDateTimeEdit>() << true;
        QTest::newRow("slider") << fieldwheel::Make([](QWidget *p) -> QWidget * { return new Slider(Qt::Horizontal, p); })
                                << true;
        QTest::newRow("clickable slider")
            << fieldwheel::Make([](QWidget *p) -> QWidget * { return new ClickableSlider(Qt::Horizontal, p); }) << true;
        // The drop-downs never step under the wheel: they open a list.
        QTest::newRow("drop-down") << fieldwheel::spinLike<ComboBox>() << false;
        QTest::newRow("editable drop-down") << fieldwheel::spinLike<EditableComboBox>() << false;
    }

    // Passed over, the field keeps its value and the form scrolls; with the focus in it, the
    // field takes the wheel and the form stays.
    void fields()
    {
        QFETCH(fieldwheel::Make, make);
        QFETCH(bool, steps);
        fieldwheel::ScrolledForm form(make);
        QVERIFY(form.shownAt());
        const QString value = fieldwheel::shown(form.field);
        const int top = form.scrolled();

        menutrip::wheelAt(fieldwheel::over(form.field), -3);
        QVERIFY(fieldwheel::settled(form.area));
        QCOMPARE(fieldwheel::afterWheel(form.field, value), value);
        QVERIFY2(form.scrolled() > top, qPrintable(QStringLiteral("scrolled from %1 to %2").arg(top).arg(form.scrolled())));
        QVERIFY(!form.field->hasFocus());

        // Brought back under the pointer, and given the focus as by a click.
        form.area->verticalScrollBar()->setValue(top);
        QVERIFY(fieldwheel::settled(form.area));
        form.field->setFocus(Qt::MouseFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return form.field->hasFocus(); }));
        menutrip::wheelAt(fieldwheel::over(form.field), 1);
        QVERIFY(fieldwheel::settled(form.area));
        if (steps)
            QVERIFY(fieldwheel::afterWheel(form.field, value) != value);
        else
            QCOMPARE(fieldwheel::afterWheel(form.field, value), value);
        if (steps)
            QCOMPARE(form.scrolled(), top);
    }

    // The wheel alone puts no focus in a field of a scrolled form, where it would then take
    // the next notch.
    void theWheelGivesNoFocus()
    {
        fieldwheel::ScrolledForm form(fieldwheel::spinLike<SpinBox>());
        QVERIFY(form.shownAt());
        const int top = form.scrolled();
        for (int i = 0; i < 3; ++i) {
            form.area->verticalScrollBar()->setValue(top);
            QVERIFY(fieldwheel::settled(form.area));
            menutrip::wheelAt(fieldwheel::over(form.field), -1);
            QVERIFY(fieldwheel::settled(form.area));
            QVERIFY(!form.field->hasFocus());
        }
        QCOMPARE(fieldwheel::shown(form.field), QStringLiteral("50"));
    }

    // A field in a table's cell stands in a scroll area too: passed over, the table scrolls.
    void aFieldInATableCell()
    {
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(40, 40, 420, 300);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *table = new TableWidget(&window);
        layout->addWidget(table);
        table->setRowCount(60);
        table->setColumnCount(1);
        table->horizontalHeader()->setStretchLastSection(true);
        auto *spin = new SpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        table->setCellWidget(3, 0, spin);
        QVERIFY(menutrip::shownActive(&window));
        QVERIFY(QTest::qWaitFor([&] { return spin->isVisible(); }));
        const int top = table->verticalScrollBar()->value();
        menutrip::wheelAt(fieldwheel::over(spin), -2);
        QTest::qWait(800);
        QCOMPARE(spin->value(), 50);
        QVERIFY(table->verticalScrollBar()->value() > top);
    }

    // Outside any scroll area nothing is scrolled instead: the field takes the wheel as Qt
    // gives it, with or without the focus.
    void outsideAScrollArea_data() { fields_data(); }
    void outsideAScrollArea()
    {
        QFETCH(fieldwheel::Make, make);
        QFETCH(bool, steps);
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(40, 40, 420, 200);
        auto *layout = new QVBoxLayout(&window);
        auto *other = new SpinBox(&window);
        layout->addWidget(other);
        QWidget *field = make(&window);
        fieldwheel::setMiddle(field);
        layout->addWidget(field, 0, Qt::AlignLeft);
        QVERIFY(menutrip::shownActive(&window));
        other->setFocus();
        const QString value = fieldwheel::shown(field);
        menutrip::wheelAt(fieldwheel::over(field), 1);
        if (steps)
            QVERIFY(fieldwheel::afterWheel(field, value) != value);
        else
            QCOMPARE(fieldwheel::afterWheel(field, value), value);
        QCOMPARE(other->value(), 0);
    }
};

QTEST_MAIN(TestFieldWheelXcb)
#include "tst_fieldwheelxcb.moc"
