#include "kit/common/stylesheet.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/buttons/splitbutton.h"
#include "kit/components/buttons/statusbutton.h"
#include "kit/components/cards/cardwidget.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/view/itemviews.h"
#include "kit/kittest.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QTableWidgetItem>
#include <QTest>

#include <functional>

using namespace SableQt;

namespace sheetlook {

// One widget of each kind as the Runtime and the Studio make them, some with custom texts
// (coloured labels, a table with its rounded frame) and some holding others.
struct Kind
{
    const char *name;
    std::function<QWidget *(QWidget *host)> make;
};

QWidget *withText(QAbstractButton *button)
{
    button->setText(QStringLiteral("Start pump"));
    return button;
}

QWidget *labelled(SableLabelBase *label)
{
    label->setText(QStringLiteral("Tank level 42.5 %"));
    return label;
}

const QList<Kind> &kinds()
{
    static const QList<Kind> all = {
        {"BodyLabel", [](QWidget *h) { return labelled(new BodyLabel(h)); }},
        {"CaptionLabel", [](QWidget *h) { return labelled(new CaptionLabel(h)); }},
        {"StrongBodyLabel", [](QWidget *h) { return labelled(new StrongBodyLabel(h)); }},
        {"coloured BodyLabel",
         [](QWidget *h) {
             auto *label = new BodyLabel(h);
             label->setTextColor(QColor(200, 30, 30), QColor(255, 160, 160));
             return labelled(label);
         }},
        {"HyperlinkLabel", [](QWidget *h) { return withText(new HyperlinkLabel(h)); }},
        {"PushButton", [](QWidget *h) { return withText(new PushButton(h)); }},
        {"PrimaryPushButton", [](QWidget *h) { return withText(new PrimaryPushButton(h)); }},
        {"TransparentPushButton", [](QWidget *h) { return withText(new TransparentPushButton(h)); }},
        {"OutlinedPushButton", [](QWidget *h) { return withText(new OutlinedPushButton(h)); }},
        {"FilledPushButton", [](QWidget *h) { return withText(new FilledPushButton(h)); }},
        {"TogglePushButton", [](QWidget *h) { return withText(new TogglePushButton(h)); }},
        {"ToolButton",
         [](QWidget *h) {
             auto *button = new ToolButton(h);
             button->setIcon(kittest::solidIcon(Qt::darkCyan));
             return button;
         }},
        {"SplitPushButton",
         [](QWidget *h) {
             auto *split = new SplitPushButton(h);
             split->setText(QStringLiteral("Export"));
             return split;
         }},
        {"LineEdit",
         [](QWidget *h) {
             auto *edit = new LineEdit(h);
             edit->setText(QStringLiteral("Pump 3"));
             edit->setClearButtonEnabled(true);
             return edit;
         }},
        {"SearchLineEdit",
         [](QWidget *h) {
             auto *edit = new SearchLineEdit(h);
             edit->setPlaceholderText(QStringLiteral("Search"));
             return edit;
         }},
        {"CheckBox", [](QWidget *h) { return withText(new CheckBox(h)); }},
        {"SwitchButton", [](QWidget *h) { return new SwitchButton(h); }},
        {"ComboBox",
         [](QWidget *h) {
             auto *box = new ComboBox(h);
             box->addItems({QStringLiteral("Auto"), QStringLiteral("Manual")});
             return box;
         }},
        {"SpinBox",
         [](QWidget *h) {
             auto *box = new SpinBox(h);
             box->setValue(12);
             return box;
         }},
        {"InfoBadge",
         [](QWidget *h) {
             auto *badge = new InfoBadge(h);
             badge->setText(QStringLiteral("12"));
             return badge;
         }},
        {"CardWidget",
         [](QWidget *h) {
             auto *card = new CardWidget(h);
             auto *layout = new QHBoxLayout(card);
             layout->addWidget(labelled(new BodyLabel(card)));
             layout->addWidget(withText(new PushButton(card)));
             return card;
         }},
        {"TableWidget",
         [](QWidget *h) {
             auto *table = new TableWidget(h);
             table->setBorderVisible(true);
             table->setBorderRadius(8);
             table->setColumnCount(2);
             table->setRowCount(3);
             table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
             for (int row = 0; row < 3; ++row) {
                 table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("P%1").arg(row)));
                 table->setItem(row, 1, new QTableWidgetItem(QString::number(row * 1.5)));
             }
             return table;
         }},
    };
    return all;
}

const Kind *kindNamed(const QString &name)
{
    for (const Kind &kind : kinds()) {
        if (name == QLatin1String(kind.name))
            return &kind;
    }
    return nullptr;
}

// Every registered widget of the tree given the complete text its look stands for (its
// family's whole sheet and its custom text), set directly.
int applyCompleteTexts(QWidget *root)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    int registered = 0;
    for (QWidget *widget : std::as_const(widgets)) {
        if (!StyleSheetManager::instance()->contains(widget))
            continue;
        ++registered;
        widget->setStyleSheet(StyleSheetManager::instance()->appliedStyleSheet(widget));
    }
    return registered;
}

// A window of the kind's widget on a plain background; with `complete`, every registered part
// given its complete text before the first show.
QWidget *show(QWidget *host, const QString &kind, Theme theme, bool complete = false)
{
    const Kind *found = kindNamed(kind);
    if (!found)
        return nullptr;
    // The background by palette: a sheet on the window would style its children too.
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, theme == Theme::Dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf3, 0xf3, 0xf3));
    host->setPalette(palette);
    host->setAutoFillBackground(true);
    QWidget *widget = found->make(host);
    if (complete && applyCompleteTexts(widget) < 1)
        return nullptr;
    widget->move(10, 10);
    widget->resize(widget->sizeHint().expandedTo(QSize(160, 32)).boundedTo(QSize(360, 200)));
    host->resize(widget->width() + 20, widget->height() + 20);
    host->show();
    return widget;
}

void putInState(QWidget *widget, const QString &state)
{
    if (state == QLatin1String("disabled")) {
        widget->setEnabled(false);
    } else if (state == QLatin1String("hover")) {
        widget->setAttribute(Qt::WA_UnderMouse, true);
        kittest::enter(widget);
    } else if (state == QLatin1String("checked")) {
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            button->setCheckable(true);
            button->setChecked(true);
        } else if (auto *toggle = qobject_cast<SwitchButton *>(widget)) {
            toggle->setChecked(true);
        }
    }
}

} // namespace sheetlook

class TestSheetLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    // Each kind of widget looks, pixel for pixel, as it does with the complete texts applied
    // directly to each of its registered parts: what the kit leaves out of a widget's own
    // text, and the copies it shares between widgets, change nothing on screen.
    void looksAsWithItsCompleteTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QString>("state");
        for (const sheetlook::Kind &kind : sheetlook::kinds()) {
            QStringList states = {QStringLiteral("normal"), QStringLiteral("disabled"), QStringLiteral("hover")};
            const QString name = QLatin1String(kind.name);
            if (name.contains(QLatin1String("Toggle")) || name == QLatin1String("CheckBox")
                || name == QLatin1String("SwitchButton"))
                states.append(QStringLiteral("checked"));
            for (const Theme theme : {Theme::Light, Theme::Dark}) {
                for (const QString &state : std::as_const(states)) {
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                                 .arg(name, theme == Theme::Dark ? QStringLiteral("dark")
                                                                                 : QStringLiteral("light"),
                                                      state)))
                        << name << theme << state;
                }
            }
        }
    }
    void looksAsWithItsCompleteTexts()
    {
        QFETCH(QString, kind);
        QFETCH(Theme, theme);
        QFETCH(QString, state);
        ThemeManager::instance()->setTheme(theme);
        // Two of the kind, one as the kit makes it and one given its complete texts before
        // it is shown; both then shown and put in the state the same way (a widget restyled
        // in a state may keep what it took from it).
        QWidget made;
        QWidget complete;
        QWidget *madeWidget = sheetlook::show(&made, kind, theme);
        QWidget *completeWidget = sheetlook::show(&complete, kind, theme, true);
        QVERIFY(madeWidget && completeWidget);
        QVERIFY(QTest::qWaitForWindowExposed(&made));
        QVERIFY(QTest::qWaitForWindowExposed(&complete));
        // Only one of the two windows can be the active one: neither keeps the focus.
        for (QWidget *window : {&made, &complete}) {
            if (QWidget *focused = window->focusWidget())
                focused->clearFocus();
        }
        sheetlook::putInState(madeWidget, state);
        sheetlook::putInState(completeWidget, state);
        QCoreApplication::processEvents();
        const QImage madeImage = kittest::grabOf(made);
        const QImage completeImage = kittest::grabOf(complete);
        QCOMPARE(madeImage.size(), completeImage.size());
        if (madeImage != completeImage) {
            int differing = 0;
            for (int y = 0; y < madeImage.height(); ++y) {
                for (int x = 0; x < madeImage.width(); ++x)
                    differing += madeImage.pixel(x, y) != completeImage.pixel(x, y) ? 1 : 0;
            }
            QFAIL(qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
        }
    }
};

QTEST_MAIN(TestSheetLook)
#include "tst_sheetlook.moc"
