// The ways a widget tree grows on the design page (a paste, an add from the palette by a
// click or a drop, a move by dragging) keep it within what a save writes and the reader opens
// again: each refuses with the same reason for the same limit, and a refused one leaves the
// canvas, the history and the document as they were.
#include "core/project/documentnesting.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetpalette.h"

#include "tests/studio/designer/designertestkit.h"
#include "tests/studio/designer/pagetestkit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using namespace pagetest;

namespace {

// A value of `levels` nested arrays.
QJsonValue nestedArrays(int levels)
{
    QJsonValue value = 1;
    for (int i = 0; i < levels; ++i)
        value = QJsonArray{value};
    return value;
}

// A chain of `levels` free card containers, each the only child of the one before and inset
// by `inset` on every side, the outermost at `outer`; `innermost` go into the last one.
QJsonObject cardChain(int levels, const QString &prefix, const QRectF &outer, double inset,
                      const QJsonArray &innermost = QJsonArray())
{
    QJsonObject widget;
    for (int i = levels; i >= 1; --i) {
        const double shrink = 2 * inset * (i - 1);
        QJsonObject box{{"id", QString(prefix + QString::number(i))},
                        {"type", "CardContainer"},
                        {"geometry", QJsonObject{{"x", i == 1 ? outer.x() : inset},
                                                 {"y", i == 1 ? outer.y() : inset},
                                                 {"w", outer.width() - shrink},
                                                 {"h", outer.height() - shrink}}}};
        const QJsonArray children = i == levels ? innermost : QJsonArray{widget};
        if (!children.isEmpty())
            box.insert("children", children);
        widget = box;
    }
    return widget;
}

// What comes in: a plain label, a chain of ten containers, or a label whose property holds
// 1000 nested arrays (valid JSON, as a paste accepts it). Placed at `at` on the top level.
QJsonObject incoming(const QString &kind, const QPointF &at)
{
    if (kind == QLatin1String("chain10"))
        return cardChain(10, QStringLiteral("m"), QRectF(at, QSizeF(300, 300)), 12);
    QJsonObject label{{"id", "m1"},
                      {"type", "Label"},
                      {"geometry", QJsonObject{{"x", at.x()}, {"y", at.y()}, {"w", 120}, {"h", 30}}},
                      {"properties", QJsonObject{{"text", "M"}}}};
    if (kind == QLatin1String("deep"))
        label.insert("properties", QJsonObject{{"text", "M"}, {"note", nestedArrays(1000)}});
    return label;
}

QPointF centreOf(const CanvasItem *item)
{
    return item->mapToScene(QRectF(QPointF(0, 0), item->size()).center());
}

} // namespace

class TestTreeLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpTests(QStringLiteral("Vantelo Studio tree limit tests")); }
    void init() { QSettings().clear(); }

    void everyWayInKeepsTheTreeSavable_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("chain"); // containers down to the one the widgets go into
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title"); // empty: taken
        QTest::addColumn<QString>("reason");
        const QString tree = QStringLiteral("控件最多只能嵌套 %1 层").arg(kMaxWidgetTreeDepth);
        const QString file = QStringLiteral("工程文件的嵌套不能超过 %1 层，否则无法再打开").arg(kMaxJsonNesting);
        const QString add = QStringLiteral("无法添加控件");
        const QString move = QStringLiteral("无法移动控件");
        const QString paste = QStringLiteral("无法粘贴控件");
        // The innermost of n containers is at level n - 1; what goes into it at level n.
        for (const char *way : {"palette", "drop"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 into 64").arg(QLatin1String(way))))
                << way << 64 << "label" << QString() << QString();
            QTest::newRow(qPrintable(QStringLiteral("%1 into 65").arg(QLatin1String(way))))
                << way << 65 << "label" << add << tree;
        }
        QTest::newRow("move ten deep into 55") << "move" << 55 << "chain10" << QString() << QString();
        QTest::newRow("move ten deep into 60") << "move" << 60 << "chain10" << move << tree;
        QTest::newRow("move a deep property into 10") << "move" << 10 << "deep" << QString() << QString();
        QTest::newRow("move a deep property into 60") << "move" << 60 << "deep" << move << file;
        QTest::newRow("paste ten deep into 55") << "paste" << 55 << "chain10" << QString() << QString();
        QTest::newRow("paste ten deep into 60") << "paste" << 60 << "chain10" << paste << tree;
        QTest::newRow("paste a deep property into 10") << "paste" << 10 << "deep" << QString() << QString();
        QTest::newRow("paste a deep property into 60") << "paste" << 60 << "deep" << paste << file;
    }
    void everyWayInKeepsTheTreeSavable()
    {
        QFETCH(QString, way);
        QFETCH(int, chain);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, reason);

        QJsonArray widgets{cardChain(chain, QStringLiteral("t"), QRectF(0, 0, 600, 600), 2)};
        const QPointF moverAt(700, 50);
        if (way == QLatin1String("move"))
            widgets.append(incoming(kind, moverAt));
        Project project;
        project.widgets = widgets;
        auto page = pageWith(project);
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        DesignScene *scene = page->scene();
        CanvasItem *target = scene->itemById(QStringLiteral("t%1").arg(chain));
        QVERIFY(target);
        const QPointF point = centreOf(target);
        QCOMPARE(scene->containerAt(point), target);

        const QJsonArray before = scene->widgetsJson();
        const int steps = page->history().size();
        SignalLog log(page.get());
        designertest::SceneView view(scene, 1, QSize(1400, 1000));
        if (way == QLatin1String("palette")) {
            page->view()->resetTransform();
            page->view()->centerOn(point);
            Q_EMIT page->palette()->widgetActivated(QStringLiteral("Label"));
        } else if (way == QLatin1String("drop")) {
            QVERIFY(view.dropType("Label", point));
        } else if (way == QLatin1String("move")) {
            CanvasItem *mover = scene->itemById(QStringLiteral("m1"));
            QVERIFY(mover);
            const QPointF grip = moverAt + QPointF(6, 6);
            view.drag(grip, grip + point - centreOf(mover));
        } else {
            QGuiApplication::clipboard()->setText(
                QString::fromUtf8(QJsonDocument(QJsonArray{incoming(kind, QPointF(10, 10))}).toJson(QJsonDocument::Compact)));
            scene->selectItems({target});
            page->pasteWidgets();
        }

        if (!title.isEmpty()) {
            QCOMPARE(log.starting(QStringLiteral("warning")), QStringList{QStringLiteral("warning %1|%2").arg(title, reason)});
            QCOMPARE(scene->widgetsJson(), before);
            QCOMPARE(page->history().size(), steps);
            QVERIFY(!page->isModified());
            return;
        }
        QCOMPARE(log.starting(QStringLiteral("warning")), QStringList());
        QCOMPARE(page->history().size(), steps + 1);
        QVERIFY(scene->widgetsJson() != before);
        // Taken, it saves, and the file opens again.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.orvp"));
        QVERIFY(page->saveTo(path));
        Project reopened;
        QString error;
        QVERIFY2(loadProjectFileForEditing(path, reopened, &error), qPrintable(error));
    }
};

QTEST_MAIN(TestTreeLimits)
#include "tst_treelimits.moc"
