// The frame handler on a screen scaled by 1.5: mouse messages carry screen pixels, the tests
// run on logical ones.
#include "kit/common/thememanager.h"
#include "kit/components/window/framelesswindow.h"
#include "kit/components/window/windowframehandler.h"
#include "kit/kittest.h"
#include "recordingwindowsystem.h"

#include <QApplication>
#include <QTest>

using namespace SableQt;

class TestWindowFrameHandlerHiDpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenPixelsAreScaledBeforeTheHitTest_data()
    {
        QTest::addColumn<QPoint>("physical"); // inside the client area, screen pixels
        QTest::addColumn<bool>("systemConverts");
        QTest::addColumn<qintptr>("expected");
        QTest::newRow("corner") << QPoint(3, 3) << true << qintptr(13);
        QTest::newRow("bottom-right, 1197 x 897 is 798 x 598") << QPoint(1197, 897) << true << qintptr(17);
        QTest::newRow("just inside the border: 1192 is 795") << QPoint(1192, 450) << true << qintptr(1);
        QTest::newRow("caption") << QPoint(600, 36) << true << qintptr(2);
        QTest::newRow("corner, through Qt") << QPoint(3, 3) << false << qintptr(13);
        QTest::newRow("caption, through Qt") << QPoint(600, 36) << false << qintptr(2);
    }

    void screenPixelsAreScaledBeforeTheHitTest()
    {
        QFETCH(QPoint, physical);
        QFETCH(bool, systemConverts);
        QFETCH(qintptr, expected);
        kittest::RecordingWindowSystem system;
        kittest::InstalledWindowSystem installed(&system);
        SableWidget window;
        window.setGeometry(100, 100, 800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.devicePixelRatioF(), 1.5);
        const QPoint origin = window.mapToGlobal(QPoint(0, 0)) * 1.5;
        if (systemConverts)
            system.clientOrigin = origin;
        else
            system.clientOrigin.reset();
        qintptr result = 0;
        QVERIFY(window.frameHandler()->handleMessage(
            {window.winId(), WindowMessage::NcHitTest, 0, lParamFromPoint(origin + physical)}, &result));
        QCOMPARE(result, expected);
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "1.5");
    kittest::isolateDesktopSettings();
    QApplication app(argc, argv);
    TestWindowFrameHandlerHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowframehandlerhidpi.moc"
