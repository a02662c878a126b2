// The CAN monitor's CSV export and its side of the automatic saving.
#include "runtime/hmi/can/canmonitorwidget.h"

#include "core/can/canid.h"
#include "core/common/atomicfile.h"
#include "core/common/pathtext.h"
#include "core/parsing/hextext.h"
#include "gui/dialoghelpers.h"
#include "gui/savetarget.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/menu/roundmenu.h"
#include "runtime/canrecorder.h"
#include "runtime/capturewriter.h"
#include "runtime/hmi/can/canmonitormodel.h"
#include "runtime/hmi/runtimecontext.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace vtl {

namespace {

// Used for failures that follow directly from something the operator did here: an export, a chosen
// folder, opening the folder.
constexpr int kExportFailMs = 2000;
// Recorder failures arrive unprompted while the operator looks elsewhere, so they stay up three
// times as long.
constexpr int kAutoSaveFailMs = 6000;

} // namespace

// Null while no folder chooser is open.
QFileDialog *CanMonitorWidget::folderDialog() const
{
    return m_folderDialog.data();
}

void CanMonitorWidget::notify(const QString &title, const QString &content, int durationMs)
{
    // Without a runtime context there is nobody to show the message, and it is dropped.
    if (RuntimeContext *context = runtime())
        Q_EMIT context->notificationRequested(title, content, QStringLiteral("错误"), durationMs);
}

// ---- export ----

void CanMonitorWidget::exportCsv()
{
    const QString path = QFileDialog::getSaveFileName(dialogParentWindow(this), tr("导出报文"),
                                                      QStringLiteral("can-messages.csv"), tr("CSV文件 (*.csv)"));
    // Empty when the operator cancelled the dialog.
    if (path.isEmpty())
        return;
    // Adding the suffix can turn the chosen name into a different file than the one the dialog
    // asked about: "log" becomes "log.csv". Both names are handed over so the final target can be
    // confirmed before anything is written.
    if (!confirmFinalSaveTarget(path, withFileSuffix(path, QStringLiteral(".csv")), this))
        return;
    exportCsvTo(path);
}

bool CanMonitorWidget::exportCsvTo(QString path)
{
    // Applied here as well, so a caller that skips the dialog gets the same file name.
    path = withFileSuffix(path, QStringLiteral(".csv"));
    QString error;
    if (writeCsv(path, &error))
        return true;
    notify(tr("保存失败"), error, kExportFailMs);
    return false;
}

bool CanMonitorWidget::writeCsv(const QString &path, QString *error)
{
    // Pulls in the frames collected since the last timer tick, so the export does not lag behind
    // by up to one interval.
    refreshRows();
    // Must be taken after refreshRows: that call may freeze the view and put another model into
    // m_live.
    const CanMonitorModel &model = *m_live;
    const bool summary = !model.isScrollingLog();
    const bool withSignals = model.showsSignals();
    // The order here must match the order in which writeRow appends its fields, including the
    // optional columns, or values end up under the wrong title.
    QStringList header{QStringLiteral("sequence"), QStringLiteral("time"), QStringLiteral("id"),
                       QStringLiteral("direction"), QStringLiteral("type"), QStringLiteral("length"),
                       QStringLiteral("data")};
    if (summary)
        header << QStringLiteral("period_ms") << QStringLiteral("count");
    header << QStringLiteral("name");
    if (withSignals)
        header << QStringLiteral("signals");
    header << QStringLiteral("timestamp_ms") << QStringLiteral("connection_id") << QStringLiteral("channel");

    return writeFileAtomicallyWith(path, [&](QIODevice &file, QString *) {
        // The three bytes are the UTF-8 byte order mark, which lets spreadsheet programs recognise
        // the encoding of Chinese names.
        if (!writeAllBytes(file, QByteArray("\xEF\xBB\xBF") + encodeCsvRow(header)))
            return false;
        auto writeRow = [&](const CanMonitorRow &r) {
            const CanFrame &f = r.frame;
            // A remote frame carries no payload, so its data field stays empty. The readable time
            // and the raw timestamp_ms further on come from the same value.
            QStringList fields{QString::number(r.sequence), captureTimeText(f.timestampMs),
                               formatCanId(r.id, r.extended), r.sent ? QStringLiteral("TX") : QStringLiteral("RX"),
                               canFrameTypeText(f), QString::number(f.data.size()),
                               f.remote ? QString() : bytesToHex(f.data, true)};
            if (summary) {
                // A period needs at least one measured interval; an identifier seen once gets an
                // empty field instead of a misleading 0.0.
                fields << (r.intervalCount > 0 ? QString::number(r.averagePeriodMs(), 'f', 1) : QString())
                       << QString::number(r.count);
            }
            fields << r.name;
            if (withSignals)
                fields << r.signalsText;
            fields << QString::number(f.timestampMs) << r.source.cardId
                   << captureChannelText(r.source, r.linkDescription);
            return writeAllBytes(file, encodeCsvRow(fields));
        };
        // While frozen, the proxy still shows the old model, so its row mapping does not fit
        // m_live. The filter is therefore applied to the live rows directly, in model order.
        if (m_frozen) {
            // The newest rows the monitor keeps, not the older ones on screen.
            for (int i = 0; i < model.shownRowCount(); ++i) {
                if (m_proxy->acceptsRow(model, i) && !writeRow(model.row(i)))
                    return false;
            }
        } else {
            // Going through the proxy gives the filtered rows in the order shown on screen.
            for (int i = 0; i < m_proxy->rowCount(); ++i) {
                const int source = m_proxy->mapToSource(m_proxy->index(i, 0)).row();
                if (source >= 0 && source < model.shownRowCount() && !writeRow(model.row(source)))
                    return false;
            }
        }
        return true;
    }, error);
}

// ---- automatic saving ----

QString CanMonitorWidget::effectiveAutoSaveDirectory() const
{
    if (m_folderText.isEmpty())
        return QString();
    // A relative text is resolved against the base directory and an absolute one is kept: with
    // base "/p", "logs/../can" gives "/p/can".
    return QDir::cleanPath(QDir(baseDirectory()).absoluteFilePath(m_folderText));
}

void CanMonitorWidget::updateAutoSaveControls()
{
    // Has to run again whenever the checkbox or m_folderText changes, since the tooltip shows the
    // resolved folder.
    const bool on = m_autoSave->isChecked();
    m_folderButton->setVisible(on);
    m_fileRowsBox->setVisible(on);
    const QString folder = effectiveAutoSaveDirectory();
    m_folderButton->setToolTip(folder.isEmpty() ? tr("选择 CAN 自动保存目录") : folder);
}

void CanMonitorWidget::chooseAutoSaveDirectory(bool force)
{
    // The m_folderDialog check keeps a second chooser from opening over the first.
    if (!isAttached() || !m_autoSave->isChecked() || m_folderDialog)
        return;
    // Without force the operator is asked only when no folder is set yet; the menu passes true to
    // replace an existing one.
    if (!force && !m_folderText.isEmpty())
        return;
    auto *dialog = new QFileDialog(dialogParentWindow(this), tr("选择 CAN 自动保存目录"),
                                   effectiveAutoSaveDirectory(), QString());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Together with open() below this blocks the parent window but returns at once, so frames keep
    // being received and recorded while the operator chooses.
    dialog->setWindowModality(Qt::WindowModal);
    m_folderDialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        // Cleared first, because the dialog object lives on until its deferred deletion and would
        // otherwise still count as open.
        m_folderDialog.clear();
        if (result == QDialog::Accepted) {
            const QString chosen = dialog->selectedFiles().value(0);
            // A folder the dialog shows by its twin's text is neither: recorded into nowhere.
            QString refusal;
            if (!checkPathText(chosen, &refusal)) {
                notify(tr("保存失败"), refusal, kExportFailMs);
            } else if (chosen != effectiveAutoSaveDirectory()) {
                // Reached only for a different folder; choosing the current one again leaves a
                // running recording undisturbed.
                m_folderText = chosen;
                updateAutoSaveControls();
                restartRecorder();
            }
        }
        // Cancelling with no earlier folder leaves nowhere to write, so saving is switched off,
        // and the toggled handler stops the recorder. With an earlier folder, cancelling changes
        // nothing.
        if (m_folderText.isEmpty())
            m_autoSave->setChecked(false);
    });
    dialog->open();
}

void CanMonitorWidget::restartRecorder()
{
    // The one place that decides between recording and not: it needs an attached runtime, the
    // ticked box and a folder. Callers change the state first and then call this.
    const QString folder = effectiveAutoSaveDirectory();
    if (!isAttached() || !m_autoSave->isChecked() || folder.isEmpty()) {
        m_recorder->stop();
        return;
    }
    m_recorder->start(folder, m_autoSaveRows->value());
}

void CanMonitorWidget::showFolderMenu()
{
    auto *menu = new SableQt::RoundMenu(QString(), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *open = menu->addAction(tr("打开保存目录"));
    open->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Folder));
    open->setEnabled(!effectiveAutoSaveDirectory().isEmpty());
    connect(open, &QAction::triggered, this, [this] { openAutoSaveDirectory(); });
    QAction *change = menu->addAction(tr("更换保存目录…"));
    change->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Edit));
    // Forced, because a folder is usually set already when this menu is used.
    connect(change, &QAction::triggered, this, [this] { chooseAutoSaveDirectory(true); });
    menu->exec(m_folderButton->mapToGlobal(m_folderButton->rect().bottomLeft()), true,
               SableQt::MenuAnimationType::DropDown);
}

bool CanMonitorWidget::openAutoSaveDirectory()
{
    const QString folder = effectiveAutoSaveDirectory();
    if (folder.isEmpty())
        return false;
    // The folder text comes from the project: hand the desktop only a directory, never a
    // file it might run.
    if (QFileInfo(folder).isDir() && QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    // Also reached when the folder does not exist yet or has been removed, since isDir is false
    // then.
    notify(tr("无法打开保存目录"), folder, kExportFailMs);
    return false;
}

void CanMonitorWidget::reportAutoSave(const QString &message, quint64 unsaved, bool stopped)
{
    // Unticking runs the toggled handler, which hides the folder controls and stops the recorder.
    // A failure that did not stop it leaves the box ticked.
    if (stopped)
        m_autoSave->setChecked(false);
    // Both values go into one arg call, so a "%2" inside the message text is not taken for the
    // frame count.
    notify(stopped ? tr("CAN 自动保存已停止") : tr("上一段 CAN 自动保存失败"),
           tr("%1；%2 帧未确认保存").arg(message, QString::number(unsaved)), kAutoSaveFailMs);
}

} // namespace vtl
