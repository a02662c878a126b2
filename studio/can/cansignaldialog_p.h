#pragma once

// The dialog behind the CAN signal pickers and the signal editor. Private to studio/can:
// other code reaches it through cansignaldialogs.h.
#include "core/can/candatabase.h"
#include "core/can/canid.h"
#include "core/can/cansignaldef.h"
#include "core/can/cansignalset.h"
#include "gui/appdialog.h"
#include "studio/can/cansignaldialogs.h"
#include "studio/can/cansignalsources.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <optional>

class QBoxLayout;
class QTableWidgetItem;

namespace SableQt {
class CaptionLabel;
class ComboBox;
class LineEdit;
class PushButton;
class SearchLineEdit;
class TableWidget;
} // namespace SableQt

namespace vtl {

class BitMapView;

// One row of the signal table. A DBC signal's key is "message.signal" and its line -1; an
// inline signal's key is its canSignalRefText and its line that of the text.
struct CanSignalRow
{
    CanSignalDef signal;
    QString key;
    int line = -1;
};

class CanSignalDialog : public AppDialog
{
public:
    // maximumPicks above 0 gives the multi-pick picker; an empty title the mode's own.
    CanSignalDialog(const Project *project, QList<CanSignalSource> sources, const DataRoute &route,
                    const QString &currentText, bool editable, QWidget *parent, int maximumPicks,
                    bool messageMode, const QString &title);
    ~CanSignalDialog() override;

    // The lists.
    void loadSourceSignals(const QString &preselect);
    void applySignalText(const QString &text, std::optional<CanId> key, const QString &preselect);
    void refreshMessages(std::optional<CanId> key, const QString &preselect);
    void fillSignalRows(const QString &preselect);
    std::optional<CanSignalPick> currentPick() const;
    const QList<CanSignalPick> &picks() const { return m_picks; }

    // The sample, the value column, the bit map, the details line and the buttons.
    void applySampleText();
    void refreshSampleStatus();
    void refreshSignalDetails(bool scroll);
    void selectSignalAtBit(int bit);
    void togglePick(QTableWidgetItem *item);
    int pickIndex(const QString &key) const;

    // The editor's operations.
    void editSignal(int row);
    void editText();
    void removeSignal();
    void reviewBeforeSave(const CanSignalReview &review);
    CanSignalEdit currentEdit() const;

    const QString &signalText() const { return m_signalText; }
    const QString &parseError() const { return m_parseError; }
    const QList<CanSignalRow> &rows() const { return m_rows; }
    const QList<CanId> &shownKeys() const { return m_shownKeys; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void connectReactions();
    const CanSignalSource &currentSource() const;
    std::optional<CanId> currentKey() const;
    void addMessageEntry(const CanId &id, const QString &name);
    bool keyMatchesSearch(int index, const QString &search) const;
    QString rowValueText(const CanSignalRow &row) const;

    // What the dialog works on.
    const Project *m_project;
    QList<CanSignalSource> m_sources;
    bool m_editable;
    QSharedPointer<const CanDatabase> m_database;
    QSharedPointer<const CanSignalSet> m_signalSet; // shared with the cache of built sets
    QList<CanSignalLine> m_inlineSignals;
    QHash<CanId, QList<int>> m_inlineById; // positions in m_inlineSignals
    QList<CanId> m_messageKeys;
    QStringList m_messageLabels;
    QSet<CanId> m_listedKeys;
    QList<CanId> m_shownKeys;
    QList<CanSignalRow> m_rows;
    int m_maximumPicks;
    bool m_messageMode;
    QList<CanSignalPick> m_picks;
    QString m_signalText;
    QHash<QString, QString> m_renameMap; // current reference key -> key when the editor opened
    QString m_parseError;
    QString m_dbcError;

    // The sample.
    QString m_sampleText;
    bool m_sampleInUse = false;
    QByteArray m_sampleBytes;
    int m_bitMapBytes = 0;

    // The controls.
    SableQt::ComboBox *m_connection = nullptr;
    SableQt::ComboBox *m_messageIds = nullptr;
    SableQt::SearchLineEdit *m_search = nullptr;
    SableQt::CaptionLabel *m_status = nullptr;
    SableQt::LineEdit *m_sample = nullptr;
    SableQt::CaptionLabel *m_sampleStatus = nullptr;
    QBoxLayout *m_body = nullptr;
    BitMapView *m_bitMap = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::CaptionLabel *m_details = nullptr;
    SableQt::PushButton *m_add = nullptr;
    SableQt::PushButton *m_edit = nullptr;
    SableQt::PushButton *m_remove = nullptr;
};

} // namespace vtl
