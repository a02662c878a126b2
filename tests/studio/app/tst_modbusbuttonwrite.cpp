// A push button made to write over Modbus the way a user does it, in the Studio's own window:
// added from the palette to a project with a Modbus TCP card, switched to "Modbus" in the
// property panel, given "06 写单寄存器" in its function code row, then its write target and
// value in the send configuration the panel's button opens, either an address typed in or a
// device data point chosen as "写入对象". Run in the preview against a pymodbus slave on
// 127.0.0.1, a click writes 1 to the register with function 6.
#include "studio/app/mainwindow.h"
#include "studio/app/startup.h"

#include "common/peers.h"
#include "common/testpaths.h"
#include "gui/appdialog.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "runtime/hmi/cards/connectioncard.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "studio/app/previewpage.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/designer/widgetpalette.h"
#include "studio/property/propertyeditor.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "common/files.h"
#include "kit/kittest.h"
#include "studio/app/e2ekit.h"
#include "studio/app/shellfakes.h"

using namespace vtl;

namespace {

// A client TCP card on the slave and, for the write target, a device point on holding
// register 12 of slave 1 behind it.
QByteArray slaveProjectJson(quint16 port)
{
    const QJsonObject card{
        {"id", "plc"},
        {"type", "TcpConfigCard"},
        {"geometry", QJsonObject{{"x", 20}, {"y", 20}, {"w", 360}, {"h", 200}}},
        {"properties", QJsonObject{{"defaultMode", "客户端"},
                                   {"defaultHost", "127.0.0.1"},
                                   {"defaultPort", int(port)},
                                   {"defaultParser", "modbus_tcp"}}}};
    const QJsonObject valve{{"name", "Valve"},
                            {"binding", QJsonObject{{"parseMode", "Modbus"},
                                                    {"sourceCardId", "plc"},
                                                    {"mbArea", "保持寄存器"},
                                                    {"mbRegIndex", 12}}}};
    const QJsonObject root{{"appName", "Valves"},
                           {"version", "1.5"},
                           {"canvas", QJsonObject{{"width", 900}, {"height", 600}, {"gridSize", 10}}},
                           {"widgets", QJsonArray{card}},
                           {"logic", QJsonObject{{"points", QJsonArray{valve}}}}};
    return QJsonDocument(root).toJson();
}

using vtltest::addFromPalette;

// The entry with this text, chosen as a user picks it; false when there is none.
bool choose(SableQt::ComboBox *box, const QString &text)
{
    const int index = box ? box->findText(text) : -1;
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

bool shown(const PropertyEditor *panel, const QString &key)
{
    const PropertyEditor::Row row = panel->rows.value(key);
    return row.editor && row.editor->isVisible() && row.label && row.label->isVisible() && row.label->height() > 0;
}

} // namespace

class TestModbusButtonWrite : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QVERIFY(m_dir.isValid());
        installStudioEditors();
        // Whatever asks for the release feed stays on this machine (a closed port).
        qputenv("VTL_UPDATE_URL", "http://127.0.0.1:9/feed");
    }

    void aClickWritesTheRegister_data()
    {
        QTest::addColumn<bool>("throughPoint");
        QTest::newRow("address typed in") << false;
        QTest::newRow("device point as write target") << true;
    }

    void aClickWritesTheRegister()
    {
        QFETCH(bool, throughPoint);
        Slave slave;
        QString error;
        QVERIFY2(slave.start(120, &error), qPrintable(error));
        const QString path = m_dir.filePath(throughPoint ? "point.orvp" : "typed.orvp");
        QVERIFY(vtltest::writeFileAt(path, slaveProjectJson(slave.port)));

        MainWindow window(StudioParts{});
        window.resize(1440, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openProject(path));
        DesignerPage *designer = window.designerPage();
        PropertyEditor *panel = designer->propertyEditor();

        // A new button, switched to Modbus: the function code row is there to be seen and
        // reads the catalog's read function until the user picks a write.
        QVERIFY(addFromPalette(designer, QStringLiteral("PushButton")));
        const QList<CanvasItem *> selected = designer->scene()->selectedCanvasItems();
        QCOMPARE(selected.size(), 1);
        const QString buttonId = selected.constFirst()->id();
        QVERIFY(choose(qobject_cast<SableQt::ComboBox *>(panel->rows.value(QStringLiteral("commandMode")).editor),
                       QStringLiteral("Modbus")));
        QTRY_VERIFY(shown(panel, QStringLiteral("mbFunc")));
        auto *function = qobject_cast<SableQt::ComboBox *>(panel->rows.value(QStringLiteral("mbFunc")).editor);
        QVERIFY(function);
        QCOMPARE(function->currentText(), QStringLiteral("03 读保持寄存器"));
        QVERIFY(choose(function, QStringLiteral("06 写单寄存器")));
        QCOMPARE(designer->scene()->itemById(buttonId)->property(QStringLiteral("mbFunc")).toString(),
                 QStringLiteral("06 写单寄存器"));

        // The send configuration: the write target, then the value.
        QTRY_VERIFY(shown(panel, QStringLiteral("commandInputs")));
        qobject_cast<QAbstractButton *>(panel->rows.value(QStringLiteral("commandInputs")).editor)->click();
        AppDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<AppDialog *>(QStringLiteral("frameTemplateEditor"))) && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Modbus 操作配置"));
        auto *target = dialog->findChild<SableQt::ComboBox *>(QStringLiteral("writeDevicePoint"));
        QVERIFY(target);
        // The device point is offered once the function writes a register.
        QVERIFY2(target->isVisibleTo(dialog) && target->findData(QStringLiteral("Valve")) >= 0,
                 "the device point is not offered as the write target");
        auto *address = dialog->findChild<SableQt::SpinBox *>(QStringLiteral("modbusAddressEditor"));
        QVERIFY(address);
        if (throughPoint) {
            target->setCurrentIndex(target->findData(QStringLiteral("Valve")));
            // The point carries connection, slave and address: the typed-in rows go.
            QTRY_VERIFY(!address->isVisibleTo(dialog));
        } else {
            QVERIFY(address->isVisibleTo(dialog));
            address->setValue(12);
        }
        auto *value = dialog->findChild<QLineEdit *>(QStringLiteral("frameTemplate_mbValue"));
        QVERIFY(value && value->isVisibleTo(dialog));
        value->setText(QStringLiteral("1"));
        const QPointer<AppDialog> open(dialog);
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!open || !open->isVisible());
        const QJsonObject stored = designer->scene()->itemById(buttonId)->properties();
        QCOMPARE(stored.value("mbValue").toString(), QStringLiteral("1"));
        QCOMPARE(stored.value("mbWritePoint").toString(), throughPoint ? QStringLiteral("Valve") : QString());
        if (!throughPoint)
            QCOMPARE(stored.value("mbAddress").toInt(), 12);

        // The preview, connected, and the button clicked once.
        window.switchTo(QStringLiteral("preview"));
        PreviewPage *preview = window.previewPage();
        preview->runButton()->click();
        QTRY_VERIFY(preview->isRunning());
        RuntimeContext *context = preview->surface()->context();
        auto *card = dynamic_cast<LinkCardBase *>(context->widget(QStringLiteral("plc")));
        HmiWidget *runtimeButton = context->widget(buttonId);
        QWidget *button = runtimeButton ? runtimeButton->findChild<QAbstractButton *>() : nullptr;
        QVERIFY(card && button);
        card->connectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(card->isConnected(), 10000);
        QVERIFY(slave.writes().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!slave.writes().isEmpty(), 10000);
        QTest::qWait(300);
        QCOMPARE(slave.writes(), QStringList{QStringLiteral("6 12 1")});
        preview->stopPreview();
    }
};

QTEST_MAIN(TestModbusButtonWrite)
#include "tst_modbusbuttonwrite.moc"
