/*
 * Runs a modal dialog over one row of a field table and builds a new configuration from its
 * editors. The result lambda always starts from the configuration passed in, so the accept check
 * can call it for a trial without edits piling up, and the same lambda gives the final answer. A
 * field is stored as an array of name, offset, length and type, with the byte order as a fifth
 * element for types wider than one byte. For templates the send defaults and the required list,
 * both keyed by field name, are carried along with a rename.
 */
#include "studio/frameeditors/receivefieldeditor.h"

#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/project/frametemplates.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"

#include <QFormLayout>
#include <QJsonValue>
#include <QPointer>
#include <QVBoxLayout>

namespace vtl {

namespace {

} // namespace

std::optional<QJsonObject> editField(const QJsonObject &config, const QJsonArray &entry, int row, bool forTemplate,
                                     QWidget *parent)
{
    const bool adding = row < 0;
    const QString title = forTemplate ? (adding ? translateText("添加模板字段") : translateText("编辑模板字段"))
                                      : (adding ? translateText("添加接收字段") : translateText("编辑接收字段"));
    QPointer<AppDialog> dialog = new AppDialog(title, parent);
    dialog->setObjectName(QStringLiteral("receiveFieldEditor"));
    // The template form has two more rows, so it gets a taller dialog.
    dialog->setContentSize(forTemplate ? QSize(510, 505) : QSize(510, 414));

    const QString oldName = entry.at(0).toString();
    auto *form = new QFormLayout();
    const auto label = [&dialog](const QString &caption) { return new SableQt::BodyLabel(caption, dialog); };
    auto *name = new SableQt::LineEdit(dialog);
    name->setObjectName(QStringLiteral("receiveFieldName"));
    name->setText(oldName);
    auto *type = new SableQt::ComboBox(dialog);
    type->setObjectName(QStringLiteral("receiveFieldType"));
    addTranslatedComboItems(type, fieldDataTypeNames());
    selectComboValue(type, entry.at(3).toString());
    auto *offset = new SableQt::SpinBox(dialog);
    offset->setObjectName(QStringLiteral("receiveFieldOffset"));
    offset->setRange(0, 65535);
    offset->setValue(entry.at(1).toInt(0));
    auto *length = new SableQt::SpinBox(dialog);
    length->setObjectName(QStringLiteral("receiveFieldLength"));
    length->setRange(1, 65536);
    // The range starts at 1, so a missing length, read as 0, becomes 1.
    length->setValue(entry.at(2).toInt(0));
    auto *order = new SableQt::ComboBox(dialog);
    order->setObjectName(QStringLiteral("receiveFieldOrder"));
    addTranslatedComboItems(order, byteOrderNames());
    // Entries of one-byte types have only four elements; the order box then keeps its initial
    // choice.
    if (entry.size() > 4)
        selectComboValue(order, entry.at(4).toString());
    form->addRow(label(translateText("字段名称")), name);
    form->addRow(label(translateText("数据类型")), type);
    form->addRow(label(translateText("帧头后的字节偏移")), offset);
    form->addRow(label(translateText("字段长度")), length);
    form->addRow(label(translateText("字节序")), order);

    // These two stay null unless forTemplate is set, so the lambdas below may use them only behind
    // that test.
    SableQt::CheckBox *required = nullptr;
    SableQt::LineEdit *sendDefault = nullptr;
    if (forTemplate) {
        required = new SableQt::CheckBox(translateText("发送时必填"), dialog);
        required->setObjectName(QStringLiteral("sendFieldRequired"));
        required->setChecked(sendRequiredFieldList(config).contains(oldName));
        form->addRow(required);
        sendDefault = new SableQt::LineEdit(dialog);
        sendDefault->setObjectName(QStringLiteral("sendFieldDefaultValue"));
        sendDefault->setPlaceholderText(translateText("选填"));
        sendDefault->setText(config.value(QLatin1String("sendDefaults")).toObject().value(oldName).toString());
        form->addRow(label(translateText("发送默认值")), sendDefault);
    }
    dialog->viewLayout()->addLayout(form);
    auto *error = new SableQt::CaptionLabel(dialog);
    error->setObjectName(QStringLiteral("receiveFieldError"));
    error->setWordWrap(true);
    error->setTextFormat(Qt::PlainText);
    error->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    dialog->viewLayout()->addWidget(error);
    dialog->viewLayout()->addStretch(1);

    // A type with a fixed width dictates the length and locks it: a two-byte type sets 2 and shows
    // the byte order, a one-byte type sets 1 and hides it. A type without a fixed width leaves the
    // length to the user.
    const auto applyType = [=] {
        const int width = fieldDataTypeSize(comboCurrentValue(type));
        if (width > 0)
            length->setValue(width);
        length->setReadOnly(width > 0);
        order->setVisible(width > 1);
        if (QWidget *caption = form->labelForField(order))
            caption->setVisible(width > 1);
    };
    QObject::connect(type, &SableQt::ComboBox::currentIndexChanged, dialog, applyType);
    // Run once by hand, since the type was selected before the connection existed. This also
    // corrects a stored length that does not fit its type.
    applyType();

    // Copies the configuration when the lambda is made but reads the editors when it is called, so
    // the widgets must still be alive.
    const auto result = [=]() {
        const QString fieldName = name->text().trimmed();
        const QString fieldType = comboCurrentValue(type);
        QJsonArray field{fieldName, offset->value(), length->value(), fieldType};
        if (fieldDataTypeSize(fieldType) > 1)
            field.append(comboCurrentValue(order));
        QJsonArray fields = config.value(QLatin1String("fields")).toArray();
        // A row beyond the end of the table is appended instead of written out of range.
        if (adding || row >= fields.size())
            fields.append(field);
        else
            fields[row] = field;
        QJsonObject out = config;
        out.insert(QStringLiteral("fields"), fields);
        if (!forTemplate)
            return out;
        // The old name goes first and the new one is inserted after, which makes a rename move the
        // value: {"speed": "5"} with speed renamed to rpm becomes {"rpm": "5"}. Clearing the text
        // simply leaves the old entry removed.
        QJsonObject defaults = config.value(QLatin1String("sendDefaults")).toObject();
        if (!adding)
            defaults.remove(oldName);
        if (!sendDefault->text().isEmpty())
            defaults.insert(fieldName, sendDefault->text());
        // An empty object is not stored; the key disappears instead.
        if (defaults.isEmpty())
            out.remove(QStringLiteral("sendDefaults"));
        else
            out.insert(QStringLiteral("sendDefaults"), defaults);
        // A rename keeps the place in the list: ["speed", "temp"] becomes ["rpm", "temp"].
        // Unticking removes the name, and ticking a name that was not listed appends it.
        QStringList requiredNames = sendRequiredFieldList(config);
        const int at = int(requiredNames.indexOf(oldName));
        if (at >= 0) {
            if (required->isChecked())
                requiredNames[at] = fieldName;
            else
                requiredNames.removeAt(at);
        } else if (required->isChecked()) {
            requiredNames.append(fieldName);
        }
        if (requiredNames.isEmpty())
            out.remove(QStringLiteral("sendRequiredFields"));
        else
            out.insert(QStringLiteral("sendRequiredFields"), QJsonArray::fromStringList(requiredNames));
        return out;
    };

    dialog->setAcceptCheck([=] {
        const QString fieldName = name->text().trimmed();
        const QJsonArray fields = config.value(QLatin1String("fields")).toArray();
        for (int i = 0; i < fields.size(); ++i) {
            // The edited row may keep its own name. When adding, row is negative, so the new name
            // is compared with every existing field.
            if (i != row && fields.at(i).toArray().at(0).toString() == fieldName) {
                error->setText(translateText("字段名称已存在"));
                return false;
            }
        }
        if (fieldName.isEmpty()) {
            error->setText(translateText("请填写字段名称"));
            return false;
        }
        // Whether a field can be required depends on the whole configuration, so the trial result
        // is checked and not just this field.
        if (forTemplate) {
            const QString problem = checkSendRequiredFields(QStringLiteral("hex"), result());
            error->setText(problem);
            return problem.isEmpty();
        }
        error->clear();
        return true;
    });

    // The parent may be destroyed while exec runs and take the dialog with it. The guarded pointer
    // is then null, and result() must not be called because its editors are gone as well.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    std::optional<QJsonObject> answer;
    if (accepted)
        answer = result();
    delete dialog.data();
    return answer;
}

} // namespace vtl
