// The widget base: typed property reads with catalog defaults, when properties are applied
// again, the quality badge, and attachment to a page's run-time context.
#include "runtime/hmi/hmiwidget.h"

#include "core/command/commandresult.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/tooltip/tooltip.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "core/command/encodedcommand.h"
#include "core/project/project.h"
#include "kit/components/edit/combobox.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/periodicsender.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "kit/kittest.h"
#include "runtime/hmi/hmitestkit.h"
#include "runtime/hubtestkit.h"

using namespace vtl;
using hmitest::ProbeWidget;
using hmitest::metaOf;
using hmitest::bytesTo;

namespace {

// A context with one connected fake link under the card "c1".
struct LinkedPage
{
    // The context is a member, so it lives as long as the page. A widget declared after the page
    // in a test is destroyed before it and can still leave its context in order.
    RuntimeContext context;
    // A plain pointer for looking at what was written. The page does not delete the link.
    hubtest::FakeLink *link = nullptr;

    LinkedPage()
    {
        // The link is entered in the hub under its card first and connected afterwards, so by the
        // time a test runs, commands for "c1" have an open target.
        link = new hubtest::FakeLink(context.commHub());
        context.commHub()->addLink(link, QStringLiteral("c1"));
        link->connectNow();
    }
    // Starts a periodic job under the given key, as a widget with that id would. The command is
    // dereferenced without a check, so bytesTo has to yield one. The error text is dropped:
    // callers look at the returned bool.
    bool startJob(const QString &key)
    {
        const CommandResult result = bytesTo(QStringLiteral("c1"), "AB");
        QString error;
        return context.periodicSender()->start(key, key, *result.command, QStringLiteral("HEX"),
                                               context.commHub()->targetsFor(*result.command), 1000,
                                               {}, &error, {});
    }
};

// A project file in a folder of its own, loaded into the context.
QString loadProjectFile(RuntimeContext &context, const QString &folder)
{
    // The file has to exist on disk, because canonicalFilePath() gives an empty string for a path
    // that does not. A failed open returns an empty string as well, so a caller can check for both
    // at once. The canonical form matters where the temporary folder is reached through a symbolic
    // link.
    const QString path = folder + QStringLiteral("/project.orvp");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("{}");
    file.close();
    Project project;
    project.filePath = path;
    context.loadProject(project);
    return QFileInfo(path).canonicalFilePath();
}

// Builds the expected part of a settings key independently of the widget: the digest of the UTF-8
// bytes as 64 lower-case hex digits.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// Most tests use a ProbeWidget, which records the hooks the base class calls: how often properties
// were applied, which data states and periodic states arrived, and how often it was detached. The
// tests compare these records, so a hook called once too often fails as surely as one left out.
class TestHmiWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // QSettings() without arguments finds its store by these two names, so they are set before
        // the first use. The clear() then removes what an interrupted run may have left behind.
        QCoreApplication::setOrganizationName(QStringLiteral("VanteloTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_hmiwidget"));
        QSettings().clear();
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void cleanupTestCase()
    {
        QSettings().clear();
    }

    void attachTwiceRunsAttachedOnce()
    {
        RuntimeContext first;
        RuntimeContext second;
        // Declared before the widget and so destroyed after it: the widget keeps a pointer to the
        // log and may still be attached to write to it as it goes.
        QStringList log;
        ProbeWidget w(metaOf("Label"));
        w.setObjectName(QStringLiteral("w"));
        w.log = &log;
        w.attachRuntime(&first);
        // Attaching to the context it already has must do nothing. Running the hook again would
        // connect everything twice.
        w.attachRuntime(&first);
        QCOMPARE(log, QStringList{QStringLiteral("attach:w")});
        QCOMPARE(w.runtime(), &first);

        // Another context: the first is left before the second is joined.
        w.attachRuntime(&second);
        QCOMPARE(log, (QStringList{QStringLiteral("attach:w"), QStringLiteral("detach:w"), QStringLiteral("attach:w")}));
        QCOMPARE(w.runtime(), &second);

        // Null detaches.
        w.attachRuntime(nullptr);
        QVERIFY(!w.isAttached());
        // One detach came from the change of context and one from the null. The further call to
        // detachRuntime() finds nothing to leave and must not raise the count.
        QCOMPARE(w.detached, 2);
        w.detachRuntime();
        QCOMPARE(w.detached, 2);
    }

    void detachDropsTrackedConnections()
    {
        RuntimeContext context;
        ProbeWidget w(metaOf("Label"));
        w.attachRuntime(&context);
        int heard = 0;
        // The connection is handed to the widget, which cuts it on detaching. Without this a
        // widget taken off a page would go on reacting to the page's context.
        w.trackConnection(QObject::connect(&context, &RuntimeContext::activeChanged, &w, [&heard]() { ++heard; }));
        context.setActive(false);
        QCOMPARE(heard, 1);
        w.detachRuntime();
        context.setActive(false);
        QCOMPARE(heard, 1);
        // The project is reached through the context, so once that is gone the widget has an empty
        // object to offer and not the last one it saw.
        QVERIFY(w.projectJson().isEmpty());
    }

    void contextGoneReadsAsDetached()
    {
        // The widget is declared outside the block so that it outlives its context, the reverse of
        // the usual order. It must not keep a dangling pointer: each question asked below gets the
        // answer of a detached widget.
        ProbeWidget w(metaOf("PushButton"));
        {
            RuntimeContext context;
            w.attachRuntime(&context);
            QVERIFY(w.isAttached());
        }
        QVERIFY(!w.isAttached());
        QVERIFY(!w.runtime());
        QVERIFY(!w.isPeriodicActive());
        QVERIFY(!w.stopPeriodic());
        w.detachRuntime();
        // A hook for a context that no longer exists is not called.
        QCOMPARE(w.detached, 0);
    }

    void projectJsonWhileAttached()
    {
        RuntimeContext context;
        Project project;
        project.frameTemplates = QJsonObject{{QStringLiteral("t1"), QJsonObject{{QStringLiteral("name"), QStringLiteral("帧")}}}};
        context.loadProject(project);
        ProbeWidget w(metaOf("PushButton"));
        QVERIFY(w.projectJson().isEmpty());
        w.attachRuntime(&context);
        // The project was loaded before the widget attached, so the templates are read from the
        // context and do not depend on hearing the load.
        QCOMPARE(w.projectJson(), project.frameTemplates);
        w.detachRuntime();
        QVERIFY(w.projectJson().isEmpty());
    }

    void propertyChangeStopsThePeriodicJob()
    {
        LinkedPage page;
        ProbeWidget w(metaOf("PushButton"));
        // Adding the widget gives it the id "w1", which is also the key of its periodic job. That
        // key is how the widget tells its own job from others.
        page.context.addWidget(QStringLiteral("w1"), &w);
        w.attachRuntime(&page.context);
        QVERIFY(page.startJob(QStringLiteral("w1")));
        QVERIFY(w.isPeriodicActive());
        QVERIFY(!w.periodicStates.isEmpty());
        // Up to here the widget has heard that its job runs and has heard of no stop, so the
        // single false checked below can come from the property change alone.
        QVERIFY(!w.periodicStates.contains(false));
        // Another widget's job is not this widget's business.
        const qsizetype heard = w.periodicStates.size();
        QVERIFY(page.startJob(QStringLiteral("w2")));
        QCOMPARE(w.periodicStates.size(), heard);

        // A running job repeats the command it was started with. After a change of properties that
        // command may no longer be what the widget stands for, so the job ends, and just the one
        // under this widget's key.
        w.setProperties(QJsonObject{{QStringLiteral("text"), QStringLiteral("新")}});
        QVERIFY(!w.isPeriodicActive());
        QVERIFY(!page.context.periodicSender()->hasJob(QStringLiteral("w1")));
        QVERIFY(page.context.periodicSender()->hasJob(QStringLiteral("w2")));
        QCOMPARE(w.periodicStates.size(), heard + 1);
        QCOMPARE(w.periodicStates.last(), false);
        // stopPeriodic() tells whether there was a job to stop, and the property change has
        // already ended it.
        QVERIFY(!w.stopPeriodic());
    }

    void detachAndDestructionStopTheJob()
    {
        LinkedPage page;
        // Made on the heap so that it can be deleted while the context and its job table live on.
        auto *w = new ProbeWidget(metaOf("PushButton"));
        page.context.addWidget(QStringLiteral("w1"), w);
        w->attachRuntime(&page.context);
        QVERIFY(page.startJob(QStringLiteral("w1")));
        w->detachRuntime();
        QVERIFY(!page.context.periodicSender()->hasJob(QStringLiteral("w1")));

        w->attachRuntime(&page.context);
        QVERIFY(page.startJob(QStringLiteral("w1")));
        // Deleting without a detach first has to end the job too, otherwise it would go on sending
        // for a widget that no longer exists.
        delete w;
        QVERIFY(!page.context.periodicSender()->hasJob(QStringLiteral("w1")));
    }

    void typeWithoutIntervalHasNoJobConnections()
    {
        LinkedPage page;
        ProbeWidget w(metaOf("Label"));
        page.context.addWidget(QStringLiteral("w1"), &w);
        w.attachRuntime(&page.context);
        QVERIFY(page.startJob(QStringLiteral("w1")));
        // A Label has no interval property, so the base class does not connect it to the job
        // signals, and a job under its id goes unannounced.
        QVERIFY(w.periodicStates.isEmpty());
        // The job table still answers.
        QVERIFY(w.isPeriodicActive());
        QVERIFY(w.stopPeriodic());
        QVERIFY(!w.isPeriodicActive());
    }

    void requestSendOnlyWhileAttached()
    {
        LinkedPage page;
        ProbeWidget w(metaOf("PushButton"));
        page.context.addWidget(QStringLiteral("w1"), &w);
        int done = 0;
        // Without a context there is no way to send. The request is dropped and the callback is
        // not run, so a caller cannot mistake it for a finished send.
        w.requestSend(bytesTo(QStringLiteral("c1"), "12"), [&done]() { ++done; });
        QCOMPARE(done, 0);
        QVERIFY(page.link->written.isEmpty());

        w.attachRuntime(&page.context);
        w.requestSend(bytesTo(QStringLiteral("c1"), "12"), [&done]() { ++done; });
        QCOMPARE(page.link->written, QByteArrayList{QByteArray("12")});
        // The fake link takes the bytes at once, so the callback has already run when
        // requestSend() returns.
        QCOMPARE(done, 1);

        // A send that asks for confirmation waits for it.
        w.setProperties(QJsonObject{{QStringLiteral("confirmBeforeSend"), true}});
        w.requestSend(bytesTo(QStringLiteral("c1"), "34"), [&done]() { ++done; });
        QVERIFY(page.context.confirmationDialog());
        // Still the one earlier write: neither the bytes "34" nor the callback may get ahead of
        // the answer to the dialog.
        QCOMPARE(page.link->written.size(), 1);
        QCOMPARE(done, 1);
        // A page that becomes inactive takes its open question with it, so nobody can confirm a
        // send for a page that is no longer shown.
        page.context.setActive(false);
        QCOMPARE(page.context.confirmationDialog(), nullptr);
    }

    void uiStateKey()
    {
        QTemporaryDir dir;
        RuntimeContext context;
        const QString canonical = loadProjectFile(context, dir.path());
        QVERIFY(!canonical.isEmpty());
        ProbeWidget w(metaOf("PushButton"));
        context.addWidget(QStringLiteral("w1"), &w);
        // A detached widget has no project to look under and hands back the caller's fallback.
        QCOMPARE(w.loadUiState(QStringLiteral("mode"), 5).toInt(), 5); // detached
        w.attachRuntime(&context);
        w.saveUiState(QStringLiteral("mode"), 3);
        // The key is made of the digest of the project's canonical path, the widget type, the id
        // in hex and the name. For "w1" the bytes are 0x77 and 0x31, hence 7731. Changing any part
        // of this form would orphan the states users have already stored.
        const QString key = QStringLiteral("runtimeProjects/") + sha256Hex(canonical)
            + QStringLiteral("/PushButton/7731/mode");
        QCOMPARE(QSettings().value(key).toInt(), 3);
        QCOMPARE(w.loadUiState(QStringLiteral("mode"), 5).toInt(), 3);

        // A non-ASCII id is hex-encoded byte by byte from UTF-8.
        ProbeWidget other(metaOf("Label"));
        context.addWidget(QStringLiteral("温度"), &other);
        other.attachRuntime(&context);
        other.saveUiState(QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(QSettings().value(QStringLiteral("runtimeProjects/") + sha256Hex(canonical)
                                   + QStringLiteral("/Label/e6b8a9e5baa6/k")).toString(),
                 QStringLiteral("v"));
    }

    void uiStateWithoutFullKey()
    {
        RuntimeContext context;
        context.loadProject(Project()); // unsaved: no file
        ProbeWidget w(metaOf("PushButton"));
        context.addWidget(QStringLiteral("w9"), &w);
        w.attachRuntime(&context);
        // Other tests store keys in the same settings, so the check is that the list stays as it
        // was and not that it is empty.
        const QStringList before = QSettings().allKeys();
        w.saveUiState(QStringLiteral("mode"), 1);
        QCOMPARE(QSettings().allKeys(), before);
        // With no file there is no key, so saving did nothing and loading gives the fallback 8,
        // not the 1 just offered.
        QCOMPARE(w.loadUiState(QStringLiteral("mode"), 8).toInt(), 8);

        // With a file but no id.
        QTemporaryDir dir;
        loadProjectFile(context, dir.path());
        // This widget is attached but was not added to the context, so it has no id. A key without
        // one would be shared by all such widgets of its type.
        ProbeWidget anonymous(metaOf("PushButton"));
        anonymous.attachRuntime(&context);
        anonymous.saveUiState(QStringLiteral("mode"), 1);
        QCOMPARE(QSettings().allKeys(), before);
    }

    void uiStateKeptPerProjectFile()
    {
        QTemporaryDir a;
        QTemporaryDir b;
        RuntimeContext contextA;
        RuntimeContext contextB;
        loadProjectFile(contextA, a.path());
        loadProjectFile(contextB, b.path());
        // Type, id and name are the same in both projects, so the project's path is the one part
        // of the key that can keep 10 and 20 apart.
        ProbeWidget wa(metaOf("Label"));
        ProbeWidget wb(metaOf("Label"));
        contextA.addWidget(QStringLiteral("w1"), &wa);
        contextB.addWidget(QStringLiteral("w1"), &wb);
        wa.attachRuntime(&contextA);
        wb.attachRuntime(&contextB);
        wa.saveUiState(QStringLiteral("limit"), 10);
        wb.saveUiState(QStringLiteral("limit"), 20);
        QCOMPARE(wa.loadUiState(QStringLiteral("limit")).toInt(), 10);
        QCOMPARE(wb.loadUiState(QStringLiteral("limit")).toInt(), 20);

        // The same file opened again finds its value.
        RuntimeContext again;
        loadProjectFile(again, a.path());
        ProbeWidget w(metaOf("Label"));
        again.addWidget(QStringLiteral("w1"), &w);
        w.attachRuntime(&again);
        QCOMPARE(w.loadUiState(QStringLiteral("limit")).toInt(), 10);
    }

    void persistedControls()
    {
        QTemporaryDir dir;
        RuntimeContext context;
        loadProjectFile(context, dir.path());
        // Each call makes a new widget under the same id and destroys it afterwards, with the
        // controls gone before it. What one pass leaves for the next can therefore come through
        // the settings alone.
        auto run = [&](auto &&body) {
            ProbeWidget w(metaOf("Label"));
            context.addWidget(QStringLiteral("mon"), &w);
            w.attachRuntime(&context);
            body(w);
        };
        run([](ProbeWidget &w) {
            SableQt::ComboBox combo;
            combo.addItem(QStringLiteral("A"), QIcon(), QStringLiteral("a"));
            combo.addItem(QStringLiteral("B"), QIcon(), QStringLiteral("b"));
            QCheckBox check;
            check.setChecked(true);
            QSpinBox spin;
            spin.setRange(0, 10000);
            spin.setValue(100);
            // Each persist call works both ways: it puts a stored value into the control at once
            // and from then on stores the changes made to it.
            w.persistComboBox(&combo, QStringLiteral("displayMode"));
            w.persistCheckable(&check, QStringLiteral("autoScroll"));
            w.persistSpinBox(&spin, QStringLiteral("maxMessages"));
            // Nothing stored yet: the current choices stay.
            QCOMPARE(combo.currentIndex(), 0);
            QVERIFY(check.isChecked());
            QCOMPARE(spin.value(), 100);
            // These changes have to be stored as they happen, since the controls are destroyed at
            // the end of this block without a call to save.
            combo.setCurrentIndex(1);
            check.setChecked(false);
            spin.setValue(500);
        });
        run([](ProbeWidget &w) {
            SableQt::ComboBox combo;
            combo.addItem(QStringLiteral("A"), QIcon(), QStringLiteral("a"));
            combo.addItem(QStringLiteral("B"), QIcon(), QStringLiteral("b"));
            QCheckBox check;
            // The check box starts out checked and the spin box at 0, unlike what the first pass
            // stored, so the checks below can pass only if the stored values were put back.
            check.setChecked(true);
            QSpinBox spin;
            // The range is set before the value is restored. A spin box allows 0 to 99 by default
            // and would cut the stored 500 to 99.
            spin.setRange(0, 10000);
            w.persistComboBox(&combo, QStringLiteral("displayMode"));
            w.persistCheckable(&check, QStringLiteral("autoScroll"));
            w.persistSpinBox(&spin, QStringLiteral("maxMessages"));
            QCOMPARE(combo.currentIndex(), 1);
            QVERIFY(!check.isChecked());
            QCOMPARE(spin.value(), 500);
            // After detaching, changes are no longer stored.
            w.detachRuntime();
            // The 7 must not reach the settings. The next pass shows this by reading 500 again.
            spin.setValue(7);
        });
        run([](ProbeWidget &w) {
            SableQt::ComboBox combo;
            // The earlier passes stored the choice of the second item, and this box has just one
            // item with other data. An unknown choice must not leave the box without a selection.
            combo.addItem(QStringLiteral("C"), QIcon(), QStringLiteral("c"));
            QSpinBox spin;
            spin.setRange(0, 10000);
            w.persistSpinBox(&spin, QStringLiteral("maxMessages"));
            QCOMPARE(spin.value(), 500);
            // A stored choice no item carries leaves the current one.
            w.persistComboBox(&combo, QStringLiteral("displayMode"));
            QCOMPARE(combo.currentIndex(), 0);
        });
    }

    void typedReads_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<QString>("asString");
        // A bool is not read from text, not even from "1" or "true", although the same "1" does
        // read as the number 1.
        QTest::newRow("string 1") << QJsonValue("1") << false << 1 << 1.0 << "1";
        QTest::newRow("string true") << QJsonValue("true") << false << 0 << 0.0 << "true";
        QTest::newRow("number 1") << QJsonValue(1) << true << 1 << 1.0 << "1";
        QTest::newRow("number 0.0") << QJsonValue(0.0) << false << 0 << 0.0 << "0";
        QTest::newRow("string 12") << QJsonValue("12") << false << 12 << 12.0 << "12";
        // A text reads as an int only if the whole of it is an integer, so "12.5" gives 0 while
        // the double read gives 12.5. The stored number 12.9 in the next row is cut to 12 instead.
        QTest::newRow("string 12.5") << QJsonValue("12.5") << false << 0 << 12.5 << "12.5";
        QTest::newRow("number 12.9") << QJsonValue(12.9) << true << 12 << 12.9 << "12.9";
        // Cutting goes towards zero: -3.7 becomes -3 and not -4. As a bool it is true, like any
        // number here other than zero.
        QTest::newRow("number -3.7") << QJsonValue(-3.7) << true << -3 << -3.7 << "-3.7";
        // The other direction is closed as well: a stored true is 0 as a number and not 1, though
        // it has a text.
        QTest::newRow("bool true") << QJsonValue(true) << true << 0 << 0.0 << "true";
        QTest::newRow("bool false") << QJsonValue(false) << false << 0 << 0.0 << "false";
        QTest::newRow("not a number") << QJsonValue("abc") << false << 0 << 0.0 << "abc";
        // An array has no meaning as a single value, so each typed read falls back to false, zero
        // or an empty text instead of taking the first element.
        QTest::newRow("array") << QJsonValue(QJsonArray{1}) << false << 0 << 0.0 << "";
    }
    void typedReads()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, asBool);
        QFETCH(int, asInt);
        QFETCH(double, asDouble);
        QFETCH(QString, asString);
        // A key the catalog does not know keeps whatever it was given.
        ProbeWidget w(metaOf("Label"));
        w.setProperties(QJsonObject{{QStringLiteral("probe"), stored}});
        // The raw read returns the stored value with its type unchanged. The conversions happen in
        // the typed reads and alter nothing that is stored.
        QCOMPARE(w.property(QStringLiteral("probe")), stored);
        QCOMPARE(w.boolProperty(QStringLiteral("probe")), asBool);
        QCOMPARE(w.intProperty(QStringLiteral("probe")), asInt);
        QCOMPARE(w.doubleProperty(QStringLiteral("probe")), asDouble);
        QCOMPARE(w.stringProperty(QStringLiteral("probe")), asString);
    }

    void missingOrNullReadsTheCatalogDefault()
    {
        ProbeWidget w(metaOf("Label"));
        // Nothing stored yet: every catalog key reads its default.
        QCOMPARE(w.stringProperty(QStringLiteral("text")), QStringLiteral("标签"));
        QCOMPARE(w.intProperty(QStringLiteral("fontSize")), 14);

        w.setProperties(QJsonObject{{QStringLiteral("probe"), QJsonValue::Null}});
        w.setProperties(QJsonObject{{QStringLiteral("text"), QString()}});
        // An empty string is a stored value, not a missing one.
        QCOMPARE(w.stringProperty(QStringLiteral("text")), QString());
        // The object just applied names the text alone, yet the font size still reads as a number:
        // keys left out go back to their default and do not become null.
        QVERIFY(w.property(QStringLiteral("fontSize")).isDouble());

        // Neither stored nor known: null, read as false, 0 and an empty text.
        QVERIFY(w.property(QStringLiteral("nowhere")).isNull());
        QCOMPARE(w.boolProperty(QStringLiteral("nowhere")), false);
        QCOMPARE(w.intProperty(QStringLiteral("nowhere")), 0);
        QCOMPARE(w.doubleProperty(QStringLiteral("nowhere")), 0.0);
        QCOMPARE(w.stringProperty(QStringLiteral("nowhere")), QString());
    }

    void nullStoredReadsTheDefault()
    {
        ProbeWidget w(metaOf("Label"));
        QJsonObject props{{QStringLiteral("bold"), QJsonValue::Null}};
        w.setProperties(props);
        // Whatever normalising made of it, a null never hides the default.
        QCOMPARE(w.boolProperty(QStringLiteral("bold")), false);
        // The raw read hides the null too, so code that does not use the typed reads gets the
        // default as well.
        QVERIFY(!w.property(QStringLiteral("bold")).isNull());
    }

    void qobjectPropertyStaysReachable()
    {
        ProbeWidget w(metaOf("Label"));
        // The widget's own property() takes a QString and hides the one of QObject, so the QObject
        // functions are called by their full name. The id is kept there as a dynamic property.
        w.QObject::setProperty("vtlWidgetId", QStringLiteral("w1"));
        QCOMPARE(w.widgetId(), QStringLiteral("w1"));
        QCOMPARE(w.QObject::property("vtlWidgetId").toString(), QStringLiteral("w1"));
        // The two stores are separate: the id does not show up among the widget's JSON properties,
        // where it could be mistaken for one that was configured.
        QVERIFY(w.property(QStringLiteral("vtlWidgetId")).isNull());
    }

    void valueMapsReapplyOnlyWhereUsed()
    {
        const QJsonObject maps{{QStringLiteral("mode"), QJsonObject{{QStringLiteral("1"), QStringLiteral("自动")}}}};
        ProbeWidget button(metaOf("PushButton"));
        button.setValueMaps(maps);
        QCOMPARE(button.applied, 0);
        // A type that has no use for value maps does not even keep them, so a change to the maps
        // costs it nothing.
        QVERIFY(button.valueMaps().isEmpty());

        ProbeWidget combo(metaOf("ComboBox"));
        combo.setValueMaps(maps);
        QCOMPARE(combo.applied, 1);
        QCOMPARE(combo.valueMaps(), maps);
        combo.setValueMaps(maps);
        // The maps are compared by content. Setting equal ones again leaves the count at 1, while
        // clearing them below is a change and raises it to 2.
        QCOMPARE(combo.applied, 1);
        combo.setValueMaps(QJsonObject());
        QCOMPARE(combo.applied, 2);
    }

    void baseDirectoryReappliesOnChange()
    {
        ProbeWidget w(metaOf("Label"));
        w.setBaseDirectory(QStringLiteral("/tmp/a"));
        w.setBaseDirectory(QStringLiteral("/tmp/a"));
        // The same folder twice applies the properties once. Relative paths in them may resolve
        // differently under another folder, so a real change, clearing included, applies them
        // again.
        QCOMPARE(w.applied, 1);
        QCOMPARE(w.baseDirectory(), QStringLiteral("/tmp/a"));
        w.setBaseDirectory(QString());
        QCOMPARE(w.applied, 2);
    }

    void dataStateAppliedOnChangeOnly()
    {
        ProbeWidget w(metaOf("Label"));
        QCOMPARE(w.dataState(), HmiWidget::DataState::NotBound);
        w.setDataState(HmiWidget::DataState::Waiting);
        w.setDataState(HmiWidget::DataState::Waiting);
        w.setDataState(HmiWidget::DataState::Current);
        // Three calls make two entries: the repeated Waiting is dropped. The state a widget starts
        // with is not announced either.
        QCOMPARE(w.dataStates,
                 (QList<HmiWidget::DataState>{HmiWidget::DataState::Waiting, HmiWidget::DataState::Current}));
    }

    void detachedWidgetDoesNothingAtRunTime()
    {
        ProbeWidget w(metaOf("PushButton"));
        QVERIFY(!w.isAttached());
        QVERIFY(!w.isPeriodicActive());
        QVERIFY(!w.isPeriodicWaiting());
        QVERIFY(!w.stopPeriodic());
        QVERIFY(w.projectJson().isEmpty());
        bool ran = false;
        // The result is empty, which does no harm here: a detached widget gives up before it comes
        // to sending, and the callback stays unrun.
        w.requestSend(CommandResult(), [&ran]() { ran = true; });
        QVERIFY(!ran);
        QCOMPARE(w.loadUiState(QStringLiteral("mode"), 7).toInt(), 7);
        w.detachRuntime();
        // The hook pairs with an earlier attach. A widget that was never attached has nothing to
        // undo, so the call passes it by.
        QCOMPARE(w.detached, 0);
    }

    void badgePlacement_data()
    {
        QTest::addColumn<int>("widgetWidth");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atLeftEdge");
        QTest::newRow("room") << 200 << "旧值" << false;
        QTest::newRow("narrow widget") << 50 << "来源配置错误来源配置错误" << true;
    }
    void badgePlacement()
    {
        QFETCH(int, widgetWidth);
        QFETCH(QString, text);
        QFETCH(bool, atLeftEdge);
        ProbeWidget w(metaOf("Label"));
        w.resize(widgetWidth, 40);
        // isVisible() is true only for a child whose parent is shown, so without this the check on
        // the badge below would fail.
        w.show();
        w.setQualityBadge(text, QStringLiteral("等待原来源 A 重新送达数据"));
        SableQt::InfoBadge *badge = w.qualityBadge();
        QVERIFY(badge);
        QCOMPARE(badge->objectName(), QStringLiteral("bindingQualityBadge"));
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->y(), 1);
        if (atLeftEdge) {
            // Keeping 2 pixels free on the right would put x below 1 when the badge is wider than
            // 47 in a widget of 50. It is held at 1 instead, so its text is cut at the end and not
            // at the start.
            QVERIFY(badge->width() > widgetWidth - 3);
            QCOMPARE(badge->x(), 1);
        } else {
            QCOMPARE(badge->x() + badge->width(), widgetWidth - 2);
        }
        // It follows the widget's right edge.
        w.resize(widgetWidth + 100, 40);
        // Both rows end in the same rule: 2 pixels free on the right, but no further left than 1.
        // A badge held at the left edge may move away from it once there is room.
        QCOMPARE(badge->x(), std::max(widgetWidth + 100 - badge->width() - 2, 1));
    }

    void badgeTexts()
    {
        ProbeWidget w(metaOf("Label"));
        w.resize(200, 40);
        w.setQualityBadge(QString());
        // The badge is made on first need, so a widget that has no trouble to report carries no
        // extra child.
        QVERIFY(!w.qualityBadge());

        w.setQualityBadge(QStringLiteral("请选择来源连接"), QStringLiteral("缺少连接"));
        SableQt::InfoBadge *badge = w.qualityBadge();
        QCOMPARE(badge->text(), QStringLiteral("请选择来源连接"));
        QCOMPARE(badge->toolTip(), QStringLiteral("请选择来源连接 \u00B7 缺少连接"));
        QCOMPARE(badge->accessibleDescription(), badge->toolTip());
        // The badge has to receive mouse events itself, otherwise hovering over it would not bring
        // up its tool tip with the detail.
        QVERIFY(!badge->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(badge->margin(), 3);
        QCOMPARE(badge->backgroundColor(), QColor(0x85, 0x40, 0x2B));
        QCOMPARE(badge->findChildren<SableQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

        w.setQualityBadge(QStringLiteral("旧值"));
        QCOMPARE(badge->toolTip(), QStringLiteral("旧值"));
        QCOMPARE(w.qualityBadge(), badge);
        // The badge is reused, and so is its tool tip filter. One more filter per text would pile
        // up over the life of a page.
        QCOMPARE(badge->findChildren<SableQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

        // An empty text hides the badge it has.
        w.setQualityBadge(QString());
        QVERIFY(badge->isHidden());
        QCOMPARE(w.qualityBadge(), badge);
    }

    // Every reply restates its quality: the badge hears only a change of it.
    void aRestatedBadgeChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("nextDetail");
        QTest::addColumn<int>("changes");
        QTest::newRow("the same text") << "旧值" << "" << "旧值" << "" << 0;
        QTest::newRow("hidden, hidden again") << "" << "" << "" << "" << 0;
        QTest::newRow("another text") << "旧值" << "" << "数据无效" << "" << 1;
        QTest::newRow("another detail") << "换算失败" << "x/0" << "换算失败" << "x/2" << 1;
        QTest::newRow("shown, then hidden") << "旧值" << "" << "" << "" << 1;
        QTest::newRow("hidden, then shown") << "" << "" << "旧值" << "" << 1;
    }
    void aRestatedBadgeChangesNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, detail);
        QFETCH(QString, next);
        QFETCH(QString, nextDetail);
        QFETCH(int, changes);
        ProbeWidget w(metaOf("Label"));
        w.resize(200, 40);
        w.setQualityBadge(QStringLiteral("旧值")); // the badge exists from here on
        w.setQualityBadge(text, detail);
        SableQt::InfoBadge *badge = w.qualityBadge();
        // Counts the events QWidget sends when a tool tip is set. It returns false so that the
        // badge still gets each event.
        struct TipChanges : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::ToolTipChange;
                return false;
            }
        } tips;
        badge->installEventFilter(&tips);
        // A hundred repeats stand for a hundred replies of the same quality. At most the first may
        // touch the badge, so a row that expects 1 would see 100 if nothing were compared.
        for (int i = 0; i < 100; ++i)
            w.setQualityBadge(next, nextDetail);
        QCOMPARE(tips.count, changes);
        QCOMPARE(badge->text(), next);
        QCOMPARE(badge->isHidden(), next.isEmpty());
        QCOMPARE(badge->toolTip(), nextDetail.isEmpty() ? next : next + QStringLiteral(" \u00B7 ") + nextDetail);
    }

    void badgePixelsShowOverTheWidget()
    {
        ProbeWidget w(metaOf("Label"));
        w.resize(120, 40);
        w.setQualityBadge(QStringLiteral("旧值"));
        const QImage image = kittest::grabOf(w);
        SableQt::InfoBadge *badge = w.qualityBadge();
        const QPoint centre = badge->geometry().center();
        // A third of the width left of the centre is about a sixth in from the left edge, still
        // well inside the badge.
        const QColor sample = image.pixelColor(centre.x() - badge->width() / 3, centre.y());
        // The badge's own rust colour, not the widget's empty background.
        QVERIFY2(qAbs(sample.red() - 0x85) < 30 && qAbs(sample.green() - 0x40) < 30,
                 qPrintable(sample.name()));
    }

    void clampIndexTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside") << 1 << 3 << 1;
        // The highest index is the count less one, so 5 among 3 becomes 2.
        QTest::newRow("above") << 5 << 3 << 2;
        QTest::newRow("below") << -4 << 3 << 0;
        QTest::newRow("one page") << 3 << 1 << 0;
        // With nothing to choose from the answer is 0, which is then no valid index: a caller
        // still has to check for an empty list before using it. A negative count is treated the
        // same way.
        QTest::newRow("no pages") << 3 << 0 << 0;
        QTest::newRow("negative count") << -1 << -5 << 0;
    }
    void clampIndexTable()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(clampIndex(index, count), expected);
    }
};

// Runs with a full application object, since these tests make real widgets. The moc output below
// is needed for the class with Q_OBJECT declared in this source file.
QTEST_MAIN(TestHmiWidget)
#include "tst_hmiwidget.moc"
