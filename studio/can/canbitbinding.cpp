/*
 * Shows a modal dialog with a CanSignalForm and a problem caption under it, and returns the form's
 * keys once they pass two checks. The form checks the signal definition first; the result is then
 * checked against the source's known messages. Cancelling gives no value.
 */
#include "studio/can/canbitbinding.h"

#include "core/can/cansignalset.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"
#include "studio/can/cancaption.h"
#include "studio/can/cansignalform.h"
#include "studio/can/cansignalsources.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace vtl {

std::optional<QJsonObject> editCanBitBinding(const Project *project, const QJsonObject &binding,
                                             const CanSignalSource &source, QWidget *parent)
{
    // An unreadable DBC file or a broken signal text only means fewer known messages.
    const QSharedPointer<const CanDatabase> database =
        loadCanDatabase(project, source.properties.value(QLatin1String("dbcFile")).toString());
    QSharedPointer<const CanSignalSet> signalSet =
        loadCanSignalSet(database, source.properties.value(QLatin1String("canSignals")).toString());
    // A signal text that does not load leaves the DBC messages alone to check against. The form is
    // given a bare pointer to this set, so the set must outlive the dialog.
    if (!signalSet)
        signalSet = loadCanSignalSet(database, QString());
    // Without source properties nothing rules CAN FD out; a source that has them must switch it
    // on.
    const bool canFd =
        source.properties.isEmpty() || source.properties.value(QLatin1String("canFd")).toBool(false);

    QPointer<AppDialog> dialog =
        new AppDialog(QCoreApplication::translate("vtl", "编辑 CAN 位域"), dialogParentWindow(parent));
    dialog->setObjectName(QStringLiteral("canBitBindingDialog"));
    dialog->setContentSize(QSize(800, 650));
    auto *form = new CanSignalForm(binding, dialog->widget(), signalSet.data(), canFd, nullptr);
    dialog->viewLayout()->addWidget(form, 1);
    SableQt::CaptionLabel *problem = newCanCaption(dialog->widget());
    problem->setObjectName(QStringLiteral("canBitBindingProblem"));
    problem->hide();
    dialog->viewLayout()->addWidget(problem, 0);

    std::optional<QJsonObject> result;
    // Runs during exec, while the locals it refers to still live; result is set just on the path
    // that lets the dialog close.
    dialog->setAcceptCheck([&, form, problem] {
        const std::optional<SignalFormResult> checked = form->checkSignalDefinition();
        if (!checked)
            return false;
        const QString text = checkSignalMessages(checked->formJson, source, signalSet.data());
        showCanCaption(problem, text, true);
        if (!text.isEmpty())
            return false;
        result = checked->formJson;
        return true;
    });
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    delete dialog; // a parent gone during the nested loop has taken it already
    if (!accepted)
        return std::nullopt;
    return result;
}

} // namespace vtl
