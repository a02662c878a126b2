#pragma once

#include "core/project/connectionrouting.h"
#include "kit/components/edit/combobox.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

namespace SableQt {
class LineEdit;
} // namespace SableQt

namespace vtl {

class DesignScene;
class Project;

// The chooser of the connection card a route uses, paired with the edit of its
// sub-channel: it lists the cards that serve the route with the automatic and the
// broadcast entries, puts a sub-channel chooser into the edit, and answers what the
// owners ask to mark route problems. Changes come through the combo box's own signals.
class ConnectionSourceEdit : public SableQt::ComboBox
{
public:
    enum Mode { BindingSource = 0, PointSource = 1, CommandTarget = 2, SourceFilter = 3 };
    enum CardKind { UnknownKind = 0, AddressKind = 1, TopicKind = 2, CanKind = 3, MixedKind = 4 };

    ConnectionSourceEdit(QWidget *parent, int mode);
    ~ConnectionSourceEdit() override;

    // Rebuilds the entries and selects current; a filter equal to the last one changes nothing.
    void fillConnectionChoices(Project *project, DesignScene *scene, const RouteRequest &filter,
                               const QString &current);
    // Gives the edit a button that lists the sub-channels of the chosen card.
    void attachEndpointEdit(SableQt::LineEdit *edit);

    int cardKind() const;
    bool hasCardKind() const { return cardKind() != UnknownKind; }
    QString endpointPlaceholder() const;
    bool allowsEndpoint() const;
    bool isAmbiguousAutomatic() const;
    QString connectionProblemText() const;
    void showEndpointMenu(SableQt::LineEdit *edit);

    int mode() const { return m_mode; }
    const std::optional<RouteRequest> &routeFilter() const { return m_routeFilter; }
    qint64 matchCount() const { return m_matchCount; }
    Project *project() const { return m_project; }
    DesignScene *scene() const { return m_scene; }
    const QHash<QString, int> &cardKinds() const { return m_cardKinds; }
    SableQt::LineEdit *endpointEdit() const { return m_endpointEdit; }

private:
    bool isGeneral(const QString &value) const;

    int m_mode;
    Project *m_project = nullptr;
    DesignScene *m_scene = nullptr;
    QPointer<SableQt::LineEdit> m_endpointEdit;
    qint64 m_matchCount = 0;
    QString m_unusableValue;
    std::optional<RouteRequest> m_routeFilter;
    QHash<QString, int> m_cardKinds;
    QSet<QString> m_endpointCards;
    int m_commonKind = UnknownKind;
    int m_endpointKind = UnknownKind;
};

// Two route filters ask the same of a card: the same kind and the same Modbus write.
bool sameRouteFilter(const RouteRequest &a, const RouteRequest &b);

} // namespace vtl
