/*
 * Shows a project's frame templates in a table and runs the actions on them. The buttons, the
 * double click and the reload work through one small set of shared parts, copied into each
 * closure. An action takes the current row's id, reads the project anew, sends its change through
 * the edit callback and refills the table. Deleting is refused while the project's serial settings
 * or a widget still refer to the template.
 */
#include "studio/templates/frametemplatelibrary.h"

#include "core/i18n/translator.h"
#include "core/project/frametemplates.h"
#include "gui/tablelook.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/view/itemviews.h"
#include "studio/templates/templatechoices.h"
#include "studio/templates/templateedits.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QUuid>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Stops at the first widget that receives or sends with the template. A widget without children
// yields an empty array, which ends the recursion.
bool treeUses(const QJsonArray &widgets, const QString &id)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        if (receiveTemplateIds(properties).contains(id) || sendTemplateIds(properties).contains(id))
            return true;
        if (treeUses(widget.value(QLatin1String("children")).toArray(), id))
            return true;
    }
    return false;
}

// What the actions share; the pointers go null when the library goes during a modal edit.
struct LibraryParts
{
    ProjectEdits edits;
    QPointer<SableQt::TableWidget> table;
    QPointer<SableQt::PushButton> editButton;
    QPointer<SableQt::PushButton> deleteButton;
    QPointer<SableQt::CaptionLabel> hint;

    // The id is stored as user data on the item in column 0. Without a current row there is no
    // item, and the result is empty.
    QString currentId() const
    {
        if (!table)
            return QString();
        const QTableWidgetItem *item = table->item(table->currentRow(), 0);
        return item ? item->data(Qt::UserRole).toString() : QString();
    }

    // Clearing the hint here makes a refused deletion's message last until the selection changes
    // or the table is refilled.
    void updateButtons() const
    {
        if (!table)
            return;
        const bool current = !currentId().isEmpty();
        editButton->setEnabled(current);
        deleteButton->setEnabled(current);
        hint->clear();
    }

    void fill(const QString &selectId) const
    {
        if (!table || !edits.current)
            return;
        const QJsonObject templates = edits.current().frameTemplates;
        // Rewriting rows would otherwise report selection changes halfway through. As those
        // signals are blocked, the buttons are updated by hand at the end.
        const QSignalBlocker blocker(table.data());
        const QStringList ids = templateIdsByName(templates);
        table->setRowCount(int(ids.size()));
        int selectRow = -1;
        for (int row = 0; row < ids.size(); ++row) {
            const QString &id = ids.at(row);
            const std::optional<FrameTemplate> record = frameTemplate(templates, id);
            // Items are created once per row and reused by later fills. Both columns are set
            // together, so checking the first is enough.
            if (!table->item(row, 0)) {
                table->setItem(row, 0, new QTableWidgetItem());
                table->setItem(row, 1, new QTableWidgetItem());
            }
            table->item(row, 0)->setText(record ? record->name : QString());
            table->item(row, 0)->setData(Qt::UserRole, id);
            table->item(row, 1)->setText(frameFormatSummary(record ? record->parser : QString()));
            if (id == selectId)
                selectRow = row;
        }
        if (selectRow >= 0) {
            table->setCurrentCell(selectRow, 0);
        } else {
            // The current row has to be dropped explicitly, because rows are rewritten in place.
            // If row 1 of three is deleted, the template from row 2 moves into row 1, which would
            // otherwise still be current and become the target of the next action.
            table->setCurrentIndex(QModelIndex());
            table->clearSelection();
        }
        updateButtons();
    }
};

} // namespace

bool isFrameTemplateInUse(const Project &project, const QString &templateId)
{
    return project.serial.value(QLatin1String("receiveFrameTemplateId")).toString() == templateId
        || treeUses(project.widgets, templateId);
}

FrameTemplateLibrary::FrameTemplateLibrary(const ProjectEdits &edits, QWidget *parent,
                                           const LinkParser::Format &defaultFormat)
    : QWidget(parent)
{
    auto *table = new SableQt::TableWidget(this);
    table->setObjectName(QStringLiteral("projectFrameTemplates"));
    setupTableView(table, 36);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({translateText("模板名称"), translateText("帧格式")});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *add = new SableQt::PushButton(translateText("新建模板…"), this);
    add->setObjectName(QStringLiteral("addProjectFrameTemplate"));
    auto *edit = new SableQt::PushButton(translateText("编辑所选"), this);
    edit->setObjectName(QStringLiteral("editProjectFrameTemplate"));
    auto *remove = new SableQt::PushButton(translateText("删除所选"), this);
    remove->setObjectName(QStringLiteral("removeProjectFrameTemplate"));
    auto *hint = new SableQt::CaptionLabel(this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(add, 0);
    buttons->addWidget(edit, 0);
    buttons->addWidget(remove, 0);
    buttons->addWidget(hint, 1);
    layout->addLayout(buttons);

    // Built after the widgets, since it takes pointers to them. The closures below hold copies of
    // it.
    const LibraryParts parts{edits, table, edit, remove, hint};
    m_reload = [parts](const QString &templateId) {
        // An empty id is replaced by the current one before the fill starts to rewrite the rows.
        parts.fill(templateId.isEmpty() ? parts.currentId() : templateId);
    };

    // Edits the template of that id; an empty id means a new template, which gets its UUID before
    // the editor opens. Cancelling leaves the project untouched.
    const auto editTemplate = [parts, defaultFormat, self = QPointer<QWidget>(this)](QString id) {
        if (!parts.edits.current || !parts.edits.edit || !self)
            return;
        if (id.isEmpty())
            id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // If the library is shown inside a modal dialog, the editor must open on top of that
        // dialog, not on a window it blocks.
        QWidget *parent = QApplication::activeModalWidget();
        if (!parent)
            parent = self->window();
        // The snapshot stays as it was while the editor changes the working copy; the difference
        // between the two is what the user edited.
        const Project snapshot = parts.edits.current();
        Project working = snapshot;
        if (!editProjectFrameTemplate(working, id, defaultFormat,
                                      translateText("引用此模板的接收和发送共用这份定义。"), std::nullopt, parent))
            return;
        // Lands only what the edit changed, so that changes made meanwhile are kept.
        parts.edits.edit([snapshot, working](Project &project) { project.mergeChanges(snapshot, working); },
                         QString());
        // Selects the edited or new template. The fill does nothing if the table went away while
        // the editor was open.
        parts.fill(id);
    };

    QObject::connect(table, &QTableWidget::itemSelectionChanged, this, [parts] { parts.updateButtons(); });
    QObject::connect(table, &QTableWidget::cellDoubleClicked, this,
                     [parts, editTemplate](int, int) { editTemplate(parts.currentId()); });
    QObject::connect(add, &QPushButton::clicked, this, [editTemplate] { editTemplate(QString()); });
    QObject::connect(edit, &QPushButton::clicked, this, [parts, editTemplate] {
        const QString id = parts.currentId();
        // Needed because an empty id would start a new template instead.
        if (!id.isEmpty())
            editTemplate(id);
    });
    QObject::connect(remove, &QPushButton::clicked, this, [parts] {
        const QString id = parts.currentId();
        if (id.isEmpty() || !parts.edits.current || !parts.edits.edit)
            return;
        // Checked against the project as it is at the click, so a reference added since the last
        // fill counts too.
        if (isFrameTemplateInUse(parts.edits.current(), id)) {
            parts.hint->setText(translateText("此模板正在使用，请先更改引用它的设置。"));
            return;
        }
        parts.edits.edit([id](Project &project) { project.frameTemplates.remove(id); }, QString());
        // Nothing is selected afterwards, which also disables the edit and delete buttons.
        parts.fill(QString());
    });

    // Comes last, because it calls the closure set above. The table is still empty, so the first
    // fill selects nothing.
    reload(QString());
}

FrameTemplateLibrary::~FrameTemplateLibrary() = default;

void FrameTemplateLibrary::reload(const QString &templateId)
{
    m_reload(templateId);
}

// With a parent, Qt's object tree owns the returned widget; without one, the caller does.
FrameTemplateLibrary *createFrameTemplateLibrary(const ProjectEdits &edits, QWidget *parent,
                                                 const LinkParser::Format &defaultFormat)
{
    return new FrameTemplateLibrary(edits, parent, defaultFormat);
}

} // namespace vtl
