// The send example of the send configuration editor: where the command goes, what it
// sends for the sample values, and for frames the bytes with their parts.
#include "studio/send/frametemplateeditor_p.h"

#include "core/command/modbusvalue.h"
#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hextext.h"
#include "core/project/frametemplates.h"
#include "core/project/writepoints.h"
#include "gui/frame/framecoverage.h"
#include "gui/frame/framediagram.h"
#include "kit/common/sableicon.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/view/itemviews.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/framefieldinputseditor.h"
#include "studio/previews/sendtargettext.h"
#include "studio/send/framesequenceeditor.h"
#include "studio/studioshared.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHash>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vtl {

namespace {

bool darkTheme()
{
    return SableQt::ThemeManager::instance()->effectiveTheme() == SableQt::Theme::Dark;
}

} // namespace

void FrameTemplateEditor::buildBytePreview(QVBoxLayout *area, QHBoxLayout *header)
{
    auto *count = new SableQt::CaptionLabel(this);
    count->setObjectName(QStringLiteral("frameTemplateByteCount"));
    byteCountLabel = count;
    header->addWidget(byteCountLabel);
    auto *copy = new SableQt::TransparentToolButton(
        SableQt::sableIconToIcon(SableQt::SableIcon::Copy, SableQt::Theme::Auto), this);
    copy->setObjectName(QStringLiteral("copyFrameHex"));
    copy->setAccessibleName(translateText("复制 HEX"));
    copy->setToolTip(translateText("复制 HEX"));
    copyHexButton = copy;
    header->addWidget(copyHexButton);

    diagramBar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(diagramBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    header->insertWidget(1, diagramBar);
    frameDiagram = new FrameDiagram(this, barLayout);
    frameDiagram->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    byteView = frameDiagram->bytesView();
    area->addWidget(frameDiagram);
    coveragePreview = new FrameCoveragePreview(this);
    area->addWidget(coveragePreview);

    connect(copyHexButton, &QAbstractButton::clicked, this,
            [this] { QApplication::clipboard()->setText(bytesToHex(byteView->bytes(), true)); });
    if (partsTable) {
        connect(partsTable, &QTableWidget::currentCellChanged, this, [this](int row) {
            if (row >= 0)
                byteView->selectPart(QStringLiteral("field:%1").arg(row));
        });
    }
    const auto selectMapped = [this](const QString &name) { byteView->selectPart(QStringLiteral("mapped:") + name); };
    if (fieldInputsEditor)
        connect(fieldInputsEditor, &FrameFieldInputsEditor::fieldSelected, this, selectMapped);
    if (sequenceEditor)
        sequenceEditor->onFieldSelected = selectMapped;
    connect(byteView, &FrameBytesView::partClicked, this, [this](const QString &key) { focusProblem(key); });
}

void FrameTemplateEditor::refreshPreview()
{
    // Pieces are still being built; the constructor refreshes once at its end.
    if (!previewText || !targetSummary || !inputsEditor)
        return;

    const QJsonObject effective = effectiveProperties();
    QString resolveError;
    bool resolved = false;
    const QJsonObject resolvedProps = resolvedProperties(&resolveError, &resolved);
    const QString pointKey = writePointKindKey(valueAsText(effective.value(QLatin1String("commandMode"))));
    const QString writePoint = pointKey.isEmpty() ? QString() : valueAsText(effective.value(pointKey));

    // Rows of the other blocks.
    const bool bitWrite = isBitWrite();
    if (targetBlock)
        targetBlock->setVisible(writePoint.isEmpty());
    if (bitActionRow) {
        bitActionRow->setVisible(bitWrite);
        inputsEditor->setVisible(!bitWrite);
    }
    applyValueBlockRule();
    if (registerOrderRow) {
        inputsEditor->setStartAddress(int(CommandEncoder::intProperty(effective, QStringLiteral("mbAddress"), 0).value));
        bool multi = false;
        for (const CommandInput &input : inputsEditor->inputs())
            multi = multi || CommandEncoder::isMultiRegisterType(input.dataType);
        if (inputsEditor->inputCount() == 0)
            multi = CommandEncoder::isMultiRegisterType(valueAsText(effective.value(QLatin1String("mbDataType"))));
        registerOrderRow->setVisible(writePoint.isEmpty() && multi);
    }
    const bool templateExists = sendFrameTemplate(project.frameTemplates, effective).has_value();
    if (templateNote)
        templateNote->setVisible(!sequenceMode && templateExists && !usesTemplateFields());
    if (frameEndsRow && fieldMode)
        frameEndsRow->setVisible(!templateExists);
    if (frameEndsRow && !fieldMode)
        frameEndsRow->setVisible(!templateExists);
    if (templateTabs) {
        if (templateExists)
            templateTabs->setCurrentItem(QStringLiteral("fields"));
        templateTabs->setVisible(!templateExists);
    }
    if (byteOrderRow) {
        bool wide = false;
        for (const CommandInput &input : inputsEditor->inputs())
            wide = wide || fieldDataTypeSize(input.dataType) > 1;
        if (inputsEditor->inputCount() == 0)
            wide = fieldDataTypeSize(valueAsText(effective.value(QLatin1String("dataType")))) > 1;
        byteOrderRow->setVisible(wide);
    }

    // Destination.
    SendTargetText target;
    if (resolved) {
        target = describeSendTarget(resolvedProps, kPushButton, project);
    } else {
        target.error = resolveError;
        target.blocked = true;
    }
    QString summary;
    if (!target.error.isEmpty())
        summary = target.error;
    else if (writePoint.isEmpty())
        summary = target.text;
    else
        summary = writePoint + QStringLiteral(" \u00B7 ") +
                  routeSummaryText(project, project.widgets, resolvedProps, writePoint);
    targetSummary->setText(summary);
    const bool dark = darkTheme();
    const QString colour = !target.error.isEmpty() ? (dark ? QStringLiteral("#FF99A4") : QStringLiteral("#C42B1C"))
                                                   : (dark ? QStringLiteral("#D0D0D0") : QStringLiteral("#404040"));
    targetSummary->setStyleSheet(QStringLiteral("color: %1;").arg(colour));

    // Encoding.
    QString text;
    BinaryFrameExample example;
    if (!target.blocked) {
        if (sequenceMode && sequenceEditor) {
            if (!sequenceEditor->toJson().isEmpty()) {
                text = previewInputCommand(resolvedProps, canSources, sequenceEditor->mergedSamples(), false, nullptr,
                                           project.frameTemplates);
            }
            if (const FrameSequenceEditor::SequenceFrame *frame = sequenceEditor->currentFrame()) {
                QJsonObject one{{QStringLiteral("sendFrameTemplateId"), frame->templateId},
                                {QStringLiteral("sendFrameFieldBindings"), frame->editor->bindings()},
                                {QStringLiteral("commandMode"), QStringLiteral("HEX")},
                                {QStringLiteral("sendUseTemplateFields"), true}};
                previewInputCommand(one, {}, frame->editor->inputSamples(), false, &example, project.frameTemplates);
                if (const std::optional<FrameTemplate> record = frameTemplate(project.frameTemplates, frame->templateId))
                    example.title = record->name;
            }
        } else {
            const QMap<QString, CommandInputSample> samples =
                usesTemplateFields() ? fieldInputsEditor->inputSamples() : inputSamples;
            text = previewInputCommand(resolvedProps, canSources, samples, false, byteView ? &example : nullptr,
                                       project.frameTemplates);
        }
    }
    const bool bytesEmpty = example.bytes.isEmpty();
    const bool useNote = !sequenceMode && !bytesEmpty && !example.note.isEmpty();
    const QString shown = useNote ? example.note : text;
    if (previewText->toPlainText() != shown)
        previewText->setPlainText(shown);
    if (sequenceEditor || kind == 3) {
        if (sequenceMode || useNote) {
            const int lines = std::min(int(shown.count(QLatin1Char('\n'))) + 1, 4);
            previewText->setFixedHeight(lines * previewText->fontMetrics().lineSpacing() + 22);
        } else {
            previewText->setFixedHeight(52);
        }
    }
    if (!byteView)
        return;
    previewText->setVisible(sequenceMode ? !text.isEmpty() : (bytesEmpty || useNote));
    diagramBar->setVisible(!bytesEmpty);
    frameDiagram->setVisible(!bytesEmpty);
    byteCountLabel->setVisible(!bytesEmpty);
    copyHexButton->setVisible(!bytesEmpty);
    coveragePreview->showFrame(example.bytes.left(example.length), example.layout);
    if (!bytesEmpty) {
        const QString countText = translateText("%1 字节").arg(example.bytes.size());
        byteCountLabel->setText(example.title.isEmpty() ? countText
                                                        : example.title + QStringLiteral(" \u00B7 ") + countText);
        byteView->setFrame(example.bytes, coverageParts(example), example.layout, example.length);
    }
}

QList<FramePart> FrameTemplateEditor::coverageParts(const BinaryFrameExample &example) const
{
    const qint64 byteCount = example.bytes.size();
    FrameFieldInputsEditor *mappedEditor = nullptr;
    bool mapped = false;
    if (usesTemplateFields()) {
        mapped = true;
        mappedEditor = fieldInputsEditor;
    } else if (sequenceMode && sequenceEditor) {
        mapped = true;
        const FrameSequenceEditor::SequenceFrame *frame = sequenceEditor->currentFrame();
        mappedEditor = frame ? frame->editor : nullptr;
    }
    if (mapped) {
        QList<::vtl::FramePart> parts = framePartKinds(example.layout, example.length);
        if (example.length < byteCount) {
            parts.append({QString(), translateText("补齐"), example.length, byteCount - example.length,
                          FramePartKind::Padding, 0});
        }
        for (const CommandEncoder::FieldRange &range : example.layout.fieldRanges) {
            const int index = mappedEditor ? int(mappedEditor->fieldNames().indexOf(range.name)) : -1;
            parts.append({QStringLiteral("mapped:") + range.name, range.name, range.offset, range.length,
                          FramePartKind::Field, index});
        }
        return parts;
    }

    const QList<TemplatePiece> pieces = CommandEncoder::templateVariables(templateText());
    const QList<qsizetype> &sizes = example.layout.segmentSizes;
    QList<TemplatePieceSize> entries;
    if (sizes.size() == pieces.size()) {
        if (partsTableShown()) {
            QHash<QString, qint64> sizeOf;
            for (int i = 0; i < pieces.size(); ++i) {
                if (pieces.at(i).isVariable)
                    sizeOf.insert(pieces.at(i).text, sizes.at(i));
            }
            for (const FramePart &part : tableParts()) {
                const qint64 size =
                    part.source.isEmpty() ? hexToByteArray(part.fixed).size() : sizeOf.value(part.source, 0);
                entries.append({part.source, size});
            }
        } else {
            for (int i = 0; i < pieces.size(); ++i)
                entries.append({pieces.at(i).isVariable ? pieces.at(i).text : QString(), sizes.at(i)});
        }
    }
    return templatePieceParts(example.layout, example.length, byteCount, entries);
}

} // namespace vtl
