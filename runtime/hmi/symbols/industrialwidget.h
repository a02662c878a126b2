#pragma once

#include "core/catalog/industrialcatalog.h"
#include "runtime/hmi/hmiwidget.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QVariantMap>

class QTimer;

namespace vtl {

// Every industrial symbol of the catalog: one value (a structured one for the cell
// matrix and the supply panel), judged by the symbol's catalog mode, shown as the
// catalog's SVG template filled with the current state, with a title and a value line.
class IndustrialWidget : public HmiWidget
{
public:
    explicit IndustrialWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~IndustrialWidget() override;

    void setValue(const QVariant &value, const BindingSpec &binding) override;
    // The project's shared bit profiles (status word panel).
    void setBitProfiles(const QJsonObject &profiles);

    QString stateText() const;
    // The status text, marked as old while the data is stale.
    QString displayText() const;
    bool isActive() const;
    // |value| against the larger end of the scale, in [0, 1].
    double magnitude() const;
    bool limitsShown() const;
    QString limitText(double x) const;
    // Turns per second; the sign gives the direction.
    double motionSpeed() const;
    QJsonObject bitProfileObject() const;
    double pulsesPerTurn() const;

    // The finished SVG document for the current state, UTF-8.
    QByteArray fillTemplate() const;
    QHash<QString, double> templateVariables() const;

    // Read-outs for tests and the shot program.
    const QJsonObject &catalogEntry() const { return m_catalogEntry; }
    const IndustrialSpec &spec() const { return m_spec; }
    double value() const { return m_value; }
    bool isValueKnown() const { return m_valueKnown; }
    bool isInvalidData() const { return m_invalidData; }
    int direction() const { return m_direction; }
    bool isDirectionKnown() const { return m_directionKnown; }
    const QList<double> &cells() const { return m_cells; }
    const QVariantMap &compositeValues() const { return m_compositeValues; }
    double motionPhase() const { return m_motionPhase; }
    QTimer *motionTimer() const { return m_motionTimer; }
    // Where the last paint put the symbol, in widget pixels.
    QRectF symbolRect() const { return m_symbolRect; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;
    void applyDataState(vtl::HmiWidget::DataState state) override;

private:
    void storeValue(const QVariant &value);
    void storeCells(const QVariant &value);
    void storeSupply(const QVariant &value);
    void validateValue();
    void updateDirection();
    void updateToolTip();
    void updateMotion();
    void advanceMotion();
    int statusWordWidth() const;
    QString compositeText() const;
    QString readingText() const;
    QHash<QString, QString> colorRoles() const;
    QString statusBitItems(const QHash<QString, QString> &roles) const;
    QString cellItems(const QHash<QString, QString> &roles) const;

    bool m_invalidData = false;
    // The last reading given, while nothing else changed what it shows since.
    QVariant m_lastReading;
    bool m_readingShown = false;
    QJsonObject m_bitProfiles;
    double m_previousValue = 0;
    bool m_previousKnown = false;
    int m_direction = 0;
    bool m_directionKnown = false;
    QList<double> m_cells;
    QVariantMap m_compositeValues;
    QJsonObject m_catalogEntry;
    QString m_mode; // the entry's "mode", read once
    IndustrialSpec m_spec;
    double m_value = 0;
    bool m_valueKnown = false;
    QTimer *m_motionTimer = nullptr;
    double m_motionPhase = 0;
    QElapsedTimer m_motionClock;
    QRectF m_symbolRect;
};

// Replaces every "{{name}}" in the text by the value, case-sensitive.
void replacePlaceholder(QString &text, const QString &name, const QString &value);
// A copy of the item template with the colour roles, then the item variables, filled in.
QString expandItemTemplate(const QString &itemTemplate, const QHash<QString, QString> &roles,
                           const QList<QPair<QString, QString>> &variables);

} // namespace vtl
