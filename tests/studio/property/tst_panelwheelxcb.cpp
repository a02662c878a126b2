// The mouse wheel over the designer's property panel on a real X server, as a user scrolls a
// long form: the fields the pointer passes (a font size, a Modbus slave id and address, a
// drop-down) keep their values and the project stays as it was, while the panel scrolls; a
// field the user clicked into takes the wheel. The wheel goes through the server (xdotool),
// since only a real wheel is handed from a field on to the panel. Run under xvfb-run; on any
// other platform it skips.
#include "core/project/project.h"
#include "kit/common/thememanager.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/kittest.h"
#include "kit/menuroundtrip.h"
#include "studio/app/startup.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/property/propertyeditor.h"

#include <QAbstractSpinBox>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>

namespace panelwheel {

const char *const kWheelWidgets = R"([
  {"id":"level","type":"NumericDisplay","geometry":{"x":20,"y":20,"w":240,"h":100},
   "properties":{"title":"Level","fontSize":28}},
  {"id":"write","type":"PushButton","geometry":{"x":20,"y":160,"w":160,"h":40},
   "properties":{"text":"Write","commandMode":"Modbus","mbSlave":3,"mbAddress":100,
                 "mbFunc":"06 写单寄存器","mbDataType":"uint16"}}
])";

// The page as a user has it, the panel holding the form of one widget.
struct Page
{
    Page()
    {
        vtl::Project project;
        project.widgets = QJsonDocument::fromJson(kWheelWidgets).array();
        loaded = page.loadProject(project);
        page.setWindowFlag(Qt::FramelessWindowHint);
        page.setGeometry(0, 0, 1400, 440);
    }

    vtl::PropertyEditor *panel() const { return page.propertyEditor(); }
    int scrolled() const { return panel()->verticalScrollBar()->value(); }
    QByteArray widgets() const { return QJsonDocument(page.currentProject().widgets).toJson(QJsonDocument::Compact); }

    // The row's field in the middle of the panel's view, with room to scroll either way.
    QWidget *fieldInView(const QString &key)
    {
        QWidget *field = panel()->rows.value(key).editor;
        if (!field || !field->isVisible())
            return nullptr;
        QScrollBar *bar = panel()->verticalScrollBar();
        const int at = field->mapTo(panel()->widget(), QPoint(0, field->height() / 2)).y();
        bar->setValue(at - panel()->viewport()->height() / 2);
        if (bar->value() - bar->minimum() < 40 || bar->maximum() - bar->value() < 40)
            return nullptr;
        return settled() ? field : nullptr;
    }

    // The panel's smooth scroll has run out and its position stays.
    bool settled() const
    {
        SableQt::SmoothScrollEngine *engine = panel()->scrollDelegate()->engine(Qt::Vertical);
        int last = scrolled();
        QElapsedTimer still;
        still.start();
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QTest::qWait(20);
            if (scrolled() != last || engine->isRunning()) {
                last = scrolled();
                still.restart();
            } else if (still.elapsed() > 300) {
                return true;
            }
        }
        return false;
    }

    vtl::DesignerPage page;
    bool loaded = false;
};

// A property as the project stores it, of a top-level widget.
int storedValue(const QJsonArray &widgets, const QString &id, const QString &key)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        if (widget.value(QStringLiteral("id")).toString() == id)
            return widget.value(QStringLiteral("properties")).toObject().value(key).toInt(-1);
    }
    return -1;
}

// The point a user wheels over: the field's text, clear of its step buttons.
QPoint over(QWidget *field)
{
    if (qobject_cast<QAbstractSpinBox *>(field))
        return field->mapToGlobal(QPoint(24, field->height() / 2));
    return menutrip::centreOf(field);
}

} // namespace panelwheel

class TestPanelWheelXcb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = menutrip::unrunnableHere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // As the Studio starts.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        vtl::installStudioEditors();
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
    }

    void passedOver_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("stored");
        // -1: a drop-down, which never steps under the wheel.
        QTest::newRow("font size") << QStringLiteral("level") << QStringLiteral("fontSize") << 28;
        QTest::newRow("Modbus slave id") << QStringLiteral("write") << QStringLiteral("mbSlave") << 3;
        QTest::newRow("Modbus address") << QStringLiteral("write") << QStringLiteral("mbAddress") << 100;
        QTest::newRow("drop-down") << QStringLiteral("write") << QStringLiteral("mbFunc") << -1;
    }

    // Five notches over the field scroll the panel and change nothing; once the user has
    // clicked into a number field, a notch steps it, into the project.
    void passedOver()
    {
        QFETCH(QString, widget);
        QFETCH(QString, key);
        QFETCH(int, stored);
        panelwheel::Page page;
        QVERIFY(page.loaded);
        QVERIFY(menutrip::shownActive(&page.page));
        QVERIFY(QTest::qWaitFor([&] { return !page.page.isBusy() && page.page.scene()->itemById(widget); }));
        page.page.selectWidget(widget);
        QWidget *field = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (field = page.fieldInView(key)) != nullptr; }));
        const QByteArray before = page.widgets();
        const int changes = page.page.history().index();
        const int top = page.scrolled();

        menutrip::wheelAt(panelwheel::over(field), -5);
        QVERIFY(page.settled());
        QTest::qWait(200);
        QCOMPARE(page.widgets(), before);
        QCOMPARE(page.page.history().index(), changes);
        QVERIFY2(page.scrolled() > top, qPrintable(QStringLiteral("scrolled from %1 to %2").arg(top).arg(page.scrolled())));

        if (stored < 0)
            return;
        QVERIFY(QTest::qWaitFor([&] { return (field = page.fieldInView(key)) != nullptr; }));
        menutrip::clickAt(panelwheel::over(field));
        QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }));
        menutrip::wheelAt(panelwheel::over(field), 1);
        const auto storedNow = [&] { return panelwheel::storedValue(page.page.currentProject().widgets, widget, key); };
        QVERIFY(QTest::qWaitFor([&] { return storedNow() == stored + 1; }));
    }
};

QTEST_MAIN(TestPanelWheelXcb)
#include "tst_panelwheelxcb.moc"
