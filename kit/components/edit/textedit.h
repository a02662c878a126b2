#pragma once

#include "kit/components/scroll/scrollarea.h"

#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QTextEdit>

namespace SableQt {

// The transparent layer over a text edit that draws the focus band along its bottom edge.
class EditLayer : public QWidget
{
    Q_OBJECT

public:
    explicit EditLayer(QWidget *edit);
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_edit;
};

// Ctrl+wheel zoom of a read-only text edit: whole notches change the document font's size.
struct TextZoom
{
    int zoomSteps = 0;
    int wheelRemainder = 0;

    // Adds a wheel delta; true when the font size offset changed.
    bool addWheel(int angleDelta, const QFont &font);
    // The font with the offset applied (at least 1 pixel or 1 point).
    QFont apply(const QFont &font) const;
};

class PlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QWidget *layer READ layer)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)

public:
    explicit PlainTextEdit(QWidget *parent = nullptr);

    QWidget *layer() const { return m_layer; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    int zoomSteps() const { return m_zoom.zoomSteps; }

protected:
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A paste or a drop reads its data once, as plain text, and puts that in through
    // insertPastedText: the owner of a clipboard may answer one request and go, and the data
    // object the clipboard gave may be gone after a read. Whether data can go in is told by its
    // formats alone, without reading it.
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    // Puts the text of a paste or drop in place of the selection; an override may check or
    // report it around the base's insertion.
    virtual void insertPastedText(const QString &text);

private:
    EditLayer *m_layer;
    SmoothScrollDelegate *m_scrollDelegate;
    TextZoom m_zoom;
};

class TextEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QWidget *layer READ layer)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)

public:
    explicit TextEdit(QWidget *parent = nullptr);

    QWidget *layer() const { return m_layer; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    int zoomSteps() const { return m_zoom.zoomSteps; }

protected:
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    EditLayer *m_layer;
    SmoothScrollDelegate *m_scrollDelegate;
    TextZoom m_zoom;
};

class TextBrowser : public QTextBrowser
{
    Q_OBJECT
    Q_PROPERTY(QWidget *layer READ layer)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)

public:
    explicit TextBrowser(QWidget *parent = nullptr);

    QWidget *layer() const { return m_layer; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    int zoomSteps() const { return m_zoom.zoomSteps; }

protected:
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    EditLayer *m_layer;
    SmoothScrollDelegate *m_scrollDelegate;
    TextZoom m_zoom;
};

} // namespace SableQt
