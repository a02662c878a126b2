/*
 * Gathers independent helpers for dialogs, tool tips, icons and combo boxes. They keep no global
 * state: what must last lives in the caller's NoticeThrottle or in event filters attached to the
 * widgets. The combo functions share one convention, that an item's data is the stored value and
 * its text a translation for display, so code compares and saves the data and never the text.
 */
#include "gui/dialoghelpers.h"

#include "core/common/imagefile.h"
#include "core/i18n/translator.h"
#include "kit/common/stylesheet.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/colordialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/tooltip/tooltip.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QEvent>
#include <QGraphicsView>
#include <QIcon>
#include <QImageReader>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace vtl {

namespace {

// Gives the button the followed widget's height as its side whenever that widget is
// resized or shown.
class SquareFollower : public QObject
{
public:
    // Owned by the button but installed on the followed widget; when the button goes, the filter
    // goes with it and Qt stops calling it.
    SquareFollower(QToolButton *button, QWidget *followed)
        : QObject(button),
          m_button(button),
          m_followed(followed)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            if (m_button && m_followed) {
                const int h = m_followed->height();
                // A followed widget 33 high makes the button 33 x 33. The comparison avoids a
                // needless layout pass when the size already fits, and a height of 0 is ignored so
                // the button does not vanish.
                if (h > 0 && m_button->size() != QSize(h, h))
                    m_button->setFixedSize(h, h);
            }
        }
        // The event is watched, not consumed, so the followed widget still handles it.
        return QObject::eventFilter(watched, event);
    }

private:
    // Either widget may be destroyed before the other; these pointers then turn null and the
    // filter does nothing.
    QPointer<QToolButton> m_button;
    QPointer<QWidget> m_followed;
};

} // namespace

QWidget *dialogParentWindow(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    if (!window)
        window = widget;
    // A page embedded in a scene has an invisible top-level of its own; dialogs belong
    // over the view that shows it.
    if (QGraphicsProxyWidget *proxy = window->graphicsProxyWidget()) {
        // A proxy outside a scene, or a scene without a view, falls through to the widget's own
        // window.
        if (QGraphicsScene *scene = proxy->scene()) {
            const QList<QGraphicsView *> views = scene->views();
            if (!views.isEmpty())
                return views.first()->window();
        }
    }
    return window;
}

void activateWindowSafely(QWidget *window)
{
    if (!window)
        return;
    window->activateWindow();
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QApplication::setActiveWindow(window);
}

void setHintToolTip(QWidget *widget, const QString &text)
{
    if (!widget)
        return;
    // An empty text does not clear an earlier tool tip; it leaves it in place.
    if (!text.isEmpty())
        widget->setToolTip(text);
    // The filter from an earlier call is found as a direct child of the widget, so changing the
    // text repeatedly does not stack up filters.
    if (!widget->findChild<SableQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly))
        widget->installEventFilter(new SableQt::ToolTipFilter(widget, 300, SableQt::ToolTipPosition::Top));
}

void squareToolButton(QToolButton *button, QWidget *followed)
{
    if (!button || !followed)
        return;
    // Padding and minimum sizes from a style sheet could hold the button larger than the side it
    // is given, so they are zeroed.
    const QString qss =
        QStringLiteral("QToolButton[sqw=\"ToolButton\"] { padding: 0px; min-width: 0px; min-height: 0px; }");
    SableQt::setCustomStyleSheet(button, qss, qss);
    // Nothing is resized here: the button keeps its size until the followed widget is next resized
    // or shown.
    followed->installEventFilter(new SquareFollower(button, followed));
}

QIcon iconFromImageFile(const QString &path)
{
    QIcon icon;
    if (path.isEmpty())
        return icon;
    ImageFileReader file(path);
    QImageReader &reader = file.reader();
    // The reader reports 0 when the format cannot tell its image count, so one read is tried
    // regardless.
    const int count = qMax(1, reader.imageCount());
    for (int index = 0; index < count; ++index) {
        // The first image is read without a jump, because formats that cannot jump would refuse
        // even index 0.
        if (index > 0 && !reader.jumpToImage(index))
            break;
        const QImage image = reader.read();
        // An image that fails to decode is skipped and the others are kept; if none decodes, the
        // icon stays empty.
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    }
    return icon;
}

bool allowRepeatedNotice(NoticeThrottle &throttle, const QString &text, int windowMs)
{
    // An invalid timer means nothing was let through yet. With a window of 2000 ms, a text let
    // through at 0 is held back at 1500 and passes at 2100, since a refusal does not restart the
    // timer. Only the last text is remembered, so A, B, A in quick succession all pass.
    if (throttle.timer.isValid() && throttle.lastText == text && throttle.timer.elapsed() < windowMs)
        return false;
    throttle.lastText = text;
    throttle.timer.restart();
    return true;
}

QColor pickColor(const QColor &initial, const QString &title, QWidget *widget)
{
    SableQt::ColorDialog dialog(initial.isValid() ? initial : QColor(Qt::white), title,
                                dialogParentWindow(widget), false);
    dialog.yesButton()->setText(QCoreApplication::translate("vtl", "确定"));
    dialog.yesButton()->setDefault(true);
    dialog.yesButton()->setFocus();
    dialog.cancelButton()->setText(QCoreApplication::translate("vtl", "取消"));
    // exec() blocks until the dialog closes. Callers must test isValid() before using the colour,
    // as cancelling gives an invalid one.
    if (dialog.exec() != QDialog::Accepted)
        return QColor();
    return dialog.color();
}

void addTranslatedComboItems(SableQt::ComboBox *combo, const QStringList &values)
{
    if (!combo)
        return;
    // The untranslated value goes in as data, which keeps saved settings independent of the
    // display language.
    for (const QString &value : values)
        combo->addItem(translateChoice(value), QIcon(), value);
}

QString comboCurrentValue(const SableQt::ComboBox *combo)
{
    if (!combo || combo->currentIndex() < 0)
        return QString();
    return combo->currentData().toString();
}

bool selectComboValue(SableQt::ComboBox *combo, const QString &value)
{
    if (!combo)
        return false;
    for (int i = 0; i < combo->count(); ++i) {
        // An item without data reads as an empty text, so searching for an empty value selects
        // such an item if there is one.
        if (combo->itemData(i).toString() == value) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void fillModbusProtocolCombo(SableQt::ComboBox *combo, const QString &projectParseMode)
{
    if (!combo)
        return;
    // Found by its data, which the renaming below leaves alone, so the call can be repeated
    // whenever the project's mode changes.
    const int index = combo->findData(QStringLiteral("项目设置"));
    if (index < 0)
        return;
    // A mode not listed below is shown under its raw name. "modbus_tcp" gives "跟随工程（Modbus TCP）"
    // when untranslated.
    QString name = projectParseMode;
    if (projectParseMode == QLatin1String("modbus"))
        name = QStringLiteral("Modbus RTU");
    else if (projectParseMode == QLatin1String("modbus_tcp"))
        name = QStringLiteral("Modbus TCP");
    else if (projectParseMode == QLatin1String("modbus_ascii"))
        name = QStringLiteral("Modbus ASCII");
    else if (projectParseMode == QLatin1String("line"))
        name = QCoreApplication::translate("vtl", "文本");
    combo->setItemText(index, QCoreApplication::translate("vtl", "跟随工程（%1）").arg(name));
}

} // namespace vtl
