// The record-list dialog: a table of a property's records (options, colour ranges, record
// columns, TCP targets and any other list with columns), checked before it closes and
// committed as one undo step to the item it was opened for.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/can/tcptarget.h"
#include "core/catalog/colorrange.h"
#include "core/catalog/propdef.h"
#include "core/parsing/parser.h"
#include "core/i18n/translator.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/hmiwidget.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/connectionchoices.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertylookups.h"
#include "studio/property/propertywidgets.h"

#include <QVBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidgetItem>

namespace vtl {

namespace {

using Columns = QList<QPair<QString, QString>>;

// Returns -1 for a column the property does not define. Callers either test for it or clamp it to
// 0 before using it as an index.
int columnOf(const Columns &columns, const QString &key)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).first == key)
            return i;
    }
    return -1;
}

// A cell without an item reads as empty text, so callers need no null test.
QString recordCellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *cell = table->item(row, column);
    return cell ? cell->text() : QString();
}

// Shows the cell's colour text as its decoration. The comparison also ends a loop: setData raises
// itemChanged, whose handler calls this again, and the second call finds both colours equal and
// writes nothing.
void updateSwatch(QTableWidgetItem *cell)
{
    const QColor colour(cell->text().trimmed());
    if (cell->data(Qt::DecorationRole).value<QColor>() != colour)
        cell->setData(Qt::DecorationRole, colour);
}

// Empty text hides the label, so a single call both reports a problem and clears the last one.
void showProblem(ProblemLabel *label, const QString &text)
{
    label->setProblemText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// Reads the table back in its visible order, with cell text trimmed. The acceptance checks and the
// commit both use it, so what was checked is what is stored.
QJsonArray recordRowsToJson(const QTableWidget *table, const Columns &columns, bool tcpTargets)
{
    QJsonArray records;
    for (int row = 0; row < table->rowCount(); ++row) {
        QJsonObject record;
        for (int column = 0; column < columns.size(); ++column) {
            const QString key = columns.at(column).first;
            const QString text = recordCellText(table, row, column).trimmed();
            // An empty map file is left out of the record instead of being stored as an empty
            // string. Other empty cells keep their key.
            if (key == QLatin1String("modbusMapFile") && text.isEmpty())
                continue;
            // Target ports become JSON numbers, while other values stay text. "502" gives 502, and
            // text that is no whole number, such as "80a", gives 0, so the later check sees a
            // number in either case.
            if (tcpTargets && key == QLatin1String("port")) {
                bool ok = false;
                const int port = text.toInt(&ok, 10);
                record.insert(key, ok ? port : 0);
                continue;
            }
            record.insert(key, text);
        }
        records.append(record);
    }
    return records;
}

// Adds the record as the last row. Each cell carries source, the record's index when the dialog
// opened, or -1 for a row added since; this is how a record is recognised after moves.
void appendRecordRow(QTableWidget *table, const Columns &columns, const QJsonValue &record, int source)
{
    const QJsonObject object = record.toObject();
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < columns.size(); ++column) {
        auto *cell = new QTableWidgetItem(jsonValueText(object.value(columns.at(column).first)));
        cell->setData(Qt::UserRole, source);
        table->setItem(row, column, cell);
    }
}

// Swaps the current row with its neighbour, step being -1 or 1. With no current row, or at either
// end of the table, nothing happens.
void moveRecordRow(QTableWidget *table, int step)
{
    const int row = table->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= table->rowCount())
        return;
    // The items themselves change places, so their source index and colour swatch travel with the
    // text. Both must be taken out before being set, since a table cell owns its item. Blocked
    // signals keep half-swapped rows from the change handlers.
    const QSignalBlocker blocker(table);
    for (int column = 0; column < table->columnCount(); ++column) {
        QTableWidgetItem *from = table->takeItem(row, column);
        QTableWidgetItem *to = table->takeItem(target, column);
        table->setItem(row, column, to);
        table->setItem(target, column, from);
    }
    // The selection follows the moved record, so repeated clicks carry the same one further.
    table->setCurrentCell(target, 0);
}

// Suggests the mode for a card: its present one if that is already Modbus, otherwise TCP for a
// TcpConfigCard and "modbus" for other types. An unknown card id also ends with "modbus" unless
// its resolved parser is a Modbus mode.
QString modbusModePreset(const Project *project, const QJsonArray &widgets, const QString &cardId)
{
    const QJsonObject card = findWidgetObject(widgets, cardId);
    const QString mode = resolveCardParser(project, card.value(QLatin1String("properties")).toObject()).parseMode;
    if (isModbusMode(mode))
        return mode;
    return card.value(QLatin1String("type")).toString() == QLatin1String("TcpConfigCard") ? QStringLiteral("modbus_tcp")
                                                                                          : QStringLiteral("modbus");
}

// Builds the table and its buttons from the property's columns, then opens the dialog without
// waiting for it. The answer arrives through signals after this method has returned, so those
// handlers capture their values by copy.
void PropertyEditor::editPropertyRows(const PropDef &definition)
{
    if (!item || definition.columns.isEmpty())
        return;
    EditGuard guard(this);
    const QString key = definition.key;
    const Columns columns = definition.columns;
    const bool options = key == QLatin1String("options");
    const bool colourRanges = key == QLatin1String("colorRanges");
    const bool tcpTargets = key == QLatin1String("tcpTargets");
    // The selection can move while the dialog is open. Remembering the item here lets the result
    // be dropped instead of written to another item.
    const QPointer<CanvasItem> shown(item);
    // The list as it stood at opening, handed to commitCardRoutes later together with the new one.
    const QJsonValue stored = item->properties().value(key);
    // The selected option at opening, needed to find it again after rows have moved; -1 for
    // properties other than options.
    const int openedIndex = options ? int(propertyNumber(item->property(QStringLiteral("currentIndex")), 0)) : -1;
    const QJsonValue portValue = item->property(QStringLiteral("defaultPort"));
    // New targets start with the card's default port if it is a number, and with 8080 otherwise.
    const int defaultPort = portValue.isDouble() ? portValue.toInt() : 8080;
    const bool pointMode = key == QLatin1String("recordColumns")
        && jsonValueText(item->property(QStringLiteral("recordSource"))) == QLatin1String("points");
    // Stays empty outside point mode, and the acceptance check takes an empty list to mean any
    // name will do. In point mode it holds the project's points and "@time".
    QStringList allowed;
    if (pointMode)
        allowed = projectPointNames(project) << QStringLiteral("@time");
    // Map files are stored relative to this folder: the project's, or the one known to the item's
    // widget when there is no project.
    const QString baseFolder = project ? project->baseDirectory()
                                       : (item->widget() ? item->widget()->baseDirectory() : QString());

    auto *dialog = new AppDialog(translateString(definition.label), window());
    dialog->setObjectName(QStringLiteral("recordListDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContentSize(tcpTargets ? QSize(800, 650) : QSize(560, 430));
    QWidget *content = dialog->widget();
    if (colourRanges || tcpTargets) {
        auto *note = new SableQt::BodyLabel(colourRanges ? tr("下限包含本值，按升序填写。首行下限留空可覆盖更低的数值。")
                                                         : tr("留空时，卡片使用单连接模式。"),
                                            content);
        note->setWordWrap(true);
        dialog->viewLayout()->addWidget(note);
    }

    auto *table = new SableQt::TableWidget(content);
    table->setObjectName(key + QStringLiteral("Rows"));
    setupTableView(table, tcpTargets ? 32 : 38);
    table->setColumnCount(int(columns.size()));
    QStringList headers;
    for (const auto &column : columns)
        headers << translateString(column.second);
    // The first column then holds project points instead of free field names. It exists, because a
    // definition without columns was turned away at the start.
    if (pointMode)
        headers[0] = tr("工程数据点");
    table->setHorizontalHeaderLabels(headers);
    if (key == QLatin1String("recordColumns")) {
        QStringList candidates = allowed;
        QHash<QString, QString> pointLabels;
        if (pointMode) {
            if (project) {
                for (const QJsonValue &point : project->logic.value(QLatin1String("points")).toArray())
                    pointLabels.insert(jsonValueText(point[QLatin1String("name")]), pointChoiceLabel(point.toObject()));
            }
        } else {
            const QString source = jsonValueText(item->property(QStringLiteral("sourceCardId")));
            candidates = sourceKeySuggestions(project, currentWidgetArray(project, scene), source, false);
            // Removed first and then appended, so "@time" is listed once and comes last whether or
            // not the suggestions had it.
            candidates.removeAll(QStringLiteral("@time"));
            candidates << QStringLiteral("@time");
        }
        table->setItemDelegateForColumn(0, new RecordFieldDelegate(candidates, pointLabels, table));
    }
    QHeaderView *header = table->horizontalHeader();
    if (tcpTargets) {
        // The address takes the spare width, while name, port and map file get fixed starting
        // widths that the user can drag.
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setSectionResizeMode(columnOf(columns, QStringLiteral("host")), QHeaderView::Stretch);
        table->setColumnWidth(columnOf(columns, QStringLiteral("name")), 160);
        table->setColumnWidth(columnOf(columns, QStringLiteral("port")), 90);
        // Room for a relative map path beside the stretching address.
        if (const int map = columnOf(columns, QStringLiteral("modbusMapFile")); map >= 0)
            table->setColumnWidth(map, 200);
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    const QJsonArray records = propertyValue(definition).toArray();
    for (int i = 0; i < records.size(); ++i)
        appendRecordRow(table, columns, records.at(i), i);
    dialog->viewLayout()->addWidget(table, 1);

    auto *buttons = new QHBoxLayout();
    // This lambda borrows the locals by reference, so it is for use while the dialog is being
    // built and must not be kept in a connection.
    const auto addButton = [&](const QString &text, const QString &name) {
        auto *button = new SableQt::PushButton(text, content);
        button->setObjectName(name);
        buttons->addWidget(button);
        return button;
    };
    QPushButton *add = addButton(tr("添加"), QStringLiteral("addRecord"));
    QPushButton *remove = addButton(tr("删除所选"), QStringLiteral("removeRecord"));
    QPushButton *up = addButton(tr("上移"), QStringLiteral("moveRecordUp"));
    QPushButton *down = addButton(tr("下移"), QStringLiteral("moveRecordDown"));
    // These three buttons exist for their own property alone. The null pointer later decides
    // whether the matching handler is connected.
    QPushButton *colour = colourRanges ? addButton(tr("选择颜色"), QStringLiteral("pickRecordColor")) : nullptr;
    QPushButton *mapFile = tcpTargets ? addButton(tr("选择点表文件…"), QStringLiteral("chooseTargetMapFile")) : nullptr;
    QPushButton *batch = tcpTargets ? addButton(tr("批量填地址…"), QStringLiteral("tcpBatchEndpoints")) : nullptr;
    buttons->addStretch(1);
    dialog->viewLayout()->addLayout(buttons);
    auto *problem = new ProblemLabel(content);
    problem->setObjectName(QStringLiteral("recordProblem"));
    problem->hide();
    dialog->viewLayout()->addWidget(problem);

    const int colourColumn = colourRanges ? columnOf(columns, QStringLiteral("color")) : -1;
    if (colourColumn >= 0) {
        // The rows were filled before the handler below is connected, so their swatches are set
        // here once.
        for (int row = 0; row < table->rowCount(); ++row) {
            if (QTableWidgetItem *cell = table->item(row, colourColumn))
                updateSwatch(cell);
        }
        connect(table, &QTableWidget::itemChanged, table, [colourColumn](QTableWidgetItem *cell) {
            if (cell->column() == colourColumn)
                updateSwatch(cell);
        });
    }

    connect(add, &QAbstractButton::clicked, table, [=] {
        QJsonObject record;
        if (colourRanges)
            record.insert(QStringLiteral("color"), QStringLiteral("#008040"));
        if (tcpTargets)
            record.insert(QStringLiteral("port"), defaultPort);
        // The source of -1 matches no opened index, so a new row is not mistaken for the option
        // that was selected before.
        appendRecordRow(table, columns, record, -1);
        const int row = table->rowCount() - 1;
        const int column = tcpTargets ? std::max(0, columnOf(columns, QStringLiteral("host"))) : 0;
        // Lays out the new row first, so that scrolling to it and opening its editor work with its
        // real position.
        table->doItemsLayout();
        table->setCurrentCell(row, column);
        table->scrollToItem(table->item(row, column));
        table->editItem(table->item(row, column));
    });
    connect(remove, &QAbstractButton::clicked, table, [table] {
        // Without a current row currentRow is -1, and the click does nothing.
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    connect(up, &QAbstractButton::clicked, table, [table] { moveRecordRow(table, -1); });
    connect(down, &QAbstractButton::clicked, table, [table] { moveRecordRow(table, 1); });
    if (colour) {
        connect(colour, &QAbstractButton::clicked, table, [=] {
            QTableWidgetItem *cell = table->currentRow() >= 0 ? table->item(table->currentRow(), colourColumn) : nullptr;
            if (!cell)
                return;
            const QColor chosen = pickColor(QColor(cell->text().trimmed()), tr("选择颜色"), dialog);
            // Setting the text raises itemChanged, which refreshes the swatch, so it is not
            // touched here.
            if (chosen.isValid())
                cell->setText(chosen.name());
        });
    }
    if (mapFile) {
        const int mapColumn = columnOf(columns, QStringLiteral("modbusMapFile"));
        connect(mapFile, &QAbstractButton::clicked, table, [=] {
            QTableWidgetItem *cell = table->currentRow() >= 0 ? table->item(table->currentRow(), mapColumn) : nullptr;
            if (!cell)
                return;
            // The table can be destroyed while the file dialog is open, so it is tested before it
            // is used again.
            const QPointer<QTableWidget> alive(table);
            const QString chosen = panelDialogs().openFileName(
                dialog, tr("选择点表文件…"), QDir(baseFolder).absoluteFilePath(cell->text().trimmed()),
                tr("JSON 点表 (*.mbmap.json *.json)"));
            // The cell is written if it is still the current row's map cell; comparing pointers
            // does not touch a deleted item. With the base folder "/p", the file "/p/maps/a.json"
            // is stored as "maps/a.json".
            if (!chosen.isEmpty() && alive && alive->item(alive->currentRow(), mapColumn) == cell)
                cell->setText(QDir(baseFolder).relativeFilePath(QFileInfo(chosen).absoluteFilePath()));
        });
    }
    if (batch) {
        connect(batch, &QAbstractButton::clicked, table, [=] {
            auto *batchDialog = new AppDialog(tr("批量填地址"), dialog);
            batchDialog->setObjectName(QStringLiteral("tcpBatchEndpointDialog"));
            batchDialog->setAttribute(Qt::WA_DeleteOnClose);
            batchDialog->setContentSize(QSize(488, 510));
            QWidget *batchContent = batchDialog->widget();
            auto *hint = new SableQt::BodyLabel(tr("每行填写一个主机名或 IP 地址。"), batchContent);
            hint->setWordWrap(true);
            batchDialog->viewLayout()->addWidget(hint);
            auto *addresses = new SableQt::PlainTextEdit(batchContent);
            addresses->setObjectName(QStringLiteral("tcpBatchAddresses"));
            addresses->setAccessibleName(tr("地址"));
            batchDialog->viewLayout()->addWidget(addresses, 1);
            auto *portRow = new QHBoxLayout();
            portRow->setSpacing(12);
            auto *portLabel = new SableQt::BodyLabel(tr("统一端口"), batchContent);
            auto *port = new SableQt::SpinBox(batchContent);
            port->setObjectName(QStringLiteral("tcpBatchPort"));
            port->setRange(1, 65535);
            // A stored default port may lie outside the range of the box: 0 becomes 1 and 70000
            // becomes 65535.
            port->setValue(std::clamp(defaultPort, 1, 65535));
            portLabel->setBuddy(port);
            portRow->addWidget(portLabel);
            portRow->addWidget(port, 1);
            batchDialog->viewLayout()->addLayout(portRow);
            auto *batchProblem = new ProblemLabel(batchContent);
            batchProblem->setObjectName(QStringLiteral("tcpBatchProblem"));
            batchProblem->hide();
            batchDialog->viewLayout()->addWidget(batchProblem);
            const QPointer<QTableWidget> records(table);
            // Returning false keeps the batch dialog open. The table gains rows after the whole
            // list has passed, so a bad address adds none of them.
            batchDialog->setAcceptCheck([=] {
                if (!records)
                    return false;
                // The new addresses are checked together with the rows already present, as one
                // list. With 3 rows and 2 addresses it has 5 entries, existing is 3, and entries 3
                // and 4 are appended to the table.
                QJsonArray all = recordRowsToJson(records, columns, true);
                const int existing = int(all.size());
                QList<QString> hosts;
                for (const QString &line : addresses->toPlainText().split(QLatin1Char('\n'))) {
                    const QString host = line.trimmed();
                    // Blank lines are skipped. If nothing else was typed, hosts stays empty and
                    // the user is asked for an address.
                    if (host.isEmpty())
                        continue;
                    hosts << host;
                    all.append(QJsonObject{{QStringLiteral("host"), host}, {QStringLiteral("port"), port->value()}});
                }
                QString text;
                if (hosts.isEmpty())
                    text = tr("请先填写地址。");
                else
                    parseTcpTargets(all, &text);
                showProblem(batchProblem, text);
                if (!text.isEmpty())
                    return false;
                for (int i = existing; i < all.size(); ++i)
                    appendRecordRow(records, columns, all.at(i), -1);
                const int hostColumn = std::max(0, columnOf(columns, QStringLiteral("host")));
                // Shows the first added row. It exists, because an empty host list was refused
                // above.
                records->setCurrentCell(existing, hostColumn);
                records->scrollToItem(records->item(existing, hostColumn));
                return true;
            });
            // One batch dialog at a time: the button stays off until that dialog finishes, whether
            // accepted or rejected.
            batch->setEnabled(false);
            const QPointer<QPushButton> batchButton(batch);
            connect(batchDialog, &QDialog::finished, batch, [batchButton] {
                if (batchButton)
                    batchButton->setEnabled(true);
            });
            // The record dialog ending first ends the batch dialog unanswered.
            const QPointer<AppDialog> inner(batchDialog);
            connect(dialog, &QDialog::finished, batchDialog, [inner] {
                if (inner)
                    inner->reject();
            });
            // The record dialog can also be destroyed without having finished. Then the batch
            // dialog is hidden and removed without an answer, and the guarded pointer covers the
            // case that it has already gone.
            connect(dialog, &QObject::destroyed, batchDialog, [inner] {
                if (inner) {
                    inner->hide();
                    inner->deleteLater();
                }
            });
            batchDialog->open();
            addresses->setFocus();
        });
    }

    // Decides whether the record dialog may close. Colour ranges and TCP targets are judged by
    // their own parsers, whose error text is shown; other lists need a filled first column in each
    // row.
    dialog->setAcceptCheck([=] {
        const QJsonArray rowsJson = recordRowsToJson(table, columns, tcpTargets);
        if (colourRanges || tcpTargets) {
            QString text;
            if (colourRanges)
                parseColorRanges(rowsJson, &text);
            else
                parseTcpTargets(rowsJson, &text);
            showProblem(problem, text);
            return text.isEmpty();
        }
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString first = recordCellText(table, row, 0).trimmed();
            // In point mode the name must also be one of the allowed points, so a point that is
            // not in the project is refused.
            if (!first.isEmpty() && (allowed.isEmpty() || allowed.contains(first)))
                continue;
            showProblem(problem, pointMode ? tr("请为第 %1 行选择工程数据点或 @time").arg(row + 1)
                                           : tr("请填写第 %1 行的名称或来源字段").arg(row + 1));
            // Moves to the first failing row, the one the message counts from 1.
            table->setCurrentCell(row, 0);
            return false;
        }
        showProblem(problem, QString());
        return true;
    });

    // Writes the result back, unless the item has gone or another one is selected by now.
    connect(dialog, &QDialog::accepted, this, [=] {
        if (!shown || shown != item)
            return;
        if (options) {
            int index = 0;
            if (openedIndex >= 0) {
                // Finds the row that holds the option selected at opening. If option 2 was moved
                // up to row 1 the index becomes 1; if it was removed the index stays 0, the first
                // option.
                for (int row = 0; row < table->rowCount(); ++row) {
                    const QTableWidgetItem *cell = table->item(row, 0);
                    if (cell && cell->data(Qt::UserRole).toInt() == openedIndex)
                        index = row;
                }
            }
            item->setProperty(QStringLiteral("currentIndex"), index);
        }
        const QJsonArray result = recordRowsToJson(table, columns, tcpTargets);
        if (tcpTargets) {
            // After the dialog has gone: the route review opens a dialog of its own.
            QMetaObject::invokeMethod(
                this,
                [this, shown, result, stored] {
                    // Runs from the event loop, when the selection may have changed again, so the
                    // item is tested a second time.
                    if (shown && shown == item)
                        commitCardRoutes(QStringLiteral("tcpTargets"), result, stored);
                },
                Qt::QueuedConnection);
            return;
        }
        // The row's button shows the number of records. The property may have no such button, in
        // which case the cast gives null and the text is skipped.
        if (auto *button = qobject_cast<QPushButton *>(rows.value(key).editor))
            button->setText(tr("编辑（%1 项）").arg(result.size()));
        applyProperty(key, result, QString());
    });
    dialog->open();
}

} // namespace vtl
