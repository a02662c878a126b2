// The project form, shown while no widget is selected: application name and icon, canvas
// and grid, the way into the project data, the shared bit profiles and the default receive
// format. Every change is written into the project and announced at once.
#include "studio/property/propertyeditor.h"

#include "core/project/project.h"
#include "gui/dialoghelpers.h"
#include "gui/fieldhelp.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/menu/roundmenu.h"
#include "studio/property/propertylookups.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <functional>

namespace vtl {

namespace {

// The order is the order of the chooser's entries, and the first one is also what the chooser
// shows for a stored mode that is not in the list.
const QStringList &defaultParseModes()
{
    static const QStringList modes{LinkParser::kModeLine, LinkParser::kModeHex, LinkParser::kModeModbus,
                                   LinkParser::kModeModbusTcp, LinkParser::kModeModbusAscii};
    return modes;
}

} // namespace

// With the project in /work/line, /work/line/img/a.png is stored as img/a.png, while
// /work/other/a.png would become ../other/a.png and so keeps its full path. A project that was
// never saved has no directory to relate to, so the chosen path is kept as it is.
QString storedProjectPath(const Project &project, const QString &chosen)
{
    if (project.filePath.isEmpty())
        return chosen;
    const QString relative = QDir(project.baseDirectory()).relativeFilePath(chosen);
    // Another drive has no relative path: it comes back absolute.
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        return chosen;
    return relative;
}

// Without a project the form stays empty. The handlers below read the project member when they run
// instead of capturing the pointer, and test it again, since setProject may have replaced or
// cleared it after the form was built.
void PropertyEditor::buildProjectForm()
{
    if (!project)
        return;
    QFormLayout *section = addSection(tr("项目"));

    auto *name = new SableQt::LineEdit(form);
    name->setText(project->appName);
    connect(name, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (building || !project)
            return;
        project->appName = text;
        // Listeners may rebuild the panel while this signal is being sent. The guard makes
        // clearForm keep the old form, and with it the sending field, until the handler has
        // returned.
        EditGuard guard(this);
        Q_EMIT projectSettingsChanged(QStringLiteral("appName"));
    });
    addRow(section, QString(), tr("应用名称"), createAppIconEditor(name));

    // Builds one integer row. The store function writes the number into the project, and mergeKey
    // goes out with the signal to name the setting that changed; store may use the project without
    // a test because the handler has made it.
    const auto numberRow = [&](const QString &label, const QString &mergeKey, int minimum, int maximum, int value,
                               const std::function<void(int)> &store) {
        auto *box = new SableQt::SpinBox(form);
        box->setRange(minimum, maximum);
        // Without this, typing 1200 as the canvas width would already store and announce 120 on
        // the way.
        box->setKeyboardTracking(false);
        // The range comes first, as a spin box clamps to 0 to 99 by default. The connection comes
        // after, so a stored width of 50 is shown as 100 but not written back until the user
        // changes it.
        box->setValue(value);
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, [this, store, mergeKey](int number) {
            if (building || !project)
                return;
            store(number);
            EditGuard guard(this);
            Q_EMIT projectSettingsChanged(mergeKey);
        });
        addRow(section, QString(), label, box);
    };
    numberRow(tr("画布宽度"), QStringLiteral("canvasWidth"), 100, 9999, project->canvasWidth,
              [this](int value) { project->canvasWidth = value; });
    numberRow(tr("画布高度"), QStringLiteral("canvasHeight"), 100, 9999, project->canvasHeight,
              [this](int value) { project->canvasHeight = value; });
    numberRow(tr("网格大小"), QStringLiteral("gridSize"), 1, 100, project->gridSize,
              [this](int value) { project->gridSize = value; });

    auto *dataRow = new QWidget(form);
    auto *dataLayout = new QHBoxLayout(dataRow);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    auto *data = new SableQt::PushButton(dataRow);
    // The caption must not set a minimum width, because the panel has no horizontal scroll bar.
    // The tool tip carries the same text for when the button is too narrow.
    data->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A missing list reads as an empty array and counts 0. The counts are taken while the form is
    // built, so the caption follows later changes only after a rebuild.
    const qsizetype points = project->logic.value(QStringLiteral("points")).toArray().size();
    const qsizetype alarms = project->logic.value(QStringLiteral("alarms")).toArray().size();
    const QString dataText = points > 0 || alarms > 0
                                 ? tr("工程数据与报警（%1 点 · %2 报警）…").arg(QString::number(points), QString::number(alarms))
                                 : tr("工程数据与报警…");
    data->setText(dataText);
    setHintToolTip(data, dataText);
    connect(data, &QAbstractButton::clicked, this, &PropertyEditor::openProjectData);
    dataLayout->addWidget(data, 1);
    QAbstractButton *logicHelp = addFieldHelpButton(HelpTopic::ProjectLogic, dataRow);
    logicHelp->setObjectName(QStringLiteral("propertyHelp_logic"));
    dataLayout->addWidget(logicHelp);
    section->addRow(dataRow);

    buildBitProfilesForm();

    QFormLayout *framing = addSection(tr("默认帧格式"));
    auto *note = new SableQt::CaptionLabel(tr("链路卡片选择“项目设置”时使用"), form);
    note->setWordWrap(true);
    framing->addRow(note);
    addReceiveTemplateRow(framing, QStringLiteral("project.receiveTemplate"), ProjectDefault);
    auto *parser = new SableQt::ComboBox(form);
    parser->addItems(defaultParseModes());
    // A mode outside the list gives index -1, which is raised to 0. The handler is connected
    // afterwards, so showing the first mode does not overwrite the stored one.
    parser->setCurrentIndex(std::max<int>(0, int(defaultParseModes().indexOf(project->serialParseMode()))));
    connect(parser, &SableQt::ComboBox::currentIndexChanged, this, [this, parser] {
        if (building || !project)
            return;
        project->serial.insert(QStringLiteral("parser"), parser->currentText());
        updateRows();
        EditGuard guard(this);
        Q_EMIT projectSettingsChanged(QStringLiteral("parser"));
    });
    addRow(framing, QStringLiteral("parser"), tr("解析模式"), parser, QStringLiteral("receive.framing"));
    // The frame rows get a reader and a writer instead of a config object, so they work on the
    // project's present state. The writer replaces the whole parserConfig, so the config it
    // receives must be complete; a merge key of x is announced as parserConfig.x.
    addFrameRows(
        framing, QString(), [this] { return project ? project->serialParserConfig() : QJsonObject(); },
        [this](const QJsonObject &config, const QString &mergeKey) {
            if (building || !project)
                return;
            project->serial.insert(QStringLiteral("parserConfig"), config);
            updateRows();
            EditGuard guard(this);
            Q_EMIT projectSettingsChanged(QStringLiteral("parserConfig.") + mergeKey);
        });

    auto *hint = new SableQt::CaptionLabel(tr("从左侧拖拽控件到画布；选中控件后在这里编辑属性和数据绑定。"), form);
    hint->setWordWrap(true);
    formLayout->addWidget(hint);
}

// Takes the name field over as a child of the returned widget, so both go with the row. The icon
// is read here once, and a later change shows only after a rebuild.
QWidget *PropertyEditor::createAppIconEditor(SableQt::LineEdit *nameEdit)
{
    auto *box = new QWidget(form);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The name field joins first, so the row's label names it and not the icon button.
    nameEdit->setParent(box);
    auto *button = new SableQt::ToolButton(box);
    button->setObjectName(QStringLiteral("appIconButton"));
    button->setAccessibleName(tr("应用图标"));
    setHintToolTip(button, tr("应用图标"));
    button->setIconSize(QSize(20, 20));
    // An icon file that gives no image ends in the built-in logo, so the button is not left blank.
    QIcon icon = project ? iconFromImageFile(project->iconPath()) : QIcon();
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/vantelo/logo.png"));
    button->setIcon(icon);
    squareToolButton(button, nameEdit);
    layout->addWidget(button);
    layout->addWidget(nameEdit, 1);
    connect(button, &QAbstractButton::clicked, this, [this, button] { showAppIconMenu(button); });
    return box;
}

void PropertyEditor::showAppIconMenu(QWidget *button)
{
    auto *menu = new SableQt::RoundMenu(this);
    menu->setObjectName(QStringLiteral("appIconMenu"));
    // Deferred deletion leaves the menu and its actions alive for the triggered signal, which may
    // arrive after the menu starts to hide.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    QAction *choose = menu->addAction(tr("选择图标…"));
    // After the menu has gone: a file dialog opened from inside its handler would run under it.
    connect(choose, &QAction::triggered, this,
            [this] { QMetaObject::invokeMethod(this, [this] { chooseAppIcon(); }, Qt::QueuedConnection); });
    QAction *reset = menu->addAction(tr("使用默认图标"));
    // An empty stored icon already means the default, so there is nothing to reset.
    reset->setEnabled(project && !project->icon.isEmpty());
    connect(reset, &QAction::triggered, this, [this] { setAppIcon(QString()); });
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
}

void PropertyEditor::chooseAppIcon()
{
    // The file dialog runs its own event loop, in which the panel may be rebuilt or lose its
    // project. The guard holds a replaced form until the dialog has ended, and the project is
    // tested only after it.
    EditGuard guard(this);
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("选择应用图标"), QString(), tr("图片 (*.png *.jpg *.jpeg *.ico)"));
    if (chosen.isEmpty() || !project)
        return;
    setAppIcon(storedProjectPath(*project, chosen));
}

void PropertyEditor::setAppIcon(const QString &path)
{
    if (!project)
        return;
    project->icon = path;
    {
        // The block ends the guard before the rebuild is queued. When chooseAppIcon is the caller
        // its own guard is still open, but the queued rebuild runs only after that one has gone
        // too.
        EditGuard guard(this);
        Q_EMIT projectSettingsChanged(QString());
    }
    scheduleRebuild();
}

void PropertyEditor::openProjectData()
{
    // Keeps the clicked button's form from being deleted while listeners handle the request, even
    // if they rebuild the panel.
    EditGuard guard(this);
    Q_EMIT workspaceRequested(QString(), QString());
}

} // namespace vtl
