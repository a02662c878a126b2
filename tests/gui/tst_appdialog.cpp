// The application dialog: frame sizes bounded by the dialog, a top-level dialog bounded by
// the screen, Cancel reporting once, the accept check, and the parent a dialog covers when
// its widget lives in a graphics scene.
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"

#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

// Exercises the application dialog and the small helpers used around it, each slot with widgets of
// its own. The size tests share one rule: the dialog keeps 48 pixels more than its frame in each
// direction, and the frame gives way when there is less room. Other slots click the real buttons
// and count signals, waiting where a result may come through the event loop. The theme is the one
// state shared between slots.
class TestAppDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void namesAndTexts()
    {
        AppDialog dialog(QStringLiteral("标题"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("标题"));
        QCOMPARE(dialog.contentSize(), QSize(640, 480));
        // The buttons are found by object name, so these names are part of what the dialog
        // promises.
        auto *accept = dialog.findChild<QPushButton *>(QStringLiteral("appDialogAccept"));
        auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("appDialogCancel"));
        QVERIFY(accept && cancel);
        QCOMPARE(cancel, dialog.cancelButton());
        QCOMPARE(accept->text(), QStringLiteral("确定"));
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QVERIFY(accept->isDefault());
        QVERIFY(qobject_cast<SableQt::PushButton *>(cancel));
    }

    // The Cancel button keeps a kit face in both themes (a renamed plain button fell out of
    // the dialog sheet and stayed a light native button on a dark dialog).
    void cancelFaceFollowsTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void cancelFaceFollowsTheTheme()
    {
        QFETCH(bool, dark);
        auto *themes = SableQt::ThemeManager::instance();
        themes->setTheme(dark ? SableQt::Theme::Dark : SableQt::Theme::Light);
        QWidget host;
        host.resize(800, 600);
        AppDialog dialog(QStringLiteral("标题"), &host);
        dialog.setContentSize(QSize(400, 300));
        host.show();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::qWait(50);
        QPushButton *cancel = dialog.cancelButton();
        QVERIFY(cancel->isVisible());
        QCOMPARE(cancel->parentWidget(), dialog.buttonGroup());
        // Points of the face left of the centred text, as the window shows them (the face
        // is translucent over the button row): flat, light or dark with the theme. A native
        // button shows a vertical gradient.
        const QImage window = kittest::grabOf(host);
        // The grab is measured in device pixels and widget positions in logical ones. A host 800
        // wide grabbed at 1600 gives 2, and the sampled point is multiplied by that.
        const int scale = window.width() / host.width();
        const auto faceAt = [&](int dy) {
            return window.pixelColor(cancel->mapTo(&host, QPoint(10, cancel->height() / 2 + dy)) * scale);
        };
        const QColor c = faceAt(0);
        // Samples six pixels above and below the middle must equal it exactly, which a vertical
        // gradient would not.
        QCOMPARE(faceAt(-6).name(), c.name());
        QCOMPARE(faceAt(6).name(), c.name());
        if (dark)
            QVERIFY2(c.lightness() < 90, qPrintable(c.name()));
        else
            QVERIFY2(c.lightness() > 220, qPrintable(c.name()));
        // The theme manager is a single instance for the whole program, so light is put back for
        // the slots that follow.
        themes->setTheme(SableQt::Theme::Light);
    }

    void frameBoundedByDialog_data()
    {
        QTest::addColumn<QSize>("dialogSize");
        QTest::addColumn<QSize>("contentSize");
        QTest::addColumn<QSize>("frame");
        QTest::newRow("room to spare") << QSize(1000, 800) << QSize(400, 300) << QSize(400, 300);
        // The limit itself: 688 - 48 = 640 and 528 - 48 = 480, so the frame just fits.
        QTest::newRow("exactly") << QSize(688, 528) << QSize(640, 480) << QSize(640, 480);
        // Each direction is cut separately: 300 - 48 = 252 and 200 - 48 = 152.
        QTest::newRow("too small") << QSize(300, 200) << QSize(400, 300) << QSize(252, 152);
        // 40 - 48 would be negative, so the frame stops at one pixel.
        QTest::newRow("tiny") << QSize(40, 40) << QSize(400, 300) << QSize(1, 1);
    }
    void frameBoundedByDialog()
    {
        QFETCH(QSize, dialogSize);
        QFETCH(QSize, contentSize);
        QFETCH(QSize, frame);
        QWidget window;
        window.resize(1200, 1000);
        // Declared after its parent, here and in the other slots, so it is destroyed first and
        // leaves the parent's list of children. In the opposite order the parent would delete an
        // object on the stack.
        AppDialog dialog(QStringLiteral("t"), &window);
        dialog.resize(dialogSize);
        dialog.setContentSize(contentSize);
        // The dialog is never shown here, so the bound has to be applied without waiting for a
        // show or a layout.
        QCOMPARE(dialog.widget()->size(), frame);
    }

    void frameCentredWhenShown()
    {
        QWidget window;
        window.resize(1000, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppDialog dialog(QStringLiteral("t"), &window);
        dialog.setContentSize(QSize(400, 300));
        dialog.open();
        // Waits until the dialog covers its window; the centre compared below depends on that
        // final size.
        QTRY_COMPARE(dialog.size(), window.size());
        QCOMPARE(dialog.widget()->size(), QSize(400, 300));
        QCOMPARE(dialog.widget()->geometry().center(), dialog.rect().center());
        dialog.reject();
    }

    void topLevelBoundedByScreen()
    {
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        AppDialog small(QStringLiteral("t"));
        small.setContentSize(QSize(200, 150));
        small.open();
        // 200 + 48 = 248 and 150 + 48 = 198, cut further only on a screen smaller than that.
        QCOMPARE(small.size(), QSize(248, 198).boundedTo(available));
        small.reject();
        AppDialog huge(QStringLiteral("t"));
        huge.setContentSize(available + QSize(500, 500));
        huge.open();
        QCOMPARE(huge.size(), available);
        // The dialog stops at the available area and the frame gives up the margin: on 1920 by
        // 1040 it would be 1872 by 992.
        QCOMPARE(huge.widget()->size(), available - QSize(48, 48));
        huge.reject();
    }

    void doubleCancelReportsOnce()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        AppDialog dialog(QStringLiteral("t"), &window);
        QSignalSpy cancelled(&dialog, &SableQt::MessageBoxBase::cancelSignal);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        dialog.open();
        QVERIFY(dialog.isVisible());
        dialog.cancelButton()->click();
        // The second click follows at once, with no event loop turn in between, as in a fast
        // double click.
        dialog.cancelButton()->click();
        QTRY_COMPARE(rejected.count(), 1);
        // The wait above ends as soon as the count reaches 1, so this pause gives a late second
        // report time to show up in the counts below.
        QTest::qWait(200);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(rejected.count(), 1);
    }

    void acceptCheckKeepsDialogOpen()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        AppDialog dialog(QStringLiteral("t"), &window);
        bool allow = false;
        int asked = 0;
        // Reads allow by reference, so one check can refuse the first click and let the second
        // through.
        dialog.setAcceptCheck([&] {
            ++asked;
            return allow;
        });
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.open();
        dialog.yesButton()->click();
        // The check must run exactly once per click, and a refusal must neither hide the dialog
        // nor emit accepted.
        QCOMPARE(asked, 1);
        QVERIFY(dialog.isVisible());
        QCOMPARE(accepted.count(), 0);
        allow = true;
        dialog.yesButton()->click();
        QTRY_COMPARE(accepted.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void parentThroughGraphicsProxy()
    {
        QWidget viewWindow;
        auto *view = new QGraphicsView(&viewWindow);
        QGraphicsScene scene;
        view->setScene(&scene);
        // Has no parent because a scene embeds only top-level widgets; its proxy then owns the
        // page. The page is thus its own window, and the view's window can be reached only through
        // the proxy and the scene.
        auto *page = new QWidget;
        auto *field = new QWidget(page);
        scene.addWidget(page);
        QVERIFY(page->graphicsProxyWidget());
        QCOMPARE(dialogParentWindow(field), &viewWindow);
        QCOMPARE(dialogParentWindow(nullptr), nullptr);
        QWidget plain;
        auto *child = new QWidget(&plain);
        QCOMPARE(dialogParentWindow(child), &plain);
        // A scene without a view leaves the page's own window.
        QGraphicsScene lonely;
        auto *other = new QWidget;
        lonely.addWidget(other);
        QCOMPARE(dialogParentWindow(other), other);
    }

    void repeatedNoticeThrottled()
    {
        NoticeThrottle throttle;
        QVERIFY(allowRepeatedNotice(throttle, "a", 200));
        QVERIFY(!allowRepeatedNotice(throttle, "a", 200));
        // A different key is not held back by the one just reported.
        QVERIFY(allowRepeatedNotice(throttle, "b", 200));
        QVERIFY(!allowRepeatedNotice(throttle, "b", 200));
        // Longer than the 200 ms interval, so the same key is allowed again.
        QTest::qWait(250);
        QVERIFY(allowRepeatedNotice(throttle, "b", 200));
    }

    void squareButtonFollowsHeight()
    {
        QWidget row;
        auto *edit = new QWidget(&row);
        auto *button = new QToolButton(&row);
        squareToolButton(button, edit);
        // Qt holds back resize events for hidden widgets, so the row must be visible for the
        // button to follow.
        row.show();
        edit->resize(120, 33);
        QCOMPARE(button->size(), QSize(33, 33));
        // A height of zero is ignored; following it would shrink the button to nothing.
        edit->resize(120, 0);
        QCOMPARE(button->size(), QSize(33, 33));
        delete button;
        edit->resize(120, 40); // the follower went with its button
    }

    void iconFromEveryImage()
    {
        // An empty path and a missing file both give a null icon rather than an error.
        QVERIFY(iconFromImageFile(QString()).isNull());
        QVERIFY(iconFromImageFile(QStringLiteral("/nonexistent/x.png")).isNull());
        QTemporaryDir dir;
        const QString png = dir.filePath("a.png");
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));
        const QIcon icon = iconFromImageFile(png);
        // The icon offers just the size of the picture itself, with no scaled copies.
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(20, 20)});
    }

    void hintToolTipInstallsOneFilter()
    {
        QWidget w;
        setHintToolTip(&w, QStringLiteral("提示"));
        // An empty hint leaves the earlier text in place, as the next check shows.
        setHintToolTip(&w, QString());
        QCOMPARE(w.toolTip(), QStringLiteral("提示"));
        // The filter is counted as a direct child of the widget, so a second call that installed
        // another would give 2.
        QCOMPARE(w.findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestAppDialog)
#include "tst_appdialog.moc"
