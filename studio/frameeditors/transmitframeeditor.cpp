/*
 * Lets the user set how a transmitted frame is framed, shows the outcome on a sample payload and
 * hands back only the properties that changed. Each edit in the framing form rebuilds a JSON
 * object of framing keys; the live preview and the check on accepting both turn that object into
 * bytes through the same build function, so they follow one set of rules. In CAN mode header and
 * tail take no part and the encoded frame has to fit a CAN payload. The form itself saves nothing:
 * it reports through a callback, and the dialog keeps the working copy until it is accepted.
 */
#include "studio/frameeditors/transmitframeeditor.h"

#include "core/can/canframe.h"
#include "core/i18n/translator.h"
#include "core/parsing/frameencoder.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hextext.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/frame/framebytesview.h"
#include "gui/frame/framecoverage.h"
#include "gui/frame/framediagram.h"
#include "gui/frame/receiveframingform.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/scroll/scrollarea.h"
#include "studio/studioshared.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace vtl {

namespace {

// Light and dark variants of the text colour for a successful result, passed as a pair to
// setTextColor just as kErrorLight and kErrorDark are for failures.
const QColor kGoodLight(0x16, 0x66, 0x3B);
const QColor kGoodDark(0x72, 0xD4, 0x99);

// The controls of one transmit framing form and where its rows sit.
struct FramingForm
{
    // The struct only points at the layouts and controls; the form's content widget owns them, so
    // the pointers are valid as long as that widget lives.
    QFormLayout *lengthForm = nullptr;
    QFormLayout *checksumForm = nullptr;
    SableQt::ComboBox *lengthMode = nullptr;
    SableQt::SpinBox *fixedLength = nullptr;
    SableQt::SpinBox *lengthOffset = nullptr;
    SableQt::ComboBox *lengthSize = nullptr;
    SableQt::ComboBox *lengthEndian = nullptr;
    SableQt::ComboBox *lengthCovers = nullptr;
    SableQt::ComboBox *checksum = nullptr;
    SableQt::SpinBox *checksumStart = nullptr;
    SableQt::ComboBox *checksumEndian = nullptr;
    // Receives the complete framing object after an edit, not just the changed key. May be empty,
    // in which case update() only adjusts the rows.
    std::function<void(const QJsonObject &)> changed;

    // Shows the rows that matter for the current choices and, with report set, rebuilds the
    // framing object from the controls and passes it on. With report false it changes visibility
    // only, which the first call relies on.
    void update(bool report) const
    {
        // The index follows the order in which the mode combo is filled: 0 none, 1 fixed frame
        // length, 2 length field. Reordering those items means changing the tests here and the
        // initial selection too.
        const int m = lengthMode->currentIndex();
        // A combo with nothing selected has index -1; it counts as 0, no checksum, so a negative
        // index never reaches checksumSize().
        const int k = checksum->currentIndex() < 0 ? 0 : checksum->currentIndex();
        lengthForm->setRowVisible(fixedLength, m == 1);
        lengthForm->setRowVisible(lengthOffset, m == 2);
        lengthForm->setRowVisible(lengthSize, m == 2);
        lengthForm->setRowVisible(lengthCovers, m == 2);
        // Byte order matters only for a length of two bytes, which is index 1 of the size combo.
        lengthForm->setRowVisible(lengthEndian, m == 2 && lengthSize->currentIndex() == 1);
        checksumForm->setRowVisible(checksumStart, k != 0);
        checksumForm->setRowVisible(checksumEndian, checksumSize(k) == 2);
        if (!report || !changed)
            return;
        // Starts empty rather than from the stored object, so keys of the modes not chosen drop
        // out. Switching from a length field to a fixed length of 16 leaves fixedLength 16 and no
        // lengthOffset.
        QJsonObject frame;
        if (m == 1)
            frame.insert(QStringLiteral("fixedLength"), fixedLength->value());
        if (m == 2) {
            frame.insert(QStringLiteral("lengthOffset"), lengthOffset->value());
            // The combo holds its sizes as the strings "1" and "2"; the number is written because
            // intOf() ignores strings when the value is read back.
            frame.insert(QStringLiteral("lengthSize"), lengthSize->currentData().toString().toInt());
            frame.insert(QStringLiteral("lengthEndian"), comboCurrentValue(lengthEndian));
            frame.insert(QStringLiteral("lengthCovers"), comboCurrentValue(lengthCovers));
        }
        // Without a checksum its start and byte order are left out as well, whatever the hidden
        // controls hold.
        if (k != 0) {
            frame.insert(QStringLiteral("checksum"), comboCurrentValue(checksum));
            frame.insert(QStringLiteral("checksumStart"), checksumStart->value());
            frame.insert(QStringLiteral("checksumEndian"), comboCurrentValue(checksumEndian));
        }
        changed(frame);
    }
};

// Builds a combo for one framing key and selects the stored value, or the first of values when the
// key is absent. The key also forms the object name, as in txFrame_checksum.
SableQt::ComboBox *choice(QWidget *parent, const char *key, const QStringList &values, const QJsonObject &stored)
{
    auto *combo = new SableQt::ComboBox(parent);
    combo->setObjectName(QStringLiteral("txFrame_%1").arg(QLatin1String(key)));
    addTranslatedComboItems(combo, values);
    const QString value = stored.contains(QLatin1String(key)) ? stored.value(QLatin1String(key)).toString()
                                                               : values.value(0);
    selectComboValue(combo, value);
    return combo;
}

SableQt::SpinBox *spin(QWidget *parent, const char *key, int minimum, int maximum, int value)
{
    auto *box = new SableQt::SpinBox(parent);
    box->setObjectName(QStringLiteral("txFrame_%1").arg(QLatin1String(key)));
    // The range has to come before the value: a spin box clamps to its current range, and under
    // Qt's default of 0 to 99 a stored 300 would become 99.
    box->setRange(minimum, maximum);
    box->setValue(value);
    // Emits valueChanged while digits are still being typed, so the preview follows each
    // keystroke.
    box->setKeyboardTracking(true);
    return box;
}

QWidget *partRowLabel(QWidget *parent, int kind, const QString &text, QWidget *buddy)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(makePartSwatch(row, kind, 0));
    auto *label = new SableQt::BodyLabel(text, row);
    label->setBuddy(buddy);
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

int intOf(const QJsonObject &object, const char *key, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toInt(fallback) : fallback;
}

} // namespace

// Encodes one payload with the given framing. On success bytes is set; on failure bytes stays
// empty and error holds the text to show, so callers test bytes first.
TransmitSampleFrame buildTransmitSampleFrame(const QString &payloadHex, const QString &headerHex,
                                             const QString &tailHex, const QJsonObject &txFrame, bool canMode,
                                             bool canFd)
{
    TransmitSampleFrame result;
    const std::optional<QByteArray> payload = hexToBytes(payloadHex);
    // Header and tail text is not read in CAN mode, so invalid digits in it cannot fail the build.
    const std::optional<QByteArray> header = hexToBytes(canMode ? QString() : headerHex);
    const std::optional<QByteArray> tail = hexToBytes(canMode ? QString() : tailHex);
    if (!payload || !header || !tail) {
        result.error = translateText("示例载荷、帧头或帧尾含有无效的 HEX 字符");
        return result;
    }
    QString error;
    // The encoder also fills the layout, which the diagram and the coverage view use to tell the
    // parts of the frame apart.
    std::optional<QByteArray> frame = encodeFrame(*payload, *header, *tail, txFrame, &error, &result.layout.frame);
    if (!frame) {
        result.error = error;
        return result;
    }
    if (canMode) {
        // The limit applies to the whole encoded frame, not the payload alone: on classic CAN 6
        // payload bytes, a 1-byte length and a 2-byte checksum make 9 and are refused. The layout
        // was filled before this step.
        const bool fits = canFd ? padToCanFdLength(*frame) : frame->size() <= 8;
        if (!fits) {
            result.error = translateText("发送数据超出 CAN 帧的载荷上限");
            return result;
        }
    }
    result.bytes = frame;
    return result;
}

// Tests the framing independently of the sample the user typed: it works out a payload length that
// suits the settings, encodes a payload of that size and returns the error, or an empty string
// when it encodes.
QString checkTransmitFraming(const QString &headerHex, const QString &tailHex, const QJsonObject &txFrame,
                             bool canMode, bool canFd)
{
    // Invalid HEX counts as zero bytes here; the probe below parses the same text again and
    // returns the error for it.
    const qint64 h = canMode ? 0 : hexToBytes(headerHex).value_or(QByteArray()).size();
    const qint64 t = canMode ? 0 : hexToBytes(tailHex).value_or(QByteArray()).size();
    const qint64 o = intOf(txFrame, "lengthOffset", -1);
    // An offset of -1 means there is no length field, so it takes up no bytes.
    const qint64 s = o < 0 ? 0 : intOf(txFrame, "lengthSize", 1);
    // An unknown or missing name gives -1 and is treated like index 0, with no checksum bytes.
    const int k = int(checksumNames().indexOf(txFrame.value(QLatin1String("checksum")).toString()));
    const qint64 w = k > 0 ? checksumSize(k) : 0;
    const qint64 f = intOf(txFrame, "fixedLength", 0);
    // A start without a checksum bounds nothing: the encoder does not read it then.
    const qint64 c = k > 0 ? intOf(txFrame, "checksumStart", 0) : 0;
    // With a fixed length the payload fills what the other parts leave: 8 with a 2-byte header,
    // 1-byte tail and 2-byte checksum gives 3. Otherwise it is the shortest payload that reaches
    // both the length offset and the checksum start: header 2, offset 4, length size 2 and start 6
    // give max(0, 2, 2) = 2.
    qint64 n = f > 0 ? f - t - h - w : std::max({qint64(0), o - h, c - h - s});
    // A fixed length smaller than its header, tail and checksum gives a negative count, which
    // becomes an empty payload. The upper bound keeps a huge stored offset from allocating a probe
    // of that size.
    n = std::clamp<qint64>(n, 0, 65536);
    const TransmitSampleFrame probe =
        buildTransmitSampleFrame(QString::fromLatin1(QByteArray(int(n), '\x01').toHex()), headerHex, tailHex,
                                 txFrame, canMode, canFd);
    return probe.bytes ? QString() : probe.error;
}

// Builds the framing controls from the stored object. The connected handlers share ownership of
// the FramingForm, which therefore outlives this function and goes when the content widget and its
// connections do.
QScrollArea *buildTransmitFramingForm(QWidget *parent, const QJsonObject &txFrame, int defaultLengthOffset,
                                      const std::function<void(const QJsonObject &)> &changed,
                                      const std::function<void(const QString &, QWidget *)> &part)
{
    auto *area = new SableQt::ScrollArea(parent);
    area->setWidgetResizable(true);
    area->enableTransparentBackground(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(area);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(8);
    auto *forms = new QHBoxLayout();
    forms->setSpacing(14);

    auto form = std::make_shared<FramingForm>();
    form->changed = changed;
    form->lengthForm = new QFormLayout();
    form->checksumForm = new QFormLayout();
    form->lengthForm->setFormAlignment(Qt::AlignTop);
    form->checksumForm->setFormAlignment(Qt::AlignTop);

    form->lengthMode = new SableQt::ComboBox(content);
    form->lengthMode->setObjectName(QStringLiteral("txFrame_lengthMode"));
    form->lengthMode->addItems({translateText("无"), translateText("固定帧长"), translateText("长度字段")});
    // The fallback of 8 only prefills the hidden row; it is reported once the fixed length mode is
    // chosen.
    form->fixedLength = spin(content, "fixedLength", 1, 65536, intOf(txFrame, "fixedLength", 8));
    form->lengthOffset = spin(content, "lengthOffset", 0, 65535, intOf(txFrame, "lengthOffset", defaultLengthOffset));
    form->lengthSize = new SableQt::ComboBox(content);
    form->lengthSize->setObjectName(QStringLiteral("txFrame_lengthSize"));
    form->lengthSize->addItem(translateText("%1 字节").arg(1), QIcon(), QStringLiteral("1"));
    form->lengthSize->addItem(translateText("%1 字节").arg(2), QIcon(), QStringLiteral("2"));
    selectComboValue(form->lengthSize, QString::number(intOf(txFrame, "lengthSize", 1)));
    form->lengthEndian = choice(content, "lengthEndian", byteOrderNames(), txFrame);
    form->lengthCovers = choice(content, "lengthCovers", lengthCoverOptions(), txFrame);
    form->checksum = choice(content, "checksum", checksumNames(), txFrame);
    form->checksumStart = spin(content, "checksumStart", 0, 65535, intOf(txFrame, "checksumStart", 0));
    form->checksumEndian = choice(content, "checksumEndian", byteOrderNames(), txFrame);
    // A stored fixed length wins over a stored length offset. With both present the form opens in
    // fixed mode, and the first edit reports the object without the length field keys.
    if (intOf(txFrame, "fixedLength", 0) >= 1)
        form->lengthMode->setCurrentIndex(1);
    else if (intOf(txFrame, "lengthOffset", -1) >= 0)
        form->lengthMode->setCurrentIndex(2);
    else
        form->lengthMode->setCurrentIndex(0);

    const int lengthKind = FramePartKind::Length;
    const int checksumKind = FramePartKind::Checksum;
    form->lengthForm->addRow(partRowLabel(content, lengthKind, translateText("长度规则"), form->lengthMode),
                             form->lengthMode);
    form->lengthForm->addRow(new SableQt::BodyLabel(translateText("固定帧长"), content), form->fixedLength);
    form->lengthForm->addRow(new SableQt::BodyLabel(translateText("长度插入偏移"), content), form->lengthOffset);
    form->lengthForm->addRow(new SableQt::BodyLabel(translateText("长度字段字节数"), content), form->lengthSize);
    form->lengthForm->addRow(new SableQt::BodyLabel(translateText("长度字节序"), content), form->lengthEndian);
    form->lengthForm->addRow(new SableQt::BodyLabel(translateText("长度含义"), content), form->lengthCovers);
    form->checksumForm->addRow(partRowLabel(content, checksumKind, translateText("校验算法"), form->checksum),
                               form->checksum);
    form->checksumForm->addRow(new SableQt::BodyLabel(translateText("校验起始字节"), content), form->checksumStart);
    form->checksumForm->addRow(new SableQt::BodyLabel(translateText("校验值字节序"), content), form->checksumEndian);
    form->checksumForm->addRow(checksumHelpLabel(form->checksum, content));
    forms->addLayout(form->lengthForm, 1);
    forms->addLayout(form->checksumForm, 1);
    layout->addLayout(forms);
    auto *note = new SableQt::BodyLabel(translateText("偏移从帧首的第 0 字节开始。"), content);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);

    // The optional callback ties controls to the part of the frame they shape, under the name
    // "length" or "checksum". The fixed length box is not passed to it.
    if (part) {
        for (QWidget *control : {static_cast<QWidget *>(form->lengthMode), static_cast<QWidget *>(form->lengthOffset),
                                 static_cast<QWidget *>(form->lengthSize), static_cast<QWidget *>(form->lengthEndian),
                                 static_cast<QWidget *>(form->lengthCovers)})
            part(QStringLiteral("length"), control);
        for (QWidget *control : {static_cast<QWidget *>(form->checksum), static_cast<QWidget *>(form->checksumStart),
                                 static_cast<QWidget *>(form->checksumEndian)})
            part(QStringLiteral("checksum"), control);
    }

    // Connected only after the controls have their initial values, so filling the form does not
    // report a change.
    const auto report = [form] { form->update(true); };
    for (SableQt::ComboBox *combo : {form->lengthMode, form->lengthSize, form->lengthEndian, form->lengthCovers,
                                     form->checksum, form->checksumEndian})
        QObject::connect(combo, &SableQt::ComboBox::currentIndexChanged, content, report);
    for (SableQt::SpinBox *box : {form->fixedLength, form->lengthOffset, form->checksumStart})
        QObject::connect(box, qOverload<int>(&QSpinBox::valueChanged), content, report);
    // Sets the initial row visibility without calling changed; the rows must already be in their
    // layouts for this.
    form->update(false);
    area->setWidget(content);
    return area;
}

// Runs the dialog modally. Cancelling returns nullopt, while accepting without a change returns an
// empty object, so callers can tell the two apart.
std::optional<QJsonObject> editTransmitFrameFormat(const QJsonObject &properties, bool canMode, QWidget *parent)
{
    const QJsonObject storedFrame = properties.value(QLatin1String("txFrame")).toObject();
    const QString storedHeader = properties.value(QLatin1String("frameHeader")).toString();
    const QString storedTail = properties.value(QLatin1String("frameTail")).toString();
    const bool canFd = properties.value(QLatin1String("canFd")).toBool(false);

    QPointer<AppDialog> dialog = new AppDialog(translateText("可视化发送帧格式"), parent);
    dialog->setObjectName(QStringLiteral("transmitFrameFormatEditor"));
    dialog->setContentSize(QSize(970, 680));
    dialog->yesButton()->setText(translateText("应用帧格式"));

    auto *fields = new QFormLayout();
    auto *header = new SableQt::LineEdit(dialog);
    header->setObjectName(QStringLiteral("txFrame_header"));
    auto *tail = new SableQt::LineEdit(dialog);
    tail->setObjectName(QStringLiteral("txFrame_tail"));
    // The edits still exist in CAN mode because the preview and the checks read them, but they
    // stay hidden and unfilled.
    if (canMode) {
        header->hide();
        tail->hide();
    } else {
        header->setText(storedHeader);
        tail->setText(storedTail);
        fields->addRow(new SableQt::BodyLabel(translateText("帧头(HEX)"), dialog), header);
        fields->addRow(new SableQt::BodyLabel(translateText("帧尾(HEX)"), dialog), tail);
    }
    auto *payload = new SableQt::LineEdit(dialog);
    payload->setObjectName(QStringLiteral("txFrame_payload"));
    payload->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    payload->setText(QStringLiteral("01 02 03"));
    fields->addRow(new SableQt::BodyLabel(translateText("示例载荷（HEX）"), dialog), payload);
    dialog->viewLayout()->addLayout(fields);

    auto *result = new SableQt::CaptionLabel(dialog);
    result->setObjectName(QStringLiteral("txFrame_result"));
    result->setWordWrap(true);
    result->setTextFormat(Qt::PlainText);
    dialog->viewLayout()->addWidget(result);
    auto *diagram = new FrameDiagram(dialog);
    diagram->setObjectName(QStringLiteral("txFrame_diagram"));
    dialog->viewLayout()->addWidget(diagram);
    auto *coverage = new FrameCoveragePreview(dialog);
    dialog->viewLayout()->addWidget(coverage);

    // Working copy shared by the form callback, the preview and the accept check. It starts equal
    // to the stored frame, so an untouched form yields no txFrame change.
    auto edited = std::make_shared<QJsonObject>(storedFrame);
    // Created ahead of the preview lambda, which captures the pointer by value; it joins the
    // layout later, below the form.
    auto *acceptError = new SableQt::CaptionLabel(dialog);
    acceptError->setObjectName(QStringLiteral("txFrame_acceptError"));
    acceptError->setWordWrap(true);
    acceptError->setTextFormat(Qt::PlainText);
    acceptError->setTextColor(kErrorLight, kErrorDark);
    acceptError->hide();

    const auto preview = [=] {
        const TransmitSampleFrame frame =
            buildTransmitSampleFrame(payload->text(), header->text(), tail->text(), *edited, canMode, canFd);
        if (frame.bytes) {
            result->setText(translateText("组帧结果 · %1 字节").arg(frame.bytes->size()));
            result->setTextColor(kGoodLight, kGoodDark);
            diagram->bytesView()->setFrame(*frame.bytes, framePartKinds(frame.layout, frame.bytes->size()),
                                           frame.layout);
        } else {
            result->setText(frame.error);
            result->setTextColor(kErrorLight, kErrorDark);
        }
        // On failure the coverage view gets an empty frame and the diagram is hidden, so neither
        // keeps showing bytes from an earlier valid input.
        coverage->showFrame(frame.bytes.value_or(QByteArray()), frame.layout);
        diagram->setVisible(frame.bytes.has_value());
        // The message belongs to the last attempt to accept; after an edit it may no longer hold.
        acceptError->hide();
    };

    // A new length field is proposed right after the header: "AA 55" gives offset 2. This is
    // computed once, so later header edits do not move it.
    const int defaultOffset = int(hexToBytes(header->text()).value_or(QByteArray()).size());
    QScrollArea *form = buildTransmitFramingForm(dialog, storedFrame, defaultOffset,
                                                 [edited, preview](const QJsonObject &frame) {
                                                     *edited = frame;
                                                     preview();
                                                 });
    dialog->viewLayout()->addWidget(form, 1);
    dialog->viewLayout()->addWidget(acceptError);
    for (QLineEdit *edit : {static_cast<QLineEdit *>(header), static_cast<QLineEdit *>(tail),
                            static_cast<QLineEdit *>(payload)})
        QObject::connect(edit, &QLineEdit::textChanged, dialog, preview);
    preview();

    // The sample payload is not part of this check, so a bad sample shows an error in the preview
    // but does not prevent accepting.
    dialog->setAcceptCheck([=] {
        const QString error = checkTransmitFraming(header->text(), tail->text(), *edited, canMode, canFd);
        acceptError->setText(error);
        acceptError->setVisible(!error.isEmpty());
        return error.isEmpty();
    });

    // The pointer is tested after exec() because the dialog can be destroyed with its parent while
    // the nested event loop runs; the QPointer is null then.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    if (!accepted) {
        delete dialog.data();
        return std::nullopt;
    }
    QJsonObject changes;
    if (*edited != storedFrame)
        changes.insert(QStringLiteral("txFrame"), *edited);
    // In CAN mode the hidden edits were never filled from the stored header and tail, so comparing
    // them would report a change nobody made.
    if (!canMode) {
        if (header->text() != storedHeader)
            changes.insert(QStringLiteral("frameHeader"), header->text());
        if (tail->text() != storedTail)
            changes.insert(QStringLiteral("frameTail"), tail->text());
    }
    // Deleted only now, since the texts above are read from the dialog's own child widgets.
    delete dialog.data();
    return changes;
}

} // namespace vtl
