// The CAN channel form: the rows each adapter gets, what the reader gives back (an empty
// row keeps following the card), the follow-card lists, the DBC picker and the rate texts.
#include "comm/can/cansettings.h"
#include "core/can/canchannel.h"
#include "core/i18n/translator.h"
#include "runtime/hmi/can/canchannelform.h"

#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "common/englishtable.h"
#include "kit/kittest.h"
#include "runtime/hmi/hmitestkit.h"

using namespace vtl;

// Test columns store values in a QVariant, which needs the type declared. The declaration must
// stand outside any namespace and ahead of the first use as a column.
Q_DECLARE_METATYPE(vtl::CanChannelEditMode)
Q_DECLARE_METATYPE(vtl::CanDeviceChoice)

namespace {

// A form on a widget of its own, the rows of one entry and their reader.
struct Form
{
    // Sets only adapter and model, the two settings on which the tests vary the rows; the rest
    // keep their defaults. The reader that comes back is kept in read, and each call to it returns
    // the entry as the rows stand at that moment.
    Form(const QString &adapter, const QString &model, const CanChannel &entry,
         CanChannelEditMode mode = CanChannelEditMode::Runtime, const QList<CanDeviceChoice> &choices = {},
         const QString &projectFolder = QString())
        : host(std::make_unique<QWidget>()),
          layout(new QFormLayout(host.get()))
    {
        CanSettings settings;
        settings.adapter = adapter;
        settings.model = model;
        read = addCanChannelFields(layout, settings, entry, mode, choices, projectFolder);
    }

    template<typename T>
    T *field(const char *name) const
    {
        // Looks a widget up by object name and type. The result is null when the form has no such
        // row, as for the channel name in run-time mode, so tests check it before use.
        return host->findChild<T *>(QLatin1String(name));
    }
    SableQt::ComboBox *combo(const char *name) const { return field<SableQt::ComboBox>(name); }
    SableQt::EditableComboBox *channel() const { return field<SableQt::EditableComboBox>("canEditPhysicalChannel"); }

    // "label|object name" per row; a row widget is named by its first named child.
    QStringList rows() const
    {
        // Expects a label and a field widget in each row. A single widget carries its own object
        // name; a field that groups several has none and takes that of its first named child, as
        // with the DBC row and its browse button.
        QStringList out;
        for (int row = 0; row < layout->rowCount(); ++row) {
            const auto *label = qobject_cast<QLabel *>(layout->itemAt(row, QFormLayout::LabelRole)->widget());
            QWidget *field = layout->itemAt(row, QFormLayout::FieldRole)->widget();
            QString name = field->objectName();
            if (name.isEmpty()) {
                const QList<QWidget *> named = field->findChildren<QWidget *>(QRegularExpression(QStringLiteral(".+")));
                name = named.isEmpty() ? QString() : named.first()->objectName();
            }
            out.append((label ? label->text() : QString()) + QLatin1Char('|') + name);
        }
        return out;
    }

    // Must be declared before layout, whose initialiser uses the host. The host owns the layout
    // and the row widgets, so these all go when the form does.
    std::unique_ptr<QWidget> host;
    QFormLayout *layout;
    CanChannelReader read;
};

// Lists the items as shown, in order, including those that cannot be selected.
QStringList itemTexts(const SableQt::ComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

// The same list without the greyed-out items. Comparing it with the item count tells a disabled
// choice from one that was left out.
QStringList enabledItems(const SableQt::ComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->isItemEnabled(i))
            out.append(combo->itemText(i));
    }
    return out;
}

// A nearly empty entry: apart from id and channel nothing is set, so the other rows show that they
// follow the card.
CanChannel entryWithChannel(const QString &channel)
{
    CanChannel c;
    c.id = QStringLiteral("CAN0");
    c.channel = channel;
    return c;
}

// Sets all the fields the form deals with, so a field lost on the way through shows up in a
// comparison. The blanks around the name are deliberate: names must come back untrimmed.
CanChannel fullEntry()
{
    CanChannel c;
    c.id = QStringLiteral("CAN3");
    c.name = QStringLiteral(" 动力总线 ");
    c.channel = QStringLiteral("vcan1");
    c.zlgChannel = 1;
    c.bitrate = QStringLiteral("250k");
    c.canFd = true;
    c.dataBitrate = QStringLiteral("2M");
    c.dbcFile = QStringLiteral("dbc/engine.dbc");
    c.canTransport = QStringLiteral("ISO-TP");
    c.canLocalAddress = QStringLiteral("F1");
    c.canIsoTpRole = QStringLiteral("模拟节点 (ECU)");
    return c;
}

// Each choice is a value to store followed by a label to show. The second label carries a mark for
// "in use" that must not end up in the stored value.
const QList<CanDeviceChoice> kPcanChoices = {
    {QStringLiteral("PCAN_USBBUS1"), QStringLiteral("PCAN-USB PCAN_USBBUS1")},
    {QStringLiteral("PCAN_USBBUS2"), QStringLiteral("PCAN-USB PCAN_USBBUS2（已占用）")},
};

// Answers the next file dialog: picks the file (or cancels for an empty path) and notes
// the folder it opened in.
void answerFileDialog(const QString &file, QString *openedIn)
{
    // Has to be called before the click that opens the dialog: the click does not return until the
    // dialog closes, so the answer must already be queued to run in the dialog's own event loop.
    QTimer::singleShot(0, [file, openedIn] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The timer may fire before the dialog is up. It then queues itself again until a file
        // dialog is the active modal widget, so openedIn has to stay valid until that happens.
        if (!dialog) {
            answerFileDialog(file, openedIn);
            return;
        }
        *openedIn = dialog->directory().absolutePath();
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        // Called through the base class, accept() is virtual and still ends in the file dialog's
        // own version, which takes up the file selected here.
        dialog->selectFile(file);
        static_cast<QDialog *>(dialog)->accept(); // the file dialog's own accept is protected
    });
}

} // namespace

// Builds the form without a card or a page and checks two directions: what the rows show for a
// stored entry, and what the reader returns after the rows were changed. An empty value in the
// result means "follow the card".
class TestCanChannelForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // initTestCase() runs once, ahead of all other tests, so both calls take effect before the
        // first form is built.
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void rowsPerAdapter_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<CanChannelEditMode>("mode");
        QTest::addColumn<QStringList>("rows");
        // The three rate rows come right after the channel row for all adapters and in both modes.
        const QStringList rates = {"波特率|canEditBitrate", "CAN FD|canEditFd", "数据域波特率|canEditDataBitrate"};
        // These rows exist only in project mode, where the name row is also added at the top. A
        // run-time form can therefore not change them.
        const QStringList projectTail = {"DBC 文件|canEditDbcFile", "多帧协议|canEditTransport",
                                         "本地节点地址|canEditLocalAddress", "ISO-TP 角色|canEditIsoTpRole"};
        // ZLG devices number their channels, so their row has a widget of its own in place of the
        // physical channel.
        QTest::newRow("ZLG, run time") << "ZLG" << CanChannelEditMode::Runtime
                                       << QStringList{"ZLG 通道|canEditZlgChannel"} + rates;
        // Only the label differs from the PCAN row below; the object name is the same, so one
        // lookup serves both.
        QTest::newRow("virtual, run time") << "虚拟 CAN" << CanChannelEditMode::Runtime
                                           << QStringList{"虚拟总线|canEditPhysicalChannel"} + rates;
        QTest::newRow("PCAN, run time") << "PCAN" << CanChannelEditMode::Runtime
                                        << QStringList{"物理通道|canEditPhysicalChannel"} + rates;
        QTest::newRow("slcan, project") << "slcan" << CanChannelEditMode::Project
                                        << QStringList{"名称|canEditChannelName", "物理通道|canEditPhysicalChannel"}
                                               + rates + projectTail;
        QTest::newRow("SocketCAN, project")
            << "SocketCAN" << CanChannelEditMode::Project
            << QStringList{"名称|canEditChannelName", "物理通道|canEditPhysicalChannel"} + rates + projectTail;
        QTest::newRow("ZLG, project") << "ZLG" << CanChannelEditMode::Project
                                      << QStringList{"名称|canEditChannelName", "ZLG 通道|canEditZlgChannel"} + rates
                                             + projectTail;
    }
    void rowsPerAdapter()
    {
        QFETCH(QString, adapter);
        QFETCH(CanChannelEditMode, mode);
        // Starts from a full entry and turns off the two settings on which other rows might
        // depend: FD for the data rate, and the transport for address and role.
        CanChannel off = fullEntry();
        off.canFd = false;
        off.canTransport = QStringLiteral("关闭");
        Form form(adapter, QStringLiteral("USBCAN-II"), off, mode);
        // The whole list is compared, so order, labels and names are all fixed; an extra row fails
        // as well as a missing one.
        QTEST(form.rows(), "rows");
        // Rows belong to the form's widget and none depends on another: FD off and no
        // transport still leave the data rate, address and role open.
        form.host->show();
        // isVisible() is true only when the parents are shown too, which is why the host was shown
        // first. The parent has to be the host itself, not some container in between.
        for (int row = 0; row < form.layout->rowCount(); ++row) {
            QWidget *field = form.layout->itemAt(row, QFormLayout::FieldRole)->widget();
            QCOMPARE(field->parentWidget(), form.host.get());
            QVERIFY(field->isVisible() && field->isEnabled());
        }
    }

    // The combo keeps the same nine items for all models; the model decides which of them can be
    // selected.
    void zlgChannelsFollowTheModel_data()
    {
        QTest::addColumn<QString>("model");
        // An int column cannot be unset, so -1 stands for an entry without a ZLG channel.
        QTest::addColumn<int>("stored"); // -1: unset
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QString>("shown");
        // Index 0 means "in channel order", that is, no number stored; the numbers 0 to 7 follow,
        // which makes nine items.
        const QStringList all = {"按通道顺序", "0", "1", "2", "3", "4", "5", "6", "7"};
        QTest::newRow("two channels") << "USBCAN-II" << 1 << QStringList{"按通道顺序", "0", "1"} << "1";
        // Where the number of channels is not known for a model, nothing is disabled, so a valid
        // channel is not locked out.
        QTest::newRow("count not given") << "USBCANFD-100U-mini" << 6 << all << "6";
        QTest::newRow("eight channels") << "USBCANFD-800U" << -1 << all << "按通道顺序";
        // The model has only channel 0, but the stored 3 is still shown though its item is
        // disabled. Opening the form must not silently change the entry.
        QTest::newRow("beyond the model") << "USBCAN-I" << 3 << QStringList{"按通道顺序", "0"} << "3";
    }
    void zlgChannelsFollowTheModel()
    {
        QFETCH(QString, model);
        QFETCH(int, stored);
        // The text stands in the channel field, for which a ZLG form has no row. It has to come
        // back unchanged.
        CanChannel entry = entryWithChannel(QStringLiteral("kept"));
        if (stored >= 0)
            entry.zlgChannel = stored;
        Form form(QStringLiteral("ZLG"), model, entry);
        SableQt::ComboBox *combo = form.combo("canEditZlgChannel");
        QVERIFY(combo);
        QCOMPARE(combo->count(), 9);
        QTEST(enabledItems(combo), "enabled");
        QTEST(combo->currentText(), "shown");

        CanChannel back = form.read();
        // Asks first whether a value is present, so that an unset channel is not taken for channel
        // 0.
        QCOMPARE(back.zlgChannel.has_value(), stored >= 0);
        if (stored >= 0)
            QCOMPARE(*back.zlgChannel, stored);
        QCOMPARE(back.channel, QStringLiteral("kept")); // no channel row for ZLG
        combo->setCurrentIndex(0);
        QVERIFY(!form.read().zlgChannel.has_value());
        // Item index and channel number differ by one, as the first item takes index 0: index 1
        // stores channel 0.
        combo->setCurrentIndex(1);
        QCOMPARE(form.read().zlgChannel, std::optional<int>(0));
    }

    void channelReadsBackItsValue_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("stored");
        // A null string means that nothing is typed. An empty but non-null one would clear the
        // field, which is a different case.
        QTest::addColumn<QString>("typed"); // null: left as shown
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("value");
        const QString untouched;
        // "LoopBack" is matched in any case, shown as the loopback label and read back as an empty
        // string, the same form an unset channel has.
        QTest::newRow("loopback any case") << "虚拟 CAN" << "LoopBack" << untouched << "回环" << "";
        QTest::newRow("empty is loopback") << "虚拟 CAN" << "" << untouched << "回环" << "";
        QTest::newRow("listed bus") << "虚拟 CAN" << "vcan2" << untouched << "vcan2" << "vcan2";
        QTest::newRow("own bus name") << "虚拟 CAN" << "plant" << untouched << "plant" << "plant";
        // The field keeps the blanks as typed; the reader removes them, so "  bus7 " is stored as
        // "bus7".
        QTest::newRow("typed with blanks") << "虚拟 CAN" << "vcan0" << "  bus7 " << "  bus7 " << "bus7";
        // Typing the label has the same effect as choosing it: the label itself is not stored as a
        // bus name.
        QTest::newRow("typed loopback text") << "虚拟 CAN" << "vcan0" << "回环" << "回环" << "";
        // The label with its mark is shown, but the plain device value is returned.
        QTest::newRow("choice shows its label") << "PCAN" << "PCAN_USBBUS2" << untouched
                                                << "PCAN-USB PCAN_USBBUS2（已占用）" << "PCAN_USBBUS2";
        QTest::newRow("default stays default") << "PCAN" << "" << untouched << "" << "";
        // A device that is not in the list at present, for instance because it is unplugged, stays
        // in the entry.
        QTest::newRow("unknown device kept") << "PCAN" << "PCAN_USBBUS9" << untouched << "PCAN_USBBUS9"
                                             << "PCAN_USBBUS9";
        // A typed label is matched after trimming and turned into its value: " PCAN-USB
        // PCAN_USBBUS1" gives "PCAN_USBBUS1".
        QTest::newRow("typed label") << "PCAN" << "" << " PCAN-USB PCAN_USBBUS1" << " PCAN-USB PCAN_USBBUS1"
                                     << "PCAN_USBBUS1";
        QTest::newRow("typed value") << "PCAN" << "" << "PCAN_USBBUS2 " << "PCAN_USBBUS2 " << "PCAN_USBBUS2";
        // Trimming covers a tab at the end as well as blanks, which matters for pasted port names.
        QTest::newRow("serial port") << "slcan" << "" << " /dev/ttyUSB0\t" << " /dev/ttyUSB0\t" << "/dev/ttyUSB0";
        QTest::newRow("interface") << "SocketCAN" << "can1" << untouched << "can1" << "can1";
    }
    void channelReadsBackItsValue()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        // Only PCAN gets a list of devices. The other adapters run with no choices, so their
        // values have to work without a match.
        Form form(adapter, QString(), entryWithChannel(stored), CanChannelEditMode::Runtime,
                  adapter == QLatin1String("PCAN") ? kPcanChoices : QList<CanDeviceChoice>{});
        SableQt::EditableComboBox *channel = form.channel();
        QVERIFY(channel);
        if (!typed.isNull())
            channel->setText(typed);
        // The shown text is compared before reading and may still hold blanks; the value on the
        // next line may not.
        QTEST(channel->text(), "shown");
        QTEST(form.read().channel, "value");
    }

    // Covers both sources of the list: devices passed in by the caller and, for the virtual
    // adapter, a fixed set of bus names.
    void physicalChannelListsTheChoices()
    {
        Form form(QStringLiteral("PCAN"), QString(), entryWithChannel(QString()), CanChannelEditMode::Runtime,
                  kPcanChoices);
        SableQt::EditableComboBox *channel = form.channel();
        QVERIFY(channel);
        QCOMPARE(channel->count(), 2);
        QCOMPARE(channel->itemText(1), kPcanChoices.at(1).label);
        QCOMPARE(channel->itemData(1).toString(), kPcanChoices.at(1).value);
        QCOMPARE(channel->placeholderText(), QStringLiteral("留空使用默认通道"));
        // An empty entry selects no device. The field shows the hint instead, so the first choice
        // is not stored by accident.
        QVERIFY(channel->isPlaceholderText());
        channel->setCurrentIndex(0);
        // Picking from the list gives the item's data, not its text.
        QCOMPARE(form.read().channel, QStringLiteral("PCAN_USBBUS1"));

        // The virtual adapter fills its list itself. The pairs are text=data: loopback has empty
        // data, while for the named buses both are the same.
        Form bus(QStringLiteral("虚拟 CAN"), QString(), entryWithChannel(QString()));
        QStringList buses;
        for (int i = 0; i < bus.channel()->count(); ++i)
            buses.append(bus.channel()->itemText(i) + QLatin1Char('=') + bus.channel()->itemData(i).toString());
        QCOMPARE(buses, (QStringList{"回环=", "vcan0=vcan0", "vcan1=vcan1", "vcan2=vcan2", "vcan3=vcan3"}));
    }

    void ratesFollowTheCard_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("shown");
        const QString follow = QStringLiteral("跟随卡片");
        // The general list, for adapters without one of their own: the item that follows the card,
        // then nine rates in rising order.
        const QStringList general = {follow, "10k", "20k", "50k", "100k", "125k", "250k", "500k", "800k", "1M"};
        QTest::newRow("follow the card") << "PCAN" << "" << "" << general << follow;
        QTest::newRow("listed") << "PCAN" << "" << "500k" << general << "500k";
        // An unlisted rate is added at the end rather than sorted in, so the positions of the
        // listed items stay as they are.
        QTest::newRow("unlisted appended") << "PCAN" << "" << "83.333k" << general + QStringList{"83.333k"}
                                           << "83.333k";
        // Since upper and lower case count, "500K" is not the listed "500k" and gets an item of
        // its own. This way the reader returns exactly what was stored.
        QTest::newRow("compared with case") << "slcan" << "" << "500K" << general + QStringList{"500K"} << "500K";
        // A known ZLG model brings its own list in place of the general one; for this one 10k and
        // 20k are missing.
        QTest::newRow("model list") << "ZLG" << "USBCANFD-200U" << "1M"
                                    << QStringList{follow, "50k", "100k", "125k", "250k", "500k", "800k", "1M"}
                                    << "1M";
        QTest::newRow("classic model list") << "ZLG" << "USBCAN-II" << "10k"
                                            << QStringList{follow, "10k", "20k", "50k", "100k", "125k", "250k",
                                                           "500k", "800k", "1M"}
                                            << "10k";
    }
    void ratesFollowTheCard()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, model);
        QFETCH(QString, stored);
        CanChannel entry = entryWithChannel(QString());
        entry.bitrate = stored;
        Form form(adapter, model, entry);
        SableQt::ComboBox *bitrate = form.combo("canEditBitrate");
        QVERIFY(bitrate);
        QTEST(itemTexts(bitrate), "items");
        QTEST(bitrate->currentText(), "shown");
        // Read before anything is touched: opening a form and accepting it must not change the
        // rate.
        QCOMPARE(form.read().bitrate, stored);
        // Index 0 is the item that follows the card, and it is stored as an empty string rather
        // than as its label.
        bitrate->setCurrentIndex(0);
        QCOMPARE(form.read().bitrate, QString());
        // The last item is 1M in the listed cases and the added rate in the unlisted ones, so both
        // kinds are read back by their text.
        bitrate->setCurrentIndex(bitrate->count() - 1);
        QCOMPARE(form.read().bitrate, bitrate->itemText(bitrate->count() - 1));
    }

    void dataRatesFollowTheCard_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("items");
        const QString follow = QStringLiteral("跟随卡片");
        QTest::newRow("general list") << "" << "" << QStringList{follow, "1M", "2M", "4M", "5M", "8M"};
        // 3M goes behind 8M although it is smaller; unlisted rates are added at the end here too.
        QTest::newRow("unlisted kept") << "" << "3M" << QStringList{follow, "1M", "2M", "4M", "5M", "8M", "3M"};
        // This FD model has data rates from 100k up to 5M, so 8M from the general list is not
        // offered.
        QTest::newRow("FD model") << "USBCANFD-400U" << "5M"
                                  << QStringList{follow, "100k", "125k", "250k", "500k", "800k", "1M", "2M", "4M",
                                                 "5M"};
    }
    void dataRatesFollowTheCard()
    {
        QFETCH(QString, model);
        QFETCH(QString, stored);
        CanChannel entry = entryWithChannel(QString());
        entry.dataBitrate = stored;
        // An empty model column means the PCAN adapter with the general list; a model name means
        // ZLG with the list of that model.
        Form form(model.isEmpty() ? QStringLiteral("PCAN") : QStringLiteral("ZLG"), model, entry);
        SableQt::ComboBox *data = form.combo("canEditDataBitrate");
        QVERIFY(data);
        QTEST(itemTexts(data), "items");
        QCOMPARE(form.read().dataBitrate, stored);
    }

    void fdFollowsTheCard_data()
    {
        // Three states in an int, because "follow the card" has to stay distinct from "off".
        QTest::addColumn<int>("stored"); // -1 unset, 0 false, 1 true
        QTest::addColumn<QString>("shown");
        QTest::newRow("unset") << -1 << "跟随卡片";
        QTest::newRow("on") << 1 << "开启";
        QTest::newRow("off") << 0 << "关闭";
    }
    void fdFollowsTheCard()
    {
        QFETCH(int, stored);
        CanChannel entry = entryWithChannel(QString());
        // Only 0 and 1 reach this line: 1 stores true and 0 stores false, while -1 leaves the
        // optional empty.
        if (stored >= 0)
            entry.canFd = stored == 1;
        Form form(QStringLiteral("PCAN"), QString(), entry);
        SableQt::ComboBox *fd = form.combo("canEditFd");
        QVERIFY(fd);
        QCOMPARE(itemTexts(fd), (QStringList{"跟随卡片", "开启", "关闭"}));
        QTEST(fd->currentText(), "shown");
        // "Off" must come back as a stored false. If it came back unset, the channel would take on
        // the card's FD setting.
        QCOMPARE(form.read().canFd.has_value(), stored >= 0);
        fd->setCurrentIndex(0);
        QVERIFY(!form.read().canFd.has_value());
        // Index 1 is "on" and index 2 is "off", so the item index cannot be used as the boolean.
        fd->setCurrentIndex(1);
        QCOMPARE(form.read().canFd, std::optional<bool>(true));
        fd->setCurrentIndex(2);
        QCOMPARE(form.read().canFd, std::optional<bool>(false));
    }

    // In English a choice that switches a feature off reads "Off", not the "Close" of the
    // dialogs' buttons, though both are "关闭" in Chinese.
    void offChoicesReadOffInEnglish()
    {
        // The English texts last only as long as this object: later tests expect Chinese labels
        // again. It is created before the form, whose texts are set while it is built.
        vtltest::EnglishTable english;
        QVERIFY(english.loaded());
        CanChannel entry = fullEntry();
        entry.canFd = false;
        entry.canTransport = QStringLiteral("关闭");
        Form form(QStringLiteral("PCAN"), QString(), entry, CanChannelEditMode::Project);
        SableQt::ComboBox *fd = form.combo("canEditFd");
        SableQt::ComboBox *transport = form.combo("canEditTransport");
        QVERIFY(fd && transport);
        QCOMPARE(fd->currentText(), QStringLiteral("Off"));
        QCOMPARE(transport->currentText(), QStringLiteral("Off"));
        // The item's data keeps the Chinese name, which is the stored value in any language. The
        // reader uses it, so a project saved in English opens the same in Chinese.
        QCOMPARE(transport->currentData().toString(), QStringLiteral("关闭"));
        // mid(2) skips the "follow" and "off" items; the protocol names after them are not
        // translated.
        QCOMPARE(itemTexts(transport).mid(2), (QStringList{"J1939", "GB/T 27930", "ISO-TP"}));
        QCOMPARE(form.read().canTransport, QStringLiteral("关闭"));
        CanSettings settings;
        settings.bitrate = 500000;
        settings.transport = QStringLiteral("ISO-TP");
        // The protocol name is added to the rate text unchanged in English too.
        QVERIFY(canChannelRateText(settings).endsWith(QStringLiteral(" · ISO-TP")));
    }

    // A run-time form has rows for channel, rates and FD only. The remaining fields have to pass
    // through the reader unchanged, or an edit during a run would lose project settings.
    void runTimeKeepsProjectFields()
    {
        const CanChannel entry = fullEntry();
        Form form(QStringLiteral("虚拟 CAN"), QString(), entry);
        // Confirms that the row is missing, so the name checked below comes from the original
        // entry and not from a widget.
        QVERIFY(!form.field<QWidget>("canEditChannelName"));
        const CanChannel back = form.read();
        QVERIFY(sameCanChannelSettings(back, entry));
        // The id is compared on its own, next to the comparison of the settings.
        QCOMPARE(back.id, entry.id);

        // Only the run-time rows change anything.
        form.channel()->setText(QStringLiteral("vcan3"));
        // Index 0 follows the card, so the stored 250k becomes empty while the channel set above
        // becomes vcan3.
        form.combo("canEditBitrate")->setCurrentIndex(0);
        const CanChannel changed = form.read();
        QCOMPARE(changed.channel, QStringLiteral("vcan3"));
        QCOMPARE(changed.bitrate, QString());
        QCOMPARE(changed.name, entry.name);
        QCOMPARE(changed.dbcFile, entry.dbcFile);
        QCOMPARE(changed.canTransport, entry.canTransport);
        QCOMPARE(changed.canLocalAddress, entry.canLocalAddress);
        QCOMPARE(changed.canIsoTpRole, entry.canIsoTpRole);
        // The virtual adapter has no row for the ZLG channel, yet the stored 1 survives, ready for
        // a change of adapter.
        QCOMPARE(changed.zlgChannel, entry.zlgChannel);
    }

    void projectReadsEveryRow()
    {
        const CanChannel entry = fullEntry();
        Form form(QStringLiteral("虚拟 CAN"), QString(), entry, CanChannelEditMode::Project);
        auto *name = form.field<SableQt::LineEdit>("canEditChannelName");
        auto *dbc = form.field<SableQt::LineEdit>("canEditDbcFile");
        auto *address = form.field<SableQt::LineEdit>("canEditLocalAddress");
        SableQt::ComboBox *transport = form.combo("canEditTransport");
        SableQt::ComboBox *role = form.combo("canEditIsoTpRole");
        // Stops here if a row is missing, before the pointers are used.
        QVERIFY(name && dbc && address && transport && role);
        QCOMPARE(name->text(), entry.name);
        // The empty text fields announce through the hint what an empty value means: the card's
        // setting applies.
        QCOMPARE(dbc->placeholderText(), QStringLiteral("跟随卡片"));
        QCOMPARE(address->placeholderText(), QStringLiteral("跟随卡片"));
        QCOMPARE(itemTexts(transport), (QStringList{"跟随卡片", "关闭", "J1939", "GB/T 27930", "ISO-TP"}));
        QCOMPARE(itemTexts(role), (QStringList{"跟随卡片", "诊断仪 (Tester)", "模拟节点 (ECU)", "仅监听"}));
        QCOMPARE(transport->currentText(), QStringLiteral("ISO-TP"));
        QCOMPARE(role->currentText(), QStringLiteral("模拟节点 (ECU)"));
        // Before any edit, the form returns the entry it was given, including the blanks in the
        // name.
        QVERIFY(sameCanChannelSettings(form.read(), entry));

        name->setText(QStringLiteral("  车身 "));
        // Clearing the text gives the file back to the card; there is no separate choice for it,
        // as the combos have.
        dbc->setText(QString());
        address->setText(QStringLiteral("0x1A"));
        // Index 0 makes the transport empty, which is not the same as "关闭" at index 1: the first
        // follows the card, the second turns the protocol off for this channel.
        transport->setCurrentIndex(0);
        // Index 3 is the third role, because the item that follows the card comes first.
        role->setCurrentIndex(3);
        const CanChannel back = form.read();
        QCOMPARE(back.name, QStringLiteral("  车身 ")); // as typed
        QCOMPARE(back.dbcFile, QString());
        QCOMPARE(back.canLocalAddress, QStringLiteral("0x1A"));
        QCOMPARE(back.canTransport, QString());
        QCOMPARE(back.canIsoTpRole, QStringLiteral("仅监听"));
        QCOMPARE(back.id, entry.id);

        // A stored value the list does not know is shown and kept.
        CanChannel odd = entry;
        // A name that is not in the list, perhaps from a hand-edited project, must neither be
        // dropped nor replaced by the first item.
        odd.canTransport = QStringLiteral("CANopen");
        Form oddForm(QStringLiteral("PCAN"), QString(), odd, CanChannelEditMode::Project);
        QCOMPARE(oddForm.combo("canEditTransport")->currentText(), QStringLiteral("CANopen"));
        QCOMPARE(oddForm.read().canTransport, QStringLiteral("CANopen"));
    }

    void optionLists()
    {
        // These names are the stored values as well as the Chinese labels, so a change here would
        // also affect existing projects.
        QCOMPARE(canTransportNames(), (QStringList{"关闭", "J1939", "GB/T 27930", "ISO-TP"}));
        QCOMPARE(isoTpRoleNames(), (QStringList{"诊断仪 (Tester)", "模拟节点 (ECU)", "仅监听"}));
        // Without a form there is nothing to edit: the entry comes back as it was.
        const CanChannelReader none = addCanChannelFields(nullptr, CanSettings{}, fullEntry(),
                                                          CanChannelEditMode::Project, {}, QString());
        // Even without a layout the reader can be called; it returns the entry it was created
        // with, so a caller needs no special case.
        QVERIFY(sameCanChannelSettings(none(), fullEntry()));

        // The options keep the order given, "b" before "a", behind the item that follows the card.
        // An empty stored value selects that item.
        SableQt::ComboBox *combo = makeFollowCardCombo(nullptr, {"b", "a"}, QString());
        QCOMPARE(itemTexts(combo), (QStringList{"跟随卡片", "b", "a"}));
        QCOMPARE(combo->currentIndex(), 0);
        // Created without a parent, so nothing else deletes it.
        delete combo;
    }

    void dbcPicker_data()
    {
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<QString>("stored");
        // An empty path means that the dialog is cancelled. This differs from an empty startsIn,
        // which only skips the check of the folder.
        QTest::addColumn<QString>("picked"); // relative to the temporary folder; empty: cancel
        QTest::addColumn<QString>("startsIn"); // relative to the temporary folder
        QTest::addColumn<QString>("result");   // "@" stands for the temporary folder
        // A file below the project folder is stored relative to it, so the project can be moved as
        // a whole.
        QTest::newRow("below the project") << true << "" << "project/dbc/engine.dbc" << "project" << "dbc/engine.dbc";
        QTest::newRow("starts at the stored file") << true << "dbc/engine.dbc" << "project/body.dbc"
                                                   << "project/dbc" << "body.dbc";
        // One level above the project the path is still relative, now with "..".
        QTest::newRow("outside the project") << true << "" << "shared.dbc" << "project" << "../shared.dbc";
        // Cancelling keeps the stored file; it does not clear the row.
        QTest::newRow("cancelled") << true << "dbc/engine.dbc" << "" << "project/dbc" << "dbc/engine.dbc";
        // Without a project folder there is nothing to be relative to, so the absolute path is
        // stored. The start folder is not checked in this case.
        QTest::newRow("no project folder") << false << "" << "project/dbc/engine.dbc" << ""
                                           << "@/project/dbc/engine.dbc";
    }
    void dbcPicker()
    {
        QFETCH(bool, withProject);
        QFETCH(QString, stored);
        QFETCH(QString, picked);
        QFETCH(QString, startsIn);
        QFETCH(QString, result);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QDir root(temp.path());
        QVERIFY(root.mkpath(QStringLiteral("project/dbc")));
        // Empty files are enough, as the picker only needs their paths. They have to exist so that
        // the dialog can select them.
        for (const char *file : {"project/dbc/engine.dbc", "project/body.dbc", "shared.dbc"}) {
            QFile f(root.filePath(QLatin1String(file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString project = withProject ? root.filePath(QStringLiteral("project")) : QString();
        CanChannel entry = entryWithChannel(QString());
        entry.dbcFile = stored;
        Form form(QStringLiteral("PCAN"), QString(), entry, CanChannelEditMode::Project, {}, project);
        form.host->show();
        auto *browse = form.field<SableQt::ToolButton>("canEditDbcBrowse");
        QVERIFY(browse);
        QString openedIn;
        // Queues the answer first, since click() returns only after the dialog has closed. An
        // empty path has to stay empty here: joined to the root it would name the folder instead
        // of cancelling.
        answerFileDialog(picked.isEmpty() ? QString() : root.filePath(picked), &openedIn);
        browse->click();
        if (!startsIn.isEmpty())
            QCOMPARE(QDir(openedIn).canonicalPath(), QDir(root.filePath(startsIn)).canonicalPath());
        // The temporary folder has a new name in each run, so the expected path is completed only
        // here.
        result.replace(QLatin1Char('@'), root.absolutePath());
        QCOMPARE(form.read().dbcFile, result);
    }

    void rateTexts_data()
    {
        QTest::addColumn<int>("bitrate");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<int>("dataBitrate");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("text");
        // The data rate is set but left out of the text, because FD is off.
        QTest::newRow("classic") << 500000 << false << 2000000 << "" << "500k";
        // With FD on, both rates appear, the nominal one first: 500000 and 2000000 give "500k/2M
        // FD".
        QTest::newRow("FD") << 500000 << true << 2000000 << "" << "500k/2M FD";
        QTest::newRow("J1939") << 250000 << false << 2000000 << "J1939" << "250k · J1939";
        QTest::newRow("FD and ISO-TP") << 125000 << true << 5000000 << "ISO-TP" << "125k/5M FD · ISO-TP";
        QTest::newRow("GB/T 27930") << 800000 << true << 8000000 << "GB/T 27930" << "800k/8M FD · GB/T 27930";
        // "Off" is not shown as a protocol, and the unknown name in the next case is left out in
        // the same way.
        QTest::newRow("transport off") << 1000000 << false << 2000000 << "关闭" << "1M";
        QTest::newRow("unknown transport") << 1000000 << false << 2000000 << "CANopen" << "1M";
        // Up to three decimals are kept: 83333 / 1000 gives "83.333k".
        QTest::newRow("odd rate") << 83333 << false << 2000000 << "" << "83.333k";
        // Below 1000 the number stands without a unit. 1500000 is a multiple of 100000 and so may
        // be written as 1.5M.
        QTest::newRow("below 1000") << 999 << true << 1500000 << "" << "999/1.5M FD";
        // 1050000 is over a million but not a multiple of 100000, so it is written in thousands:
        // "1050k", not "1.05M".
        QTest::newRow("mega not on 100k") << 1050000 << false << 0 << "" << "1050k";
    }
    void rateTexts()
    {
        QFETCH(int, bitrate);
        QFETCH(bool, fd);
        QFETCH(int, dataBitrate);
        QFETCH(QString, transport);
        CanSettings settings;
        // The columns are plain ints for easy writing; the settings hold unsigned rates, hence the
        // casts.
        settings.bitrate = quint32(bitrate);
        settings.canFd = fd;
        settings.dataBitrate = quint32(dataBitrate);
        settings.transport = transport;
        QTEST(canChannelRateText(settings), "text");
    }

    // Last: the English table stays installed for the rest of the run.
    void englishShowsValuesTranslatedAndStoresThem()
    {
        // Qt Test runs the slots in the order they are declared. A test placed after this one
        // would get English labels where the others compare Chinese ones.
        setupTranslator(qApp, kLanguageEnglish);
        CanChannel entry = fullEntry();
        entry.canIsoTpRole = QStringLiteral("仅监听");
        Form form(QStringLiteral("虚拟 CAN"), QString(), entry, CanChannelEditMode::Project);
        // Shown in English but read back below as the Chinese name, so switching the language does
        // not alter the entry.
        QCOMPARE(form.combo("canEditIsoTpRole")->currentText(), QStringLiteral("Monitor only"));
        QCOMPARE(form.combo("canEditFd")->itemText(0), QStringLiteral("Follow card"));
        const CanChannel back = form.read();
        QCOMPARE(back.canIsoTpRole, QStringLiteral("仅监听"));
        CanSettings settings;
        settings.transport = QStringLiteral("J1939");
        // No bit rate was set, so the 500k is the default of CanSettings.
        QCOMPARE(canChannelRateText(settings), QStringLiteral("500k · J1939"));
        // The loopback item is found by position because its text is now English. Its stored value
        // is still the empty string.
        form.channel()->setCurrentIndex(0);
        QCOMPARE(form.channel()->text(), QStringLiteral("Loopback"));
        QCOMPARE(form.read().channel, QString());
    }
};

// As the test class is defined in this source file, its moc output is included right after this
// line.
QTEST_MAIN(TestCanChannelForm)
#include "tst_canchannelform.moc"
