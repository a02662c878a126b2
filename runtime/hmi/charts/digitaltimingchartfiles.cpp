// The file side of the timing chart: export of the whole recording, the continuous CSV
// export into a folder, and the import of an exported file for viewing.
#include "runtime/hmi/charts/digitaltimingchartwidget.h"

#include "core/common/atomicfile.h"
#include "core/common/pathtext.h"
#include "core/common/regularfile.h"
#include "gui/dialoghelpers.h"
#include "gui/savetarget.h"
#include "kit/components/buttons/button.h"
#include "kit/components/menu/roundmenu.h"
#include "runtime/charts/chartdatatext.h"
#include "runtime/hmi/charts/digitaltimingplot.h"
#include "runtime/hmi/runtimecontext.h"

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace vtl {

// The menu and the folder dialog both run their own event loop, in which the page may delete this
// widget. Hence self is checked after each of them before any member is used.
void DigitalTimingChartWidget::exportMenu()
{
    QPointer<DigitalTimingChartWidget> self(this);
    SableQt::RoundMenu menu(this);
    QAction *full = menu.addAction(tr("导出完整时序数据…"));
    full->setEnabled(m_history.count() != 0);
    QAction *autoExport = menu.addCheckableAction(tr("自动导出 CSV"), m_autoExport);
    QAction *open = menu.addAction(tr("打开导出目录"));
    open->setEnabled(!m_exportDirectory.isEmpty());
    QAction *chosen = menu.execAndWait(m_exportButton->mapToGlobal(QPoint(0, m_exportButton->height())), true,
                                       SableQt::MenuAnimationType::DropDown);
    if (!self || !chosen)
        return;
    if (chosen == full) {
        exportFullDataInteractive();
    } else if (chosen == autoExport) {
        // Read after the menu has closed, not taken from the action: a failed write may have
        // switched the export off while the menu was open.
        if (m_autoExport) {
            switchAutoExportOff();
        } else {
            const QString folder = QFileDialog::getExistingDirectory(
                dialogParentWindow(this), tr("选择时序自动导出目录"), m_exportDirectory, QFileDialog::ShowDirsOnly);
            // A cancelled dialog returns an empty text and changes nothing.
            if (self && !folder.isEmpty())
                setAutoExportFolder(folder);
        }
    } else if (chosen == open) {
        openExportFolder();
    }
}

void DigitalTimingChartWidget::exportFullDataInteractive()
{
    QPointer<DigitalTimingChartWidget> self(this);
    QString filter;
    const QString chosen = QFileDialog::getSaveFileName(dialogParentWindow(this), tr("导出时序数据"), QString(),
                                                        tr("CSV文件 (*.csv);;JSON文件 (*.json)"), &filter);
    // The page may have stopped or dropped the widget while the dialog was open.
    if (!self || chosen.isEmpty() || !runtime())
        return;
    QString path = chosen;
    // The suffix decides the format later, so one is added only where none was typed: "run" with
    // the JSON filter becomes "run.json", while "run.v2" stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.contains(QLatin1String("*.json")) ? QStringLiteral(".json") : QStringLiteral(".csv");
    // The path may now differ from the one the dialog asked about, so the final target is
    // confirmed separately. Widget and runtime are checked again afterwards.
    if (!confirmFinalSaveTarget(chosen, path, this) || !self || !runtime())
        return;
    exportFullData(path);
}

// Writes the whole history, not just the plotted part, with the current channel names and the
// clock as its end. A failure is reported to the user here, so callers need not do it again.
bool DigitalTimingChartWidget::exportFullData(const QString &path)
{
    QString error;
    const bool written = writeFileAtomicallyWith(path, [this, &path](QIODevice &file, QString *reason) {
        QString own;
        if (writeTimingFile(m_history, &file, isJsonPath(path), m_channelNames, clockSeconds(), &own))
            return true;
        // A failure of the file itself the writer reports, naming the file.
        const auto *device = qobject_cast<const QFileDevice *>(&file);
        if (!device || device->error() == QFileDevice::NoError)
            *reason = own;
        return false;
    }, &error);
    if (written)
        return true;
    notify(tr("时序数据导出失败"), error);
    return false;
}

void DigitalTimingChartWidget::switchAutoExportOff()
{
    m_autoExport = false;
    saveUiState(QStringLiteral("timingAutoExport"), false);
    closeAutoExport();
}

// The folder is stored even if opening fails, but the switch is stored as on only with a file
// open: stopAutoExport has by then stored it as off, and that must not be overwritten.
void DigitalTimingChartWidget::setAutoExportFolder(const QString &folder)
{
    m_exportDirectory = folder;
    saveUiState(QStringLiteral("timingExportDirectory"), folder);
    m_autoExport = true;
    openAutoExport();
    if (m_autoExportFile.isOpen())
        saveUiState(QStringLiteral("timingAutoExport"), true);
}

bool DigitalTimingChartWidget::openExportFolder()
{
    // The folder comes from stored settings: hand the desktop only a folder, never a file
    // it would open or run.
    if (m_exportDirectory.isEmpty() || !QFileInfo(m_exportDirectory).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(m_exportDirectory));
}

void DigitalTimingChartWidget::openAutoExport()
{
    if (m_autoExportFile.isOpen())
        return;
    // The time down to the millisecond plus eight hex digits of a random UUID keeps the names of
    // exports apart, even when two charts start at once.
    const QString name = QStringLiteral("timing-%1-%2.csv")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")),
                                  QUuid::createUuid().toString(QUuid::Id128).left(8));
    m_autoExportFile.setFileName(QDir(m_exportDirectory).filePath(name));
    // The folder chosen in the dialog or kept from it: never the twin its text may name.
    QString refusal;
    // The tests run in this order and stop at the first failure, so no file is created for an
    // empty or refused folder. NewOnly makes the opening fail on an existing file instead of
    // overwriting it.
    if (m_exportDirectory.isEmpty() || !checkPathText(m_exportDirectory, &refusal)
        || !m_autoExportFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // An empty refusal with a folder set means that the opening itself failed, so the file's
        // own error is shown.
        stopAutoExport(m_exportDirectory.isEmpty() ? tr("没有选择导出目录")
                       : refusal.isEmpty()         ? m_autoExportFile.errorString()
                                                   : refusal);
        return;
    }
    // Fixed together with the header: the closing row uses the same count, even if the channel
    // names change in the meantime.
    m_autoExportChannelCount = m_channelNames.size();
    TimingSample current;
    current.time = clockSeconds();
    if (!m_plot->samples().empty()) {
        current.levels = m_plot->samples().back().levels;
        current.known = m_plot->samples().back().known;
    }
    // The first row holds the present levels, so a reader knows the state from the start and not
    // just from the next change.
    writeAutoExport(timingCsvHeader(m_channelNames) + timingCsvRow(current, int(m_autoExportChannelCount)));
    // A failed write has already closed the file through stopAutoExport; the timer must not start
    // then.
    if (m_autoExportFile.isOpen())
        m_flushTimer->start();
    refreshStatus();
}

void DigitalTimingChartWidget::writeAutoExport(const QByteArray &bytes)
{
    // Covers both a short write and the -1 of an error.
    if (m_autoExportFile.write(bytes) < bytes.size())
        stopAutoExport(m_autoExportFile.errorString());
}

void DigitalTimingChartWidget::flushAutoExport()
{
    // QFile buffers its writes, so an error such as a full disk may show up only here.
    if (m_autoExportFile.isOpen() && !m_autoExportFile.flush())
        stopAutoExport(m_autoExportFile.errorString());
}

// Ends the file with a row at the current time, so the last levels have a visible duration. If
// that write fails, stopAutoExport has closed the file already, and the flush and close that
// follow do nothing.
void DigitalTimingChartWidget::closeAutoExport()
{
    if (!m_autoExportFile.isOpen())
        return;
    m_flushTimer->stop();
    TimingSample closing;
    closing.time = clockSeconds();
    if (!m_plot->samples().empty()) {
        closing.levels = m_plot->samples().back().levels;
        closing.known = m_plot->samples().back().known;
    }
    writeAutoExport(timingCsvRow(closing, int(m_autoExportChannelCount)));
    // Flushed explicitly because an error met inside close() would go unreported.
    flushAutoExport();
    m_autoExportFile.close();
    refreshStatus();
}

// The way out after an error, also when the file never opened. It writes no closing row, since
// another failing write would lead straight back here.
void DigitalTimingChartWidget::stopAutoExport(const QString &error)
{
    m_flushTimer->stop();
    // Closing clears the file's error text; the callers pass a copy taken before.
    m_autoExportFile.close();
    m_autoExport = false;
    saveUiState(QStringLiteral("timingAutoExport"), false);
    notify(tr("时序自动导出已停止"), error);
    refreshStatus();
}

void DigitalTimingChartWidget::importFile()
{
    QPointer<DigitalTimingChartWidget> self(this);
    const QString path =
        QFileDialog::getOpenFileName(dialogParentWindow(this), tr("导入时序数据"), QString(),
                                     tr("时序文件 (*.csv *.json);;CSV文件 (*.csv);;JSON文件 (*.json)"));
    if (!self || path.isEmpty() || !runtime())
        return;
    QString error;
    if (!loadImport(path, &error))
        notify(tr("时序数据导入失败"), error);
}

// Reads and parses first and touches the widget only when both have succeeded, so a bad file
// leaves the current view as it was and only fills in the error.
bool DigitalTimingChartWidget::loadImport(const QString &path, QString *error)
{
    // A FIFO or a link to a device picked by mistake never holds the page.
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxAssetFileBytes, error);
    if (!bytes)
        return false;
    std::optional<TimingData> data = readTimingFile(*bytes, isJsonPath(path), error);
    if (!data)
        return false;
    // All bits set: every channel of the new import starts visible, whatever was hidden in the one
    // before.
    m_importVisibleMask = -1;
    m_importFileName = QFileInfo(path).fileName();
    m_plot->setImported(std::move(data));
    // The export writes the recorded history, not the imported data now on view.
    m_exportButton->setEnabled(false);
    applyChannels();
    updateTimer();
    return true;
}

} // namespace vtl
