// Opening and closing the send configuration editor, again and again, leaves no object
// behind: not in its window, not among the application's widgets.
#include "studio/designer/canvasitem.h"
#include "studio/send/frametemplateeditor.h"

#include <QApplication>
#include <QTest>

#include "sendtestkit.h"

using namespace vtl;
using namespace sendtest;

namespace {

// Sanitizers slow every allocation down many times; the long cycle is shortened there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

} // namespace

class TestSendEditorLifetime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openingAndClosingLeavesNothingBehind_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("cycles");

        QTest::newRow("S7, a thousand times (fewer under sanitizers)")
            << QJsonObject{{"commandMode", "S7"}, {"s7Command", QJsonObject{{"address", "DB1.DBD0"}}}}
            << (kSanitized ? 60 : 1000);
        QTest::newRow("HEX with sequence and byte view")
            << QJsonObject{{"commandMode", "HEX"},
                           {"commandInputs", QJsonArray{input("speedBox", "p1")}},
                           {"commandTemplate", "AA {p1}"}}
            << (kSanitized ? 15 : 40);
        QTest::newRow("CAN signals") << QJsonObject{{"commandMode", "CAN"}, {"canId", "Engine"}, {"command", "Speed=1"}}
                                     << (kSanitized ? 15 : 40);
    }

    void openingAndClosingLeavesNothingBehind()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(int, cycles);
        QWidget window;
        window.resize(1300, 900);
        window.show();
        CanvasItem item(QStringLiteral("PushButton"), properties, QStringLiteral("w1"), QString());
        const Project project = plant();
        const QList<CanPreviewSource> sources{canSource()};
        const auto cycle = [&] {
            openFrameTemplateEditor(&item, project, sources, {}, true, &window,
                                    [](const QJsonObject &, const QMap<QString, PendingCommandInput> &) {
                                        return SendConfigurationVerdict{};
                                    });
            auto *dialog = window.findChild<FrameTemplateEditor *>("frameTemplateEditor");
            QVERIFY(dialog);
            // Hidden first, so the kit's fade-out is skipped and the close is immediate.
            dialog->hide();
            dialog->reject();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        };
        // The first opening may create shared things (icons, theme hooks) once.
        cycle();
        const qsizetype widgets = QApplication::allWidgets().size();
        const qsizetype children = window.findChildren<QObject *>().size();
        for (int i = 0; i < cycles; ++i)
            cycle();
        QCOMPARE(window.findChildren<FrameTemplateEditor *>().size(), 0);
        QCOMPARE(window.findChildren<QObject *>().size(), children);
        QCOMPARE(QApplication::allWidgets().size(), widgets);
    }
};

QTEST_MAIN(TestSendEditorLifetime)
#include "tst_sendeditorlifetime.moc"
