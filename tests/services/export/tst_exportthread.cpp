// The export as the main window runs it: on a worker thread with its own copy of the
// project and an appearance read beforehand, while the GUI thread goes on editing the
// project and asking the catalog. Meant for the ThreadSanitizer build as well, where a
// shared member or a catalog built twice would show as a race.
#include "services/export/appexport.h"

#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "common/files.h"
#include "core/project/project.h"
#include "exportfixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace vtl;
using vtltest::writeFileAt;

class TestExportThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportsWhileTheProjectIsEdited();
};

void TestExportThread::exportsWhileTheProjectIsEdited()
{
    QTemporaryDir dir;
    const QString programs = dir.filePath("install");
    writeFileAt(programs + "/VanteloRuntime", QByteArray(4 << 20, 'r'));
    for (int i = 0; i < 20; ++i)
        writeFileAt(programs + QStringLiteral("/lib/lib%1.so").arg(i), QByteArray(256 << 10, char('a' + i)));

    QJsonArray widgets;
    for (int i = 0; i < 60; ++i) {
        const QString picture = QStringLiteral("pics/p%1.png").arg(i % 30);
        writeFileAt(dir.filePath("project/" + picture), vtltest::pictureBytes(QColor::fromHsv(i * 12, 200, 200), 64, 48));
        widgets.append(QJsonObject{{"id", QStringLiteral("img%1").arg(i)},
                                   {"type", "ImageDisplay"},
                                   {"geometry", QJsonObject{{"x", i}, {"y", i}, {"w", 80}, {"h", 60}}},
                                   {"properties", QJsonObject{{"imagePath", picture}}}});
    }
    const QJsonObject root{{"version", "1.5"}, {"appName", "Line 7"}, {"widgets", widgets},
                           {"logic", QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "T1"}, {"initialValue", 0}}}}}}};
    writeFileAt(dir.filePath("project/line.orvp"), QJsonDocument(root).toJson());
    Project project;
    QString error;
    QVERIFY2(loadProjectFile(dir.filePath("project/line.orvp"), project, &error), qPrintable(error));

    ExportAppearance look; // read in the GUI thread before the worker starts
    look.themeMode = 2;
    look.themeColor = QColor("#0078d4");
    look.language = QStringLiteral("zh_CN");
    const QString out = dir.filePath("out");
    QDir().mkpath(out);

    for (int round = 0; round < 3; ++round) {
        const Project copy = project; // the worker's own copy, shared members and all
        std::atomic<bool> done{false};
        QString result;
        QString workerError;
        std::thread worker([&, copy, round] {
            result = exportStandaloneApplication(copy, out, &workerError, round > 0, look,
                                                 ExportEnvironment{programs, nullptr, nullptr});
            done = true;
        });

        // The designer keeps working meanwhile. (No QVERIFY while the worker runs: a
        // failure must not leave the thread unjoined.)
        int edits = 0;
        QString editProblem;
        while (!done || edits < 50) {
            QJsonArray edited = project.widgets;
            QJsonObject w = edited.at(edits % edited.size()).toObject();
            QJsonObject properties = w.value("properties").toObject();
            properties.insert("imagePath", QStringLiteral("pics/p%1.png").arg(edits % 30));
            w.insert("properties",
                     normalizeWidgetProperties(w.value("type").toString(), properties, QStringLiteral("imagePath")));
            edited[edits % edited.size()] = w;
            project.widgets = edited;
            project.appName = QStringLiteral("Line 7 (%1)").arg(edits);
            project.renameDataPoint(edits % 2 ? "T2" : "T1", edits % 2 ? "T1" : "T2");
            QJsonObject checked = project.toJson();
            if (!Project::validateJson(checked, &error, false, ProjectCheckMode::Strict))
                editProblem = error;
            if (!findWidgetMeta(QStringLiteral("ImageDisplay")))
                editProblem = QStringLiteral("catalog without ImageDisplay");
            ++edits;
        }
        worker.join();
        QVERIFY2(editProblem.isEmpty(), qPrintable(editProblem));
        QVERIFY2(!result.isEmpty(), qPrintable(workerError));
        QCOMPARE(result, out + "/" + copy.appName);
        // The export wrote the project as it was when copied, not as edited since.
        const QJsonObject exported =
            QJsonDocument::fromJson(vtltest::readBytes(result + "/project.orvp")).object();
        QCOMPARE(exported.value("appName").toString(), copy.appName);
        QCOMPARE(exported.value("widgets").toArray().size(), 60);
    }
}

QTEST_MAIN(TestExportThread)
#include "tst_exportthread.moc"
