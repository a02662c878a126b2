#pragma once

#include "gui/dialoghelpers.h"
#include "runtime/hmi/hmiwidget.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace SableQt {
class CaptionLabel;
class ComboBox;
class PrimaryPushButton;
class SableLabelBase;
class StrongBodyLabel;
} // namespace SableQt

namespace vtl {

class ElidedComboBox;
class ElidedLabel;
class Link;
class ModbusSlave;
struct ModbusPollOptions;
struct WidgetMeta;

// The option values of one property of a widget type; empty when the type has no such row.
QStringList propOptions(const WidgetMeta &meta, const QString &key);
// A combo of those values, shown translated.
SableQt::ComboBox *optionCombo(const WidgetMeta &meta, const char *key, QWidget *parent);

// Common base of the cards that own a live connection. Supplies the card frame, the header
// (title and status line), a two-column summary grid the subclass fills, the parse-mode
// combo with the receive-template entry, the connect button, the Modbus role (local slave
// or polling) and rate-limited error notices. Subclasses own their link and decide when it
// opens; the base only configures it.
class LinkCardBase : public HmiWidget
{
public:
    // Item data of the combo entry standing for the card's receive templates.
    static const QString kFrameTemplateItem;
    // Item data of the entry following the project's default parse mode.
    static const QString kProjectParserItem;
    // Same text within this window is shown once.
    static constexpr int kNoticeWindowMs = 4000;

    // What a status reports besides connected or not. The status line takes the colour of the
    // worst of it and of its Modbus part: a fault is never drawn in the success colour.
    enum class StatusFault { None, Warning, Error };

    explicit LinkCardBase(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~LinkCardBase() override;

    // Told of each card whose status lines are given their texts anew (tests count them);
    // empty: none.
    static void setStatusShownForTests(std::function<void(const LinkCardBase *)> shown);

    bool isConnectionCard() const override;
    // The card's current link, or null.
    virtual Link *link() const = 0;

    bool isConnected() const { return m_connected; }
    StatusFault statusFault() const { return m_fault; }
    QString statusText() const { return m_statusText; }
    QString detailText() const { return m_detailText; }
    SableQt::StrongBodyLabel *titleLabel() const { return m_titleLabel; }
    SableQt::CaptionLabel *statusLabel() const;
    SableQt::CaptionLabel *detailLabel() const;
    SableQt::ComboBox *parserCombo() const;
    SableQt::PrimaryPushButton *connectButton() const { return m_connectButton; }
    ModbusSlave *modbusSlave() const { return m_slave; }

    // Gives the link the card's receive parser (and local slave); every card calls it
    // right before opening. Without an error output a refusal becomes a notice.
    bool configureParser(Link *link, QString *error = nullptr);
    // Poll options from the card's properties, with the register gap of the map file.
    ModbusPollOptions modbusPollOptions(const QString &mapFile) const;
    // An error notice, unless the same text was shown within the duration.
    bool reportLinkNotice(const QString &title, const QString &text, int durationMs);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;

    void addSummaryRow(const QString &label, QWidget *input, bool small = false);
    // Inputs are hidden, never deleted; the row labels are.
    void clearSummaryRows();
    // Puts the connect button right of the last row's input and refits the height; when the
    // input and the button do not fit side by side, the button goes below the input, so the
    // row's texts keep the width they need.
    void relayoutSummary();
    // A hidden container with the widgets side by side, each with its stretch.
    static QWidget *makeRow(QWidget *parent, const QList<QPair<QWidget *, int>> &widgets);

    void setStatus(bool connected, const QString &status, const QString &detail,
                   StatusFault fault = StatusFault::None);
    // The label in the fault's caution or critical colours, or in the given ones without a
    // fault; an unchanged colour sets no style sheet.
    static void colourByFault(SableQt::SableLabelBase *label, StatusFault fault, const QColor &light,
                              const QColor &dark);
    // Shows the status lines anew; with whenChanged, only where what they would show changed.
    void updateModbusInfo(bool whenChanged = false);
    void selectDefaultParser();
    void applyModbusSettings();

    QVBoxLayout *cardLayout() const { return m_layout; }
    QGridLayout *summaryGrid() const { return m_grid; }
    int lastRow() const { return m_lastRow; }

private:
    // Beside or below the last row's input, whichever fits the card's width now.
    void placeConnectButton();
    // The hub's default parse mode for an empty or follow-project value.
    QString effectiveParseMode(const QString &mode) const;
    bool isSlaveRole() const;

    QVBoxLayout *m_layout = nullptr;
    SableQt::StrongBodyLabel *m_titleLabel = nullptr;
    ElidedLabel *m_statusLabel = nullptr;
    ElidedLabel *m_detailLabel = nullptr;
    ElidedComboBox *m_parserCombo = nullptr;
    SableQt::PrimaryPushButton *m_connectButton = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_summaryLabels;
    ModbusSlave *m_slave = nullptr;
    QWidget *m_lastRowWidget = nullptr;
    int m_lastRow = -1;
    QHBoxLayout *m_buttonRow = nullptr; // the last row's input and, beside it, the button
    bool m_buttonBelow = false;
    bool m_connected = false;
    StatusFault m_fault = StatusFault::None;
    QString m_statusText;
    QString m_detailText;
    // What the status lines were last given: the poller reports a change of any card's polls
    // to every card, and on a page of many cards most have nothing new to show.
    struct ShownStatus
    {
        QString text;
        QString toolTip;
        QString statusText;
        StatusFault fault = StatusFault::None;
        bool connected = false;
        bool suffixed = false;
        bool operator==(const ShownStatus &other) const
        {
            return text == other.text && toolTip == other.toolTip && statusText == other.statusText
                   && fault == other.fault && connected == other.connected && suffixed == other.suffixed;
        }
    };
    std::optional<ShownStatus> m_shownStatus;
    NoticeThrottle m_notice;
};

} // namespace vtl
