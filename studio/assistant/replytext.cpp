#include "studio/assistant/replytext.h"

#include "kit/components/basic/label.h"
#include "studio/assistant/fittedlabel.h"

#include <QElapsedTimer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <optional>

namespace vtl {

namespace {

// About one frame of a 60 Hz display, and the part of it one pass may take.
constexpr int kFrameMs = 16;
constexpr int kPassMs = 20;

// A piece of the reply. A reply of hundreds of pieces would otherwise be laid out whole on
// every frame.
using PieceLabel = FittedLabel<SableQt::BodyLabel>;

} // namespace

ReplyText::ReplyText(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("aiReplyText"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, [this] { pass(); });
    labelAt(0);
}

void ReplyText::appendChunked(QStringList &chunks, QStringView more)
{
    if (chunks.isEmpty())
        chunks.append(QString());
    QString rest = chunks.takeLast();
    rest.append(more);
    qsizetype from = 0;
    while (rest.size() - from > kChunkChars) {
        const qsizetype limit = from + kPieceChars;
        // Only as far as the piece may reach: a text without line breaks is not searched to
        // its end once per piece.
        const qsizetype start = from + kChunkChars;
        qsizetype cut = QStringView(rest).mid(start, qMin(limit, rest.size()) - start).indexOf(u'\n');
        if (cut >= 0)
            cut += start;
        qsizetype next = cut + 1;
        if (cut < 0) {
            if (rest.size() < limit)
                break; // a line break may still come before the hard limit
            cut = limit;
            if (rest.at(cut - 1).isHighSurrogate())
                --cut;
            next = cut;
        }
        chunks.append(rest.mid(from, next - from));
        from = next;
    }
    chunks.append(from == 0 ? rest : rest.mid(from));
}

QLabel *ReplyText::labelAt(int index)
{
    while (m_labels.size() <= index) {
        const qsizetype group = m_labels.size() / kGroupLabels;
        if (group == m_groups.size()) {
            auto *box = new QWidget(this);
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->setSpacing(0);
            m_layout->addWidget(box);
            m_groups.append(box);
        }
        QWidget *box = m_groups.at(group);
        auto *label = new PieceLabel(box);
        label->setEstimatesNewWidths(true);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (m_labels.isEmpty())
            label->setObjectName(QStringLiteral("aiReplyBody"));
        if (m_coloured)
            label->setTextColor(m_light, m_dark);
        box->layout()->addWidget(label);
        m_labels.append(label);
    }
    return m_labels.at(index);
}

void ReplyText::showPlaceholder(const QString &text)
{
    setText(text);
    m_placeholder = true;
}

void ReplyText::setText(const QString &text)
{
    QStringList chunks;
    appendChunked(chunks, text);
    // Pieces that read the same keep their labels and are not laid out again.
    qsizetype same = 0;
    while (same < qMin(m_synced, chunks.size()) && chunks.at(same) == m_chunks.at(same))
        ++same;
    m_chunks = std::move(chunks);
    m_synced = same;
    m_incoming.clear();
    m_placeholder = false;
    m_frame.stop();
    pass();
}

void ReplyText::append(const QString &more)
{
    if (more.isEmpty())
        return;
    if (m_placeholder) {
        m_chunks.clear();
        m_synced = 0;
        m_placeholder = false;
    }
    // Gathered here and cut into pieces once per frame, however many pieces arrive.
    m_incoming += more;
    if (!m_frame.isActive())
        m_frame.start();
}

void ReplyText::flush()
{
    m_frame.stop();
    pass();
}

QString ReplyText::text() const
{
    return m_chunks.join(QString()) + m_incoming;
}

void ReplyText::setTextColor(const QColor &light, const QColor &dark)
{
    m_coloured = true;
    m_light = light;
    m_dark = dark;
    for (QLabel *label : std::as_const(m_labels))
        static_cast<SableQt::SableLabelBase *>(label)->setTextColor(light, dark);
}

void ReplyText::pass()
{
    if (!m_incoming.isEmpty()) {
        const qsizetype last = qMax<qsizetype>(0, m_chunks.size() - 1);
        appendChunked(m_chunks, m_incoming);
        m_incoming.clear();
        m_synced = qMin(m_synced, last);
    }
    // Each changed piece is laid out here, at the width it will have, so that the time a
    // pass takes is the time its pieces cost; the layout that follows finds their heights.
    QElapsedTimer spent;
    spent.start();
    qsizetype budget = kPassChars;
    bool changed = false;
    while (m_synced < m_chunks.size() && budget > 0 && (!changed || spent.elapsed() < kPassMs)) {
        // The line break that ends a piece is the boundary to the next label.
        const QString &chunk = m_chunks.at(m_synced);
        const QString shown = chunk.endsWith(u'\n') ? chunk.chopped(1) : chunk;
        QLabel *label = labelAt(int(m_synced));
        if (label->text() != shown) {
            static_cast<PieceLabel *>(label)->setFittedText(shown);
            if (width() > 0)
                label->heightForWidth(contentsRect().width());
            budget -= qMax<qsizetype>(shown.size(), 1);
            changed = true;
        }
        ++m_synced;
    }
    const bool fitting = width() > 0 && fitLabels(contentsRect().width(), spent);
    if (m_synced < m_chunks.size() || fitting)
        m_frame.start();
    if (m_synced == m_chunks.size()) {
        // Labels beyond the text go; the first one stays, empty or not.
        while (m_labels.size() > qMax<qsizetype>(1, m_chunks.size())) {
            QLabel *label = m_labels.takeLast();
            label->hide();
            label->deleteLater();
            changed = true;
        }
        while (m_groups.size() > (m_labels.size() + kGroupLabels - 1) / kGroupLabels) {
            QWidget *box = m_groups.takeLast();
            box->hide();
            box->deleteLater();
        }
        if (m_chunks.isEmpty() && !m_labels.constFirst()->text().isEmpty()) {
            static_cast<PieceLabel *>(m_labels.constFirst())->setFittedText(QString());
            changed = true;
        }
    }
    if (changed && m_shown)
        m_shown();
}

bool ReplyText::fitLabels(int width, const QElapsedTimer &spent)
{
    std::optional<QRect> inView;
    for (const bool viewFirst : {true, false}) {
        for (QLabel *label : std::as_const(m_labels)) {
            auto *piece = static_cast<PieceLabel *>(label);
            if (piece->fits(width))
                continue;
            if (viewFirst) {
                if (!inView)
                    inView = visibleRegion().boundingRect();
                if (!label->geometry().translated(label->parentWidget()->pos()).intersects(*inView))
                    continue;
            }
            if (spent.elapsed() >= kPassMs)
                return true;
            piece->fit(width);
            piece->updateGeometry();
        }
    }
    return false;
}

// A new width, font or style: the labels are laid out again a few at a time, with the next
// frames (until then they keep heights in proportion to the old ones).
void ReplyText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != event->size().width() && !m_frame.isActive())
        m_frame.start();
}

void ReplyText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && !m_frame.isActive())
        m_frame.start();
}

} // namespace vtl
