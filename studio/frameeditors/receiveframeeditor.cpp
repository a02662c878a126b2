/*
 * Runs the modal receive frame editor, with previews and field buttons on the left and the value
 * and format pages on the right. The slots share one EditorState, which holds a separate draft for
 * text and for HEX frames, so switching the mode loses neither. Edits change a draft or the value
 * form and then call refresh, which picks the preview, hands it the draft and the binding, and
 * sets which buttons show. Accepting checks the current mode's draft from the cheap name test up
 * to the caller's review, and only that draft is returned. Field table edits go through the free
 * functions here and through editField, which return new configurations instead of altering the
 * one they get.
 */
#include "studio/frameeditors/receiveframeeditor.h"

#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hextext.h"
#include "core/parsing/parserfactory.h"
#include "core/project/frametemplates.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/fieldhelp.h"
#include "gui/frame/receiveframingform.h"
#include "gui/preview/receivepreview.h"
#include "gui/sharedkeys.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/layout/flowlayout.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/scroll/scrollarea.h"
#include "studio/frameeditors/receivefieldeditor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QResizeEvent>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

namespace vtl {

namespace {

// The content follows the width of the area, so only vertical scrolling is needed. setWidget hands
// the content over to the area, which is why callers may create it without a parent.
SableQt::ScrollArea *pageScroll(QWidget *parent, QWidget *content)
{
    auto *area = new SableQt::ScrollArea(parent);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->enableTransparentBackground(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

// Everything the editor's slots share while the dialog is open.
struct EditorState
{
    // One draft per mode. Only the one the editor opened with is filled at first; the other starts
    // as an empty object.
    QJsonObject hexConfig;
    QJsonObject lineConfig;
    QString sample;
    bool keepOrigins = false;
    // Runs parallel to the HEX field list while keepOrigins is set: each entry is the field's row
    // at opening, or -1 for a field added since. Adding and deleting must change both lists
    // together. With three fields, deleting the second and adding one gives 0, 2, -1.
    QList<qint64> origins;
    bool templateRole = false;
    std::optional<ReceiveValueSettings> value;

    SableQt::ComboBox *mode = nullptr;
    ReceivePreview *textPreview = nullptr;
    ReceivePreview *hexPreview = nullptr;
    QStackedWidget *previews = nullptr;
    QStackedWidget *pages = nullptr;
    // Stays null without value settings, and so does form; valueShown is then false throughout.
    QWidget *valuePage = nullptr;
    BindingForm *form = nullptr;
    QWidget *addButton = nullptr;
    QWidget *editButton = nullptr;
    QWidget *deleteButton = nullptr;
    QWidget *useFieldButton = nullptr;
    QWidget *generateButton = nullptr;
    QWidget *matchButton = nullptr;
    QWidget *hexCaption = nullptr;
    QWidget *error = nullptr;

    QString currentMode() const { return comboCurrentValue(mode); }
    bool valueShown() const { return valuePage && pages->currentWidget() == valuePage; }
    // The value page asks for bytes by offset although the frames are parsed as text. The bytes
    // can be shown only in the HEX preview, so current() switches to it in this case too.
    bool manualOnText() const
    {
        return valueShown() && form && comboCurrentValue(form->modeBox()) == kBindingModeHexBytes
               && currentMode() != LinkParser::kModeHex;
    }
    // The preview to show, which is not simply the one of the frame mode. Code that needs the
    // visible sample or the selected field must ask here.
    ReceivePreview *current() const
    {
        return currentMode() == LinkParser::kModeHex || manualOnText() ? hexPreview : textPreview;
    }

    // Depends on the selection in the previews, so it runs on each selection change as well as at
    // the end of refresh. It leaves visibility to refresh.
    void updateEnabled() const
    {
        const bool hex = currentMode() == LinkParser::kModeHex;
        // The edit slot passes the current index straight to editRow, where a negative index means
        // adding a field, so this button must stay disabled while nothing is selected.
        editButton->setEnabled(hex && hexPreview->currentFieldIndex() >= 0);
        deleteButton->setEnabled(hex && hexPreview->currentFieldIndex() >= 0);
        const std::optional<ReceiveFieldChoice> field = current()->currentField();
        useFieldButton->setEnabled(field && !field->key.isEmpty());
        matchButton->setEnabled(!hexPreview->clickedByte().isEmpty());
    }

    // Brings the left pane and the buttons in line with the drafts. Slots must store their new
    // configuration before calling it, since it reads everything from the state. restoreSelection
    // makes the preview show its selection again, as wanted when the value page is in front.
    void refresh(bool restoreSelection)
    {
        const bool hex = currentMode() == LinkParser::kModeHex;
        if (form) {
            QStringList names;
            if (hex) {
                if (const std::optional<HexFrameFormat> format = readHexFrameFormat(hexConfig)) {
                    // Text mode, or a HEX draft that cannot be read, offers no names. A name used
                    // by several fields is listed once.
                    for (const HexField &field : format->fields) {
                        if (!names.contains(field.name))
                            names.append(field.name);
                    }
                }
            }
            form->setFieldChoices(names);
        }
        ReceivePreview *preview = current();
        previews->setCurrentWidget(preview);
        // Built from the form's present editors, so the preview follows unsaved edits. Without a
        // form there is no binding to show.
        const std::optional<BindingSpec> spec = form ? bindingSpecOf(*form) : std::nullopt;
        preview->setSettings(preview == hexPreview ? hexConfig : lineConfig, spec, value && value->forDataPoint,
                             manualOnText());
        if (restoreSelection)
            preview->revealSelection();
        const bool shown = valueShown();
        // The field table is edited from the format page, and a field is taken as the value from
        // the value page, so the two sets of buttons never show together.
        addButton->setVisible(hex && !shown);
        editButton->setVisible(hex && !shown);
        deleteButton->setVisible(hex && !shown);
        matchButton->setVisible(hex && !shown);
        useFieldButton->setVisible(shown);
        generateButton->setVisible(preview == hexPreview);
        hexCaption->setVisible(hex);
        // An error from an earlier attempt to accept may no longer apply after an edit.
        error->hide();
        updateEnabled();
    }
};

} // namespace

// Suggests a free name and the next free place for a one-byte field. Offsets in the table count
// from the end of the header, while the length field's offset and the clicked index count from the
// start of the frame, hence the subtractions.
QJsonArray proposedFieldEntry(const QJsonObject &hexConfig, int clickedByteIndex)
{
    const std::optional<HexFrameFormat> format = readHexFrameFormat(hexConfig);
    qint64 offset = 0;
    // The first field starts behind the length field. With a two-byte header and a one-byte length
    // at 2, this is 2 + 1 - 2 = 1; a length field that ends within the header gives 0.
    if (format && format->lengthOffset >= 0)
        offset = std::max<qint64>(0, format->lengthOffset + format->lengthSize - format->header.size());
    QSet<QString> names;
    for (const QJsonValue &value : hexConfig.value(QLatin1String("fields")).toArray()) {
        const QJsonArray field = value.toArray();
        names.insert(field.at(0).toString());
        // Moves behind the field that ends last, whatever the order of the table: a field at 1
        // with length 2 raises the offset to 3.
        offset = std::max<qint64>(offset, qint64(field.at(1).toInt(0)) + field.at(2).toInt(0));
    }
    // A clicked byte wins over the computed place: index 5 behind a two-byte header gives 3. A
    // click inside the header is ignored, since fields cannot start there.
    if (format && clickedByteIndex >= format->header.size())
        offset = clickedByteIndex - format->header.size();
    int n = 1;
    // Takes the first gap, so field1 and field3 lead to field2.
    while (names.contains(QStringLiteral("field%1").arg(n)))
        ++n;
    // uint8 needs no byte order, so the entry has four elements.
    return QJsonArray{QStringLiteral("field%1").arg(n), offset, 1, QStringLiteral("uint8")};
}

// Also removes the field's name from the send settings, which refer to fields by name and would
// otherwise point at nothing. A row outside the table returns the configuration unchanged.
QJsonObject removeField(const QJsonObject &hexConfig, int row)
{
    QJsonArray fields = hexConfig.value(QLatin1String("fields")).toArray();
    if (row < 0 || row >= fields.size())
        return hexConfig;
    // Read before the row is removed, since the send settings are looked up by it.
    const QString name = fields.at(row).toArray().at(0).toString();
    QJsonObject config = hexConfig;
    QJsonObject defaults = config.value(QLatin1String("sendDefaults")).toObject();
    if (config.contains(QLatin1String("sendDefaults"))) {
        defaults.remove(name);
        // A key left without content is dropped: removing speed from the required list ["speed"]
        // removes the whole key, not just the name.
        if (defaults.isEmpty())
            config.remove(QStringLiteral("sendDefaults"));
        else
            config.insert(QStringLiteral("sendDefaults"), defaults);
    }
    if (config.contains(QLatin1String("sendRequiredFields"))) {
        QStringList required = sendRequiredFieldList(config);
        required.removeAll(name);
        if (required.isEmpty())
            config.remove(QStringLiteral("sendRequiredFields"));
        else
            config.insert(QStringLiteral("sendRequiredFields"), QJsonArray::fromStringList(required));
    }
    fields.removeAt(row);
    config.insert(QStringLiteral("fields"), fields);
    return config;
}

void ReceiveEditorSplitter::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    const Qt::Orientation wanted = w < 720 ? Qt::Vertical : Qt::Horizontal;
    // Sizes are set only when the width crosses 720, so a handle the user dragged keeps its place
    // during other resizes.
    if (wanted != orientation()) {
        setOrientation(wanted);
        if (wanted == Qt::Horizontal)
            setSizes({2 * w / 3, w - 2 * w / 3});
        else
            setSizes({3 * h / 4, h - 3 * h / 4});
    }
    // Called last, so the base class lays the panes out in the new direction at once.
    QSplitter::resizeEvent(event);
}

std::optional<ReceiveFrameEdit> editReceiveFrameFormat(LinkParser::Format format, const QString &description,
                                                       const std::optional<ReceiveValueSettings> &value,
                                                       QWidget *parent, const FrameEditorOptions &options)
{
    // Shared because the slots live as long as the dialog's widgets and each holds its own
    // reference.
    auto state = std::make_shared<EditorState>();
    state->templateRole = !options.templateName.isEmpty();
    state->value = value;
    const bool openedHex = format.parseMode == LinkParser::kModeHex;
    (openedHex ? state->hexConfig : state->lineConfig) = format.parserConfig;
    state->sample = options.sampleText;
    state->keepOrigins = bool(options.review);
    // Origins are of use only to the review callback. For a text format the HEX draft is empty
    // here and so is the list.
    if (state->keepOrigins) {
        for (int i = 0; i < state->hexConfig.value(QLatin1String("fields")).toArray().size(); ++i)
            state->origins.append(i);
    }

    const QString title = value                 ? translateText("可视化接收与取值")
                          : state->templateRole ? translateText("可视化帧格式模板")
                                                : translateText("可视化接收帧格式");
    QPointer<AppDialog> dialog = new AppDialog(title, parent);
    dialog->setObjectName(QStringLiteral("receiveFrameFormatEditor"));
    dialog->setContentSize(state->templateRole && !value ? QSize(1110, 820) : QSize(1110, 745));
    dialog->yesButton()->setText(value ? translateText("应用") : translateText("应用帧格式"));

    auto *top = new QHBoxLayout();
    auto *caption = new SableQt::CaptionLabel(description, dialog);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    top->addWidget(caption, 1);
    top->addWidget(addFieldHelpButton(HelpTopic::ReceiveFraming, dialog));
    dialog->viewLayout()->addLayout(top);

    auto *splitter = new ReceiveEditorSplitter(Qt::Horizontal, dialog);
    splitter->setObjectName(QStringLiteral("receiveEditorPanes"));
    splitter->setChildrenCollapsible(false);
    dialog->viewLayout()->addWidget(splitter, 1);
    auto *error = new SableQt::CaptionLabel(dialog);
    error->setObjectName(QStringLiteral("receiveFrameError"));
    error->setWordWrap(true);
    error->setTextFormat(Qt::PlainText);
    error->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    error->hide();
    dialog->viewLayout()->addWidget(error);
    state->error = error;

    // Created in every case, because the accept check and the result refer to it. Outside the
    // template role it stays hidden and out of the form.
    auto *name = new SableQt::LineEdit(dialog);
    name->setObjectName(QStringLiteral("frameTemplateName"));
    name->setText(options.templateName);
    if (!state->templateRole)
        name->hide();

    // Left pane: the two previews and the field buttons.
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 12, 0);
    state->previews = new QStackedWidget(left);
    state->textPreview = new ReceivePreview(false, state->previews);
    state->textPreview->setObjectName(QStringLiteral("receiveTextPreview"));
    state->hexPreview = new ReceivePreview(true, state->previews);
    state->hexPreview->setObjectName(QStringLiteral("receiveHexPreview"));
    state->hexPreview->setTemplateMode(true);
    state->previews->addWidget(state->textPreview);
    state->previews->addWidget(state->hexPreview);
    leftLayout->addWidget(pageScroll(left, state->previews), 1);
    auto *buttons = new SableQt::FlowLayout(0, 6, 4, nullptr, false);
    auto *add = new SableQt::PushButton(state->templateRole ? translateText("添加模板字段") : translateText("添加接收字段"), left);
    add->setObjectName(QStringLiteral("addReceiveFrameField"));
    auto *editSelected = new SableQt::PushButton(translateText("编辑所选"), left);
    editSelected->setObjectName(QStringLiteral("editReceiveFrameField"));
    auto *deleteSelected = new SableQt::PushButton(translateText("删除所选"), left);
    deleteSelected->setObjectName(QStringLiteral("deleteReceiveFrameField"));
    auto *useField = new SableQt::PushButton(translateText("使用所选字段"), left);
    useField->setObjectName(QStringLiteral("applyReceiveField"));
    for (QWidget *button : {static_cast<QWidget *>(add), static_cast<QWidget *>(editSelected),
                            static_cast<QWidget *>(deleteSelected), static_cast<QWidget *>(useField)})
        buttons->addWidget(button);
    leftLayout->addLayout(buttons);
    auto *generate = new SableQt::TransparentPushButton(translateText("生成示例"), state->hexPreview);
    generate->setObjectName(QStringLiteral("generateReceiveSample"));
    auto *match = new SableQt::PushButton(translateText("用所选字节作命令字"), state->hexPreview);
    match->setObjectName(QStringLiteral("useSampleMatchByte"));
    state->hexPreview->addHeaderWidget(generate);
    state->hexPreview->addHeaderWidget(match);
    // The buttons go into the state before the format pages are built, because an edit there calls
    // refresh, which uses all of them without a null test.
    state->addButton = add;
    state->editButton = editSelected;
    state->deleteButton = deleteSelected;
    state->useFieldButton = useField;
    state->generateButton = generate;
    state->matchButton = match;

    // Right pane: the value page (with value settings) and the format page.
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    SableQt::SegmentedWidget *tabs = nullptr;
    state->pages = new QStackedWidget(right);
    if (value) {
        tabs = new SableQt::SegmentedWidget(right);
        tabs->setObjectName(QStringLiteral("receiveEditorTabs"));
        tabs->addItem(QStringLiteral("binding"), translateText("当前取值"));
        tabs->addItem(QStringLiteral("format"), translateText("帧格式"));
        tabs->setCurrentItem(QStringLiteral("binding"));
        rightLayout->addWidget(tabs, 0, Qt::AlignLeft);
        // Whether the first mode reads a template field is settled by the mode the editor opened
        // with. The form has no parent yet; the scroll area adopts it on the next line.
        state->form = new BindingForm(*value, state->templateRole && openedHex, nullptr);
        state->valuePage = pageScroll(state->pages, state->form);
        // Added before the format page, so the value page is index 0, as the tab slot below relies
        // on, and is in front at opening.
        state->pages->addWidget(state->valuePage);
    }
    auto *formatPage = new QWidget();
    auto *formatLayout = new QVBoxLayout(formatPage);
    formatLayout->setContentsMargins(8, 0, 8, 0);
    auto *modeForm = new QFormLayout();
    modeForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    if (state->templateRole)
        modeForm->addRow(new SableQt::BodyLabel(translateText("模板名称"), formatPage), name);
    state->mode = new SableQt::ComboBox(formatPage);
    state->mode->setObjectName(QStringLiteral("receiveFrameMode"));
    state->mode->addItem(translateText("文本 / JSON"), QIcon(), LinkParser::kModeLine);
    state->mode->addItem(QStringLiteral("HEX"), QIcon(), LinkParser::kModeHex);
    // An existing template cannot change its type, so the mode is then fixed to the one it opened
    // with.
    state->mode->setEnabled(!options.existingTemplate);
    modeForm->addRow(new SableQt::BodyLabel(state->templateRole ? translateText("模板类型") : translateText("接收解析模式"),
                                            formatPage),
                     state->mode);
    formatLayout->addLayout(modeForm);
    auto *hexCaption = new SableQt::CaptionLabel(
        translateText("粘贴示例并点击一个字节，再点「用所选字节作命令字」。字段偏移从帧头后的第 0 字节开始。"), formatPage);
    hexCaption->setWordWrap(true);
    // Set before the loop since refresh uses it, though it joins the layout only below the pages.
    state->hexCaption = hexCaption;

    for (const QString &pageMode : {LinkParser::kModeLine, LinkParser::kModeHex}) {
        auto *page = new QWidget(formatPage);
        page->setObjectName(QStringLiteral("receiveFramePage_") + pageMode);
        auto *pageForm = new QFormLayout(page);
        pageForm->setContentsMargins(0, 0, 0, 0);
        pageForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // Shared, because the slots made here still look up editors after this pass of the loop
        // has ended.
        auto editors = std::make_shared<QHash<QString, QWidget *>>();
        const bool hexPage = pageMode == LinkParser::kModeHex;
        // The form reads its draft through the first callback, stores edits through the second and
        // hands each new editor to the third. Both pages exist side by side, and each one touches
        // only its own draft.
        buildFramingForm(
            page, [state, hexPage] { return hexPage ? state->hexConfig : state->lineConfig; },
            [state, hexPage](const QJsonObject &config, const QString &) {
                (hexPage ? state->hexConfig : state->lineConfig) = config;
                state->refresh(false);
            },
            [page, pageForm, editors](const QString &key, const QString &label, QWidget *editor, const QString &) {
                editor->setObjectName(QStringLiteral("receiveFrame_") + key);
                editors->insert(key, editor);
                pageForm->addRow(new SableQt::BodyLabel(label, page), editor);
            },
            false, pageMode);
        if (auto *checksum = qobject_cast<SableQt::ComboBox *>(editors->value(QStringLiteral("checksum"))))
            pageForm->addRow(checksumHelpLabel(checksum, page));
        // Shows the page only in its own mode and sets the visibility of its rows from its draft,
        // each caption together with its editor.
        const auto updatePage = [state, page, pageForm, editors, pageMode, hexPage] {
            page->setVisible(state->currentMode() == pageMode);
            applyFramingRowVisibility(LinkParser::Format{pageMode, hexPage ? state->hexConfig : state->lineConfig},
                                      [pageForm, editors](const QString &key, bool visible) {
                                          if (QWidget *editor = editors->value(key)) {
                                              if (QWidget *label = pageForm->labelForField(editor))
                                                  label->setVisible(visible);
                                              editor->setVisible(visible);
                                          }
                                      });
        };
        QObject::connect(state->mode, &SableQt::ComboBox::currentIndexChanged, page, updatePage);
        // Which rows apply can depend on a choice such as the checksum. Qt runs slots in the order
        // of connection, so what buildFramingForm connected to an editor runs before this update.
        for (QWidget *editor : std::as_const(*editors)) {
            if (auto *combo = qobject_cast<SableQt::ComboBox *>(editor))
                QObject::connect(combo, &SableQt::ComboBox::currentIndexChanged, page, updatePage);
        }
        auto *matchEdit = qobject_cast<QLineEdit *>(editors->value(QStringLiteral("matchBytes")));
        if (matchEdit) {
            QObject::connect(matchEdit, &QLineEdit::textChanged, page, updatePage);
            // Connected only where the page has a field for the bytes to match. Offset and bytes
            // are set together from one click, so the match always describes the byte that was
            // clicked.
            QObject::connect(match, &QAbstractButton::clicked, page, [state, editors, matchEdit] {
                const QByteArray byte = state->hexPreview->clickedByte();
                if (byte.isEmpty())
                    return;
                if (auto *offset = qobject_cast<QSpinBox *>(editors->value(QStringLiteral("matchOffset"))))
                    offset->setValue(state->hexPreview->clickedByteIndex());
                matchEdit->setText(bytesToHex(byte, true));
            });
        }
        updatePage();
        formatLayout->addWidget(page);
    }
    formatLayout->addWidget(hexCaption);
    formatLayout->addStretch(1);
    state->pages->addWidget(pageScroll(state->pages, formatPage));
    rightLayout->addWidget(state->pages, 1);

    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({650, 370});
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);

    // The pages follow the choice; the refresh is connected below and runs once at the end.
    selectComboValue(state->mode, format.parseMode);

    // Opening samples: the kept one in its own mode, else an example.
    state->textPreview->setSampleText(!openedHex && !options.sampleText.isEmpty()
                                          ? options.sampleText
                                          : QStringLiteral("temperature=25.3,rpm=1500"));
    // regenerateSample takes no arguments, so the settings must be in place before an example is
    // made. The binding follows with the first refresh.
    state->hexPreview->setSettings(state->hexConfig, std::nullopt, false, false);
    if (openedHex && !options.sampleText.isEmpty())
        state->hexPreview->setSampleText(options.sampleText);
    else
        state->hexPreview->regenerateSample();

    // The value page can bring up the HEX preview for a text format, so a sample edited there is
    // not kept as the sample of the frame format.
    const auto keepSample = [state] {
        if (!state->valueShown())
            state->sample = state->current()->sampleText();
    };
    for (ReceivePreview *preview : {state->textPreview, state->hexPreview}) {
        QObject::connect(preview, &ReceivePreview::sampleEdited, dialog, keepSample);
        QObject::connect(preview, &ReceivePreview::selectionChanged, dialog, [state] { state->updateEnabled(); });
    }
    QObject::connect(generate, &QAbstractButton::clicked, dialog, [state, keepSample] {
        state->hexPreview->regenerateSample();
        keepSample();
    });
    // Connected only after the opening mode was selected, so opening does not refresh a
    // half-filled dialog.
    QObject::connect(state->mode, &SableQt::ComboBox::currentIndexChanged, dialog, [state] { state->refresh(false); });
    if (tabs) {
        QObject::connect(tabs, &SableQt::Pivot::currentItemChanged, dialog, [state](const QString &key) {
            // The page must change before refresh runs, because valueShown looks at the current
            // page.
            state->pages->setCurrentIndex(key == QLatin1String("binding") ? 0 : 1);
            state->refresh(state->valueShown());
        });
    }
    if (state->form)
        state->form->onChanged([state] { state->refresh(true); });

    // Serves both buttons: a negative row adds a field from a proposed entry, any other row edits
    // that field. Nothing changes when the field dialog is cancelled.
    const auto editRow = [state, dialog](int row) {
        const QJsonArray fields = state->hexConfig.value(QLatin1String("fields")).toArray();
        if (row >= fields.size())
            return;
        const QJsonArray entry = row >= 0 ? fields.at(row).toArray()
                                          : proposedFieldEntry(state->hexConfig, state->hexPreview->clickedByteIndex());
        const std::optional<QJsonObject> edited = editField(state->hexConfig, entry, row, state->templateRole, dialog);
        if (!edited)
            return;
        // A new field is appended, so its index is the old count. It is selected only after
        // refresh has given the preview the new table.
        const int selected = row >= 0 ? row : int(fields.size());
        if (row < 0 && state->keepOrigins)
            state->origins.append(-1);
        if (row >= 0 && state->form) {
            const QString oldName = entry.at(0).toString();
            // A value that reads the renamed field follows it: with the key at speed and speed
            // renamed to rpm, the key becomes rpm. Other keys stay as they are.
            if (state->form->keyEdit()->currentText().trimmed() == oldName) {
                // Silenced because the draft still holds the old table at this point; the refresh
                // below runs once both sides agree.
                state->form->updating = true;
                state->form->keyEdit()->setCurrentText(
                    edited->value(QLatin1String("fields")).toArray().at(row).toArray().at(0).toString());
                state->form->updating = false;
            }
        }
        state->hexConfig = *edited;
        state->refresh(false);
        state->hexPreview->selectFieldIndex(selected);
    };
    QObject::connect(add, &QAbstractButton::clicked, dialog, [editRow] { editRow(-1); });
    QObject::connect(editSelected, &QAbstractButton::clicked, dialog,
                     [state, editRow] { editRow(state->hexPreview->currentFieldIndex()); });
    QObject::connect(deleteSelected, &QAbstractButton::clicked, dialog, [state] {
        const int row = state->hexPreview->currentFieldIndex();
        if (row < 0 || row >= state->hexConfig.value(QLatin1String("fields")).toArray().size())
            return;
        // The field and its origin go together, or the later origins would belong to the wrong
        // rows.
        state->hexConfig = removeField(state->hexConfig, row);
        if (state->keepOrigins && row < state->origins.size())
            state->origins.removeAt(row);
        state->refresh(false);
    });
    QObject::connect(useField, &QAbstractButton::clicked, dialog, [state] {
        const std::optional<ReceiveFieldChoice> field = state->current()->currentField();
        if (!state->form || !field || field->key.isEmpty())
            return;
        // Two editors change here, and without the flag each would refresh the preview, the first
        // time with the new mode but the old key.
        state->form->updating = true;
        // The values must equal those the form put into its mode box; the second one is kKeyValue
        // there.
        selectComboValue(state->form->modeBox(), field->isPath ? QStringLiteral("JSON路径") : QStringLiteral("键值匹配"));
        if (field->isPath)
            state->form->pathEdit()->setText(field->key);
        else
            state->form->keyEdit()->setCurrentText(field->key);
        // The silenced handler did not arrange the rows, so that is done by hand before the
        // refresh.
        state->form->updateRows();
        state->form->updating = false;
        state->refresh(true);
    });

    // Each test runs only while no problem has been found, so the first message is the one shown.
    // The caller's check and review get only a configuration that a parser accepts.
    dialog->setAcceptCheck([state, name, error, options, dialog] {
        const LinkParser::Format checked{state->currentMode(), state->currentMode() == LinkParser::kModeHex
                                                                   ? state->hexConfig
                                                                   : state->lineConfig};
        QString problem;
        if (state->templateRole) {
            const QString typed = name->text().trimmed();
            // Names are compared after trimming, and the result returns the trimmed name as well.
            if (typed.isEmpty() || options.takenNames.contains(typed))
                problem = translateText("帧格式模板的名称不能为空或重复");
        }
        // The parser is created just to see whether the configuration works. A failure without a
        // message gets a general one, because an empty problem means success.
        if (problem.isEmpty() && !createParser(checked.parseMode, checked.parserConfig, &problem))
            problem = problem.isEmpty() ? translateText("帧格式无效") : problem;
        if (problem.isEmpty() && state->templateRole)
            problem = checkSendRequiredFields(checked.parseMode, checked.parserConfig);
        if (problem.isEmpty() && state->form)
            problem = state->form->check();
        if (problem.isEmpty() && options.check)
            problem = options.check(checked);
        error->setText(problem);
        error->setVisible(!problem.isEmpty());
        if (!problem.isEmpty())
            return false;
        // The review comes last since it gets the dialog and may keep it open by returning false.
        // Its origins let the caller tell renamed, moved and added fields apart.
        return !options.review || options.review(checked, state->origins, dialog);
    });

    // The first full refresh, now that all widgets, samples and connections exist; it may restore
    // the selection since the value page can be in front.
    state->refresh(true);
    // The dialog may be destroyed with its parent during exec. The guarded pointer is then null,
    // and no widget may be read for a result.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    std::optional<ReceiveFrameEdit> result;
    if (accepted) {
        // Without a value page the visible sample is taken as it stands, an untouched example
        // included. With one, the sample stays the opened one unless keepSample replaced it on the
        // format page.
        if (!state->form)
            state->sample = state->current()->sampleText();
        const QString mode = state->currentMode();
        // All values are read while the widgets still exist. The binding part holds only the keys
        // the user changed and is empty without a form.
        result = ReceiveFrameEdit{mode, mode == LinkParser::kModeHex ? state->hexConfig : state->lineConfig,
                                  state->form ? state->form->changes() : QJsonObject(), name->text().trimmed(),
                                  state->sample};
    }
    // The form lives in the dialog's scroll area; the state must not outlive its widgets.
    state->form = nullptr;
    delete dialog.data();
    return result;
}

} // namespace vtl
