/*
 * Fills a combo box with frame templates. Templates that can be read and pass the parse mode
 * filter are collected first, sorted by name and then added below a fixed first item, with the
 * template id as item data. The format summary joins the name when no filter is set, since a
 * filter leaves one format.
 */
#include "studio/send/templatechoices.h"

#include "core/i18n/translator.h"
#include "core/project/frametemplates.h"
#include "gui/dialoghelpers.h"
#include "kit/components/edit/combobox.h"

#include <QIcon>
#include <QList>
#include <QPair>
#include <algorithm>

namespace vtl {

QString frameFormatSummary(QStringView parseMode)
{
    return parseMode == QLatin1String("hex") ? QStringLiteral("HEX") : translateText("文本 / JSON");
}

void fillFrameTemplateChoices(SableQt::ComboBox *combo, const QJsonObject &frameTemplates,
                              const QString &selectedId, const QString &firstText, QStringView parseModeFilter)
{
    // The earlier state is put back at the end, so a caller that had already blocked the combo
    // finds it still blocked.
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    combo->addItem(firstText, QIcon(), QString());
    QList<QPair<FrameTemplate, QString>> rows;
    for (auto it = frameTemplates.constBegin(); it != frameTemplates.constEnd(); ++it) {
        const std::optional<FrameTemplate> record = frameTemplate(frameTemplates, it.key());
        if (!record || (!parseModeFilter.isEmpty() && record->parser != parseModeFilter))
            continue;
        rows.append({*record, it.key()});
    }
    // Name order; equal names keep the order of their ids.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first.name < b.first.name; });
    for (const auto &row : rows) {
        const QString text = parseModeFilter.isEmpty()
                                 ? row.first.name + QStringLiteral(" \u00B7 ") + frameFormatSummary(row.first.parser)
                                 : row.first.name;
        combo->addItem(text, QIcon(), row.second);
    }
    // An id that is gone or filtered out falls back to the first item.
    if (!selectComboValue(combo, selectedId))
        combo->setCurrentIndex(0);
    combo->blockSignals(wasBlocked);
}

} // namespace vtl
