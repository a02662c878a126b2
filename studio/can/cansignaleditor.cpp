// The signal editor's operations on the inline signal text, its renames and its review.
#include "core/can/cansignalset.h"
#include "core/i18n/translator.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/view/itemviews.h"
#include "studio/can/cancaption.h"
#include "studio/can/cansignaldialog_p.h"
#include "studio/can/cansignalform.h"
#include "studio/studioshared.h"

#include <QFontDatabase>
#include <QPointer>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Changes the inline signal text as plain lines: adding, editing, removing and free text editing
// each build a whole new text and pass it to applySignalText, which is the one way back into the
// dialog's lists. The form and the text box accept a text only if loadCanSignalSet can build a set
// from it and the database. Beside the text, m_renameMap follows signals from their key at opening
// to their present key, and currentEdit turns it round for the caller. The caller gets the result
// only once the accept check of reviewBeforeSave has passed.
const CanId kDefaultMessage{0x100, false};

// Value types other than float, double and ASCII leave canValueType empty; whether the value is
// signed travels separately in canSigned.
QJsonObject formJsonOf(const CanId &message, const CanSignalDef &signal)
{
    QString valueType;
    if (signal.valueType == CanValueType::Float)
        valueType = QStringLiteral("float");
    else if (signal.valueType == CanValueType::Double)
        valueType = QStringLiteral("double");
    else if (signal.valueType == CanValueType::Ascii)
        valueType = QStringLiteral("ASCII");
    return QJsonObject{{QStringLiteral("canId"), formatCanId(message)},
                       {QStringLiteral("canStartBit"), signal.startBit},
                       {QStringLiteral("canBitLength"), signal.bitLength},
                       {QStringLiteral("canByteOrder"),
                        signal.motorola ? QStringLiteral("Motorola MSB") : QStringLiteral("Intel")},
                       {QStringLiteral("canSigned"), signal.isSigned},
                       {QStringLiteral("canValueType"), valueType},
                       {QStringLiteral("canFactor"), signal.factor},
                       {QStringLiteral("canOffset"), signal.offset}};
}

// The text with one line replaced, or for line -1 the new line added: into an empty last
// line, else after it.
QString textWithLine(const QString &text, int line, const QString &newLine)
{
    // split returns at least one element even for an empty text, so last() below is valid. Adding
    // B to "A" or to "A\n" gives "A\nB" both times, without a blank line between.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (line >= 0 && line < lines.size())
        lines[line] = newLine;
    else if (lines.last().isEmpty())
        lines.last() = newLine;
    else
        lines.append(newLine);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// A negative row adds a signal; a listed row edits it, unless its line is -1, because a DBC signal
// has no line in the text to replace.
void CanSignalDialog::editSignal(int row)
{
    CanSignalDef definition;
    QString oldKey;
    int line = -1;
    if (row >= 0) {
        if (row >= m_rows.size() || m_rows.at(row).line < 0)
            return;
        definition = m_rows.at(row).signal;
        oldKey = m_rows.at(row).key;
        line = m_rows.at(row).line;
    } else {
        // A new signal starts at the lowest bit that no listed signal covers, DBC rows included:
        // with bits 0 to 7 and 12 to 15 taken it starts at 8. Only the start bit is sure to be
        // free, and if the search reaches kMaxStartBit it stops there, taken or not.
        QSet<int> occupied;
        for (const CanSignalRow &listed : std::as_const(m_rows)) {
            for (int bit : listed.signal.bitPositions())
                occupied.insert(bit);
        }
        int start = 0;
        while (start < kMaxStartBit && occupied.contains(start))
            ++start;
        definition.startBit = start;
    }
    const CanId messageKey = currentKey().value_or(kDefaultMessage);

    QPointer<AppDialog> dialog = new AppDialog(row >= 0 ? translateText("编辑信号") : translateText("添加信号"), this);
    dialog->setObjectName(QStringLiteral("canInlineSignalForm"));
    dialog->setContentSize(QSize(875, 694));
    // Borrowed from m_signalSet, so that member must not be replaced while the form is open;
    // applySignalText runs only after the dialog is deleted.
    const CanSignalSet *signalSet = m_signalSet.data();
    const bool canFd = m_sources.isEmpty() ? false
                                           : m_sources.first().properties.value(QLatin1String("canFd")).toBool(false);
    auto *form = new CanSignalForm(formJsonOf(messageKey, definition), dialog->widget(), signalSet, canFd, &definition);
    form->sampleEdit()->setText(m_sampleText);
    dialog->viewLayout()->addWidget(form, 1);

    std::optional<SignalFormResult> result;
    QString candidate;
    // Runs inside exec(), so capturing locals by reference holds. The edited line is tried within
    // the whole text, and a refusal keeps the form open with the loader's error. On success,
    // result and candidate stay filled for use after the form is gone.
    dialog->setAcceptCheck([&, form] {
        result = form->checkSignalDefinition();
        if (!result)
            return false;
        const CanSignalLine edited{result->key, result->definition, line};
        candidate = textWithLine(m_signalText, line, canSignalDefText(edited));
        QString error;
        if (!loadCanSignalSet(m_database, candidate, &error)) {
            form->showError(error);
            return false;
        }
        return true;
    });
    // exec() runs an event loop in which the dialog may be destroyed, for example with its parent;
    // the QPointer is then null and the edit counts as cancelled.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog && result;
    delete dialog;
    if (!accepted)
        return;

    const QString newKey = canSignalRefText(result->key, result->definition.name);
    if (row >= 0) {
        // The entry moves to the new key but keeps the opening key, so repeated renames collapse
        // into one: 0x1A0.Speed to 0x1A0.Rpm to 0x1A0.Torque ends as Torque -> Speed. A signal
        // added in this session has no entry and gets none here.
        const auto opening = m_renameMap.constFind(oldKey);
        if (opening != m_renameMap.cend()) {
            const QString openingKey = opening.value();
            m_renameMap.remove(oldKey);
            if (result->key == messageKey)
                m_renameMap.insert(newKey, openingKey);
        }
    }
    applySignalText(candidate, result->key, newKey);
}

void CanSignalDialog::editText()
{
    QPointer<AppDialog> dialog = new AppDialog(translateText("内联信号文本"), this);
    dialog->setObjectName(QStringLiteral("canInlineSignalText"));
    dialog->setContentSize(QSize(730, 420));
    auto *edit = new SableQt::PlainTextEdit(dialog->widget());
    edit->setObjectName(QStringLiteral("canInlineSignalTextEdit"));
    edit->setAccessibleName(translateText("内联信号文本"));
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setPlaceholderText(QStringLiteral("201 ready : 0|1@1+ (1,0) [0|1] \"\""));
    edit->setPlainText(m_signalText);
    dialog->viewLayout()->addWidget(edit, 1);
    SableQt::CaptionLabel *error = newCanCaption(dialog->widget());
    error->setObjectName(QStringLiteral("canInlineSignalTextError"));
    error->hide();
    dialog->viewLayout()->addWidget(error, 0);

    QString text;
    // The text is copied out on each attempt because the edit widget is deleted before it is used.
    dialog->setAcceptCheck([&, edit, error] {
        text = edit->toPlainText();
        QString message;
        const bool ok = !loadCanSignalSet(m_database, text, &message).isNull();
        showCanCaption(error, ok ? QString() : message, true);
        return ok;
    });
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    delete dialog;
    if (!accepted)
        return;

    // Must come before the pruning below, which reads m_inlineSignals and needs the signals of the
    // new text.
    applySignalText(text, currentKey().value_or(kDefaultMessage), QString());
    QSet<QString> present;
    for (const CanSignalLine &line : std::as_const(m_inlineSignals))
        present.insert(canSignalRefText(line.id, line.signal.name));
    // Free text gives no link between an old and a new name, so an entry whose key is gone is
    // dropped: typing Rpm over Speed reports no rename.
    for (auto it = m_renameMap.begin(); it != m_renameMap.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = m_renameMap.erase(it);
    }
}

void CanSignalDialog::removeSignal()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).line < 0)
        return;
    // Lines after the removed one move up by one, so the line numbers in m_rows fit only the old
    // text; the row's line and key are both read before applySignalText.
    QStringList lines = m_signalText.split(QLatin1Char('\n'));
    const int line = m_rows.at(row).line;
    if (line < lines.size())
        lines.removeAt(line);
    m_renameMap.remove(m_rows.at(row).key);
    const CanId key = currentKey().value_or(kDefaultMessage);
    applySignalText(lines.join(QLatin1Char('\n')), key, QString());
}

// Inverts the map to opening key -> present key and leaves out unchanged signals: an entry Rpm ->
// Speed is reported as Speed -> Rpm.
CanSignalEdit CanSignalDialog::currentEdit() const
{
    CanSignalEdit edit;
    edit.text = m_signalText;
    for (auto it = m_renameMap.cbegin(); it != m_renameMap.cend(); ++it) {
        if (it.key() != it.value())
            edit.renames.insert(it.value(), it.key());
    }
    return edit;
}

void CanSignalDialog::reviewBeforeSave(const CanSignalReview &review)
{
    // The review is captured by value because the check runs long after this call returns. A text
    // with a parse error is refused before the review is asked; an empty review accepts.
    setAcceptCheck([this, review] {
        if (!m_parseError.isEmpty())
            return false;
        return !review || review(currentEdit(), this);
    });
}

// Returns nothing when cancelled. The edit has to be read from the dialog before it is deleted,
// and only if it still exists after exec().
std::optional<CanSignalEdit> editCanSignalDefinitions(const Project *project, const QJsonObject &cardProperties,
                                                      QWidget *parent, const CanSignalReview &review)
{
    CanSignalSource source;
    source.properties = cardProperties;
    QPointer<CanSignalDialog> dialog = new CanSignalDialog(project, {source}, DataRoute(), QString(), true,
                                                           dialogParentWindow(parent), 0, false, QString());
    dialog->reviewBeforeSave(review);
    std::optional<CanSignalEdit> edit;
    if (dialog->exec() == QDialog::Accepted && dialog)
        edit = dialog->currentEdit();
    delete dialog;
    return edit;
}

} // namespace vtl
