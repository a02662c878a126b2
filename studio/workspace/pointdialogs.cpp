#include "studio/workspace/pointdialogs.h"

#include "core/binding/valueconversion.h"
#include "core/expr/expressionreferences.h"
#include "core/i18n/translator.h"
#include "core/project/datapoints.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/studioshared.h"
#include "studio/workspace/devicepointform.h"
#include "studio/workspace/logicjson.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace vtl {

namespace {

// The label under a dialog's fields that says why Yes was refused, in the error colour.
SableQt::CaptionLabel *refusalLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new SableQt::CaptionLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    return label;
}

// A number typed as a whole number that fits 64 bits is an integer, any other number a
// double (Qt's JSON values keep 55.0 as an integer, so the typed text decides).
QVariant thresholdValue(const QString &text, const QJsonValue &value)
{
    if (!value.isDouble())
        return value.toVariant();
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (whole.match(trimmed).hasMatch()) {
        bool ok = false;
        const qint64 integer = trimmed.toLongLong(&ok);
        if (ok)
            return integer;
    }
    return value.toDouble();
}

} // namespace

QJsonValue parseValueText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("True"))
        return true;
    if (trimmed == QLatin1String("False"))
        return false;
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson((QLatin1Char('[') + text + QLatin1Char(']')).toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && document.isArray() && document.array().size() == 1) {
        const QJsonValue element = document.array().at(0);
        if (element.isBool() || element.isDouble() || element.isString())
            return element;
    }
    return text;
}

bool editDevicePoint(Project *project, QJsonObject *point, QWidget *parent, bool showName)
{
    if (!project || !point)
        return false;
    Project working = *project;
    const QString name = point->value(kNameKey).toString();
    QJsonArray points = pointsOf(working);
    const int index = indexOfItem(points, kNameKey, name);
    const bool temporary = showName || index < 0;

    QString workingName = name;
    if (temporary) {
        if (index >= 0 || name.isEmpty())
            workingName = nextUniqueName(name.isEmpty() ? QStringLiteral("Point") : name,
                                         dataPointNames(working.logic, false));
        QJsonObject added = *point;
        added.insert(kNameKey, workingName);
        points.append(added);
        working.logic.insert(kPointsKey, points);
    }

    QPointer<AppDialog> dialog = new AppDialog(translateText("数据点来源"), dialogParentWindow(parent));
    dialog->setObjectName(QStringLiteral("projectDataSourceDialog"));
    dialog->setContentSize(QSize(565, 670));

    auto *nameEdit = new SableQt::LineEdit(dialog);
    nameEdit->setObjectName(QStringLiteral("projectDataSourceName"));
    nameEdit->setText(name);
    if (showName) {
        auto *form = new QFormLayout();
        form->addRow(translateText("名称"), nameEdit);
        dialog->viewLayout()->addLayout(form);
    } else {
        nameEdit->hide();
    }

    auto *pointForm = new DevicePointForm(dialog);
    pointForm->setPoint(working, pointsOf(working).at(indexOfItem(pointsOf(working), kNameKey, workingName)).toObject());
    dialog->viewLayout()->addWidget(pointForm, 1);
    QObject::connect(pointForm, &DevicePointForm::edited, dialog,
                     [&working](const Project &, const Project &after, const QString &) { working = after; });

    auto *error = refusalLabel(dialog, QStringLiteral("projectDataSourceError"));
    dialog->viewLayout()->addWidget(error);

    const QStringList callerNames = dataPointNames(project->logic, false);
    dialog->setAcceptCheck([&] {
        if (showName) {
            const QString typed = nameEdit->text().trimmed();
            if (typed.isEmpty() || callerNames.contains(typed)) {
                error->setText(translateText("数据点名称不能为空或重复"));
                return false;
            }
        }
        const QString problem =
            checkPointSource(pointForm->binding(), working.widgets, working.serialParseMode(), true);
        error->setText(problem);
        return problem.isEmpty();
    });

    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    if (!accepted) {
        delete dialog.data();
        return false;
    }
    QJsonArray finalPoints = pointsOf(working);
    const int at = indexOfItem(finalPoints, kNameKey, workingName);
    QJsonObject result = at >= 0 ? finalPoints.at(at).toObject() : *point;
    result.insert(kNameKey, nameEdit->text().trimmed());
    result.insert(QStringLiteral("binding"), pointForm->binding());
    delete dialog.data();

    if (temporary && at >= 0)
        finalPoints.removeAt(at);
    if (project->logic.contains(kPointsKey))
        working.logic.insert(kPointsKey, finalPoints);
    else
        working.logic.remove(kPointsKey);
    *point = result;
    *project = working;
    return true;
}

QString editThresholdCondition(const QStringList &pointNames, QWidget *parent)
{
    QPointer<AppDialog> dialog = new AppDialog(translateText("按阈值生成条件"), dialogParentWindow(parent));
    dialog->setObjectName(QStringLiteral("thresholdConditionDialog"));
    dialog->setContentSize(QSize(500, 310));

    auto *form = new QFormLayout();
    auto *pointCombo = new SableQt::ComboBox(dialog);
    pointCombo->setObjectName(QStringLiteral("thresholdPoint"));
    pointCombo->addItems(pointNames);
    auto *operatorCombo = new SableQt::ComboBox(dialog);
    operatorCombo->setObjectName(QStringLiteral("thresholdOperator"));
    operatorCombo->addItems({QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"), QStringLiteral("<="),
                             QStringLiteral("=="), QStringLiteral("!=")});
    operatorCombo->setCurrentIndex(0);
    auto *threshold = new SableQt::LineEdit(dialog);
    threshold->setObjectName(QStringLiteral("thresholdValue"));
    threshold->setText(QStringLiteral("0"));
    auto *error = refusalLabel(dialog, QStringLiteral("thresholdError"));
    form->addRow(translateText("工程数据点"), pointCombo);
    form->addRow(translateText("比较运算"), operatorCombo);
    form->addRow(translateText("阈值"), threshold);
    form->addRow(error);
    dialog->viewLayout()->addLayout(form);
    dialog->viewLayout()->addStretch(1);

    QJsonValue value;
    dialog->setAcceptCheck([&] {
        value = parseValueText(threshold->text());
        if (!pointCombo->currentText().isEmpty() && (value.isDouble() || value.isBool()))
            return true;
        error->setText(translateText("请选择数据点并填写数值或布尔阈值"));
        return false;
    });

    QString result;
    if (dialog->exec() == QDialog::Accepted && dialog) {
        const QString reference =
            renameExpressionReferences(QStringLiteral("T[\"_\"]"), QStringLiteral("_"), pointCombo->currentText());
        result = QStringLiteral("%1 %2 %3").arg(reference, operatorCombo->currentText(),
                                                 valueToText(thresholdValue(threshold->text(), value)));
    }
    delete dialog.data();
    return result;
}

} // namespace vtl
