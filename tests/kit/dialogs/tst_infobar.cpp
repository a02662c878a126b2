#include "kit/common/textwrap.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/statusbutton.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/infobar/infobariconwidget.h"
#include "kit/components/infobar/infobarmanager.h"
#include "kit/kittest.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <malloc.h>

using namespace SableQt;

namespace {

const QString kTitle = QStringLiteral(
    "Connection to the line controller of hall three was lost and is being re-established now");
const QString kContent = QStringLiteral(
    "The panel keeps the last values it received and marks them as stale until the controller "
    "answers again; writes are queued and sent in order once the connection is back, none is dropped.");

// A show event as the window system sends it when a minimised window is restored.
void sendSpontaneousShow(QWidget *widget)
{
    QShowEvent show;
    QSpontaneKeyEvent::setSpontaneous(&show);
    static_cast<QObject *>(widget)->event(&show);
}

QColor centrePixel(QWidget *widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

} // namespace

class TestInfoBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void emptyTextsHideTheirLabels_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::newRow("both") << QStringLiteral("T") << QStringLiteral("C");
        QTest::newRow("no title") << QString() << QStringLiteral("C");
        QTest::newRow("no content") << QStringLiteral("T") << QString();
    }

    void emptyTextsHideTheirLabels()
    {
        QFETCH(QString, title);
        QFETCH(QString, content);
        QWidget parent;
        parent.resize(600, 400);
        parent.show();
        InfoBar *bar = InfoBar::info(title, content, Qt::Horizontal, true, -1, InfoBarPosition::None, &parent);
        QCOMPARE(bar->titleLabel()->isVisible(), !title.isEmpty());
        QCOMPARE(bar->contentLabel()->isVisible(), !content.isEmpty());
        QCOMPARE(bar->titleLabel()->objectName(), QStringLiteral("titleLabel"));
        QCOMPARE(bar->contentLabel()->objectName(), QStringLiteral("contentLabel"));
    }

    void wrapColumnsFollowTheParent_data()
    {
        QTest::addColumn<int>("parentWidth"); // 0: no parent
        QTest::addColumn<int>("titleColumns");
        QTest::addColumn<int>("contentColumns");
        QTest::newRow("no parent") << 0 << 90 << 100;
        QTest::newRow("400") << 400 << 35 << 38;
        QTest::newRow("2000") << 2000 << 120 << 120;
        QTest::newRow("tiny") << 100 << 30 << 30;
    }

    void wrapColumnsFollowTheParent()
    {
        QFETCH(int, parentWidth);
        QFETCH(int, titleColumns);
        QFETCH(int, contentColumns);
        QWidget parent;
        parent.resize(parentWidth, 500);
        InfoBar bar(InfoBarIcon::Info, kTitle, kContent, Qt::Vertical, true, -1, InfoBarPosition::None,
                    parentWidth ? &parent : nullptr);
        QCOMPARE(bar.titleColumns(), titleColumns);
        QCOMPARE(bar.contentColumns(), contentColumns);
        QCOMPARE(bar.titleLabel()->text(), wrapText(kTitle, titleColumns));
        QCOMPARE(bar.contentLabel()->text(), wrapText(kContent, contentColumns));
        // Only the display is wrapped.
        QCOMPARE(bar.title(), kTitle);
        QCOMPARE(bar.content(), kContent);
    }

    void resizingTheParentRewraps()
    {
        QWidget parent;
        parent.resize(2000, 600);
        parent.show();
        InfoBar *bar = InfoBar::warning(kTitle, kContent, Qt::Horizontal, true, -1, InfoBarPosition::None, &parent);
        QCOMPARE(bar->contentLabel()->text(), wrapText(kContent, 120));
        const int wide = bar->width();
        parent.resize(400, 600);
        QCOMPARE(bar->titleLabel()->text(), wrapText(kTitle, 35));
        QCOMPARE(bar->contentLabel()->text(), wrapText(kContent, 38));
        QVERIFY(bar->width() < wide);
    }

    void kindGivesTypeAndIcon_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("type");
        QTest::newRow("info") << 0 << QStringLiteral("Info");
        QTest::newRow("success") << 1 << QStringLiteral("Success");
        QTest::newRow("warning") << 2 << QStringLiteral("Warning");
        QTest::newRow("error") << 3 << QStringLiteral("Error");
        QTest::newRow("outside") << 9 << QStringLiteral("Info");
        QTest::newRow("negative") << -1 << QStringLiteral("Info");
    }

    void kindGivesTypeAndIcon()
    {
        QFETCH(int, kind);
        QFETCH(QString, type);
        InfoBar bar(InfoBarIcon(kind), QStringLiteral("t"), QStringLiteral("c"));
        QCOMPARE(bar.property("type").toString(), type);
        QCOMPARE(bar.property("sqw").toString(), QStringLiteral("InfoBar"));
        QCOMPARE(bar.closeButton()->property("sqw").toString(), QStringLiteral("InfoBarCloseButton"));
        QCOMPARE(bar.closeButton()->size(), QSize(36, 36));
        QCOMPARE(bar.iconWidget()->icon(), InfoBarIcon(kind));
    }

    void closeButtonClosesAtOnceAndOnlyOnce()
    {
        QWidget parent;
        parent.resize(600, 400);
        parent.show();
        QPointer<InfoBar> bar = InfoBar::error(QStringLiteral("t"), QStringLiteral("c"), Qt::Horizontal, true,
                                               50, InfoBarPosition::None, &parent);
        QSignalSpy closed(bar.data(), &InfoBar::closedSignal);
        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        // The timer would have faded it later: it is stopped, nothing reports twice.
        bar->close();
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(!bar);
    }

    void notClosableHasNoButton()
    {
        InfoBar bar(InfoBarIcon::Info, QStringLiteral("t"), QStringLiteral("c"), Qt::Horizontal, false);
        bar.show();
        QVERIFY(!bar.closeButton()->isVisible());
    }

    void durationZeroFadesRightAway()
    {
        QWidget parent;
        parent.resize(600, 400);
        parent.show();
        QPointer<InfoBar> bar = InfoBar::success(QStringLiteral("t"), QStringLiteral("c"), Qt::Horizontal, true, 0,
                                                 InfoBarPosition::None, &parent);
        QSignalSpy closed(bar.data(), &InfoBar::closedSignal);
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(bar->graphicsEffect());
        QVERIFY(effect);
        QTRY_VERIFY_WITH_TIMEOUT(effect->opacity() < 1.0, 150);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 1000);
        QTRY_VERIFY(!bar);
    }

    void negativeDurationNeverFades()
    {
        QWidget parent;
        parent.resize(600, 400);
        parent.show();
        QPointer<InfoBar> bar = InfoBar::info(QStringLiteral("t"), QStringLiteral("c"), Qt::Horizontal, true, -1,
                                              InfoBarPosition::None, &parent);
        QTest::qWait(400);
        QVERIFY(bar);
        QCOMPARE(qobject_cast<QGraphicsOpacityEffect *>(bar->graphicsEffect())->opacity(), 1.0);
        QVERIFY(!bar->findChild<QTimer *>()->isActive());
    }

    void spontaneousShowNeitherRestartsNorRegisters()
    {
        QWidget parent;
        parent.resize(600, 400);
        parent.show();
        InfoBar *bar = InfoBar::info(QStringLiteral("t"), QStringLiteral("c"), Qt::Horizontal, true, 1000,
                                     InfoBarPosition::BottomLeft, &parent);
        InfoBarManager *manager = InfoBarManager::managerFor(InfoBarPosition::BottomLeft);
        auto *timer = bar->findChild<QTimer *>();
        QTest::qWait(400);
        sendSpontaneousShow(bar);
        // Coarse timers may be off by 5 %; a restart would give about 1000.
        QVERIFY2(timer->remainingTime() < 800, qPrintable(QString::number(timer->remainingTime())));
        QVERIFY(manager->remove(&parent, bar));
        sendSpontaneousShow(bar);
        QVERIFY(!manager->remove(&parent, bar));
    }

    void iconWidgetKinds()
    {
        InfoBarIconWidget icon(InfoBarIcon::Warning);
        QCOMPARE(icon.size(), QSize(36, 36));
        QPixmap red(16, 16);
        red.fill(Qt::red);
        icon.setIcon(QIcon(red));
        QCOMPARE(centrePixel(&icon, QPoint(17, 17)), QColor(Qt::red));
        // The same kind keeps the custom icon, another drops it.
        icon.setIcon(InfoBarIcon::Warning);
        QVERIFY(!icon.customIcon().isNull());
        icon.setIcon(InfoBarIcon::Error);
        QVERIFY(icon.customIcon().isNull());
        QCOMPARE(icon.icon(), InfoBarIcon::Error);
        // Error light: the disc colour.
        QCOMPARE(centrePixel(&icon, QPoint(12, 17)).name(), QStringLiteral("#c42b1c"));
    }

    void iconWidgetSeverities_data()
    {
        QTest::addColumn<int>("severity");
        QTest::addColumn<int>("kind");
        QTest::newRow("information") << 0 << 0;
        QTest::newRow("success") << 1 << 1;
        QTest::newRow("warning") << 2 << 2;
        QTest::newRow("error") << 3 << 3;
        QTest::newRow("unknown") << 7 << 0;
    }

    void iconWidgetSeverities()
    {
        QFETCH(int, severity);
        QFETCH(int, kind);
        InfoBarIconWidget icon(InfoBarIcon::Error);
        if (kind == 3)
            icon.setIcon(InfoBarIcon::Info);
        icon.setIcon(InfoBarSeverity(severity));
        QCOMPARE(int(icon.icon()), kind);
    }

    // A panel shows a notice every few seconds for months: the bars' icons must not leave a
    // picture each in Qt's picture cache (they did, 1.5 KB a bar, until the cache was full).
    void manyBarsLeaveNoPictureEach_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("success") << int(InfoBarIcon::Success);
        QTest::newRow("warning") << int(InfoBarIcon::Warning);
        QTest::newRow("error") << int(InfoBarIcon::Error);
    }
    void manyBarsLeaveNoPictureEach()
    {
        QFETCH(int, kind);
        auto paintOne = [kind] {
            InfoBarIconWidget icon{InfoBarIcon(kind)};
            return icon.grab().toImage();
        };
        const QImage first = paintOne();
        for (int i = 0; i < 20; ++i)
            paintOne();
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 400; ++i)
            paintOne();
        const qint64 grown = qint64(mallinfo2().uordblks) - qint64(before);
        QVERIFY2(grown < 64 * 1024, qPrintable(QString::number(grown)));
        QCOMPARE(paintOne(), first);
    }

    void infoIconTakesTheAccentInTheLightTheme()
    {
        ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#c000c0")));
        InfoBarIconWidget info(InfoBarIcon::Info);
        QCOMPARE(centrePixel(&info, QPoint(12, 17)).name(), themeColor().name());
        // Any other value uses the Info file as it is.
        InfoBarIconWidget outside(InfoBarIcon(8));
        QCOMPARE(centrePixel(&outside, QPoint(12, 17)).name(), QStringLiteral("#00b7c3"));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(centrePixel(&info, QPoint(12, 17)).name(), QStringLiteral("#29f7ff"));
        ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#009faa")));
    }
};

QTEST_MAIN(TestInfoBar)
#include "tst_infobar.moc"
