/*
 * Imports a Modbus point table into the project through a dialog with a live preview. A change of
 * route, source, sheet or option is packed into a ModbusImportJob, which startJob runs at once
 * when small and otherwise on a pool thread. Its result replaces the dialog's state on the GUI
 * thread, and the table's items read their texts from that state. A generation counter drops the
 * results of superseded jobs. commit finally writes the ticked rows in one edit, after checking
 * that the project still matches the copy the preview was made from.
 */
#include "studio/mapdialogs/modbusmapdialogs.h"

#include "core/i18n/translator.h"
#include "studio/mapdialogs/modbusimportjob.h"

#include "comm/modbus/modbusmapbinding.h"
#include "comm/modbus/pointtableimport.h"
#include "comm/modbus/xlsxreader.h"
#include "core/can/tcptarget.h"
#include "core/command/modbusvalue.h"
#include "core/parsing/parser.h"
#include "core/project/datapoints.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/progress.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/view/itemviews.h"
#include "studio/review/impactreview.h"
#include "studio/routes/cardroutes.h"
#include "studio/studioshared.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QAbstractItemDelegate>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>
#include <QPointer>
#include <QSet>
#include <QTableWidgetItem>
#include <QUuid>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vtl {

namespace {

// Up to this many rows the preview's items are made at once; above it in slices of this
// many milliseconds, so that the window keeps answering.
constexpr int kRowsAtOnce = 4000;
// fillRows looks at the clock only after each 256 rows, so a slice can run somewhat longer than
// this.
constexpr qint64 kSliceMs = 25;

// Decides which cards the dialog lists. commit asks again about the live card, and a card whose
// type no longer qualifies makes the preview stale.
bool offeredCardType(const QString &type)
{
    return type == QLatin1String("SerialConfigCard") || type == QLatin1String("TcpConfigCard")
           || type == QLatin1String("UdpConfigCard") || type == QLatin1String("MqttConfigCard");
}

bool endsWithNoCase(const QString &path, const char *ending)
{
    return path.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

// Twelve significant digits hide the rounding noise of doubles: 0.1 + 0.2 prints as 0.3 and not as
// 0.30000000000000004. The 'g' format also leaves out trailing zeros.
QString shortNumber(double value)
{
    return QString::number(value, 'g', 12);
}

// A field that a table column can supply. key is the name under which
// ModbusTableImportOptions::columns holds the chosen column; caption is the untranslated text.
struct ColumnRole
{
    const char *key;
    const char *caption;
};

// Built once, so the captions are only marked for translation here and go through translateText
// when shown. editColumnMap pairs its choosers with these entries by index and lays them out two
// to a line in this order.
const QList<ColumnRole> &columnRoles()
{
    static const QList<ColumnRole> roles{
        {"name", QT_TRANSLATE_NOOP("vtl", "源名称")},
        {"address", QT_TRANSLATE_NOOP("vtl", "地址")},
        {"key", QT_TRANSLATE_NOOP("vtl", "标识")},
        {"area", QT_TRANSLATE_NOOP("vtl", "寄存器区域")},
        {"dataType", QT_TRANSLATE_NOOP("vtl", "数据类型")},
        {"bit", QT_TRANSLATE_NOOP("vtl", "位号")},
        {"regOrder", QT_TRANSLATE_NOOP("vtl", "寄存器序")},
        {"access", QT_TRANSLATE_NOOP("vtl", "读写")},
        {"scale", QT_TRANSLATE_NOOP("vtl", "缩放系数")},
        {"offset", QT_TRANSLATE_NOOP("vtl", "偏移量")},
        {"unit", QT_TRANSLATE_NOOP("vtl", "单位")},
        {"group", QT_TRANSLATE_NOOP("vtl", "分类")},
        {"enum", QT_TRANSLATE_NOOP("vtl", "行内枚举")},
        {"enumTable", QT_TRANSLATE_NOOP("vtl", "枚举表")},
        {"description", QT_TRANSLATE_NOOP("vtl", "说明")},
        {"writeFunction", QT_TRANSLATE_NOOP("vtl", "写入功能码")},
        {"decimals", QT_TRANSLATE_NOOP("vtl", "小数位数")},
        {"pollMs", QT_TRANSLATE_NOOP("vtl", "采集周期")},
        {"defaultValue", QT_TRANSLATE_NOOP("vtl", "默认值")},
        {"min", QT_TRANSLATE_NOOP("vtl", "最小值")},
        {"max", QT_TRANSLATE_NOOP("vtl", "最大值")},
        {"deviceName", QT_TRANSLATE_NOOP("vtl", "设备名称")},
        {"vendor", QT_TRANSLATE_NOOP("vtl", "厂商")},
        {"defaultSlave", QT_TRANSLATE_NOOP("vtl", "默认从站")},
        {"defaultRegOrder", QT_TRANSLATE_NOOP("vtl", "默认寄存器序")},
        {"defaultPollMs", QT_TRANSLATE_NOOP("vtl", "默认采集周期")},
        {"maxGapRegisters", QT_TRANSLATE_NOOP("vtl", "最大寄存器间隔")},
        {"enumDefinitions", QT_TRANSLATE_NOOP("vtl", "共享枚举定义")},
    };
    return roles;
}

// The modal column map: the first data row and the column of each role. True when accepted.
bool editColumnMap(QWidget *parent, const ModbusTable &rows, ModbusTableImportOptions &options)
{
    QPointer<AppDialog> dialog = new AppDialog(translateText("列映射"), parent);
    dialog->setObjectName(QStringLiteral("modbusColumnMapDialog"));
    dialog->setContentSize(QSize(840, 610));
    QWidget *content = dialog->widget();

    auto *firstRow = new QHBoxLayout;
    firstRow->addWidget(new SableQt::BodyLabel(translateText("数据起始行"), content));
    auto *start = new SableQt::SpinBox(content);
    start->setObjectName(QStringLiteral("modbusFirstDataRow"));
    // The cap leaves room for the + 1 in the next line: 2147483646 + 1 is still an int. The range
    // ends one past the last row, which means a table without data rows.
    const qint64 rowCount = qMin<qint64>(rows.size(), 2147483646);
    start->setRange(1, int(rowCount + 1));
    int startIndex = 0;
    // An earlier choice wins. Otherwise the row after the detected header is proposed, or without
    // a header the second row, or the first if there is no second. The spin box counts from 1: a
    // header ending at index 2 gives start index 3, shown as 4.
    if (options.firstDataRow) {
        startIndex = *options.firstDataRow;
    } else {
        const ModbusTableHeader header = findHeaderRow(rows, options.hiddenColumns);
        startIndex = header.row >= 0 ? header.lastRow + 1 : (rows.size() > 1 ? 1 : 0);
    }
    start->setValue(startIndex + 1);
    firstRow->addWidget(start);
    firstRow->addStretch(1);
    dialog->viewLayout()->addLayout(firstRow);

    auto *area = new SableQt::ScrollArea(content);
    area->enableTransparentBackground();
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(area);
    auto *grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 12, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    qint64 columnCount = 0;
    for (const QStringList &row : rows)
        columnCount = qMax<qint64>(columnCount, row.size());
    // The item of column c sits at index c + 2 in each chooser, after the two fixed entries; the
    // cap keeps that sum within an int.
    columnCount = qMin<qint64>(columnCount, 2147483645);

    QList<SableQt::ComboBox *> choosers;
    const QList<ColumnRole> &roles = columnRoles();
    for (int k = 0; k < roles.size(); ++k) {
        const QString key = QLatin1String(roles.at(k).key);
        grid->addWidget(new SableQt::BodyLabel(translateText(roles.at(k).caption), inner), k / 2, (k % 2) * 2);
        auto *chooser = new SableQt::ComboBox(inner);
        chooser->setObjectName(QStringLiteral("modbusColumn_") + key);
        chooser->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        chooser->setMinimumWidth(120);
        // The item data is what counts: -2 leaves the column to detection, -1 says that the role
        // has no column, and 0 or more is a column index.
        chooser->addItem(translateText("自动识别"), QIcon(), -2);
        chooser->addItem(translateText("不使用"), QIcon(), -1);
        // The columns are added without text, because their captions depend on the start row.
        // label() fills them in now and again whenever that row changes.
        for (int c = 0; c < columnCount; ++c)
            chooser->addItem(QString(), QIcon(), c);
        // A role missing from options.columns shows as automatic. A stored column that this table
        // does not have is not found and falls back to automatic too.
        const int index = options.columns.contains(key) ? chooser->findData(options.columns.value(key)) : 0;
        chooser->setCurrentIndex(index < 0 ? 0 : index);
        grid->addWidget(chooser, k / 2, (k % 2) * 2 + 1);
        choosers << chooser;
    }
    area->setWidget(inner);
    dialog->viewLayout()->addWidget(area, 1);

    // Captions come from the row just above the first data row (the first row at least).
    const auto label = [&, start] {
        // The spin box counts from 1, hence the 2: a value of 4 is data index 3, so the captions
        // come from index 2. A value of 1 would give -1 and is raised to 0.
        const qint64 captionRow = qMax(0, start->value() - 2);
        const QStringList cells = captionRow < rows.size() ? rows.at(captionRow) : QStringList();
        for (SableQt::ComboBox *chooser : choosers) {
            for (int c = 0; c < columnCount; ++c) {
                // A column the sheet hides (an outdated copy, most often) is said to be one.
                const QString caption = cells.value(c).simplified();
                chooser->setItemText(c + 2, translateText("第 %1 列: %2").arg(QString::number(c + 1),
                                                                   options.hiddenColumns.contains(int(c))
                                                                       ? translateText("%1（隐藏）").arg(caption)
                                                                       : caption));
            }
        }
    };
    label();
    // label and the locals it refers to are captured by reference. That holds because the dialog
    // is deleted before this function returns, which ends the connection while they still exist.
    QObject::connect(start, &QSpinBox::valueChanged, dialog, [&label] { label(); });

    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    if (accepted) {
        // Stored as an index from 0 again. The column map is rebuilt from nothing, and a role left
        // on automatic gets no entry; that is what tells it apart from an unused role, stored as
        // -1, the next time the dialog opens.
        options.firstDataRow = start->value() - 1;
        options.columns.clear();
        for (int k = 0; k < roles.size(); ++k) {
            const int value = choosers.at(k)->currentData().toInt();
            if (value != -2)
                options.columns.insert(QLatin1String(roles.at(k).key), value);
        }
    }
    delete dialog;
    return accepted;
}

class ModbusImportDialog;

// A preview cell without texts of its own: it reads the dialog's preview, so that a table of
// 100,000 rows costs what the rows on screen cost, and a new preview reuses the items.
class PreviewItem : public QTableWidgetItem
{
public:
    PreviewItem(ModbusImportDialog *dialog, int row, int column)
        : m_dialog(dialog)
        , m_row(row)
        , m_column(column)
    {
    }

    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;

private:
    ModbusImportDialog *m_dialog;
    // Fixed when the item is made, so an item must stay in the cell it was put in. Sorting the
    // table or inserting rows in the middle would make cells show the data of other rows.
    int m_row;
    int m_column;
};

// Row numbers are the link between the members: shownPoints, planNames, checkable, shownStatus,
// badName, plan->rows and map->points are all indexed by the preview row, so they have to be
// replaced together. The members belong to the GUI thread; a worker gets a copied job and hands
// back a result.
class ModbusImportDialog : public AppDialog
{
public:
    ModbusImportDialog(const ProjectEdits &edits, const DataRoute &route, QWidget *parent);
    ~ModbusImportDialog() override;

    // Set by a successful commit and read by importModbusPoints after exec. It stays empty when
    // the commit only assigned a map file.
    QStringList importedNames;

    // What the preview items show.
    QString cellText(int row, int column) const;
    QString cellToolTip(int row, int column) const;
    bool rowChecked(int row) const;
    void setRowChecked(int row, bool checked);
    void setRowName(int row, const QString &name);
    void cellEdited(int row, int column);

protected:
    void showEvent(QShowEvent *event) override
    {
        AppDialog::showEvent(event);
        // A translated header wider than its column widens the column instead of being cut;
        // measured once the header has its style's font.
        // The kit's header draws its sections in a 13 px font with padding and keeps room at
        // the right edge. A translated title wider than its column takes the width from
        // columns whose titles leave room, so the total (and the stretching column) stays.
        QFont font = m_table->horizontalHeader()->font();
        font.setPixelSize(13);
        const QFontMetrics metrics(font);
        const int minimum = m_table->horizontalHeader()->minimumSectionSize();
        QList<int> needed;
        int deficit = 0;
        for (int c = 0; c < m_table->columnCount(); ++c) {
            const QTableWidgetItem *title = m_table->horizontalHeaderItem(c);
            needed << qMax(minimum, title ? metrics.horizontalAdvance(title->text()) + 48 : 0);
            // Column 3 stretches and takes what the others leave, so it neither asks for width nor
            // gives any.
            if (c != 3)
                deficit += qMax(0, needed.at(c) - m_table->columnWidth(c));
        }
        // Takes the missing width from columns that have some to spare. A column 178 wide that
        // needs 120 can give 58; with 40 missing it gives 40 and ends at 138.
        for (int c = 0; c < m_table->columnCount() && deficit > 0; ++c) {
            const int slack = c == 3 ? 0 : m_table->columnWidth(c) - needed.at(c);
            if (slack <= 0)
                continue;
            const int taken = qMin(slack, deficit);
            m_table->setColumnWidth(c, m_table->columnWidth(c) - taken);
            deficit -= taken;
        }
        // Runs even if the spare width did not cover the need; what is still missing then comes
        // out of the stretching column.
        for (int c = 0; c < m_table->columnCount(); ++c) {
            if (c != 3 && m_table->columnWidth(c) < needed.at(c))
                m_table->setColumnWidth(c, needed.at(c));
        }
    }

private:
    void buildSourceSection();
    void buildOptions();
    void buildTable();
    void buildFooter();

    void resetRoute(const DataRoute &route, const std::optional<QString> &expectedMapFile);
    void fillEndpoints(const QString &endpoint, const std::optional<QString> &expectedMapFile);
    QString currentMapFile() const;
    void reloadProject(const DataRoute &route);
    DataRoute currentRoute() const;
    QJsonObject currentCard() const;
    // The slave of the card the points are for: a table that names none takes it.
    int cardSlave() const;

    void loadSource(const QString &path, bool userChosen);
    void reloadRouteMap();
    void reparseTable();
    void clearRowOverrides();
    void resetTableChoices();

    void refreshPreview();
    void updateStatus();
    bool commit();

    void setVisibleRowsChecked();
    void clearRowChecks();
    void onItemChanged(QTableWidgetItem *item);
    void saveAsStandardMap();

    // The job that a change asks for, carrying the stages of one still running that have not
    // been applied yet (a table still being read is read again with the new options).
    ModbusImportJob nextJob() const;
    void startJob(const ModbusImportJob &job);
    void showStage(ModbusImportStage stage);
    // What a job read, converted and planned becomes the dialog's state, at once.
    void applyResult(const ModbusImportResult &result);
    void applySource(const ModbusImportResult &result);
    void applyPreview(const ModbusImportResult &result);
    void fillRows();
    void finishPreview();
    // From the first stage shown to the statuses worked out after the last row's items.
    bool isBusy() const { return !m_progress->isHidden(); }
    int planStatus(int row) const;
    QString rowName(int row) const;
    QString statusText(int row) const;
    // "7", or that the point follows its connection (with the connection's slave).
    QString slaveText(int slave) const;
    Qt::ItemFlags itemFlags(int row, int column) const;
    // The row's point comes from a row the sheet hides (by hand or by a filter).
    bool fromHiddenRow(int row) const { return hiddenRows.contains(pointRows.value(row, -1)); }

    ProjectEdits edits;
    // One random key for each dialog, passed with each of its edits, so that the edits of one
    // dialog share a key and those of two dialogs do not.
    QString mergeKey;
    // A JSON map that the user picked and that commit is to assign to the route. It is empty for
    // tables and the clipboard, and for a file that was loaded because the route already names it.
    QString pendingMapFile;
    // The dialog's own copy. The preview is worked out from it, and commit compares the live
    // project with it before writing.
    Project project;
    // Parallel to the entries of m_card: the card of entry i is cards[i].
    QList<QJsonObject> cards;
    QSet<QString> existingPointNames;
    QList<XlsxSheet> sheets;
    QStringList chartSheets;
    ModbusTable rows;
    ModbusCellSet unknownCells;
    QSet<int> hiddenRows; // of the sheet; its hidden columns are in tableOptions
    QString tableProblem;
    ModbusTableImportOptions tableOptions;
    std::optional<int> convertedSlave; // the card slave the table was last converted for
    std::optional<ModbusMap> map;
    QList<int> pointRows; // the table row of each point of map, when converted from a table
    QList<ModbusMapIssue> messages;
    bool mapValid = false;
    std::optional<ModbusMapBindPlan> plan;
    QHash<qint64, QString> rowMessages;
    // The slave before and after an update, by row; -1 stands for a point that follows its
    // connection.
    QHash<qint64, QPair<int, int>> slaveChanges;
    int shownCardSlave = 1;
    // Typed names and ticks by preview row. They are cleared when the source, sheet, route or
    // column map changes, because row 5 may then be another point. A change of address base,
    // scaling or default order keeps them.
    QHash<int, QString> nameOverrides;
    QHash<int, bool> checkOverrides;
    QString blockingMessage;
    QString notice;
    QList<ModbusMapPoint> shownPoints;
    QStringList planNames;
    QString shownDefaultOrder;
    // Per row: checkable, the status after the name check, and whether the name failed it.
    QList<bool> checkable;
    QList<qint8> shownStatus;
    QList<bool> badName;

    // The job in flight: its inputs, the generation that a newer job makes stale, and the
    // rows whose items exist so far.
    ModbusImportJob m_job;
    bool m_running = false;
    // Goes up with each job. Deferred work on the GUI thread compares with this number, while
    // workers read the copy in m_current, which is shared so that it outlives the dialog.
    int m_generation = 0;
    std::shared_ptr<std::atomic<int>> m_current = std::make_shared<std::atomic<int>>(0);
    int m_filledRows = 0;
    QString m_busyText;

    SableQt::ComboBox *m_card = nullptr;
    SableQt::ComboBox *m_endpoint = nullptr;
    SableQt::BodyLabel *m_sourceLabel = nullptr;
    SableQt::BodyLabel *m_sheetLabel = nullptr;
    SableQt::ComboBox *m_sheet = nullptr;
    QWidget *m_optionsBar = nullptr;
    SableQt::ComboBox *m_addressBase = nullptr;
    SableQt::ComboBox *m_scaleMode = nullptr;
    SableQt::ComboBox *m_defaultOrder = nullptr;
    SableQt::LineEdit *m_search = nullptr;
    SableQt::ComboBox *m_syncFilter = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::CheckBox *m_keepGroup = nullptr;
    SableQt::EditableComboBox *m_group = nullptr;
    SableQt::PushButton *m_saveAs = nullptr;
    SableQt::ProgressBar *m_progress = nullptr;
    SableQt::BodyLabel *m_summary = nullptr;
};

// Nothing is stored in the item for these roles, so a new preview shows as soon as the view
// repaints. Only column 0 answers for the check state; the invalid value elsewhere keeps the view
// from drawing a check box.
QVariant PreviewItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_dialog->cellText(m_row, m_column);
    case Qt::ToolTipRole:
        return m_dialog->cellToolTip(m_row, m_column);
    case Qt::CheckStateRole:
        if (m_column == 0)
            return m_dialog->rowChecked(m_row) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QTableWidgetItem::data(role);
    }
}

// Ticks and typed names go into the dialog's override maps, since data() reads them from there.
// Other roles use the base class, which stores the value and announces the change itself, hence
// the early return before cellEdited.
void PreviewItem::setData(int role, const QVariant &value)
{
    if (m_column == 0 && role == Qt::CheckStateRole) {
        m_dialog->setRowChecked(m_row, value.toInt() == Qt::Checked);
    } else if (m_column == 5 && (role == Qt::EditRole || role == Qt::DisplayRole)) {
        m_dialog->setRowName(m_row, value.toString());
    } else {
        QTableWidgetItem::setData(role, value);
        return;
    }
    m_dialog->cellEdited(m_row, m_column);
}

// The order matters. The project is fetched first because buildFooter lists its point groups.
// resetRoute comes after the build methods because it starts the first job, which reads the option
// and footer widgets and, if small, fills the table before returning.
ModbusImportDialog::ModbusImportDialog(const ProjectEdits &projectEdits, const DataRoute &route, QWidget *parent)
    : AppDialog(translateText("导入 Modbus 点表"), parent)
    , edits(projectEdits)
    , mergeKey(QUuid::createUuid().toString(QUuid::WithBraces))
{
    if (edits.current)
        project = edits.current();
    setObjectName(QStringLiteral("modbusPointImportDialog"));
    setContentSize(QSize(1220, 800));
    buildSourceSection();
    buildOptions();
    buildTable();
    buildFooter();
    resetRoute(route, std::nullopt);
    yesButton()->setText(translateText("导入所选数据点"));
    setAcceptCheck([this] { return commit(); });
}

ModbusImportDialog::~ModbusImportDialog()
{
    // A job still running finds itself stale and drops its result.
    m_current->store(-1);
}

void ModbusImportDialog::buildSourceSection()
{
    QWidget *content = widget();
    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->addWidget(new SableQt::BodyLabel(translateText("Modbus 连接"), content), 0, 0);
    m_card = new SableQt::ComboBox(content);
    m_card->setObjectName(QStringLiteral("modbusImportCard"));
    grid->addWidget(m_card, 0, 1);
    grid->addWidget(new SableQt::BodyLabel(translateText("目标端点"), content), 0, 2);
    m_endpoint = new SableQt::ComboBox(content);
    m_endpoint->setObjectName(QStringLiteral("modbusImportEndpoint"));
    grid->addWidget(m_endpoint, 0, 3);

    auto *sourceRow = new QHBoxLayout;
    auto *browse = new SableQt::PushButton(translateText("选择点表文件…"), content);
    browse->setObjectName(QStringLiteral("browseModbusMap"));
    auto *paste = new SableQt::PushButton(translateText("从剪贴板粘贴"), content);
    paste->setObjectName(QStringLiteral("pasteModbusClipboard"));
    m_sourceLabel = new SableQt::BodyLabel(translateText("尚未选择点表"), content);
    m_sourceLabel->setObjectName(QStringLiteral("modbusImportSourceLabel"));
    m_sourceLabel->setTextFormat(Qt::PlainText);
    m_sourceLabel->setWordWrap(true);
    m_sourceLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_sheetLabel = new SableQt::BodyLabel(translateText("工作表"), content);
    m_sheet = new SableQt::ComboBox(content);
    m_sheet->setObjectName(QStringLiteral("modbusImportSheet"));
    m_sheetLabel->hide();
    m_sheet->hide();
    sourceRow->addWidget(browse);
    sourceRow->addWidget(paste);
    sourceRow->addWidget(m_sourceLabel, 1);
    sourceRow->addWidget(m_sheetLabel);
    sourceRow->addWidget(m_sheet);
    grid->addLayout(sourceRow, 1, 0, 1, 4);
    viewLayout()->addLayout(grid);

    // A newly chosen card has no endpoint to keep and no file to compare with, so its first route
    // is loaded from scratch.
    connect(m_card, &SableQt::ComboBox::currentIndexChanged, this,
            [this] { fillEndpoints(QString(), std::nullopt); });
    connect(m_endpoint, &SableQt::ComboBox::currentIndexChanged, this, [this] {
        clearRowOverrides();
        reloadRouteMap();
    });
    connect(m_sheet, &SableQt::ComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected, which must not reach sheets.at().
        if (index < 0 || index >= sheets.size())
            return;
        // A sheet change needs no new reading: the sheet's rows and the marks that belong to them
        // replace the working copy, the same members that applyResult fills, and only the
        // conversion is run again.
        rows = sheets.at(index).rows;
        unknownCells = sheets.at(index).uncalculated;
        hiddenRows = sheets.at(index).hiddenRows;
        tableOptions.hiddenColumns = sheets.at(index).hiddenColumns;
        tableProblem.clear();
        clearRowOverrides();
        // The start row and columns were chosen for the former sheet. They have to go before
        // reparseTable, which copies tableOptions into the job.
        resetTableChoices();
        reparseTable();
    });
    connect(browse, &QAbstractButton::clicked, this, [this] {
        const QString path = mapFileDialogs().openFile(
            this, translateText("选择点表文件…"), project.baseDirectory(),
            translateText("Modbus 点表 (*.mbmap.json *.csv *.tsv *.xlsx);;JSON 点表 (*.mbmap.json *.json);;表格文件 (*.csv "
                          "*.tsv *.xlsx)"));
        // A cancelled dialog gives an empty path. loadSource would take that as a request to read
        // the clipboard, which is what the paste button below uses it for.
        if (!path.isEmpty())
            loadSource(path, true);
    });
    connect(paste, &QAbstractButton::clicked, this, [this] { loadSource(QString(), true); });
}

void ModbusImportDialog::buildOptions()
{
    m_optionsBar = new QWidget(widget());
    m_optionsBar->setObjectName(QStringLiteral("modbusTableOptionsBar"));
    auto *grid = new QGridLayout(m_optionsBar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    grid->addWidget(new SableQt::BodyLabel(translateText("地址基准"), m_optionsBar), 0, 0);
    grid->addWidget(new SableQt::BodyLabel(translateText("比例解释"), m_optionsBar), 0, 1);
    grid->addWidget(new SableQt::BodyLabel(translateText("默认寄存器序"), m_optionsBar), 0, 2);
    m_addressBase = new SableQt::ComboBox(m_optionsBar);
    m_addressBase->setObjectName(QStringLiteral("modbusAddressBase"));
    // The entry's index is cast to ModbusAddressBase, so the entries must stay in the order of
    // that enum's values.
    m_addressBase->addItems({translateText("自动识别"), translateText("0 起算线地址 (0-based)"),
                             translateText("1 起算偏移 (1-based)"), translateText("Modicon 5/6 位 (40001)")});
    m_scaleMode = new SableQt::ComboBox(m_optionsBar);
    m_scaleMode->setObjectName(QStringLiteral("modbusScaleMode"));
    m_scaleMode->addItems({translateText("乘以系数 (×)"), translateText("除以倍率 (÷)")});
    m_defaultOrder = new SableQt::ComboBox(m_optionsBar);
    m_defaultOrder->setObjectName(QStringLiteral("modbusDefaultOrder"));
    addTranslatedComboItems(m_defaultOrder, CommandEncoder::registerOrderLabels());
    auto *columns = new SableQt::PushButton(translateText("列映射…"), m_optionsBar);
    columns->setObjectName(QStringLiteral("configureModbusColumns"));
    grid->addWidget(m_addressBase, 1, 0);
    grid->addWidget(m_scaleMode, 1, 1);
    grid->addWidget(m_defaultOrder, 1, 2);
    grid->addWidget(columns, 1, 3);
    m_optionsBar->hide();
    viewLayout()->addWidget(m_optionsBar);

    connect(m_addressBase, &SableQt::ComboBox::currentIndexChanged, this, [this](int index) {
        // A box without a selection gives -1, which qBound turns into 0, automatic detection.
        tableOptions.addressBase = ModbusAddressBase(qBound(0, index, 3));
        reparseTable();
    });
    connect(m_scaleMode, &SableQt::ComboBox::currentIndexChanged, this, [this](int index) {
        tableOptions.scaleMode = index == 1 ? ModbusScaleMode::Divide : ModbusScaleMode::Multiply;
        reparseTable();
    });
    connect(m_defaultOrder, &SableQt::ComboBox::currentIndexChanged, this, [this] {
        // A stored order counts as the user's choice: from then on applyResult no longer sets this
        // box from the converted map, until resetTableChoices clears it.
        tableOptions.defaultRegOrder = comboCurrentValue(m_defaultOrder);
        reparseTable();
    });
    connect(columns, &QAbstractButton::clicked, this, [this] {
        // tableOptions is changed only when the column dialog is accepted, so a cancel starts no
        // job and keeps typed names and ticks.
        if (editColumnMap(this, rows, tableOptions)) {
            clearRowOverrides();
            reparseTable();
        }
    });
}

void ModbusImportDialog::buildTable()
{
    QWidget *content = widget();
    auto *tools = new QHBoxLayout;
    m_search = new SableQt::LineEdit(content);
    m_search->setObjectName(QStringLiteral("modbusImportSearch"));
    m_search->setPlaceholderText(translateText("搜索名称、标识、地址或分类"));
    m_search->setClearButtonEnabled(true);
    m_syncFilter = new SableQt::ComboBox(content);
    m_syncFilter->setObjectName(QStringLiteral("modbusSyncFilter"));
    // updateStatus goes by the index: 0 shows all rows, 1 additions, 2 updates and 3 problems.
    // Unchanged rows have no entry of their own and appear only under 0.
    m_syncFilter->addItems({translateText("全部条目"), translateText("仅新增"), translateText("仅变更"), translateText("仅异常")});
    auto *selectVisible = new SableQt::PushButton(translateText("全选可见"), content);
    selectVisible->setObjectName(QStringLiteral("modbusSelectVisible"));
    auto *clear = new SableQt::PushButton(translateText("清空选择"), content);
    clear->setObjectName(QStringLiteral("modbusClearSelection"));
    tools->addWidget(m_search, 1);
    tools->addWidget(m_syncFilter);
    tools->addWidget(selectVisible);
    tools->addWidget(clear);
    viewLayout()->addLayout(tools);

    m_table = new SableQt::TableWidget(content);
    m_table->setObjectName(QStringLiteral("modbusImportTable"));
    setupTableView(m_table, 36);
    // The column numbers are written out in several methods: 0 has the check box, 3 stretches, 5
    // holds the editable point name and 7 the status. Moving a column means changing PreviewItem,
    // itemFlags, cellText, applyPreview and showEvent as well.
    m_table->setColumnCount(8);
    m_table->setHorizontalHeaderLabels({translateText("源名称"), translateText("解析地址"), translateText("类型 / 字节序"),
                                        translateText("换算 / 单位"), translateText("读写"), translateText("工程点名"),
                                        translateText("分类"), translateText("状态")});
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(110);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    const int widths[] = {178, 150, 142, 0, 110, 156, 130, 150};
    for (int c = 0; c < 8; ++c) {
        if (c != 3)
            m_table->setColumnWidth(c, widths[c]);
    }
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    viewLayout()->addWidget(m_table, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this] { updateStatus(); });
    connect(m_syncFilter, &SableQt::ComboBox::currentIndexChanged, this, [this] { updateStatus(); });
    connect(selectVisible, &QAbstractButton::clicked, this, [this] { setVisibleRowsChecked(); });
    connect(clear, &QAbstractButton::clicked, this, [this] { clearRowChecks(); });
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { onItemChanged(item); });
}

void ModbusImportDialog::buildFooter()
{
    QWidget *content = widget();
    auto *row = new QHBoxLayout;
    m_keepGroup = new SableQt::CheckBox(translateText("保留点表中的分类"), content);
    m_keepGroup->setObjectName(QStringLiteral("modbusKeepGroup"));
    m_keepGroup->setChecked(true);
    m_group = new SableQt::EditableComboBox(content);
    m_group->setObjectName(QStringLiteral("modbusImportGroup"));
    m_group->addItem(QString());
    m_group->addItems(dataPointGroupNames(project.logic));
    m_group->setCurrentText(QString());
    m_group->setPlaceholderText(translateText("统一分类（可留空）"));
    m_group->setEnabled(false);
    m_saveAs = new SableQt::PushButton(translateText("另存为标准点表 (.mbmap.json)…"), content);
    m_saveAs->setObjectName(QStringLiteral("saveAsModbusMap"));
    m_saveAs->setEnabled(false);
    row->addWidget(m_keepGroup);
    row->addWidget(new SableQt::BodyLabel(translateText("统一分类"), content));
    row->addWidget(m_group, 1);
    row->addWidget(m_saveAs);
    viewLayout()->addLayout(row);
    // Shown while a large table is read, converted, planned and put into the table.
    m_progress = new SableQt::ProgressBar(content);
    m_progress->setObjectName(QStringLiteral("modbusImportProgress"));
    m_progress->setRange(0, 100);
    m_progress->hide();
    viewLayout()->addWidget(m_progress);
    m_summary = new SableQt::BodyLabel(content);
    m_summary->setObjectName(QStringLiteral("modbusImportSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    viewLayout()->addWidget(m_summary);

    // The group enters a job only as keepGroup and group, so a preview refresh is enough and a
    // table need not be converted again for it. The common group can be edited only while the
    // table's own groups are not kept.
    connect(m_keepGroup, &QAbstractButton::toggled, this, [this](bool checked) {
        m_group->setEnabled(!checked);
        refreshPreview();
    });
    // Each change of the text asks for a new preview; if one is still being worked out for the
    // former text, its result is dropped as stale.
    connect(m_group, &SableQt::EditableComboBox::currentTextChanged, this, [this] { refreshPreview(); });
    connect(m_saveAs, &QAbstractButton::clicked, this, [this] { saveAsStandardMap(); });
}

// Refills the card list from the project, selects a card and passes on to fillEndpoints, which
// starts the job. An expectedMapFile means that a preview is already loaded and should be kept if
// its route still names that file.
void ModbusImportDialog::resetRoute(const DataRoute &route, const std::optional<QString> &expectedMapFile)
{
    {
        // Without the blocker, clearing and filling the box would call fillEndpoints, and so start
        // jobs, while cards is still incomplete.
        const QSignalBlocker blocker(m_card);
        m_card->clear();
        cards.clear();
        int preferred = -1;
        walkWidgets(project.widgets, [&](const QJsonObject &widget) {
            const QString id = widget.value(QLatin1String("id")).toString();
            if (id.isEmpty() || !offeredCardType(widget.value(QLatin1String("type")).toString()))
                return;
            // Notes the first card in Modbus mode. The size is taken before the append, so it is
            // the index that this card is about to get.
            if (preferred < 0
                && isModbusMode(
                    project.cardParserFormat(widget.value(QLatin1String("properties")).toObject()).parseMode))
                preferred = int(cards.size());
            cards << widget;
            m_card->addItem(referenceLabel(widget), QIcon(), id);
        });
        int index = m_card->findData(route.cardId);
        // If the wanted card is not in the list, the first Modbus card is taken, and without one
        // the first card.
        if (index < 0)
            index = preferred >= 0 ? preferred : 0;
        if (m_card->count() > 0)
            m_card->setCurrentIndex(index);
    }
    // Names are kept trimmed because updateStatus and commit look them up trimmed: a typed " Temp
    // " clashes with an existing "Temp".
    existingPointNames.clear();
    for (const QString &name : dataPointNames(project.logic, false))
        existingPointNames.insert(name.trimmed());
    // The endpoint and the expected file belong to the wanted card. When another card had to be
    // selected they mean nothing, and its route is loaded anew.
    if (m_card->count() > 0 && comboCurrentValue(m_card) == route.cardId)
        fillEndpoints(route.endpoint, expectedMapFile);
    else
        fillEndpoints(QString(), std::nullopt);
}

void ModbusImportDialog::fillEndpoints(const QString &endpoint, const std::optional<QString> &expectedMapFile)
{
    {
        const QSignalBlocker blocker(m_endpoint);
        m_endpoint->clear();
        const QJsonObject card = currentCard();
        if (!card.isEmpty()) {
            QHash<QString, QString> labels;
            const QStringList keys = cardRoutes(card, &labels);
            for (const QString &key : keys)
                m_endpoint->addItem(labels.value(key), QIcon(), key);
            // A card without routes still gets one entry, with an empty endpoint. commit accepts
            // an empty endpoint for just such a card.
            if (keys.isEmpty())
                m_endpoint->addItem(translateText("默认端点"), QIcon(), QString());
            const int index = m_endpoint->findData(endpoint);
            if (index >= 0)
                m_endpoint->setCurrentIndex(index);
        }
    }
    // After a project reload on the same endpoint and map file the loaded table stays, along with
    // typed names and ticks, and only the comparison is refreshed. In other cases the route's file
    // is read again and the user's entries are lost.
    if (expectedMapFile && comboCurrentValue(m_endpoint) == endpoint && currentMapFile() == *expectedMapFile) {
        refreshPreview();
        return;
    }
    reloadRouteMap();
}

// An empty object stands for no card; callers test for it before they read properties.
QJsonObject ModbusImportDialog::currentCard() const
{
    const int index = m_card->currentIndex();
    return index >= 0 && index < cards.size() ? cards.at(index) : QJsonObject();
}

DataRoute ModbusImportDialog::currentRoute() const
{
    return DataRoute{comboCurrentValue(m_card), comboCurrentValue(m_endpoint)};
}

int ModbusImportDialog::cardSlave() const
{
    return cardModbusSlaveAddress(projectRoot(project), comboCurrentValue(m_card));
}

QString ModbusImportDialog::currentMapFile() const
{
    const QJsonObject card = currentCard();
    if (card.isEmpty())
        return QString();
    // Made absolute and cleaned so that two spellings of one file compare equal:
    // "maps/../a.mbmap.json" and "a.mbmap.json" give the same path.
    const QString file =
        cardModbusMapFile(card.value(QLatin1String("properties")).toObject(), comboCurrentValue(m_endpoint));
    if (file.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(project.baseDirectory()).absoluteFilePath(file));
}

void ModbusImportDialog::reloadProject(const DataRoute &route)
{
    // Has to be read before project is replaced: it is the file that the route named when the
    // preview was made, and fillEndpoints compares it with what the fresh project says.
    const QString file = currentMapFile();
    if (edits.current)
        project = edits.current();
    resetRoute(route, file);
}

void ModbusImportDialog::clearRowOverrides()
{
    nameOverrides.clear();
    checkOverrides.clear();
}

// Forgets what depends on the layout of one particular table. The address base and the scaling
// mode are kept, as they show in their boxes and may well suit the next table too.
void ModbusImportDialog::resetTableChoices()
{
    tableOptions.columns.clear();
    tableOptions.firstDataRow.reset();
    tableOptions.defaultRegOrder.clear();
}

// An empty path means the clipboard. userChosen tells a file that the user picked from one that
// the route already names; only a picked JSON map is remembered for commit to assign.
void ModbusImportDialog::loadSource(const QString &path, bool userChosen)
{
    clearRowOverrides();
    resetTableChoices();
    const bool clipboard = path.isEmpty();
    // This also covers ".mbmap.json", which ends in ".json".
    const bool json = !clipboard && endsWithNoCase(path, ".json");
    pendingMapFile = userChosen && json ? path : QString();

    // The file's name shows at once; what was read of it (chart sheets left out, the rows of
    // the clipboard) when the reading is done.
    if (!clipboard) {
        m_sourceLabel->setText(QFileInfo(path).fileName());
        m_sourceLabel->setToolTip(QDir::toNativeSeparators(path));
    }
    // nextJob may carry over the source of a job that is still running. The assignments below
    // replace it, so the newest choice is the one that gets read.
    ModbusImportJob job = nextJob();
    job.readSource = true;
    // A finished read replaces the table and the map anyway, so a conversion still pending for the
    // former table is not carried along.
    job.reparse = false;
    job.path = path;
    job.clipboardText.clear();
    if (clipboard) {
        job.source = ModbusImportJob::Source::Clipboard;
        // The clipboard may be used only on the GUI thread, so its text is fetched here and
        // travels in the job.
        job.clipboardText = QGuiApplication::clipboard()->text();
    } else if (json) {
        job.source = ModbusImportJob::Source::JsonMap;
    } else if (endsWithNoCase(path, ".xlsx")) {
        job.source = ModbusImportJob::Source::Workbook;
    } else {
        // Takes in any ending other than .json and .xlsx, not only .csv and .tsv.
        job.source = ModbusImportJob::Source::Table;
    }
    startJob(job);
}

// Loads the map file that the route names. Without one the dialog goes back to its empty state,
// and an empty preview replaces the former one.
void ModbusImportDialog::reloadRouteMap()
{
    const QString file = currentMapFile();
    if (!file.isEmpty()) {
        loadSource(file, false);
        return;
    }
    clearRowOverrides();
    resetTableChoices();
    pendingMapFile.clear();
    rows.clear();
    unknownCells.clear();
    hiddenRows.clear();
    tableOptions.hiddenColumns.clear();
    tableProblem.clear();
    sheets.clear();
    chartSheets.clear();
    map.reset();
    pointRows.clear();
    notice.clear();
    messages.clear();
    mapValid = false;
    m_sourceLabel->setText(translateText("尚未选择点表"));
    m_sourceLabel->setToolTip(QString());
    {
        // Clearing the box would otherwise report an index change to the sheet handler.
        const QSignalBlocker blocker(m_sheet);
        m_sheet->clear();
    }
    m_sheetLabel->hide();
    m_sheet->hide();
    m_optionsBar->hide();
    // Nothing left to read: whatever was still being read is dropped.
    m_running = false;
    // With m_running off, nextJob carries over neither a read nor a conversion, so this job only
    // works out the preview of an empty state.
    startJob(nextJob());
}

void ModbusImportDialog::reparseTable()
{
    ModbusImportJob job = nextJob();
    job.reparse = true;
    startJob(job);
}

// Serves changes that leave the converted points as they are, such as another group. If a table
// was converted for slave 1 and the card now says 2, points without a slave of their own would be
// wrong, so it is converted first. convertedSlave is unset before the first conversion and then
// differs from any slave.
void ModbusImportDialog::refreshPreview()
{
    // The card's slave changed under the dialog: a table that names none is converted again.
    if (!rows.isEmpty() && convertedSlave != cardSlave()) {
        reparseTable();
        return;
    }
    startJob(nextJob());
}

// Copies what the worker needs, so that it never reads a member while the GUI thread changes it.
// The Qt containers share their data until one side writes, which keeps this cheap for large
// tables.
ModbusImportJob ModbusImportDialog::nextJob() const
{
    ModbusImportJob job;
    job.rows = rows;
    job.unknownCells = unknownCells;
    job.hiddenRows = hiddenRows;
    job.tableProblem = tableProblem;
    job.map = map;
    job.pointRows = pointRows;
    job.messages = messages;
    job.notice = notice;
    // What the running job was still to read or convert has not reached the state above.
    if (m_running && m_job.readSource) {
        job.readSource = true;
        job.source = m_job.source;
        job.path = m_job.path;
        job.clipboardText = m_job.clipboardText;
    }
    // A conversion that was asked for but not yet delivered stays asked for. Otherwise a mere
    // change of the group during a conversion would lose the new options' effect.
    job.reparse = m_running && m_job.reparse;
    job.options = tableOptions;
    // Set in the job's copy of the options only. applyResult reads it back from m_job to record
    // which slave the table was converted for.
    job.options.fallbackSlave = cardSlave();
    job.keepGroup = m_keepGroup->isChecked();
    job.group = m_group->currentText().trimmed();
    job.project = projectRoot(project);
    job.route = currentRoute();
    return job;
}

// Lets go of what it holds on a worker thread: the tables and points a preview replaces
// take tens of milliseconds to free.
template <typename T>
void releaseLater(std::shared_ptr<T> held)
{
    QThreadPool::globalInstance()->start([held]() mutable { held.reset(); });
}

// Makes the job the current one. Raising the generation comes first, as that is what makes a
// running job stale. m_job has to hold the new job before a result is applied, because applyResult
// looks there to see what had been asked for.
void ModbusImportDialog::startJob(const ModbusImportJob &job)
{
    ++m_generation;
    m_current->store(m_generation);
    releaseLater(std::make_shared<ModbusImportJob>(std::exchange(m_job, job)));
    // A small job has been applied by the time startJob returns, at least as far as the first
    // rows. Its stale check can be constant, since nothing else can start a job while the GUI
    // thread is in here.
    if (job.isSmall()) {
        m_running = false;
        applyResult(runModbusImportJob(job, [] { return false; }));
        return;
    }
    m_running = true;
    showStage(job.readSource ? ModbusImportStage::Reading
                             : job.reparse ? ModbusImportStage::Converting : ModbusImportStage::Planning);
    // The worker only carries this pointer along. It is tested and used in the lambdas queued to
    // the GUI thread, the thread on which the dialog is deleted, so the dialog cannot go away
    // between the test and the use.
    const QPointer<ModbusImportDialog> self(this);
    const std::shared_ptr<std::atomic<int>> current = m_current;
    const int generation = m_generation;
    QThreadPool::globalInstance()->start([self, current, generation, job] {
        // Job 7 becomes stale as soon as job 8 starts. The -1 stored by the destructor matches no
        // generation, since they count up from 1.
        const auto stale = [current, generation] { return current->load() != generation; };
        const auto tell = [self, stale](ModbusImportStage stage) {
            // Queued to qApp and not to the dialog, so that the worker needs no receiver that may
            // be gone; self is looked at only when the call runs.
            QMetaObject::invokeMethod(
                qApp, [self, stale, stage] {
                    if (self && !stale())
                        self->showStage(stage);
                },
                Qt::QueuedConnection);
        };
        ModbusImportResult result = runModbusImportJob(job, stale, tell);
        // Spares the event queue a useless result. The test is made again in the queued call,
        // because a newer job may start while the call is waiting.
        if (stale())
            return;
        QMetaObject::invokeMethod(
            qApp, [self, stale, result = std::move(result)] {
                if (!self || stale())
                    return;
                // From here on the result counts as delivered. Left on, the flag would make the
                // next nextJob carry the finished read or conversion over and do it again.
                self->m_running = false;
                self->applyResult(result);
            },
            Qt::QueuedConnection);
    });
}

// Puts the dialog into its busy state. isBusy goes by the progress bar being shown, and the table
// and the accept button stay off until finishPreview. The values 10, 35 and 60 are fixed marks;
// fillRows goes on from 80.
void ModbusImportDialog::showStage(ModbusImportStage stage)
{
    switch (stage) {
    case ModbusImportStage::Reading:
        m_busyText = translateText("正在读取点表…");
        m_progress->setValue(10);
        break;
    case ModbusImportStage::Converting:
        m_busyText = translateText("正在转换点表…");
        m_progress->setValue(35);
        break;
    case ModbusImportStage::Planning:
        m_busyText = translateText("正在与工程数据点比对…");
        m_progress->setValue(60);
        break;
    }
    m_progress->show();
    m_table->setEnabled(false);
    m_summary->setText(m_busyText);
    yesButton()->setEnabled(false);
}

void ModbusImportDialog::applyResult(const ModbusImportResult &result)
{
    // What the new state replaces can be 100,000 points and plan rows: they are let go on a
    // worker thread, not here.
    auto leftovers = std::make_shared<ModbusImportResult>();
    // These assignments only share the containers' data. When the members are cleared or replaced
    // below, leftovers still refers to the old data, so the large buffers are not freed in the
    // middle of this method.
    leftovers->rows = rows;
    leftovers->sheets = sheets;
    leftovers->map = map;
    leftovers->plan = plan;
    leftovers->shownPoints = shownPoints;
    leftovers->planNames = planNames;
    leftovers->rowMessages = rowMessages;
    plan.reset();
    shownPoints.clear();
    planNames.clear();
    rowMessages.clear();
    // m_job is the job that gave this result: startJob stores it, and a stale result does not get
    // here.
    if (m_job.readSource)
        applySource(result);
    // A job that only planned leaves the table, the map and their messages as they are; its result
    // matters for the preview alone.
    if (m_job.readSource || m_job.reparse) {
        rows = result.rows;
        unknownCells = result.unknownCells;
        hiddenRows = result.hiddenRows;
        tableOptions.hiddenColumns = result.hiddenColumns;
        tableProblem = result.tableProblem;
        map = result.map;
        pointRows = result.pointRows;
        messages = result.messages;
        notice = result.notice;
        mapValid = result.mapValid;
        if (result.converted)
            convertedSlave = m_job.options.fallbackSlave;
        // Until the user picks an order, the box shows the one the conversion used. The blocker
        // keeps this from passing for a choice, which would be stored in tableOptions and start
        // another conversion. An order that is not in the list leaves the box without a selection.
        if (result.converted && tableOptions.defaultRegOrder.isEmpty()) {
            const QSignalBlocker blocker(m_defaultOrder);
            const QString order = map ? map->defaultRegOrder : QStringLiteral("大端(AB CD)");
            if (!selectComboValue(m_defaultOrder, order))
                m_defaultOrder->setCurrentIndex(-1);
        }
    }
    m_optionsBar->setEnabled(!rows.isEmpty());
    // The enabled state of this button also serves as a flag for a valid map: updateStatus and
    // commit ask it before a picked file may be assigned.
    m_saveAs->setEnabled(mapValid);
    // Comes after the map and pointRows are in place, because the cells, the default ticks and the
    // status texts are drawn from them.
    applyPreview(result);
    releaseLater(std::move(leftovers));
}

void ModbusImportDialog::applySource(const ModbusImportResult &result)
{
    sheets = result.sheets;
    chartSheets = result.chartSheets;
    {
        // Selecting the active sheet would otherwise run the sheet handler, which drops the user's
        // choices and starts a conversion of rows that have just been converted.
        const QSignalBlocker blocker(m_sheet);
        m_sheet->clear();
        // A hidden sheet (an old copy, a list the table looks up) is offered, and said to be one.
        for (const XlsxSheet &sheet : std::as_const(sheets))
            m_sheet->addItem(sheet.hidden ? translateText("%1（隐藏）").arg(sheet.name) : sheet.name);
        if (!sheets.isEmpty())
            m_sheet->setCurrentIndex(result.activeSheet);
    }
    if (m_job.source == ModbusImportJob::Source::Clipboard) {
        const QString text = translateText("剪贴板（%1 行）").arg(QString::number(result.rows.size()));
        m_sourceLabel->setText(text);
        m_sourceLabel->setToolTip(text);
    } else {
        // Sets the label again although loadSource has already shown the name, because the skipped
        // chart sheets are known only now.
        QString text = QFileInfo(m_job.path).fileName();
        QString tip = QDir::toNativeSeparators(m_job.path);
        // A chart sheet holds no points; saying so tells why it is not offered.
        if (!chartSheets.isEmpty()) {
            const QString skipped = translateText("已跳过图表工作表：%1").arg(chartSheets.join(QStringLiteral("、")));
            text += QStringLiteral(" · ") + skipped;
            tip += QLatin1Char('\n') + skipped;
        }
        m_sourceLabel->setText(text);
        m_sourceLabel->setToolTip(tip);
    }
    m_sheetLabel->setVisible(sheets.size() > 1);
    m_sheet->setVisible(sheets.size() > 1);
    // Address base, scaling and columns apply to tables, not to a JSON map. updateStatus also goes
    // by this bar: while it is hidden, a searched address is read with automatic detection.
    m_optionsBar->setVisible(m_job.source != ModbusImportJob::Source::JsonMap);
}

// The status as a number: 0 is an addition, 1 an update, 2 unchanged and 3 a problem. A row
// without a plan counts as a problem. The cast relies on ModbusMapBindStatus keeping this order,
// as do the arrays in statusText and the counters in updateStatus.
int ModbusImportDialog::planStatus(int row) const
{
    return plan && row < plan->rows.size() ? int(plan->rows.at(row).status) : 3;
}

// The name can be edited for additions only, since rowName ignores a typed name on other rows.
// This goes by the plan and not by shownStatus, so a row marked for a bad name can still be
// corrected.
Qt::ItemFlags ModbusImportDialog::itemFlags(int row, int column) const
{
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (column == 5 && planStatus(row) == 0)
        flags |= Qt::ItemIsEditable;
    if (column == 0 && checkable.value(row))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// Replaces the preview's data first and touches the table afterwards, because the items read that
// data as soon as the view asks for them. Existing items are reused and fillRows adds the missing
// ones.
void ModbusImportDialog::applyPreview(const ModbusImportResult &result)
{
    plan = result.plan;
    rowMessages = result.rowMessages;
    slaveChanges = result.slaveChanges;
    shownCardSlave = result.cardSlave;
    shownPoints = result.shownPoints;
    planNames = result.planNames;
    blockingMessage = result.blockingMessage;
    shownDefaultOrder = map ? map->defaultRegOrder : QString();
    // Without a card nothing can be imported, so this message takes the place of whatever the job
    // reported, and the loop below makes no row checkable.
    if (m_card->count() == 0)
        blockingMessage = translateText("请先在画布添加串口、TCP、UDP 或 MQTT 连接卡");

    const int count = int(shownPoints.size());
    checkable.resize(count);
    shownStatus.resize(count);
    badName.resize(count);
    for (int row = 0; row < count; ++row) {
        const int status = planStatus(row);
        checkable[row] = (status == 0 || status == 1) && m_card->count() > 0;
        shownStatus[row] = qint8(status);
        badName[row] = false;
    }

    // The items read the state above; those that stay only need their flags set again.
    {
        const QSignalBlocker blocker(m_table);
        // Removes surplus rows with their items, so the number of filled rows is cut to match.
        // With 500 rows filled, a preview of 300 leaves 300 and makes none, while one of 800 keeps
        // 500 and has fillRows make the other 300.
        m_table->setRowCount(count);
        m_filledRows = qMin(m_filledRows, count);
        // Set only after setRowCount, since the view has to hear about added and removed rows.
        // From here on each setFlags would announce its own change; one signal for the whole range
        // follows below.
        const QSignalBlocker quiet(m_table->model());
        for (int row = 0; row < m_filledRows; ++row) {
            for (const int column : {0, 5}) {
                QTableWidgetItem *item = m_table->item(row, column);
                const Qt::ItemFlags flags = itemFlags(row, column);
                if (item && item->flags() != flags)
                    item->setFlags(flags);
            }
        }
    }
    if (m_filledRows > 0) {
        // The model's signal reaches the view, which repaints, but with the table blocked no
        // itemChanged is sent. updateStatus therefore does not run on a preview that is only half
        // built.
        const QSignalBlocker blocker(m_table);
        QAbstractItemModel *model = m_table->model();
        Q_EMIT model->dataChanged(model->index(0, 0), model->index(m_filledRows - 1, 7));
    }
    fillRows();
}

// Makes the items from m_filledRows on. A large table is filled in slices, each of which asks for
// the next through a zero timer, so that input and painting get their turn in between.
void ModbusImportDialog::fillRows()
{
    const int count = m_table->rowCount();
    const int from = m_filledRows;
    QElapsedTimer clock;
    clock.start();
    {
        const QSignalBlocker blocker(m_table);
        const QSignalBlocker quiet(m_table->model());
        while (m_filledRows < count) {
            const int row = m_filledRows;
            for (int column = 0; column < 8; ++column) {
                auto *item = new PreviewItem(this, row, column);
                item->setFlags(itemFlags(row, column));
                m_table->setItem(row, column, item);
            }
            ++m_filledRows;
            // Tables of up to kRowsAtOnce rows are never split. For larger ones the mask lets the
            // clock be read only at 256, 512 and so on.
            if (count > kRowsAtOnce && (m_filledRows & 255) == 0 && clock.elapsed() >= kSliceMs)
                break;
        }
    }
    if (m_filledRows > from) {
        const QSignalBlocker blocker(m_table);
        QAbstractItemModel *model = m_table->model();
        Q_EMIT model->dataChanged(model->index(from, 0), model->index(m_filledRows - 1, 7));
    }
    // True while rows are missing, and also right after the last slice of a large table. A large
    // table whose items all existed before skips this and is finished at once.
    if (m_filledRows < count || (count > kRowsAtOnce && from < count)) {
        // A job started between two slices raises m_generation, which ends this chain of timers.
        // The rows filled so far stay, and the next preview goes on from them.
        const int generation = m_generation;
        if (m_filledRows == count) {
            // The last slice is done; the statuses of all rows are worked out in a turn of
            // their own.
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == m_generation)
                    finishPreview();
            });
            return;
        }
        m_busyText = translateText("正在填充预览表格…");
        // Filling takes the last fifth of the bar: 50,000 of 100,000 rows give 80 + 10 = 90. The
        // 64-bit factor keeps the product from overflowing an int.
        m_progress->setValue(80 + int(20LL * m_filledRows / count));
        m_progress->show();
        m_table->setEnabled(false);
        m_summary->setText(m_busyText);
        yesButton()->setEnabled(false);
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                fillRows();
        });
        return;
    }
    finishPreview();
}

void ModbusImportDialog::finishPreview()
{
    // Has to come before updateStatus, which asks isBusy: with the bar still shown it would keep
    // the busy text and leave the accept button off.
    m_progress->hide();
    m_table->setEnabled(true);
    updateStatus();
}

// A typed name counts only while the row is an addition. If a new preview turns the row into an
// update, the planned name shows again, although the typed one is kept.
QString ModbusImportDialog::rowName(int row) const
{
    if (planStatus(row) == 0) {
        const auto typed = nameOverrides.constFind(row);
        if (typed != nameOverrides.constEnd())
            return *typed;
    }
    return planNames.value(row);
}

QString ModbusImportDialog::statusText(int row) const
{
    // A bad name comes first, then the row's own message, then the message that blocks the whole
    // import, and only for the statuses 0 to 2 the ordinary text. The return for higher values is
    // what keeps the array index below within range.
    if (badName.value(row))
        return translateText("数据点名称不能为空或重复");
    const int status = shownStatus.value(row, 3);
    if (status > 2) {
        const auto message = rowMessages.constFind(row);
        return message != rowMessages.constEnd() ? *message : blockingMessage;
    }
    // Hidden in the sheet (an old entry, or left out by a filter): shown, not ticked.
    const char *const hidden[] = {QT_TRANSLATE_NOOP("vtl", "新增 · 工作表中隐藏的行"),
                                  QT_TRANSLATE_NOOP("vtl", "更新已有 · 工作表中隐藏的行"),
                                  QT_TRANSLATE_NOOP("vtl", "无变化（跳过） · 工作表中隐藏的行")};
    const char *const shown[] = {QT_TRANSLATE_NOOP("vtl", "新增"), QT_TRANSLATE_NOOP("vtl", "更新已有"),
                                 QT_TRANSLATE_NOOP("vtl", "无变化（跳过）")};
    QString text = translateText(fromHiddenRow(row) ? hidden[status] : shown[status]);
    const auto change = slaveChanges.constFind(row);
    // The change of slave is added to updates only, for example from 1 to 2.
    if (status == 1 && change != slaveChanges.constEnd())
        text += QStringLiteral(" · ")
                + translateText("从站：%1 → %2").arg(slaveText(change->first), slaveText(change->second));
    return text;
}

QString ModbusImportDialog::slaveText(int slave) const
{
    return slave == -1 ? translateText("跟随连接（%1）").arg(QString::number(shownCardSlave)) : QString::number(slave);
}

QString ModbusImportDialog::cellText(int row, int column) const
{
    // Also covers the moment in applyResult when shownPoints is already empty while the table
    // still has its old rows.
    if (row < 0 || row >= shownPoints.size())
        return QString();
    const ModbusMapPoint &point = shownPoints.at(row);
    switch (column) {
    case 0:
        return point.name;
    case 1:
        // A negative address means that the point has none to show.
        return point.address < 0 ? QString() : point.addressText();
    case 2: {
        QString type = point.dataType;
        // The register order matters only for values that span several registers, so
        // single-register types leave it out. A point without an order of its own shows the map's
        // default.
        if (CommandEncoder::isMultiRegisterType(point.dataType))
            type += QStringLiteral(" · ")
                    + modbusRegOrderText(point.regOrder.isEmpty() && map ? shownDefaultOrder : point.regOrder);
        return type;
    }
    case 3:
        return modbusConversionText(point);
    case 4: {
        QString access = modbusAccessText(point.access);
        if (point.writeFunction != 0)
            access += QStringLiteral(" · FC%1").arg(point.writeFunction);
        return access;
    }
    case 5:
        return rowName(row);
    case 6:
        return point.group;
    case 7:
        return statusText(row);
    default:
        return QString();
    }
}

QString ModbusImportDialog::cellToolTip(int row, int column) const
{
    // Other columns repeat their text, so that one cut off by the column width can be read in
    // full. Column 0 shows the key and the description, which have no column.
    if (column != 0)
        return cellText(row, column);
    if (row < 0 || row >= shownPoints.size())
        return QString();
    const ModbusMapPoint &point = shownPoints.at(row);
    return point.description.isEmpty() ? point.key : point.key + QLatin1Char('\n') + point.description;
}

bool ModbusImportDialog::rowChecked(int row) const
{
    // A row is ticked unless its source row is hidden in the sheet; an entry in checkOverrides
    // beats that default. checkable beats both, so a tick left from an earlier preview has no
    // effect on a row that is now unchanged or faulty.
    return checkable.value(row) && checkOverrides.value(row, !fromHiddenRow(row));
}

void ModbusImportDialog::setRowChecked(int row, bool checked)
{
    checkOverrides.insert(row, checked);
}

void ModbusImportDialog::setRowName(int row, const QString &name)
{
    nameOverrides.insert(row, name);
}

void ModbusImportDialog::cellEdited(int row, int column)
{
    // Announced as the table's own items do, so that the view repaints the cell and the
    // table's itemChanged reaches onItemChanged.
    QAbstractItemModel *model = m_table->model();
    const QModelIndex index = model->index(row, column);
    Q_EMIT model->dataChanged(index, index);
}

// Works out for each row the status after the name check and whether it is shown, then the counts
// and the accept button. It needs two passes: the names of the ticked additions are counted first,
// so that of two rows both called "Temp" both are marked, not just the second.
void ModbusImportDialog::updateStatus()
{
    const int rowCount = m_table->rowCount();
    QHash<QString, int> census;
    census.reserve(rowCount);
    if (plan) {
        for (int row = 0; row < rowCount; ++row) {
            if (planStatus(row) == 0 && rowChecked(row))
                ++census[rowName(row).trimmed()];
        }
    }
    const QString search = m_search->text().trimmed();
    // The search text is read with the table's own address base, so that an address can be typed
    // the way the source table writes it.
    const ModbusAddressBase base = m_optionsBar->isHidden() ? ModbusAddressBase::Auto : tableOptions.addressBase;
    const std::optional<ModbusAddress> address =
        search.isEmpty() ? std::nullopt : parseModbusAddress(search, QString(), base);
    const int filter = m_syncFilter->currentIndex();

    int counts[4] = {0, 0, 0, 0};
    int selected = 0;
    bool anyBadName = false;
    for (int row = 0; row < rowCount; ++row) {
        int s = planStatus(row);
        bool bad = false;
        if (rowChecked(row)) {
            ++selected;
            if (s == 0) {
                const QString name = rowName(row).trimmed();
                // Only ticked additions are checked, so unticking one of two equal names clears
                // the mark on the other. A marked row counts as a problem here and in the filter,
                // while its plan status stays 0.
                if (name.isEmpty() || existingPointNames.contains(name) || census.value(name) != 1) {
                    s = 3;
                    bad = true;
                    anyBadName = true;
                }
            }
        }
        shownStatus[row] = qint8(s);
        badName[row] = bad;
        ++counts[s];
        const bool passesFilter = filter <= 0 || (filter == 1 && s == 0) || (filter == 2 && s == 1)
                                  || (filter == 3 && s == 3);
        bool passesSearch = search.isEmpty();
        if (!passesSearch && row < shownPoints.size()) {
            const ModbusMapPoint &point = shownPoints.at(row);
            // A searched address without a bit, which parses with a negative bit, matches any bit
            // of that register; with a bit it matches that one alone. Text that is no address is
            // looked for in the name, key, group and address text.
            if (address && address->area == point.area && address->address == point.address
                && (address->bit < 0 || address->bit == point.bit))
                passesSearch = true;
            const auto has = [&search](const QString &value) { return value.contains(search, Qt::CaseInsensitive); };
            if (!passesSearch)
                passesSearch = has(point.name) || has(point.key) || has(point.group)
                               || (point.address >= 0 && has(point.addressText()));
        }
        const bool hide = !(passesFilter && passesSearch);
        // Only real changes are passed to the view, which counts when a table has 100,000 rows and
        // this runs for each letter typed.
        if (m_table->isRowHidden(row) != hide)
            m_table->setRowHidden(row, hide);
    }
    // shownStatus and badName were changed without a signal from the items, so the cells are
    // repainted explicitly.
    m_table->viewport()->update();
    // The search box and the filter stay usable while rows are still being filled and lead here.
    // The progress text and the locked button must outlast that.
    if (isBusy()) {
        m_summary->setText(m_busyText);
        yesButton()->setEnabled(false);
        return;
    }
    if (!blockingMessage.isEmpty())
        m_summary->setText(blockingMessage);
    else
        m_summary->setText(translateText("新增 %1 · 更新 %2 · 无变化 %3 · 异常 %4 · 已选 %5")
                                         .arg(QString::number(counts[0]), QString::number(counts[1]),
                                              QString::number(counts[2]), QString::number(counts[3]),
                                              QString::number(selected)));
    // If all 12 points of a picked JSON map are unchanged, there is nothing to tick, but accepting
    // still has a use: it assigns the file to the route.
    const bool assignOnly = rowCount > 0 && counts[2] == rowCount && !pendingMapFile.isEmpty() && m_saveAs->isEnabled();
    yesButton()->setEnabled(blockingMessage.isEmpty() && !anyBadName && (selected > 0 || assignOnly));
}

// Writes a tick for the rows the filter and search leave visible; the others keep what they have.
// A row hidden in the source sheet gets ticked too if it is visible here, since an override beats
// its default.
void ModbusImportDialog::setVisibleRowsChecked()
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (checkable.value(row) && !m_table->isRowHidden(row))
            checkOverrides.insert(row, true);
    }
    updateStatus();
}

void ModbusImportDialog::clearRowChecks()
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // Writes false and does not just remove the entry, because a row without one goes back to
        // its default, which is mostly ticked. Rows outside the current filter are cleared as
        // well.
        if (checkable.value(row))
            checkOverrides.insert(row, false);
    }
    updateStatus();
}

void ModbusImportDialog::onItemChanged(QTableWidgetItem *)
{
    // The item has put its check or its name into checkOverrides or nameOverrides.
    updateStatus();
}

// True closes the dialog, false leaves it open with the reason in the summary. The new point
// objects are built and validated from the dialog's copy of the project; then a single edit checks
// that the live project still matches and writes them. The early returns in that edit come before
// the points are written.
bool ModbusImportDialog::commit()
{
    // A name still in its cell editor is taken over before anything is read; moving the focus
    // does that in a live window, the explicit commit also where no focus event arrives.
    m_table->setFocus();
    {
        for (QLineEdit *editor : m_table->viewport()->findChildren<QLineEdit *>()) {
            if (editor->isVisible()) {
                QMetaObject::invokeMethod(m_table, "commitData", Q_ARG(QWidget *, editor));
                QMetaObject::invokeMethod(m_table, "closeEditor", Q_ARG(QWidget *, editor),
                                          Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
            }
        }
    }
    // Asked only after the cell editor has been closed: taking over its text runs updateStatus,
    // which turns the button off when the new name is empty or a duplicate.
    if (isBusy() || !map || !plan || !yesButton()->isEnabled())
        return false;

    const DataRoute route = currentRoute();
    const QJsonObject routeCard = currentCard();
    // The plan was made for this slave and this map file. Both are remembered so that the edit can
    // tell whether the live card still has them.
    const int snapshotSlave = cardModbusSlaveAddress(projectRoot(project), route.cardId);
    const QString snapshotMapFile =
        cardModbusMapFile(routeCard.value(QLatin1String("properties")).toObject(), route.endpoint);
    bool stale = false;
    bool changed = false;
    QString error;
    QStringList names;
    const QJsonArray snapshotPoints = project.logic.value(QLatin1String("points")).toArray();
    const QJsonObject snapshotEnums = project.enumTables;
    const bool assignFile = !pendingMapFile.isEmpty() && m_saveAs->isEnabled();
    const QString fileToAssign = pendingMapFile;

    // A ticked row and the finished object to store for it. row leads back to the plan and the
    // map, which still have their full length.
    struct Taken
    {
        int row;
        QJsonObject point;
    };
    QList<Taken> taken;
    {
        // Starts with the project's names and grows with each addition, so a clash with an
        // existing point and one between two imported points are caught by the same test.
        QSet<QString> used = existingPointNames;
        for (int row = 0; row < m_table->rowCount(); ++row) {
            const ModbusMapBindRow &r = plan->rows.at(row);
            const bool isChecked = rowChecked(row);
            if (isChecked && r.status == ModbusMapBindStatus::Add) {
                const QString name = rowName(row).trimmed();
                if (name.isEmpty() || used.contains(name)) {
                    error = translateText("数据点名称不能为空或重复");
                    break;
                }
                // The plan names new points only; their objects are made for those imported.
                const QJsonObject point = pointFromMapPoint(QJsonObject(), name, shownPoints.at(row), *map, route);
                used.insert(name);
                taken.append({row, point});
            } else if (isChecked && r.status == ModbusMapBindStatus::Update) {
                taken.append({row, r.point});
            }
        }
    }
    if (error.isEmpty() && !taken.isEmpty()) {
        // The map is validated again with only the points being imported and with their final
        // names and groups, since typed names and a common group are not part of the loaded map. A
        // message in error stops the commit.
        ModbusMap checking = *map;
        checking.points.clear();
        for (const Taken &t : taken) {
            ModbusMapPoint point = map->points.at(t.row);
            point.name = t.point.value(QLatin1String("name")).toString();
            point.group = t.point.value(QLatin1String("group")).toString();
            checking.points << point;
        }
        checking.validate(&error);
    }
    if (!error.isEmpty()) {
        m_summary->setText(error);
        return false;
    }

    QStringList written;
    if (edits.edit) {
        edits.edit(
            [&](Project &p) {
                // The dialog may have been open while the project changed. Updates refer to points
                // by their index, which another insertion or removal would shift, so a difference
                // anywhere in the points or the enum tables makes the plan stale.
                if (p.logic.value(QLatin1String("points")).toArray() != snapshotPoints
                    || p.enumTables != snapshotEnums) {
                    stale = true;
                    return;
                }
                const QJsonObject card = findWidget(p.widgets, route.cardId);
                const QJsonObject props = card.value(QLatin1String("properties")).toObject();
                // The live card must still be there with an offered type, the same endpoint, slave
                // and map file. A card without routes passes only with an empty endpoint, matching
                // the default entry made by fillEndpoints.
                const QStringList keys = cardRoutes(card);
                if (card.isEmpty() || !offeredCardType(card.value(QLatin1String("type")).toString())
                    || (keys.isEmpty() ? !route.endpoint.isEmpty() : !keys.contains(route.endpoint))
                    || cardModbusSlaveAddress(projectRoot(p), route.cardId) != snapshotSlave
                    || cardModbusMapFile(props, route.endpoint) != snapshotMapFile) {
                    stale = true;
                    return;
                }
                QJsonArray points = p.logic.value(QLatin1String("points")).toArray();
                QStringList takenNames;
                for (const Taken &t : taken) {
                    const ModbusMapBindRow &r = plan->rows.at(t.row);
                    // Additions go to the end, so they do not shift the positions that later
                    // updates refer to.
                    if (r.status == ModbusMapBindStatus::Add)
                        points.append(t.point);
                    else
                        points.replace(int(r.pointIndex), t.point);
                    takenNames << t.point.value(QLatin1String("name")).toString();
                }
                // Done before the points are stored: if the file cannot be assigned, the edit ends
                // with the project's points untouched, as they have been changed only in the local
                // array so far.
                if (assignFile) {
                    changed = assignCardModbusMapFile(p, routeCard, route, fileToAssign);
                    if (!changed) {
                        stale = true;
                        return;
                    }
                }
                // Reached when only a file was assigned. changed is already true then, so commit
                // still succeeds.
                if (taken.isEmpty())
                    return;
                QJsonObject logic = p.logic;
                logic.insert(QStringLiteral("points"), points);
                p.logic = logic;
                QStringList groups;
                groups.reserve(taken.size());
                for (const Taken &t : taken)
                    groups << t.point.value(QLatin1String("group")).toString();
                addDataPointGroups(p, groups);
                // Only the tables that the points of this commit name are written: a point left
                // out, or one outside the map, that names the same table keeps what it has.
                for (const Taken &t : taken) {
                    const QString table = t.point.value(QLatin1String("enumTable")).toString();
                    if (!table.isEmpty() && plan->enumTables.contains(table))
                        p.enumTables.insert(table, plan->enumTables.value(table));
                }
                // Set last, so a return further up leaves it empty and no point is reported as
                // imported.
                written = takenNames;
            },
            mergeKey);
    }
    if (stale) {
        // Takes the current project and works out the preview again. If the route still names the
        // same map file, the loaded table, the typed names and the ticks survive. The dialog stays
        // open so that the user can look at the new comparison.
        reloadProject(route);
        if (blockingMessage.isEmpty())
            m_summary->setText(translateText("工程已变化，请重新核对预览"));
        return false;
    }
    importedNames = written;
    // Assigning a file alone counts as success. If neither that nor a point was written, for
    // instance because no edit function is set, the dialog stays open.
    return changed || !importedNames.isEmpty();
}

// Saves the loaded map as JSON and makes the route name the new file. The card is taken from the
// dialog's copy, and if it cannot be updated in the live project, the project is reloaded; the
// file itself has been written by then.
void ModbusImportDialog::saveAsStandardMap()
{
    if (!map)
        return;
    const QString path = saveModbusMapFile(*map, project.baseDirectory(), this, false);
    const QJsonObject card = currentCard();
    if (path.isEmpty() || card.isEmpty())
        return;
    const DataRoute route = currentRoute();
    bool found = false;
    if (edits.edit)
        edits.edit([&](Project &p) { found = assignCardModbusMapFile(p, card, route, path); }, mergeKey);
    if (!found) {
        reloadProject(route);
        m_summary->setText(translateText("工程已变化，请重新核对预览"));
        return;
    }
    // Repeats the change in the dialog's own copy. Otherwise commit would find another map file on
    // the live card than on its own, and take the dialog's edit for a change from outside.
    assignCardModbusMapFile(project, card, route, path);
    const int index = m_card->currentIndex();
    // currentMapFile and commit read the card from this list, so it has to follow the changed
    // widget.
    if (index >= 0 && index < cards.size())
        cards[index] = findWidget(project.widgets, route.cardId);
    // The route now names the file just saved. A JSON map picked earlier must not replace it when
    // the points are imported.
    pendingMapFile.clear();
    updateStatus();
}

} // namespace

// Scale 0.1, offset -40 and unit "°C" give "×0.1 −40 · °C". A scale of 1 and an offset of 0 are
// left out, so a point with neither conversion, unit nor enum table gives an empty text.
QString modbusConversionText(const ModbusMapPoint &point)
{
    QString scaling;
    if (!(point.scale == 1.0))
        scaling = QStringLiteral("×") + shortNumber(point.scale);
    if (point.offset != 0.0) {
        if (!scaling.isEmpty())
            scaling += QLatin1Char(' ');
        // The sign is written separately, with the typographic minus for negative offsets, so the
        // number after it has to be the magnitude.
        scaling += (point.offset < 0 ? QString(QChar(0x2212)) : QStringLiteral("+")) + shortNumber(std::fabs(point.offset));
    }
    QStringList parts;
    if (!scaling.isEmpty())
        parts << scaling;
    if (!point.unit.isEmpty())
        parts << point.unit;
    if (!point.enumTable.isEmpty())
        parts << translateText("枚举: %1").arg(point.enumTable);
    return parts.join(QStringLiteral(" · "));
}

// Returns the names of the points written. The list is empty after a cancel, but also after an
// import that only assigned a map file, so an empty list does not prove that the project is
// unchanged.
QStringList importModbusPoints(const ProjectEdits &edits, const DataRoute &route, QWidget *parent)
{
    QPointer<ModbusImportDialog> dialog = new ModbusImportDialog(edits, route, dialogParentWindow(parent));
    // The dialog can be deleted along with its parent while exec is running; the QPointer is then
    // null, and neither the result is read nor anything deleted twice.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    QStringList names;
    if (accepted)
        names = dialog->importedNames;
    delete dialog;
    return names;
}

// Both functions are reached through this one object, returned by reference, so they can be
// replaced in one place without touching the code that opens a file dialog. selectedFilter goes in
// as the preselected filter and comes back as the one chosen.
MapFileDialogs &mapFileDialogs()
{
    static MapFileDialogs dialogs{
        [](QWidget *parent, const QString &caption, const QString &start, const QString &filter) {
            return QFileDialog::getOpenFileName(parent, caption, start, filter);
        },
        [](QWidget *parent, const QString &caption, const QString &start, const QString &filters,
           QString *selectedFilter) {
            return QFileDialog::getSaveFileName(parent, caption, start, filters, selectedFilter);
        }};
    return dialogs;
}

} // namespace vtl
