// From design to a running application, through the Studio's own code paths, against a
// pymodbus TCP slave on 127.0.0.1 whose holding register 10 holds 1234: a TCP card from the
// palette set to client mode on the slave's port with "modbus_tcp" in the property panel,
// two device points for registers 10 and 11 added on the data page, a numeric display bound
// to the first and a push button writing 1 through the second, saved by the design page and
// exported by the main window. The exported program passes --check, then runs on an X server
// of this test's own, where clicks made with xdotool connect the card and press the button:
// the slave sees the reads of register 10 and the write of register 11, and a screenshot shows
// 1234. The saved project reopened in the Studio has no review issue.
//
// The whole test runs on that X server (started before the application object), so that the
// layout it computes for the clicks is the one the exported program shows.
#include "studio/app/mainwindow.h"
#include "studio/app/startup.h"

#include "common/peers.h"
#include "common/pythonoracle.h"
#include "common/testpaths.h"
#include "gui/sharedkeys.h"
#include "gui/appdialog.h"
#include "kit/common/sableconfig.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/cards/connectioncard.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/runtimesurface.h"
#include "services/export/appexport.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/designer/widgetpalette.h"
#include "studio/property/propertyeditor.h"
#include "studio/review/projectreview.h"
#include "studio/workspace/datapointspage.h"
#include "studio/workspace/devicepointform.h"
#include "studio/workspace/pointdetails.h"
#include "studio/workspace/projectdatapage.h"
#include "studio/workspace/projectlogicworkspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/kittest.h"
#include "studio/app/e2ekit.h"
#include "studio/app/shellfakes.h"

using namespace vtl;

namespace {

// The X server of this test: started before anything of Qt, ended at the very end.
pid_t g_xvfb = 0;
QString g_noDisplay;

bool startXServer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        g_noDisplay = QStringLiteral("Xvfb or xdotool is not installed");
        return false;
    }
    for (int number = 70 + getpid() % 100; number < 400; ++number) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        const QByteArray display = ":" + QByteArray::number(number);
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("Xvfb", "Xvfb", display.constData(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        if (pid < 0)
            break;
        for (int i = 0; i < 100; ++i) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
                g_xvfb = pid;
                qputenv("DISPLAY", display);
                qputenv("QT_QPA_PLATFORM", "xcb");
                usleep(200000);
                return true;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                break;
            usleep(50000);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    g_noDisplay = QStringLiteral("no X server could be started");
    return false;
}

void stopXServer()
{
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
    }
}

QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The tree item of the data page's navigation that stands for the key.
QTreeWidgetItem *navigationItem(QTreeWidget *tree, const QStringList &key)
{
    QList<QTreeWidgetItem *> pending;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        pending << tree->topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem *item = pending.takeFirst();
        if (item->data(0, Qt::UserRole).toStringList() == key)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            pending << item->child(i);
    }
    return nullptr;
}

QJsonObject pointNamed(const Project &project, const QString &name)
{
    for (const QJsonValue &value : project.logic.value(QLatin1String("points")).toArray()) {
        if (value.toObject().value(QLatin1String("name")).toString() == name)
            return value.toObject();
    }
    return QJsonObject();
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Places the selected item through the panel's geometry fields.
    static bool place(PropertyEditor *panel, int x, int y)
    {
        if (!panel->geometryEditors.x || !panel->geometryEditors.y)
            return false;
        panel->geometryEditors.x->setValue(x);
        panel->geometryEditors.y->setValue(y);
        return true;
    }

    // Picks the value in the panel's drop-down for that property.
    static bool choose(PropertyEditor *panel, const QString &key, const QString &text)
    {
        auto *box = qobject_cast<SableQt::ComboBox *>(panel->rows.value(key).editor);
        if (!box || box->findText(text) < 0) {
            QWidget *editor = panel->rows.value(key).editor;
            qWarning("no choice %s for %s: %s", qPrintable(text), qPrintable(key),
                     editor ? editor->metaObject()->className() : "no editor");
            if (box) {
                for (int i = 0; i < box->count(); ++i)
                    qWarning("  item %s / %s", qPrintable(box->itemText(i)), qPrintable(box->itemData(i).toString()));
            }
            return false;
        }
        box->setCurrentIndex(box->findText(text));
        return true;
    }

    // Chooses the entry with this text, or its value, unless it is already chosen.
    static bool chooseIfNeeded(PropertyEditor *panel, const QString &key, const QString &text)
    {
        auto *box = qobject_cast<SableQt::ComboBox *>(panel->rows.value(key).editor);
        if (!box)
            return false;
        if (box->currentText() == text || box->currentData().toString() == text)
            return true;
        int index = box->findText(text);
        if (index < 0)
            index = box->findData(text);
        if (index < 0)
            return false;
        box->setCurrentIndex(index);
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installStudioEditors();
        if (!g_noDisplay.isEmpty())
            QSKIP(qPrintable(g_noDisplay));
        kittest::isolateDesktopSettings();
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
        QVERIFY(m_dir.isValid());
        SableQt::SableConfig::instance()->setFileName(m_dir.filePath(QStringLiteral("sable.json")));
        QSettings().setValue(kCheckAtStartupKey, false);
        // Whatever asks for the release feed stays on this machine (a closed port).
        qputenv("VTL_UPDATE_URL", "http://127.0.0.1:9/feed");
    }

    void designedProjectRunsAgainstTheSlave()
    {
        Slave slave;
        QString error;
        QVERIFY2(slave.start(240, &error), qPrintable(error));

        const QString runtimeFolder = QFileInfo(vtltest::programPath("VanteloRuntime")).absolutePath();
        StudioParts parts;
        parts.exportApplication = [runtimeFolder](const Project &project, const QString &folder, QString *error,
                                                  bool overwrite, const std::optional<ExportAppearance> &appearance) {
            ExportEnvironment environment;
            environment.programFolder = runtimeFolder;
            return exportStandaloneApplication(project, folder, error, overwrite, appearance, environment);
        };
        auto window = std::make_unique<MainWindow>(parts);
        QList<QUrl> opened;
        window->openExternal = [&opened](const QUrl &url) { opened << url; };
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        DesignerPage *designer = window->designerPage();
        PropertyEditor *panel = designer->propertyEditor();

        // The TCP card from the palette, set up in the property panel.
        QVERIFY(vtltest::addFromPalette(designer, QStringLiteral("TcpConfigCard")));
        QList<CanvasItem *> selected = designer->scene()->selectedCanvasItems();
        QCOMPARE(selected.size(), 1);
        CanvasItem *card = selected.constFirst();
        QCOMPARE(card->typeName(), QStringLiteral("TcpConfigCard"));
        const QString cardId = card->id();
        QVERIFY(place(panel, 20, 20));
        QVERIFY(choose(panel, QStringLiteral("defaultMode"), QStringLiteral("客户端")));
        auto *host = qobject_cast<QLineEdit *>(panel->rows.value(QStringLiteral("defaultHost")).editor);
        QVERIFY(host);
        host->setText(QStringLiteral("127.0.0.1"));
        Q_EMIT host->editingFinished();
        auto *port = qobject_cast<QSpinBox *>(panel->rows.value(QStringLiteral("defaultPort")).editor);
        QVERIFY(port);
        port->setValue(slave.port);
        QVERIFY(choose(panel, QStringLiteral("defaultParser"), QStringLiteral("modbus_tcp")));
        QJsonObject cardProps = designer->scene()->itemById(cardId)->properties();
        QCOMPARE(cardProps.value("defaultMode").toString(), QStringLiteral("客户端"));
        QCOMPARE(cardProps.value("defaultHost").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(cardProps.value("defaultPort").toInt(), int(slave.port));
        QCOMPARE(cardProps.value("defaultParser").toString(), QStringLiteral("modbus_tcp"));

        // Two device points on the card, for holding registers 10 and 11, on the data page.
        window->switchTo(QStringLiteral("data"));
        DataPointsPage *points = window->dataPage()->workspace()->pointsPage();
        window->dataPage()->showLogic(QStringLiteral("points"), QString());
        // The navigation by connection holds the cards.
        auto *mode = points->findChild<SableQt::ComboBox *>(QStringLiteral("pointNavigationMode"));
        QVERIFY(mode);
        mode->setCurrentIndex(1);
        QTreeWidget *tree = points->tree();
        QTreeWidgetItem *cardNode = navigationItem(tree, {QStringLiteral("card"), cardId});
        QVERIFY2(cardNode, "the card is not in the data page's navigation");
        tree->setCurrentItem(cardNode);
        QStringList names;
        for (int reg : {10, 11}) {
            points->addPoint(QString(), QString());
            QCOMPARE(points->selectedPointNames().size(), 1);
            const QString name = points->selectedPointNames().constFirst();
            names << name;
            DevicePointForm *form = points->details()->deviceForm();
            QVERIFY(form && form->item());
            QCOMPARE(form->item()->binding().value("sourceCardId").toString(), cardId);
            // The point's binding rows: Modbus, holding registers, the register.
            PropertyEditor *pointEditor = form->editor();
            if (pointEditor->rows.value(QStringLiteral("binding.parseMode")).editor)
                QTRY_VERIFY(chooseIfNeeded(pointEditor, QStringLiteral("binding.parseMode"), QStringLiteral("Modbus")));
            QTRY_VERIFY(chooseIfNeeded(pointEditor, QStringLiteral("binding.mbArea"), QStringLiteral("保持寄存器")));
            QTRY_VERIFY(qobject_cast<QSpinBox *>(pointEditor->rows.value(QStringLiteral("binding.mbRegIndex")).editor));
            qobject_cast<QSpinBox *>(pointEditor->rows.value(QStringLiteral("binding.mbRegIndex")).editor)->setValue(reg);
            const QJsonObject point = pointNamed(designer->currentProject(), name);
            QCOMPARE(point.value("binding").toObject().value("mbRegIndex").toInt(), reg);
            QCOMPARE(point.value("binding").toObject().value("sourceCardId").toString(), cardId);
        }
        QCOMPARE(names.size(), 2);
        QVERIFY(names.at(0) != names.at(1));

        // A numeric display bound to the first point, a push button writing the second.
        window->switchTo(QStringLiteral("design"));
        QVERIFY(vtltest::addFromPalette(designer, QStringLiteral("NumericDisplay")));
        selected = designer->scene()->selectedCanvasItems();
        QCOMPARE(selected.size(), 1);
        CanvasItem *display = selected.constFirst();
        const QString displayId = display->id();
        QVERIFY(place(panel, 420, 30));
        // Bound in the panel's binding rows: project data point, then the point's name.
        QTRY_VERIFY(chooseIfNeeded(panel, QStringLiteral("binding.parseMode"), QStringLiteral("工程数据点")));
        QTRY_VERIFY(qobject_cast<QLineEdit *>(panel->rows.value(QStringLiteral("binding.key")).editor));
        qobject_cast<QLineEdit *>(panel->rows.value(QStringLiteral("binding.key")).editor)->setText(names.at(0));
        {
            const QJsonObject bound = designer->scene()->itemById(displayId)->binding();
            QCOMPARE(bound.value("parseMode").toString(), kBindingModeDataPoint);
            QCOMPARE(bound.value("key").toString(), names.at(0));
        }
        QCOMPARE(designer->currentProject().widgets.size(), 2);

        QVERIFY(vtltest::addFromPalette(designer, QStringLiteral("PushButton")));
        selected = designer->scene()->selectedCanvasItems();
        QCOMPARE(selected.size(), 1);
        const QString buttonId = selected.constFirst()->id();
        QVERIFY(place(panel, 420, 150));
        QVERIFY(choose(panel, QStringLiteral("commandMode"), QStringLiteral("Modbus")));
        // A register write; the form is rebuilt for the new mode from the event loop.
        QTRY_VERIFY(choose(panel, QStringLiteral("mbFunc"), QStringLiteral("06 写单寄存器")));
        // The write target is chosen in the send configuration the panel's button opens.
        QTRY_VERIFY(qobject_cast<QAbstractButton *>(panel->rows.value(QStringLiteral("commandInputs")).editor));
        qobject_cast<QAbstractButton *>(panel->rows.value(QStringLiteral("commandInputs")).editor)->click();
        AppDialog *sendDialog = nullptr;
        QTRY_VERIFY((sendDialog = window->findChild<AppDialog *>(QStringLiteral("frameTemplateEditor")))
                    && sendDialog->isVisible());
        auto *writeBox = sendDialog->findChild<SableQt::ComboBox *>(QStringLiteral("writeDevicePoint"));
        QVERIFY(writeBox);
        int writeIndex = -1;
        for (int i = 0; i < writeBox->count(); ++i) {
            if (writeBox->itemData(i).toString() == names.at(1))
                writeIndex = i;
        }
        if (writeIndex < 0) {
            for (int i = 0; i < writeBox->count(); ++i)
                qWarning("offered: %s | %s", qPrintable(writeBox->itemText(i)), qPrintable(writeBox->itemData(i).toString()));
            qWarning("point: %s", QJsonDocument(pointNamed(designer->currentProject(), names.at(1))).toJson().constData());
        }
        QVERIFY2(writeIndex >= 0, "the second point is not offered as the write target");
        writeBox->setCurrentIndex(writeIndex);
        // The dialog deletes itself once accepted.
        const QPointer<AppDialog> openDialog(sendDialog);
        QTest::mouseClick(sendDialog->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!openDialog || !openDialog->isVisible());
        const QJsonObject buttonProps = designer->scene()->itemById(buttonId)->properties();
        QCOMPARE(buttonProps.value("commandMode").toString(), QStringLiteral("Modbus"));
        QCOMPARE(buttonProps.value("mbWritePoint").toString(), names.at(1));

        // Saved by the design page, exported by the window (the folder question answered).
        const QString projectPath = m_dir.filePath(QStringLiteral("design/pump.orvp"));
        QVERIFY(QDir().mkpath(QFileInfo(projectPath).absolutePath()));
        QVERIFY(designer->saveTo(projectPath));
        QVERIFY(!designer->isModified());
        const Project saved = designer->currentProject();
        const QString out = m_dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        shelltest::ModalDriver driver;
        driver.add(shelltest::chooseFolder(out));
        window->exportApplication();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isExporting(), 60000);
        const QString target = defaultExportPath(saved.appName, out);
        bool done = false;
        for (SableQt::InfoBar *bar : window->findChildren<SableQt::InfoBar *>())
            done = done || bar->title() == QStringLiteral("导出完成");
        QVERIFY(done);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(out)});
        const QString program = target + QLatin1Char('/') + QFileInfo(target).fileName();
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

        int code = -1;
        const QString checked = run(program, {QStringLiteral("--check")}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(checked, QStringLiteral("ok: ") + saved.appName);

        // Where the card's Connect button and the push button sit on the page, as laid out
        // on this display.
        QPoint connectAt;
        QPoint buttonAt;
        {
            RuntimeSurface surface;
            surface.loadPage(saved, false);
            surface.show();
            QVERIFY(QTest::qWaitForWindowExposed(&surface));
            for (const QPointer<HmiWidget> &widget : surface.widgets()) {
                if (!widget)
                    continue;
                if (auto *linkCard = dynamic_cast<LinkCardBase *>(widget.data())) {
                    QVERIFY(linkCard->connectButton()->isVisible());
                    connectAt = linkCard->connectButton()->mapTo(&surface, linkCard->connectButton()->rect().center());
                }
                if (widget->property("vtlWidgetId").toString() == buttonId)
                    buttonAt = widget->geometry().center();
            }
            surface.clear();
        }
        QVERIFY(!connectAt.isNull());
        if (buttonAt.isNull())
            buttonAt = QPoint(420 + 60, 150 + 18);

        // The exported program on this display.
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("app-config")));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(program, {});
        QVERIFY(app.waitForStarted(10000));
        QString windowId;
        QElapsedTimer timer;
        timer.start();
        while (windowId.isEmpty() && timer.elapsed() < 20000) {
            QTest::qWait(200);
            windowId = run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                            QString::number(app.processId())})
                           .split(QLatin1Char('\n'))
                           .value(0);
        }
        QVERIFY2(!windowId.isEmpty(), "the exported program shows no window");
        QTest::qWait(800);
        QHash<QString, int> geometry;
        for (const QString &line : run(QStringLiteral("xdotool"),
                                       {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId})
                                       .split(QLatin1Char('\n'))) {
            const QStringList pair = line.split(QLatin1Char('='));
            if (pair.size() == 2)
                geometry.insert(pair.at(0), pair.at(1).toInt());
        }
        QVERIFY(geometry.value("WIDTH") > 0);
        // The page is scaled, whole and centred, below the title bar: the window is the
        // canvas plus 24 pixels each way, plus the title bar.
        const int titleBar = geometry.value("HEIGHT") - saved.canvasHeight - 24;
        const double scale = std::min((geometry.value("HEIGHT") - titleBar) / double(saved.canvasHeight),
                                      geometry.value("WIDTH") / double(saved.canvasWidth));
        const auto onScreen = [&](const QPoint &p) {
            const double left = (geometry.value("WIDTH") - saved.canvasWidth * scale) / 2;
            const double top = titleBar + (geometry.value("HEIGHT") - titleBar - saved.canvasHeight * scale) / 2;
            return QPoint(geometry.value("X") + int(std::lround(left + p.x() * scale)),
                          geometry.value("Y") + int(std::lround(top + p.y() * scale)));
        };
        const auto click = [&](const QPoint &p) {
            run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                             QString::number(p.x()), QString::number(p.y())});
            QTest::qWait(150);
            run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        };

        // Nothing is read before the operator connects.
        QTest::qWait(700);
        QVERIFY(!slave.readCovering(10));
        click(onScreen(connectAt));
        QTRY_VERIFY_WITH_TIMEOUT(slave.readCovering(10), 10000);
        QTest::qWait(1500);
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, geometry.value("X"), geometry.value("Y"), geometry.value("WIDTH"),
                                             geometry.value("HEIGHT"))
                                .toImage();
        const QString shotDir = qEnvironmentVariable("VTL_E2E_SHOT_DIR", m_dir.path());
        const QString shotPath = shotDir + QStringLiteral("/endtoend-running.png");
        QVERIFY(shot.save(shotPath));
        qInfo("screenshot of the running application: %s", qPrintable(shotPath));

        QVERIFY(!slave.wrote(11, 1));
        click(onScreen(buttonAt));
        QTRY_VERIFY_WITH_TIMEOUT(slave.wrote(11, 1), 10000);

        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished(5000);
        }

        // The saved project, opened again in the Studio, has no review issue.
        window.reset();
        MainWindow again;
        QVERIFY(again.openProject(projectPath));
        const Project reopened = again.designerPage()->currentProject();
        QCOMPARE(reopened.widgets.size(), 3);
        const ProjectReview review = reviewProject(reopened, true, QString());
        QStringList issues;
        for (const ProjectIssue &issue : review.issues)
            issues << issue.code + QLatin1Char(' ') + issue.message;
        QVERIFY2(issues.isEmpty(), qPrintable(issues.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv)
{
    startXServer();
    int result = 0;
    {
        QApplication app(argc, argv);
        TestEndToEnd test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    stopXServer();
    return result;
}

#include "tst_endtoend.moc"
