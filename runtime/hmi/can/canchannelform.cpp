/*
 * Builds the form rows that edit one channel entry of a CAN card and returns a function that turns
 * those rows back into an entry. The card's adapter decides which channel selector appears, and
 * the edit mode decides whether the name, DBC and transport rows are added. The reader starts from
 * a copy of the original entry, so a field without a row keeps its stored value. Rows for rates,
 * FD and transport offer a choice that leaves the field to the card. A separate helper formats a
 * card's rates as short text.
 */
#include "runtime/hmi/can/canchannelform.h"

#include "comm/can/cansettings.h"
#include "core/can/canadaptercaps.h"
#include "core/can/canchannel.h"
#include "core/i18n/translator.h"
#include "gui/dialoghelpers.h"
#include "gui/elidedwidgets.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QWidget>

namespace vtl {

namespace {

constexpr int kZlgChannelSlots = 8;

// The free functions here have no tr() of their own, so the translation context is named
// explicitly. A text missing from that context appears untranslated.
QString formTr(const char *text)
{
    return QCoreApplication::translate("CanChannelForm", text);
}

// Puts a kit label in front of the field, where QFormLayout would create a plain QLabel if it were
// given the string.
void addRow(QFormLayout *form, QWidget *parent, const QString &label, QWidget *field)
{
    auto *caption = new SableQt::BodyLabel(parent);
    caption->setText(label);
    form->addRow(caption, field);
}

// Each item carries its number as text; the first carries an empty string, which the reader turns
// into no number. With a channelCount of 2, items 2 to 7 are listed but disabled; a count of 0
// disables nothing.
SableQt::ComboBox *makeZlgChannelCombo(QWidget *parent, const CanAdapterCaps &caps, std::optional<int> current)
{
    auto *combo = new ElidedComboBox(parent);
    combo->setObjectName(QStringLiteral("canEditZlgChannel"));
    combo->addItem(formTr("按通道顺序"), QIcon(), QString());
    for (int i = 0; i < kZlgChannelSlots; ++i) {
        combo->addItem(QString::number(i), QIcon(), QString::number(i));
        // A model that names its channel count has no channels beyond it.
        if (caps.channelCount > 0 && i >= caps.channelCount)
            combo->setItemEnabled(combo->count() - 1, false);
    }
    if (current) {
        const QString value = QString::number(*current);
        // A stored number outside 0-7 stays as it is, for the caller's check to report.
        if (!selectComboValue(combo, value)) {
            // A stored 9 becomes an extra item after 7, so reading the form back returns 9 and not
            // the first item's empty value.
            combo->addItem(value, QIcon(), value);
            combo->setCurrentIndex(combo->count() - 1);
        }
    }
    return combo;
}

SableQt::EditableComboBox *makeVirtualBusCombo(QWidget *parent, const QString &channel)
{
    auto *combo = new SableQt::EditableComboBox(parent);
    combo->setObjectName(QStringLiteral("canEditPhysicalChannel"));
    combo->addItem(formTr("回环"), QIcon(), QString());
    for (int i = 0; i < 4; ++i) {
        const QString bus = QStringLiteral("vcan%1").arg(i);
        combo->addItem(bus, QIcon(), bus);
    }
    // An empty channel and the word loopback in any letter case both select the first item, so a
    // stored loopback is read back as an empty string.
    if (channel.isEmpty() || channel.compare(QLatin1String("loopback"), Qt::CaseInsensitive) == 0) {
        combo->setCurrentIndex(0);
    } else {
        // A stored vcan2 is found at index 3. A bus outside the list, such as vcan7, stays in the
        // box as typed text and is read back as it is.
        const int index = combo->findText(channel);
        if (index >= 0)
            combo->setCurrentIndex(index);
        else
            combo->setText(channel);
    }
    return combo;
}

SableQt::EditableComboBox *makePhysicalChannelCombo(QWidget *parent, const QList<CanDeviceChoice> &choices,
                                                    const QString &channel)
{
    auto *combo = new SableQt::EditableComboBox(parent);
    combo->setObjectName(QStringLiteral("canEditPhysicalChannel"));
    combo->setPlaceholderText(formTr("留空使用默认通道"));
    for (const CanDeviceChoice &choice : choices)
        combo->addItem(choice.label, QIcon(), choice.value);
    // The box picks its first item by itself; an entry on the adapter's default must not
    // turn into that device.
    combo->setCurrentIndex(-1);
    // The search goes by stored value, not by label, so a known device shows its label. An unknown
    // channel appears as raw text, and an empty one leaves the box empty, which lets the
    // placeholder show.
    const int index = channel.isEmpty() ? -1 : combo->findData(channel);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else
        combo->setText(channel);
    return combo;
}

// The typed text, or the value of the item whose text it is.
QString editableComboValue(const SableQt::EditableComboBox *combo)
{
    // A picked item leaves its label in the box, so the label has to be mapped back to the stored
    // value. Text that matches no item is returned trimmed.
    const QString text = combo->text().trimmed();
    const int index = combo->findText(text);
    return index >= 0 ? combo->itemData(index).toString() : text;
}

SableQt::ComboBox *makeFdCombo(QWidget *parent, std::optional<bool> current)
{
    auto *combo = new ElidedComboBox(parent);
    combo->setObjectName(QStringLiteral("canEditFd"));
    // This item has no data; the reader takes the invalid QVariant as no setting of the channel's
    // own, which keeps it apart from a stored false.
    combo->addItem(formTr("跟随卡片"));
    combo->addItem(formTr("开启"), QIcon(), true);
    // The third argument is a disambiguation, so this word can be translated differently from the
    // same word elsewhere.
    combo->addItem(QCoreApplication::translate("CanChannelForm", "关闭", kChoiceMeaning), QIcon(), false);
    // No value selects 0, true selects 1 and false selects 2, which has to match the order of the
    // items above.
    combo->setCurrentIndex(!current ? 0 : *current ? 1 : 2);
    return combo;
}

void pickDbcFile(SableQt::LineEdit *edit, const QString &projectFolder)
{
    const QString typed = edit->text();
    QString start = projectFolder;
    if (!typed.isEmpty())
        start = projectFolder.isEmpty() ? typed : QDir(projectFolder).absoluteFilePath(typed);
    // The guard has to exist before the dialog runs its own event loop, because the edit can be
    // deleted in there.
    const QPointer<SableQt::LineEdit> alive(edit);
    const QString file = QFileDialog::getOpenFileName(dialogParentWindow(edit), formTr("选择 DBC 文件"), start,
                                                      formTr("DBC 文件 (*.dbc)"));
    // The form may have closed while the file dialog was open.
    if (file.isEmpty() || !alive)
        return;
    alive->setText(projectFolder.isEmpty() ? QFileInfo(file).absoluteFilePath()
                                           : QDir(projectFolder).relativeFilePath(file));
}

// The form gets the row widget, while the edit is handed out through editOut because the reader
// needs its text. The row owns the edit and the button.
QWidget *makeDbcRow(QWidget *parent, const QString &dbcFile, const QString &projectFolder,
                    SableQt::LineEdit **editOut)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *edit = new SableQt::LineEdit(row);
    edit->setObjectName(QStringLiteral("canEditDbcFile"));
    edit->setText(dbcFile);
    edit->setPlaceholderText(formTr("跟随卡片"));
    auto *browse = new SableQt::ToolButton(row);
    browse->setObjectName(QStringLiteral("canEditDbcBrowse"));
    browse->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Folder));
    squareToolButton(browse, edit);
    setHintToolTip(browse, formTr("浏览…"));
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    // The edit is the context object, so the connection ends with it. The folder is captured by
    // value because the lambda outlives this call.
    QObject::connect(browse, &QAbstractButton::clicked, edit, [edit, projectFolder] { pickDbcFile(edit, projectFolder); });
    *editOut = edit;
    return row;
}

SableQt::LineEdit *makeFollowCardEdit(QWidget *parent, const char *objectName, const QString &text)
{
    auto *edit = new SableQt::LineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setText(text);
    edit->setPlaceholderText(formTr("跟随卡片"));
    return edit;
}

} // namespace

SableQt::ComboBox *makeFollowCardCombo(QWidget *parent, const QStringList &values, const QString &current)
{
    auto *combo = new ElidedComboBox(parent);
    combo->addItem(formTr("跟随卡片"), QIcon(), QString());
    QStringList list = values;
    // The comparison is case-sensitive: a stored 500K beside a listed 500k counts as unknown and
    // gets an item of its own.
    if (!current.isEmpty() && !list.contains(current, Qt::CaseSensitive))
        list.append(current);
    addTranslatedComboItems(combo, list);
    selectComboValue(combo, current);
    return combo;
}

CanChannelReader addCanChannelFields(QFormLayout *form, const CanSettings &cardSettings, const CanChannel &entry,
                                     CanChannelEditMode mode, const QList<CanDeviceChoice> &channelChoices,
                                     const QString &projectFolder)
{
    // Without a form there are no rows to read, so the reader hands the entry back unchanged.
    if (!form)
        return [entry] { return entry; };
    QWidget *parent = form->parentWidget();
    const bool project = mode == CanChannelEditMode::Project;
    const CanAdapterCaps caps = canAdapterCaps(cardSettings.adapter, cardSettings.model);

    SableQt::LineEdit *name = nullptr;
    if (project) {
        name = new SableQt::LineEdit(parent);
        name->setObjectName(QStringLiteral("canEditChannelName"));
        name->setText(entry.name);
        addRow(form, parent, formTr("名称"), name);
    }

    // Exactly one of these two is created below; the reader skips the null one and so leaves that
    // field of the entry alone.
    SableQt::ComboBox *zlgChannel = nullptr;
    SableQt::EditableComboBox *channel = nullptr;
    if (cardSettings.adapter == kAdapterZlg) {
        zlgChannel = makeZlgChannelCombo(parent, caps, entry.zlgChannel);
        addRow(form, parent, formTr("ZLG 通道"), zlgChannel);
    } else if (cardSettings.adapter == kAdapterVirtual) {
        channel = makeVirtualBusCombo(parent, entry.channel);
        addRow(form, parent, formTr("虚拟总线"), channel);
    } else {
        channel = makePhysicalChannelCombo(parent, channelChoices, entry.channel);
        addRow(form, parent, formTr("物理通道"), channel);
    }

    // The rates named by the adapter's capabilities win; an empty list there falls back to the
    // general one.
    SableQt::ComboBox *bitrate =
        makeFollowCardCombo(parent, caps.bitrates.isEmpty() ? canBitrateList() : caps.bitrates, entry.bitrate);
    bitrate->setObjectName(QStringLiteral("canEditBitrate"));
    addRow(form, parent, formTr("波特率"), bitrate);

    SableQt::ComboBox *fd = makeFdCombo(parent, entry.canFd);
    addRow(form, parent, QStringLiteral("CAN FD"), fd);

    SableQt::ComboBox *dataBitrate = makeFollowCardCombo(
        parent, caps.dataBitrates.isEmpty() ? canFdDataBitrateList() : caps.dataBitrates, entry.dataBitrate);
    dataBitrate->setObjectName(QStringLiteral("canEditDataBitrate"));
    addRow(form, parent, formTr("数据域波特率"), dataBitrate);

    // These stay null in runtime mode, and the reader uses them only under the same project flag.
    SableQt::LineEdit *dbcFile = nullptr;
    SableQt::ComboBox *transport = nullptr;
    SableQt::LineEdit *localAddress = nullptr;
    SableQt::ComboBox *role = nullptr;
    if (project) {
        addRow(form, parent, formTr("DBC 文件"), makeDbcRow(parent, entry.dbcFile, projectFolder, &dbcFile));
        transport = makeFollowCardCombo(parent, canTransportNames(), entry.canTransport);
        transport->setObjectName(QStringLiteral("canEditTransport"));
        addRow(form, parent, formTr("多帧协议"), transport);
        localAddress = makeFollowCardEdit(parent, "canEditLocalAddress", entry.canLocalAddress);
        addRow(form, parent, formTr("本地节点地址"), localAddress);
        role = makeFollowCardCombo(parent, isoTpRoleNames(), entry.canIsoTpRole);
        role->setObjectName(QStringLiteral("canEditIsoTpRole"));
        addRow(form, parent, formTr("ISO-TP 角色"), role);
    }

    // The closure holds the entry by value but the widgets as raw pointers, so it can outlive this
    // call but not the rows.
    return [=]() {
        CanChannel out = entry;
        if (zlgChannel) {
            const QString value = comboCurrentValue(zlgChannel);
            // An empty value clears the number, while "0" gives channel 0; the optional keeps the
            // two apart.
            out.zlgChannel = value.isEmpty() ? std::nullopt : std::optional<int>(value.toInt());
        }
        if (channel)
            out.channel = editableComboValue(channel);
        out.bitrate = comboCurrentValue(bitrate);
        out.dataBitrate = comboCurrentValue(dataBitrate);
        const QVariant fdValue = fd->currentData();
        out.canFd = fdValue.isValid() ? std::optional<bool>(fdValue.toBool()) : std::nullopt;
        if (project) {
            out.name = name->text();
            out.dbcFile = dbcFile->text();
            out.canTransport = comboCurrentValue(transport);
            out.canLocalAddress = localAddress->text();
            out.canIsoTpRole = comboCurrentValue(role);
        }
        return out;
    };
}

QString canChannelRateText(const CanSettings &settings)
{
    QString text = bitrateText(settings.bitrate);
    // The data bit rate appears only with FD on, so one stored for a classic channel is not shown.
    if (settings.canFd)
        text += QLatin1Char('/') + bitrateText(settings.dataBitrate) + QStringLiteral(" FD");
    if (settings.hasTransport())
        text += QStringLiteral(" · ") + translateChoice(settings.transport);
    return text;
}

} // namespace vtl
