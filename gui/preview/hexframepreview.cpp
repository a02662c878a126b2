/*
 * Opens a dialog that parses sample frames with one or several receive templates. Two entry points
 * turn a single parser configuration or a group's JSON into a list of templates, and a common
 * function builds the dialog from it. That list is then shared by the handlers: edits are written
 * to the chosen template's entry, and choosing a template reads its entry back, so each keeps its
 * own sample. A pasted frame that another template accepts moves the chooser to that template.
 */
#include "gui/preview/hexframepreview.h"

#include "core/i18n/translator.h"
#include "core/parsing/hexframegroupparser.h"
#include "core/parsing/hextext.h"
#include "gui/appdialog.h"
#include "gui/preview/parsepreview.h"
#include "gui/preview/receivepreview.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace vtl {

namespace {

// Index of the first template whose format the bytes start as a complete header and
// identifier, or -1.
int acceptingVariant(const QList<HexFrameVariant> &variants, const QByteArray &bytes)
{
    // The order of the list decides: bytes that complete the prefix of both variant 1 and variant
    // 3 give 1. A prefix that is only partly there doesn't count.
    for (int i = 0; i < variants.size(); ++i) {
        if (matchFramePrefix(bytes, variants.at(i).format) == PrefixComplete)
            return i;
    }
    return -1;
}

// A template with a sample gets its text first and its settings second; one without gets its
// settings first, because the sample is generated from them. An empty sample still counts as one,
// so a text the user cleared stays cleared, while an unset sample is generated.
void showTemplate(ReceivePreview *preview, const PreviewFrame &frame, bool selectCandidate)
{
    {
        // The edit's signals are held back while text and settings belong to different templates.
        // The block ends before a sample is generated below.
        const QSignalBlocker blocker(preview->sampleEdit());
        preview->fieldTable()->setCurrentCell(-1, -1);
        preview->setSampleText(frame.sample.value_or(QString()));
        if (frame.sample)
            preview->setSettings(frame.parserConfig, std::nullopt, false, false);
    }
    if (!frame.sample) {
        preview->setSettings(frame.parserConfig, std::nullopt, false, false);
        preview->regenerateSample();
    }
    if (selectCandidate)
        preview->selectSingleCandidate();
}

} // namespace

// The variants have to run parallel to the frames, as an index found in one list is used in the
// other. The frame, if given, takes the place of the chosen template's stored sample; the other
// templates keep theirs.
void openHexPreview(QList<PreviewFrame> frames, QWidget *parent, HexFieldSaveCallback onSave,
                    QList<HexFrameVariant> variants, const QByteArray &frame)
{
    if (frames.isEmpty())
        return;
    int chosen = 0;
    // A frame that no variant accepts gives -1, which becomes 0: it is shown under the first
    // template.
    if (!frame.isEmpty() && !variants.isEmpty())
        chosen = qMax(0, acceptingVariant(variants, frame));
    if (!frame.isEmpty())
        frames[chosen].sample = bytesToHex(frame, true);

    const bool several = frames.size() > 1;
    const QString title = several || frames.at(chosen).name.isEmpty()
        ? translateText("接收帧预览")
        : translateText("接收帧预览 · %1").arg(frames.at(chosen).name);
    auto *dialog = new AppDialog(title, parent);
    dialog->setObjectName(QStringLiteral("receiveFramePreview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContentSize(QSize(980, several ? 700 : 640));
    dialog->viewLayout()->setSpacing(8);
    dialog->hideCancelButton();
    dialog->yesButton()->setText(translateText("关闭"));

    // The list moves to where the handlers can share and change it, so from here on it is read
    // through the pointer. Its length and order stay fixed, which keeps a chooser index valid as a
    // list index.
    auto shared = std::make_shared<QList<PreviewFrame>>(std::move(frames));
    SableQt::ComboBox *chooser = nullptr;
    if (several) {
        auto *row = new QHBoxLayout;
        auto *label = new SableQt::BodyLabel(translateText("接收模板"), dialog->view());
        chooser = new SableQt::ComboBox(dialog->view());
        chooser->setObjectName(QStringLiteral("receivePreviewTemplate"));
        // The combo box and its drop-down take "&" as a mnemonic; template names are shown as written.
        for (const PreviewFrame &entry : std::as_const(*shared))
            chooser->addItem(QString(entry.name).replace(QLatin1Char('&'), QLatin1String("&&")), QIcon(), entry.id);
        // Set before the change handler is connected; the first template is shown by the direct
        // call further down.
        chooser->setCurrentIndex(chosen);
        label->setBuddy(chooser);
        chooser->setAccessibleName(label->text());
        row->addWidget(label);
        row->addWidget(chooser, 1);
        dialog->viewLayout()->addLayout(row);
    }

    ReceivePreview *preview = addReceivePreview(dialog, true);
    const bool saving = static_cast<bool>(onSave);
    if (saving) {
        QPointer<SableQt::ComboBox> combo(chooser);
        // With several templates the key is qualified by the id of the template chosen at the time
        // of saving. With a single one there is no chooser, the id is empty and the key is passed
        // on as it is.
        saveFieldAsPoint(dialog, preview, [onSave, combo](const QString &key, bool isPath) {
            const QString id = combo ? combo->currentData().toString() : QString();
            onSave(id.isEmpty() ? key : qualifiedFieldKey(id, key), isPath);
        });
    }

    showTemplate(preview, shared->at(chosen), saving);

    if (chooser) {
        // Nothing has to be stored for the template being left: its edits were written to the list
        // as they were made.
        QObject::connect(chooser, &SableQt::ComboBox::currentIndexChanged, preview,
                         [preview, shared, saving](int index) {
                             if (index >= 0 && index < shared->size())
                                 showTemplate(preview, shared->at(index), saving);
                         });
        QObject::connect(preview, &ReceivePreview::sampleEdited, chooser, [preview, shared, chooser] {
            const int current = chooser->currentIndex();
            if (current >= 0 && current < shared->size())
                (*shared)[current].sample = preview->sampleText();
        });
        auto variantList = std::make_shared<QList<HexFrameVariant>>(std::move(variants));
        // With template 0 chosen, a pasted frame that variant 2 accepts gives entry 0 its previous
        // text back, puts the pasted text in entry 2 and moves the chooser to 2. Text that isn't
        // valid hex, or that fits no variant or the current one, switches nothing.
        QObject::connect(
            preview, &ReceivePreview::samplePasted, chooser,
            [preview, shared, chooser, variantList, saving](const QString &previous) {
                const QString text = preview->sampleText();
                const std::optional<QByteArray> bytes = hexToBytes(text);
                if (!bytes)
                    return;
                const int target = acceptingVariant(*variantList, *bytes);
                const int current = chooser->currentIndex();
                if (target < 0 || target == current || target >= shared->size())
                    return;
                if (current >= 0 && current < shared->size()) {
                    // A null previous text means there is none to restore, so the entry is unset
                    // and a sample is generated when that template is next chosen.
                    if (previous.isNull())
                        (*shared)[current].sample.reset();
                    else
                        (*shared)[current].sample = previous;
                }
                (*shared)[target].sample = text;
                {
                    // The edit already holds the pasted text, so only the settings have to change.
                    // Unblocked, the chooser's handler would run showTemplate() and set the text
                    // anew.
                    const QSignalBlocker blocker(chooser);
                    chooser->setCurrentIndex(target);
                }
                preview->setSettings(shared->at(target).parserConfig, std::nullopt, false, false);
                if (saving)
                    preview->selectSingleCandidate();
            });
    }
    dialog->open();
}

void openHexFramePreview(const QJsonObject &parserConfig, QWidget *parent, const QByteArray &frame,
                         HexFieldSaveCallback onSave, const QString &name)
{
    PreviewFrame entry;
    entry.name = name;
    entry.parserConfig = parserConfig;
    if (!frame.isEmpty())
        entry.sample = bytesToHex(frame, true);
    // The bytes are already in the entry as its sample, so no frame is passed on. Without
    // variants, and with a single entry, there is no chooser and no switching on paste.
    openHexPreview({entry}, parent, std::move(onSave), {}, QByteArray());
}

void openHexGroupPreview(const QJsonObject &groupConfig, QWidget *parent, HexFieldSaveCallback onSave,
                         const QByteArray &frame)
{
    const QJsonArray templates = groupConfig.value(QStringLiteral("templates")).toArray();
    QList<PreviewFrame> frames;
    for (const QJsonValue &value : templates) {
        const QJsonObject object = value.toObject();
        PreviewFrame entry;
        entry.id = object.value(QStringLiteral("id")).toString();
        entry.name = object.value(QStringLiteral("name")).toString();
        entry.parserConfig = object.value(QStringLiteral("parserConfig")).toObject();
        const QString sample = object.value(QStringLiteral("sample")).toString();
        // An empty stored sample is treated as none, so that one is generated when the template is
        // shown.
        if (!sample.isEmpty())
            entry.sample = sample;
        frames.append(entry);
    }
    if (frames.isEmpty())
        return;
    // If the group's format can't be read, the templates still open, but without variants a given
    // frame goes to the first one and a paste never switches templates.
    const std::optional<QList<HexFrameVariant>> variants = readHexGroupFormat(groupConfig);
    openHexPreview(frames, parent, std::move(onSave), variants.value_or(QList<HexFrameVariant>()), frame);
}

} // namespace vtl
