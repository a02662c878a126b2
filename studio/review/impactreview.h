#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// The common review shown before an edit that breaks or rewrites references elsewhere in
// the project: a message over a table of the affected references.
namespace vtl {

class AppDialog;

// One affected reference; each text is shown as it stands in its column.
struct ReferenceRow
{
    QString category;  // "类别": the kind of the referencing object
    QString reference; // "字段或引用": which object refers, and where
    QString change;    // "变更或用途": what will change, or how the reference is used

    bool operator==(const ReferenceRow &o) const
    {
        return category == o.category && reference == o.reference && change == o.change;
    }
};

// The widget's id, followed by " · " and its trimmed caption ("title" when that is a
// string, even an empty one, else "text") when the caption is not empty and differs from
// the id.
QString referenceLabel(const QJsonObject &widget);

// Puts the message (plain text) and the table of rows, in list order, into the dialog's
// content and sizes it: 760 wide, 340 high up to two rows, 34 more per row up to ten.
// The table is named name + "References".
void fillImpactTable(AppDialog *dialog, const QString &message, const QList<ReferenceRow> &rows,
                     const QString &name);

// Modal; true only when the confirm button closed it.
bool showImpactDialog(QWidget *parent, const QString &title, const QString &message, const QList<ReferenceRow> &rows,
                      const QString &confirmText, const QString &cancelText, const QString &name);

// Before deleting data points whose references the rows list: none when cancelled, an
// empty text to delete and keep the references for later repair, otherwise the name of
// the candidate the references are to point to instead.
std::optional<QString> confirmPointDeletion(QWidget *parent, const QList<ReferenceRow> &rows,
                                            const QStringList &candidates);

} // namespace vtl
