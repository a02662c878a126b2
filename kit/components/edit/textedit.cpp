/*
 * Implements three text widgets over Qt's plain, rich and browser editors, all with the same
 * styling, smooth scrolling, context menu, focus line and Ctrl+wheel zoom while read-only.
 * EditLayer is a child laid over the editor that draws the focus line and follows the editor
 * through an event filter. TextZoom counts zoom steps and derives a font from the widget's own
 * font. The result goes only to the document's default font, so the widget font stays the unzoomed
 * base and steps do not compound.
 */
#include "kit/components/edit/textedit.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/themecolor.h"
#include "kit/components/edit/editmenus.h"
#include "kit/components/scroll/scrollarea.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

namespace SableQt {

EditLayer::EditLayer(QWidget *edit)
    : QWidget(edit),
      m_edit(edit)
{
    setObjectName(QStringLiteral("editLayer"));
    setProperty("sqw", QStringLiteral("EditLayer"));
    // The layer covers the whole editor, so without this it would take the clicks meant for the
    // text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(edit->rect());
    raise();
    // Focus and resize events go to the editor and not to this child, so they have to be watched
    // from here.
    edit->installEventFilter(this);
}

bool EditLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        else if (event->type() == QEvent::Resize)
            setGeometry(m_edit->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void EditLayer::paintEvent(QPaintEvent *)
{
    if (!m_edit->hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QMargins m = contentsMargins();
    const qreal w = width() - m.right() - m.left();
    QPainterPath path;
    path.addRoundedRect(QRectF(m.left(), height() - 10, w, 10), 5, 5);
    QPainterPath cut;
    cut.addRect(QRectF(m.left(), height() - 10, w, 7.5));
    painter.fillPath(path.subtracted(cut), themeColor());
}

// Collects small deltas until they make a full notch of 120. Two events of 80 give no step with 80
// left over, then one step with 40 left over. Division truncates toward zero, so scrolling down
// works the same with negative remainders.
bool TextZoom::addWheel(int angleDelta, const QFont &font)
{
    const int sum = wheelRemainder + angleDelta;
    const int steps = sum / 120;
    wheelRemainder = sum % 120;
    if (steps == 0)
        return false;
    const int base = font.pixelSize() >= 1 ? font.pixelSize() : int(std::lround(font.pointSizeF()));
    // Stops the count where the size reaches 1: a 14 px font goes no lower than -13 steps, so
    // zooming back in responds at once.
    zoomSteps = std::max(zoomSteps + steps, 1 - base);
    return true;
}

QFont TextZoom::apply(const QFont &font) const
{
    QFont f = font;
    if (font.pixelSize() >= 1)
        f.setPixelSize(std::max(1, font.pixelSize() + zoomSteps));
    else if (font.pointSizeF() > 0)
        f.setPointSizeF(std::max(1.0, font.pointSizeF() + zoomSteps));
    return f;
}

// ---------------------------------------------------------------- PlainTextEdit

PlainTextEdit::PlainTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    applyStyleClass(this, QStringLiteral("PlainTextEdit"));
    setFont(getFont(14, 400));
    m_layer = new EditLayer(this);
    m_scrollDelegate = new SmoothScrollDelegate(this, false);
}

void PlainTextEdit::wheelEvent(QWheelEvent *event)
{
    // Editable text and plain scrolling keep Qt's behaviour. For read-only text this replaces Qt's
    // own zoom, which would alter the widget font that serves as the base.
    if (!(event->modifiers() & Qt::ControlModifier) || !isReadOnly()) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    if (m_zoom.addWheel(event->angleDelta().y(), font()))
        document()->setDefaultFont(m_zoom.apply(font()));
    event->accept();
}

void PlainTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new TextEditMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(event->globalPos(), true, MenuAnimationType::FadeInDropDown);
}

void PlainTextEdit::changeEvent(QEvent *event)
{
    // Must run first, as Qt's handler resets the document to the unzoomed widget font; the zoom is
    // then applied again.
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_zoom.zoomSteps != 0)
        document()->setDefaultFont(m_zoom.apply(font()));
}

void PlainTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || !(textInteractionFlags() & Qt::TextEditable))
        return;
    const QString text = source->text();
    // A null string means no text was offered; an empty but non-null one still goes through.
    if (!text.isNull())
        insertPastedText(text);
}

bool PlainTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void PlainTextEdit::insertPastedText(const QString &text)
{
    insertPlainText(text);
    ensureCursorVisible();
}

// ---------------------------------------------------------------- TextEdit

TextEdit::TextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    applyStyleClass(this, QStringLiteral("TextEdit"));
    setFont(getFont(14, 400));
    m_layer = new EditLayer(this);
    m_scrollDelegate = new SmoothScrollDelegate(this, false);
}

void TextEdit::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || !isReadOnly()) {
        QTextEdit::wheelEvent(event);
        return;
    }
    // Only text without an explicit font size follows the default font, so sized passages in rich
    // text keep their size.
    if (m_zoom.addWheel(event->angleDelta().y(), font()))
        document()->setDefaultFont(m_zoom.apply(font()));
    event->accept();
}

void TextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new TextEditMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(event->globalPos(), true, MenuAnimationType::FadeInDropDown);
}

void TextEdit::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_zoom.zoomSteps != 0)
        document()->setDefaultFont(m_zoom.apply(font()));
}

// ---------------------------------------------------------------- TextBrowser

TextBrowser::TextBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    applyStyleClass(this, QStringLiteral("TextBrowser"));
    setFont(getFont(14, 400));
    m_layer = new EditLayer(this);
    m_scrollDelegate = new SmoothScrollDelegate(this, false);
}

void TextBrowser::wheelEvent(QWheelEvent *event)
{
    // QTextBrowser is read-only by default, so Ctrl+wheel zooms without further setup.
    if (!(event->modifiers() & Qt::ControlModifier) || !isReadOnly()) {
        QTextBrowser::wheelEvent(event);
        return;
    }
    if (m_zoom.addWheel(event->angleDelta().y(), font()))
        document()->setDefaultFont(m_zoom.apply(font()));
    event->accept();
}

void TextBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new TextEditMenu(this);
    // Frees the heap-allocated menu once it closes, so a new one can be made for each request.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(event->globalPos(), true, MenuAnimationType::FadeInDropDown);
}

void TextBrowser::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_zoom.zoomSteps != 0)
        document()->setDefaultFont(m_zoom.apply(font()));
}

} // namespace SableQt
