/*
 * Lists frame templates by name for the places that offer them: plain ids, a combo box and a
 * dialog with check boxes. They share one helper that reads and sorts the records, so their order
 * agrees. The dialog shows a one-line summary under each HEX template, checks the chosen set on
 * acceptance and passes it to the caller's function, which can still refuse it.
 */
#include "studio/templates/templatechoices.h"

#include "core/parsing/hexframeformat.h"
#include "core/parsing/hextext.h"
#include "core/parsing/parser.h"
#include "core/i18n/translator.h"
#include "core/project/frametemplates.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/scroll/scrollarea.h"

#include <QJsonArray>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace vtl {

namespace {

struct Listed
{
    QString id;
    FrameTemplate record;
};

// Entries that cannot be read as a template are left out. The JSON object iterates in key order
// and the sort is stable, so equal names stay in id order.
QList<Listed> listedByName(const QJsonObject &frameTemplates)
{
    QList<Listed> out;
    for (auto it = frameTemplates.constBegin(); it != frameTemplates.constEnd(); ++it) {
        if (std::optional<FrameTemplate> record = frameTemplate(frameTemplates, it.key()))
            out.append(Listed{it.key(), *record});
    }
    std::stable_sort(out.begin(), out.end(), [](const Listed &a, const Listed &b) {
        return QString::localeAwareCompare(a.record.name, b.record.name) < 0;
    });
    return out;
}

// Header, command bytes, how frames end and the checksum, as one short line.
QString hexSummary(const HexFrameFormat &format)
{
    QStringList parts;
    if (!format.header.isEmpty())
        parts << translateText("帧头 %1").arg(bytesToHex(format.header, true));
    if (!format.matchBytes.isEmpty())
        parts << translateText("字节 %1 = %2")
                     .arg(QString::number(format.matchOffset), bytesToHex(format.matchBytes, true));
    // The first rule that applies is the one shown: a fixed length, then a length field, then the
    // footer, then the idle time. With a fixed length of 8 and a footer, only the 8 bytes are
    // named. A length offset of 0 counts as a length field; a negative one means there is none.
    if (format.fixedLength >= 1)
        parts << translateText("固定 %1 B").arg(format.fixedLength);
    else if (format.lengthOffset < 0)
        parts << (format.footer.isEmpty() ? translateText("空闲 %1 ms").arg(format.idleTimeout)
                                          : translateText("帧尾 %1").arg(bytesToHex(format.footer, true)));
    else
        parts << translateText("读取长度字段");
    // Index 0 adds no text, and an index past the end of the names is skipped instead of being
    // looked up.
    if (format.checksum != 0 && format.checksum < checksumNames().size())
        parts << translateString(checksumNames().at(format.checksum));
    return parts.join(QStringLiteral(" · "));
}

} // namespace

QStringList templateIdsByName(const QJsonObject &frameTemplates)
{
    QStringList ids;
    for (const Listed &listed : listedByName(frameTemplates))
        ids << listed.id;
    return ids;
}

QString frameFormatSummary(QStringView parseMode)
{
    return parseMode == LinkParser::kModeHex ? QStringLiteral("HEX") : translateText("文本 / JSON");
}

// Two is the smallest number the group dialog accepts, so counting stops at the second HEX
// template.
bool hasTwoHexFrameTemplates(const QJsonObject &frameTemplates)
{
    int count = 0;
    for (auto it = frameTemplates.constBegin(); it != frameTemplates.constEnd(); ++it) {
        const std::optional<FrameTemplate> record = frameTemplate(frameTemplates, it.key());
        if (record && record->parser == LinkParser::kModeHex && ++count == 2)
            return true;
    }
    return false;
}

void fillFrameTemplateChoices(SableQt::ComboBox *combo, const QJsonObject &frameTemplates,
                              const QString &selectedId, const QString &firstText, QStringView filter)
{
    if (!combo)
        return;
    // Created after the null check because it needs the combo; it restores the previous blocked
    // state when the function ends.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(firstText, QIcon(), QString());
    for (const Listed &listed : listedByName(frameTemplates)) {
        if (!filter.isEmpty() && listed.record.parser != filter)
            continue;
        // With a filter all listed templates share one format, so the name alone is enough.
        const QString text = filter.isEmpty() ? QStringLiteral("%1 · %2").arg(listed.record.name,
                                                                               frameFormatSummary(listed.record.parser))
                                              : listed.record.name;
        combo->addItem(text, QIcon(), listed.id);
    }
    // Also covers a selected id that no longer exists or that the filter left out.
    if (!selectComboValue(combo, selectedId))
        combo->setCurrentIndex(0);
}

int receiveTemplateDialogHeight(int templateCount, bool forConnection)
{
    // Grows by 52 per template between 272 and 500. Three templates give 168 + 156 = 324, or 362
    // for a connection. One gives 220, raised to 272, and seven give 532, cut to 500.
    return qBound(272, 168 + 52 * templateCount + (forConnection ? 38 : 0), 500);
}

// An empty connection name selects group mode, which offers HEX templates only and asks for at
// least two. With a name, all readable templates are offered, and choosing one or none is valid as
// well. The result reaches the caller through apply alone, so cancelling reports nothing.
void editReceiveTemplateSelection(const QJsonObject &frameTemplates, const QStringList &selectedIds,
                                  QWidget *parent, const std::function<bool(const QStringList &)> &apply,
                                  const QString &connectionName)
{
    const bool groupMode = connectionName.isEmpty();
    QList<Listed> listed = listedByName(frameTemplates);
    if (groupMode) {
        listed.erase(std::remove_if(listed.begin(), listed.end(),
                                    [](const Listed &l) { return l.record.parser != LinkParser::kModeHex; }),
                     listed.end());
    }

    QPointer<AppDialog> dialog = new AppDialog(
        groupMode ? translateText("选择接收模板组") : translateText("更改接收模板 · %1").arg(connectionName), parent);
    dialog->setObjectName(QStringLiteral("receiveTemplateGroupDialog"));
    dialog->setContentSize(QSize(560, receiveTemplateDialogHeight(int(listed.size()), !groupMode)));

    if (!groupMode) {
        auto *note = new SableQt::BodyLabel(translateText("未勾选时使用连接的解析设置。"), dialog);
        note->setWordWrap(true);
        dialog->viewLayout()->addWidget(note);
    }

    auto *scroll = new SableQt::ScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->enableTransparentBackground(true);
    auto *content = new QWidget(scroll);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(2, 0, 8, 0);
    // Kept in display order, so the chosen ids come out in name order and not in the order of
    // selectedIds. A selected id that has no box here is missing from the result.
    QList<QPair<QString, SableQt::CheckBox *>> boxes;
    for (const Listed &entry : std::as_const(listed)) {
        auto *box = new SableQt::CheckBox(entry.record.name, content);
        box->setObjectName(QStringLiteral("receiveTemplateCheck_") + entry.id);
        box->setChecked(selectedIds.contains(entry.id));
        list->addWidget(box);
        boxes.append({entry.id, box});
        // A text template's empty settings would read as the HEX defaults: no summary for it.
        const std::optional<HexFrameFormat> format = entry.record.parser == LinkParser::kModeHex
            ? readHexFrameFormat(entry.record.parserConfig)
            : std::nullopt;
        if (format) {
            auto *summary = new SableQt::CaptionLabel(hexSummary(*format), content);
            summary->setObjectName(QStringLiteral("receiveTemplateSummary_") + entry.id);
            summary->setTextFormat(Qt::PlainText);
            summary->setWordWrap(true);
            summary->setContentsMargins(26, 0, 0, 4);
            list->addWidget(summary);
        }
    }
    list->addStretch(1);
    scroll->setWidget(content);
    dialog->viewLayout()->addWidget(scroll, 1);

    auto *problem = new SableQt::CaptionLabel(dialog);
    problem->setObjectName(QStringLiteral("receiveTemplateProblem"));
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    problem->hide();
    dialog->viewLayout()->addWidget(problem);

    // Captures copies, as the check runs later, from within the dialog. The box and label pointers
    // stay valid because the dialog's widget tree owns them.
    dialog->setAcceptCheck([boxes, groupMode, frameTemplates, problem, apply]() {
        QStringList chosen;
        for (const auto &pair : boxes) {
            if (pair.second->isChecked())
                chosen << pair.first;
        }
        QString text;
        // Fewer than two is a problem only in group mode. Two or more must pass the group check in
        // both modes.
        if (chosen.size() < 2) {
            if (groupMode)
                text = translateText("请选择至少两个 HEX 接收模板");
        } else {
            text = checkReceiveTemplateGroup(frameTemplates, QJsonArray::fromStringList(chosen));
        }
        // Also set when there is no problem, which clears and hides the message of an earlier
        // attempt.
        problem->setText(text);
        problem->setVisible(!text.isEmpty());
        if (!text.isEmpty())
            return false;
        // Reached only when the choice has no problem. Without an apply function, the choice is
        // accepted as it is.
        return apply ? apply(chosen) : true;
    });
    dialog->exec();
    // The pointer is null if the parent destroyed the dialog while it was open, and deleting null
    // does nothing.
    delete dialog.data();
}

} // namespace vtl
