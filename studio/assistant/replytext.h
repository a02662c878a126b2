#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QElapsedTimer;
class QLabel;
class QVBoxLayout;

namespace vtl {

// The text of one assistant reply: plain, word-wrapped and selectable with the mouse, held
// in labels of bounded size so that a long reply is laid out piece by piece. Appended text
// reaches the labels at most once per frame, and each pass sets only the labels whose text
// changed, a bounded amount of text at a time: the window stays responsive however long the
// reply grows. The widget is named "aiReplyText", its first label "aiReplyBody".
class ReplyText : public QWidget
{
public:
    explicit ReplyText(QWidget *parent = nullptr);

    // Shown until the first append replaces it.
    void showPlaceholder(const QString &text);
    // The whole text from now on; as much as a pass takes is shown at once.
    void setText(const QString &text);
    // More text, shown with the next frame.
    void append(const QString &more);
    // Shows what waits, as far as one pass goes; later frames do the rest.
    void flush();
    // The text as it reads once every pass has run.
    QString text() const;
    bool isShown() const { return m_incoming.isEmpty() && m_synced == m_chunks.size() && !m_frame.isActive(); }
    void setTextColor(const QColor &light, const QColor &dark);
    // Run after each pass that changed what is shown.
    void setShownHandler(std::function<void()> handler) { m_shown = std::move(handler); }

    // The size of a piece one label holds, the longest piece, and the most text one pass
    // sets. A label of mixed scripts (Chinese, right-to-left, emoji, combining marks) that can
    // be selected takes some 25 ms per thousand characters to lay out, and a piece of one
    // line without a break is shaped whole each time it is painted: a piece stays well within
    // a frame's share of the window's time.
    static constexpr qsizetype kChunkChars = 2048;
    static constexpr qsizetype kPieceChars = kChunkChars + kChunkChars / 4;
    static constexpr qsizetype kPassChars = 64 * 1024;
    // Labels in a group: a label that shows lays out its group and the groups, not every
    // label of a long reply.
    static constexpr int kGroupLabels = 64;

    // The pieces a text is held in: a piece closes after the first line break at or after
    // kChunkChars (a label shows it without that break), or at kPieceChars when no break
    // comes sooner. The rule only looks ahead that far, so a text cut as it
    // streams in gives the same pieces as the whole text.
    static void appendChunked(QStringList &chunks, QStringView more);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *labelAt(int index);
    void pass();
    // Lays the labels out at the width, those in view first, while the pass has time left;
    // whether some are still to be laid out.
    bool fitLabels(int width, const QElapsedTimer &spent);

    QStringList m_chunks; // what the labels are to show
    QString m_incoming;   // appended since the last pass
    QList<QLabel *> m_labels;
    QList<QWidget *> m_groups; // of kGroupLabels labels each
    qsizetype m_synced = 0; // labels before this one show their piece
    bool m_placeholder = false;
    bool m_coloured = false;
    QColor m_light;
    QColor m_dark;
    QTimer m_frame;
    QVBoxLayout *m_layout = nullptr;
    std::function<void()> m_shown;
};

} // namespace vtl
