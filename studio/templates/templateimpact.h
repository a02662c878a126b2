#pragma once

#include "core/parsing/parser.h"
#include "core/project/frametemplates.h"
#include "core/project/project.h"
#include "studio/review/impactreview.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class QWidget;

// What a change of a shared receive template does to the references that read its fields:
// the project default, connection cards, data points, display, table and chart bindings and
// the fields send widgets fill. The reviews list every touched reference and rewrite those
// that can follow the change.
namespace vtl {

struct FieldChange
{
    QString newReference; // empty: the reference text stays
    QString detail;       // shown in the row
    bool unavailable = false;

    bool operator==(const FieldChange &o) const
    {
        return newReference == o.newReference && detail == o.detail && unavailable == o.unavailable;
    }
    bool operator!=(const FieldChange &o) const { return !(*this == o); }
};

struct FieldChanges
{
    QHash<QString, FieldChange> changes;
    bool framingChanged = false;

    // Rewrites the reference held under key when it has a change; the row text, empty when
    // the reference is not affected.
    QString migrateReference(QJsonObject &object, const QString &key) const;
};

struct FieldTarget
{
    QString key;   // qualified field key; empty when the template is unknown
    QString label; // "template · field", or the field alone
};

// The readable fields of one receive format.
struct ReceiveFieldIndex
{
    QHash<QString, FieldTarget> byReference; // every text a binding may read a field by
    QHash<QString, QString> byKey;           // qualified key to the text a binding should use
};

struct ReceiveReferences
{
    const Project *project = nullptr;
    const FieldChanges *defaultChanges = nullptr;
    const QHash<QString, FieldChanges> *cardChanges = nullptr;
    QString defaultParseMode;
    bool defaultAffected = false;

    // The binding's field read reviewed (and rewritten); the row text.
    QString describeBinding(QJsonObject &binding, bool allowAllConnections) const;
    // The project's connection cards, taken once for the many route look-ups of one review.
    const QJsonArray &routeCards() const;

    mutable std::optional<QJsonArray> routeCardCache;
};

ReceiveFieldIndex receiveFieldIndex(const LinkParser::Format &format, const QString &templateId,
                                    const QJsonObject &frameTemplates);
FieldChanges diffFieldChanges(const ReceiveFieldIndex &before, const ReceiveFieldIndex &after,
                              const FieldChanges &renames, bool framingChanged);

QString reviewFieldRead(const ReceiveReferences &references, QJsonObject &holder, const QString &keyName,
                        const QString &sourceCardId, const QString &sourceEndpoint, bool allConnections,
                        const QString &parseMode);
void reviewDisplayWidget(QJsonObject &widget, QJsonObject &properties, const ReceiveReferences &references,
                         const QSet<QString> &changedPoints, QList<ReferenceRow> &rows);
QJsonArray reviewWidgetReferences(QJsonArray widgets, const ReceiveReferences &references,
                                  const QSet<QString> &changedPoints, QList<ReferenceRow> &rows,
                                  const QString &templateId, const FieldChanges &sendChanges);
void reviewProjectReferences(Project &project, const ReceiveReferences &references, QList<ReferenceRow> &rows,
                             const QString &templateId, const FieldChanges &sendChanges);

// Before an edited template is saved. The project to store (template replaced, references
// migrated), or none when the user goes back to editing. correspondence gives, per edited
// field, the stored field it came from (-1 for a new one).
std::optional<Project> reviewTemplateImpact(const Project &project, const QString &templateId,
                                            const FrameTemplate &stored, const LinkParser::Format &edited,
                                            const QList<qint64> &correspondence, QWidget *parent);
// Before the project default (empty card id) or one card switches receive templates. True
// lets the switch go on; after then holds the migrated project.
bool reviewTemplateSwitch(const Project &before, Project &after, const QString &cardId, QWidget *parent);

} // namespace vtl
