// The send preview dialog: the destination line with repetition and reply, the red line of
// a destination problem (blocking or not), the reply rule error, and the sample control of
// each widget type rendering what would be sent.
#include "studio/previews/sendpreviewdialog.h"

#include "core/can/candatabase.h"
#include "core/can/isotppairmap.h"
#include "gui/appdialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "studio/designer/canvasitem.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "kit/kittest.h"
#include "common/testpaths.h"
#include "tests/studio/previews/previewstestkit.h"

using namespace vtl;
using previewtest::kDbcPath;

namespace {

struct Opened
{
    QPointer<AppDialog> dialog;
    QLabel *label = nullptr;
    SableQt::PlainTextEdit *output = nullptr;

    QString text() const { return output ? output->toPlainText() : QString(); }
    template <typename T>
    T *control() const
    {
        const QList<T *> all = dialog->findChildren<T *>();
        return all.isEmpty() ? nullptr : all.first();
    }
};

SendTargetText fineTarget()
{
    SendTargetText t;
    t.targetId = QStringLiteral("tcp1");
    t.text = QStringLiteral("目标连接 tcp1");
    return t;
}

CanPreviewSource canSource(bool isoTp)
{
    QString error;
    std::optional<CanDatabase> db = readDbcFile(kDbcPath, &error);
    if (!db)
        qFatal("fixture DBC: %s", qPrintable(error));
    CanPreviewSource s;
    s.cardId = QStringLiteral("can1");
    s.signalSet = buildCanSignalSet(QSharedPointer<const CanDatabase>::create(std::move(*db)),
                                    QStringLiteral("0x7E0 Req : 0|8@1+"), &error);
    if (isoTp) {
        s.canTransport = QStringLiteral("ISO-TP");
        s.canIsoTpPairs = parseIsoTpPairs(kDefaultIsoTpPairs);
    }
    return s;
}

} // namespace

class TestSendPreviewDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

    Opened open(const QString &type, const QJsonObject &properties, const SendTargetText &target = fineTarget(),
                const QList<CanPreviewSource> &sources = {}, const QMap<QString, CommandInputSample> &samples = {},
                const QJsonObject &frameTemplates = {}, const QJsonObject &enumTables = {})
    {
        // One dialog at a time, so that the one found is the one just opened.
        for (AppDialog *d : m_window->findChildren<AppDialog *>())
            delete d;
        const CanvasItem item(type, properties, QStringLiteral("w1"), QString());
        openSendPreview(item, sources, target, samples, m_window.get(), properties, frameTemplates, enumTables);
        Opened o;
        o.dialog = m_window->findChild<AppDialog *>("commandPreviewDialog");
        if (o.dialog) {
            o.label = o.dialog->findChild<QLabel *>("commandPreviewTarget");
            o.output = o.dialog->findChild<SableQt::PlainTextEdit *>("commandPreviewOutput");
        }
        return o;
    }

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        m_window->show();
    }

    void cleanup()
    {
        for (AppDialog *d : m_window->findChildren<AppDialog *>())
            delete d;
        m_window.reset();
    }

    void aFineTargetAndItsRepetition_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("line");
        const QJsonObject text{{"commandMode", "文本"}, {"command", "go"}, {"commandNewline", "无"}};
        QJsonObject periodic = text;
        periodic.insert("sendIntervalMs", 100);
        QTest::newRow("plain") << "PushButton" << text << "目标连接 tcp1";
        QTest::newRow("repeated") << "PushButton" << periodic << "目标连接 tcp1 · 手动周期 100 ms";
        QTest::newRow("repeated send card reads current values")
            << "DataSendCard" << periodic << "目标连接 tcp1 · 手动周期 100 ms · 每轮取当前值";
        QJsonObject withInputs = periodic;
        withInputs.insert("commandTemplate", "{p1}");
        withInputs.insert("commandInputs", QJsonArray{QJsonObject{{"inputId", "box"}, {"variable", "p1"}}});
        QTest::newRow("repeated with inputs") << "PushButton" << withInputs
                                              << "目标连接 tcp1 · 手动周期 100 ms · 每轮取当前值";
        QJsonObject reply = text;
        reply.insert("waitForReply", true);
        reply.insert("replyTimeoutMs", 800);
        QTest::newRow("waits for a reply") << "PushButton" << reply << "目标连接 tcp1 · 等待回复 800 ms";
    }
    void aFineTargetAndItsRepetition()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QString, line);
        const Opened o = open(type, properties);
        QVERIFY(o.dialog);
        QCOMPARE(o.label->text(), line);
        QCOMPARE(o.dialog->contentSize(), QSize(580, 390));
        QVERIFY(o.output && o.output->isReadOnly());
        QCOMPARE(o.output->accessibleName(), QStringLiteral("发送预览"));
        QCOMPARE(o.dialog->yesButton()->text(), QStringLiteral("关闭"));
        QVERIFY(!o.dialog->cancelButton()->isVisibleTo(o.dialog));
        QVERIFY(o.dialog->testAttribute(Qt::WA_DeleteOnClose));
    }

    void canReplyMatching_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("isoTp");
        QTest::addColumn<QString>("line");
        QTest::newRow("no pairing: any id") << QJsonObject{{"canId", "0x7E0"}} << false
                                            << "目标连接 tcp1 · 等待回复 1000 ms · 匹配任意 CAN ID";
        QTest::newRow("ISO-TP request id") << QJsonObject{{"canId", "0x7E0"}} << true
                                           << "目标连接 tcp1 · 等待回复 1000 ms · 自动匹配 ISO-TP 响应 ID";
        QTest::newRow("an id the pairs do not know") << QJsonObject{{"canId", "Engine"}} << true
                                                     << "目标连接 tcp1 · 等待回复 1000 ms · 匹配任意 CAN ID";
        QTest::newRow("a reply id of its own")
            << QJsonObject{{"canId", "0x7E0"}, {"replyCanId", "7E8"}} << true
            << "目标连接 tcp1 · 等待回复 1000 ms · 回复报文 ID 0x7E8";
    }
    void canReplyMatching()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(bool, isoTp);
        QFETCH(QString, line);
        QJsonObject properties{{"commandMode", "CAN"}, {"command", "Req=1"}, {"waitForReply", true}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            properties.insert(it.key(), it.value());
        const Opened o = open("PushButton", properties, fineTarget(), {canSource(isoTp)});
        QCOMPARE(o.label->text(), line);
    }

    void isoTpResponseLookup()
    {
        const QList<CanPreviewSource> paired{canSource(false), canSource(true)};
        QVERIFY(hasIsoTpResponse(paired, "0x7E0"));
        QVERIFY(hasIsoTpResponse(paired, "0x7DF"));
        QVERIFY(!hasIsoTpResponse(paired, "Engine"));
        QVERIFY(!hasIsoTpResponse({canSource(false)}, "0x7E0"));
        CanPreviewSource noSet = canSource(true);
        noSet.signalSet.reset();
        QVERIFY(!hasIsoTpResponse({noSet}, "0x7E0"));
        QVERIFY(!hasIsoTpResponse({}, "0x7E0"));
    }

    void aTargetErrorThatDoesNotBlock()
    {
        SendTargetText target;
        target.error = QStringLiteral("尚未配置发送连接");
        const QJsonObject properties{{"commandMode", "文本"}, {"command", "go"}, {"commandNewline", "无"},
                                     {"waitForReply", true}};
        const Opened o = open("PushButton", properties, target);
        // The error alone, in red, and still the whole preview.
        QCOMPARE(o.label->text(), QStringLiteral("尚未配置发送连接"));
        QCOMPARE(o.text(), QStringLiteral("go"));
        QCOMPARE(o.dialog->contentSize(), QSize(580, 390));
        o.dialog->resize(620, 480);
        const QImage shot = kittest::grabOf(*o.label);
        bool red = false;
        for (int y = 0; y < shot.height() && !red; ++y) {
            for (int x = 0; x < shot.width() && !red; ++x) {
                const QColor c = shot.pixelColor(x, y);
                red = c.red() > 150 && c.green() < 110 && c.blue() < 110;
            }
        }
        QVERIFY(red);
    }

    void aBlockedTarget()
    {
        SendTargetText target;
        target.error = QStringLiteral("等待设备回复不支持广播发送，请选择具体连接");
        target.blocked = true;
        const Opened o = open("PushButton", QJsonObject{{"commandMode", "文本"}, {"command", "go"}}, target);
        QCOMPARE(o.label->text(), target.error);
        QVERIFY(!o.output);
        QCOMPARE(o.dialog->contentSize(), QSize(540, 215));
        QVERIFY(!o.control<SableQt::LineEdit>());
    }

    void aBadReplyRule()
    {
        const QJsonObject properties{{"commandMode", "HEX"}, {"command", "01"}, {"waitForReply", true},
                                     {"replySuccess", "XYZ"}};
        const Opened o = open("LineEdit", properties);
        QCOMPARE(o.text(), QStringLiteral("成功条件不是有效的 HEX 字节"));
        QCOMPARE(o.label->text(), QStringLiteral("目标连接 tcp1"));
        QVERIFY(!o.control<SableQt::LineEdit>());
        // Blocked as well: the rule's error still shows in the larger dialog.
        SendTargetText blocked;
        blocked.error = QStringLiteral("有多个匹配的发送连接，请选择目标连接或明确启用广播");
        blocked.blocked = true;
        const Opened b = open("LineEdit", properties, blocked);
        QCOMPARE(b.text(), QStringLiteral("成功条件不是有效的 HEX 字节"));
        QCOMPARE(b.dialog->contentSize(), QSize(580, 390));
    }

    void comboBoxOptions()
    {
        const QJsonArray options{QJsonObject{{"label", "Low"}, {"value", "10"}}, QJsonObject{{"label", "Mid"}},
                                 QJsonObject{{"label", "High"}, {"value", "30"}}};
        const QJsonObject properties{{"commandMode", "文本"}, {"commandNewline", "无"}, {"options", options},
                                     {"currentIndex", 7}};
        const Opened o = open("ComboBox", properties);
        auto *combo = o.control<SableQt::ComboBox>();
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->accessibleName(), QStringLiteral("示例选项"));
        QCOMPARE(o.text(), QStringLiteral("10"));
        combo->setCurrentIndex(1);
        QCOMPARE(o.text(), QStringLiteral("Mid"));

        const Opened none = open("ComboBox", QJsonObject{{"commandMode", "文本"}, {"options", QJsonArray()}});
        QCOMPARE(none.control<SableQt::ComboBox>()->currentIndex(), -1);
        QCOMPARE(none.text(), QStringLiteral("请先配置选项"));

        // An enum table named by the widget gives the options.
        const Opened table = open("ComboBox", QJsonObject{{"commandMode", "文本"}, {"commandNewline", "无"},
                                                         {"enumTable", "Modes"}, {"currentIndex", 1}},
                                  fineTarget(), {}, {}, {}, QJsonObject{{"Modes", "1=Auto\n2=Manual"}});
        QCOMPARE(table.control<SableQt::ComboBox>()->currentText(), QStringLiteral("Manual"));
        QCOMPARE(table.text(), QStringLiteral("2"));
    }

    void numberControls()
    {
        const Opened integer = open("SpinBox", QJsonObject{{"commandMode", "文本"}, {"commandNewline", "无"},
                                                          {"minimum", -2.5}, {"maximum", 2.5}, {"value", 0.5}});
        auto *spin = integer.control<SableQt::SpinBox>();
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), -3);
        QCOMPARE(spin->maximum(), 3);
        QCOMPARE(spin->value(), 1);
        QCOMPARE(integer.text(), QStringLiteral("1"));
        spin->setValue(-3);
        QCOMPARE(integer.text(), QStringLiteral("-3"));

        const Opened decimal = open("SpinBox", QJsonObject{{"commandMode", "文本"}, {"commandNewline", "无"},
                                                         {"numberMode", "小数"}, {"decimals", 3}, {"value", 0.1}});
        auto *dspin = decimal.control<SableQt::DoubleSpinBox>();
        QVERIFY(dspin);
        QCOMPARE(dspin->decimals(), 3);
        QCOMPARE(dspin->maximum(), 100.0);
        QCOMPARE(decimal.text(), QStringLiteral("0.1"));
        dspin->setValue(2.25);
        QCOMPARE(decimal.text(), QStringLiteral("2.25"));
    }

    void lineEditRule()
    {
        const QJsonObject properties{{"commandMode", "文本"}, {"commandNewline", "无"}, {"text", " 5 "},
                                     {"inputType", "integer"}, {"inputMax", 10}, {"outOfRange", "reject"}};
        const Opened o = open("LineEdit", properties);
        auto *edit = o.control<SableQt::LineEdit>();
        QCOMPARE(edit->text(), QStringLiteral(" 5 "));
        QCOMPARE(o.text(), QStringLiteral("5"));
        QVERIFY(!edit->isError());
        edit->setText(QStringLiteral("12"));
        QVERIFY(edit->isError());
        QCOMPARE(edit->toolTip(), QStringLiteral("输入值不能大于 10"));
        QCOMPARE(o.text(), QStringLiteral("输入值不能大于 10"));
        edit->setText(QStringLiteral("9"));
        QVERIFY(!edit->isError());
        QCOMPARE(o.text(), QStringLiteral("9"));
    }

    void toggleSwitchStates()
    {
        const Opened o = open("ToggleSwitch", QJsonObject{{"commandMode", "文本"}, {"commandNewline", "无"},
                                                         {"onCommand", "ON"}, {"offCommand", "OFF"}});
        QVERIFY(o.text().startsWith(QStringLiteral("拨到开\n")));
        QVERIFY(o.text().contains(QStringLiteral("\n\n拨到关\n")));
        QVERIFY(!o.control<SableQt::LineEdit>());
    }

    void pushButtons()
    {
        const Opened plain = open("PushButton", QJsonObject{{"commandMode", "HEX"}, {"command", "01 02"}});
        QCOMPARE(plain.text(), QStringLiteral("01 02"));
        QVERIFY(!plain.dialog->findChild<QScrollArea *>("commandPreviewInputs"));

        const Opened jog = open("PushButton", QJsonObject{{"commandMode", "HEX"}, {"command", "01"},
                                                          {"triggerMode", "按住点动"}, {"releaseCommand", "00"}});
        QCOMPARE(jog.text(), QStringLiteral("按下发送\n01\n\n松开发送\n00"));
    }

    void pushButtonSamples()
    {
        const QJsonObject properties{
            {"commandMode", "文本"},
            {"commandNewline", "无"},
            {"commandTemplate", "{p1}/{p2}/{p3}"},
            {"commandInputs", QJsonArray{QJsonObject{{"inputId", "speed"}, {"variable", "p1"}},
                                         QJsonObject{{"inputId", "@point:Flow"}, {"variable", "p2"}},
                                         QJsonObject{{"inputId", "speed"}, {"variable", "p3"}}}}};
        QMap<QString, CommandInputSample> samples;
        samples.insert("speed", CommandInputSample{QVariant(5), QStringLiteral("速度"), std::nullopt});
        samples.insert("@point:Flow", CommandInputSample{QVariant(2.5), QString(), std::nullopt});
        const Opened o = open("PushButton", properties, fineTarget(), {}, samples);
        auto *area = o.dialog->findChild<QScrollArea *>("commandPreviewInputs");
        QVERIFY(area && area->isVisibleTo(o.dialog));
        QCOMPARE(area->maximumHeight(), 150);
        const QList<SableQt::LineEdit *> edits = area->findChildren<SableQt::LineEdit *>();
        QCOMPARE(edits.size(), 2);
        QCOMPARE(edits.at(0)->accessibleName(), QStringLiteral("速度"));
        QCOMPARE(edits.at(1)->accessibleName(), QStringLiteral("@point:Flow"));
        QCOMPARE(edits.at(0)->placeholderText(), QStringLiteral("请输入示例值"));
        QVERIFY(o.text().startsWith(QStringLiteral("5/2.5/5")));
        edits.at(0)->setText(QStringLiteral("8"));
        QVERIFY2(o.text().startsWith(QStringLiteral("8/2.5/8")), qPrintable(o.text()));
        QVERIFY(o.text().contains(QStringLiteral("速度 = 8")));

        // Inputs the samples do not have get no field when there are samples at all.
        QMap<QString, CommandInputSample> partial;
        partial.insert("speed", samples.value("speed"));
        const Opened p = open("PushButton", properties, fineTarget(), {}, partial);
        QCOMPARE(p.dialog->findChild<QScrollArea *>("commandPreviewInputs")->findChildren<SableQt::LineEdit *>().size(),
                 1);
    }

    void dataSendCard_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("isoTp");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const QJsonObject text{{"commandMode", "文本"}, {"commandNewline", "无"}};
        const QJsonObject can{{"commandMode", "CAN"}};
        QTest::newRow("nothing typed") << text << false << "" << "请输入示例值";
        QTest::newRow("blank in CAN mode") << can << false << "  " << "CAN 链路请按 ID#数据 格式输入";
        QTest::newRow("text") << text << false << " hi " << "hi";
        QTest::newRow("FD frame padded in preview") << can << false << "123##1010203040506070809"
                                                    << "0x123 [FD] [BRS] [12] 01 02 03 04 05 06 07 08 09 00 00 00";
        QTest::newRow("FD frame kept with ISO-TP pairs") << can << true << "123##1010203040506070809"
                                                         << "0x123 [FD] [BRS] [9] 01 02 03 04 05 06 07 08 09";
    }
    void dataSendCard()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, isoTp);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QList<CanPreviewSource> sources;
        if (isoTp)
            sources.append(canSource(true));
        const Opened o = open("DataSendCard", properties, fineTarget(), sources);
        auto *edit = o.control<SableQt::LineEdit>();
        QCOMPARE(edit->accessibleName(), QStringLiteral("示例值"));
        if (typed.isEmpty())
            QCOMPARE(o.text(), shown);
        edit->setText(typed);
        QCOMPARE(o.text(), shown);
        QVERIFY(!o.dialog->findChild<QAbstractButton *>("previewSendFrameFields"));
    }

    void closingWithTheFieldsDialogOpen()
    {
        const QJsonObject templates{
            {"t1", QJsonObject{{"name", "Frame"},
                               {"parser", "hex"},
                               {"parserConfig", QJsonObject{{"header", "AA"},
                                                            {"footer", "0D"},
                                                            {"fields", QJsonArray{QJsonArray{"temp", 0, 2, "uint16"}}}}}}}};
        const QJsonObject properties{{"commandMode", "HEX"}, {"sendFrameTemplateId", "t1"}};
        const Opened o = open("DataSendCard", properties, fineTarget(), {}, {}, templates);
        auto *button = o.dialog->findChild<QAbstractButton *>("previewSendFrameFields");
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("按模板字段预览…"));
        bool sawFields = false;
        QPointer<AppDialog> preview = o.dialog;
        QTimer::singleShot(50, m_window.get(), [&] {
            sawFields = bool(m_window->findChild<QWidget *>("manualSendFieldsDialog"));
            if (preview)
                preview->close();
        });
        // Should the fields dialog outlive the preview, it is closed here and the test fails below.
        bool outlived = false;
        QTimer::singleShot(3000, m_window.get(), [this, &outlived] {
            if (auto *d = m_window->findChild<QDialog *>("manualSendFieldsDialog")) {
                outlived = true;
                d->reject();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // The fields dialog opens once the click is through and closes with the preview.
        QTRY_VERIFY_WITH_TIMEOUT(sawFields && !m_window->findChild<QWidget *>("manualSendFieldsDialog"), 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(sawFields);
        QVERIFY(!outlived);
        QVERIFY(!preview);
        QVERIFY(!m_window->findChild<QWidget *>("manualSendFieldsDialog"));
    }

    void sampleRows()
    {
        QWidget parent;
        auto *form = new QFormLayout(&parent);
        auto *edit = new SableQt::LineEdit(&parent);
        addSampleRow(form, QStringLiteral("<b>速度</b> & x"), edit);
        auto *label = qobject_cast<QLabel *>(form->itemAt(0, QFormLayout::LabelRole)->widget());
        QVERIFY(label);
        QCOMPARE(label->buddy(), edit);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<b>速度</b> & x"));
        QCOMPARE(edit->accessibleName(), QStringLiteral("<b>速度</b> & x"));
    }
};

QTEST_MAIN(TestSendPreviewDialog)
#include "tst_sendpreviewdialog.moc"
