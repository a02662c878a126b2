#include "kit/components/view/itemdelegate.h"

#include "kit/common/sableconfig.h"
#include "kit/common/theme.h"
#include "kit/common/themecolor.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/kitpaint.h"
#include "kit/components/tooltip/tooltip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTableView>
#include <QTreeView>
#include <cmath>

namespace SableQt {

namespace {

QAbstractItemView *viewOf(const QObject *delegate)
{
    return qobject_cast<QAbstractItemView *>(delegate->parent());
}

bool scrolledToStart(const QAbstractItemView *view)
{
    return !view || view->horizontalScrollBar()->value() == 0;
}

} // namespace

// ---------------------------------------------------------------- TableItemDelegate

TableItemDelegate::TableItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(parent)) {
        const ItemViewToolTipType type =
            qobject_cast<QTableView *>(view) ? ItemViewToolTipType::Table : ItemViewToolTipType::List;
        m_toolTipDelegate = new ItemViewToolTipDelegate(view, 100, type);
    }
}

void TableItemDelegate::releaseToolTipDelegate()
{
    delete m_toolTipDelegate;
    m_toolTipDelegate = nullptr;
}

void TableItemDelegate::setHoverRow(int row)
{
    if (row == m_hoverRow)
        return;
    m_hoverRow = row;
    if (QAbstractItemView *view = viewOf(this))
        view->viewport()->update();
}

void TableItemDelegate::setPressedRow(int row)
{
    if (row == m_pressedRow)
        return;
    m_pressedRow = row;
    if (QAbstractItemView *view = viewOf(this))
        view->viewport()->update();
}

QSize TableItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 2 * m_margin);
}

void TableItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant font = index.data(Qt::FontRole);
    if (font.canConvert<QFont>()) {
        option->font = font.value<QFont>();
    } else {
        QFont kitFont;
        kitFont.setFamilies(resolveFontFamilies(SableConfig::instance()->fontFamilies()));
        kitFont.setPixelSize(13);
        option->font = kitFont;
    }
    QColor text = themed(QColor(Qt::black), QColor(Qt::white));
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>())
        text = foreground.value<QBrush>().color();
    option->palette.setColor(QPalette::All, QPalette::Text, text);
    option->palette.setColor(QPalette::All, QPalette::HighlightedText, text);
}

bool TableItemDelegate::rowSelected(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (option.state & QStyle::State_Selected)
        return true;
    QAbstractItemView *view = viewOf(this);
    QItemSelectionModel *selection = view ? view->selectionModel() : nullptr;
    // A selection of one cell shows the whole row selected.
    return selection && selection->model() == index.model()
           && selection->rowIntersectsSelection(index.row(), index.parent());
}

void TableItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    opt.rect.adjust(0, m_margin, 0, -m_margin);
    initStyleOption(&opt, index);

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(option.rect);

    const bool dark = isDarkTheme();
    const bool selected = rowSelected(option, index);
    const int row = index.row();
    QAbstractItemView *view = viewOf(this);
    int alpha = 0;
    if (selected) {
        alpha = row == m_pressedRow ? (dark ? 15 : 9) : (row == m_hoverRow ? 25 : 17);
        painter->setBrush(opt.palette.brush(QPalette::Base));
        painter->drawRect(opt.rect);
    } else if (row == m_pressedRow) {
        alpha = dark ? 9 : 6;
    } else if (row == m_hoverRow) {
        alpha = 12;
    } else if (row % 2 == 0 && view && view->alternatingRowColors()) {
        alpha = 5;
    }
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>() && background.value<QBrush>().style() != Qt::NoBrush)
        painter->setBrush(background.value<QBrush>());
    else
        painter->setBrush(dark ? QColor(255, 255, 255, alpha) : QColor(0, 0, 0, alpha));

    drawBackground(painter, opt, index);
    if (selected && index.column() == 0 && scrolledToStart(view))
        drawIndicator(painter, opt, index);
    if (index.data(Qt::CheckStateRole).isValid())
        drawCheckBox(painter, opt, index);
    painter->restore();

    opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    opt.palette.setColor(QPalette::All, QPalette::Highlight, Qt::transparent);
    opt.palette.setColor(QPalette::All, QPalette::HighlightedText, opt.palette.color(QPalette::Text));
    QStyledItemDelegate::paint(painter, opt, index);
}

void TableItemDelegate::drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QAbstractItemModel *model = index.model();
    const int lastColumn = model ? model->columnCount(index.parent()) - 1 : index.column();
    const QRect r = option.rect;
    if (index.column() == 0 && lastColumn <= 0)
        painter->drawRoundedRect(r.adjusted(4, 0, -4, 0), 5, 5);
    else if (index.column() == 0)
        painter->drawRoundedRect(r.adjusted(4, 0, 6, 0), 5, 5);
    else if (index.column() == lastColumn)
        painter->drawRoundedRect(r.adjusted(-6, 0, -4, 0), 5, 5);
    else
        painter->drawRect(r.adjusted(-1, 0, 1, 0));
}

void TableItemDelegate::drawRowIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index, int x) const
{
    const int h = option.rect.height();
    const double factor = index.row() == m_pressedRow ? 0.35 : 0.257;
    const int inset = int(std::round(h * factor));
    painter->setBrush(themeColor());
    painter->drawRoundedRect(QRectF(x, option.rect.top() + inset, 3, h - 2 * inset), 1.5, 1.5);
}

void TableItemDelegate::drawIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    drawRowIndicator(painter, option, index, 4);
}

void TableItemDelegate::drawCheckMark(QPainter *painter, const QRectF &box, int state) const
{
    painter->save();
    const bool dark = isDarkTheme();
    if (state == Qt::Checked || state == Qt::PartiallyChecked) {
        painter->setPen(themeColor());
        painter->setBrush(themeColor());
        painter->drawRoundedRect(box, 4.5, 4.5);
        const QString path = QStringLiteral(":/qsablewidgets/images/check_box/%1_%2.svg")
                                 .arg(state == Qt::Checked ? QStringLiteral("Accept") : QStringLiteral("PartialAccept"),
                                      dark ? QStringLiteral("black") : QStringLiteral("white"));
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            QSizeF size = renderer.defaultSize();
            size.scale(box.size(), Qt::KeepAspectRatio);
            renderer.render(painter, QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size));
        }
    } else {
        painter->setBrush(dark ? QColor(0, 0, 0, 26) : QColor(0, 0, 0, 6));
        painter->setPen(dark ? QColor(255, 255, 255, 142) : QColor(0, 0, 0, 122));
        painter->drawRoundedRect(box, 4.5, 4.5);
    }
    painter->restore();
}

void TableItemDelegate::drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QRectF box(option.rect.left() + 15, option.rect.center().y() + 0.5 - 9.5, 19, 19);
    drawCheckMark(painter, box, index.data(Qt::CheckStateRole).toInt());
}

QWidget *TableItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const QVariant data = index.data(Qt::EditRole);
    if (data.isValid() && data.typeId() != QMetaType::QString)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *edit = new LineEdit(parent);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    edit->setText(opt.text);
    edit->setClearButtonEnabled(true);
    return edit;
}

void TableItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    const QRect r = option.rect;
    const int width = index.column() == 0 ? r.width() - 8 : r.width();
    editor->setGeometry(std::max(r.left(), 8), r.top() + (r.height() - editor->height()) / 2, width, r.height());
}

bool TableItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (m_toolTipDelegate && m_toolTipDelegate->helpEvent(event, view, option, index))
        return true;
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---------------------------------------------------------------- ListItemDelegate

ListItemDelegate::ListItemDelegate(QObject *parent)
    : TableItemDelegate(parent)
{
}

void ListItemDelegate::drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &) const
{
    painter->drawRoundedRect(option.rect, 5, 5);
}

void ListItemDelegate::drawIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    drawRowIndicator(painter, option, index, 0);
}

// ---------------------------------------------------------------- TreeItemDelegate

TreeItemDelegate::TreeItemDelegate(QObject *parent)
    : TableItemDelegate(parent)
{
    // The base could not tell a tree delegate while it was being built.
    if (auto *tree = qobject_cast<QTreeView *>(parent)) {
        delete m_toolTipDelegate;
        m_toolTipDelegate = new ItemViewToolTipDelegate(tree, 100, ItemViewToolTipType::Tree);
    }
}

QSize TreeItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

void TreeItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QStyledItemDelegate::paint(painter, opt, index);
    if (index.data(Qt::CheckStateRole).isValid())
        drawCheckBox(painter, opt, index);

    const bool hovered = (m_hoverIndex.isValid() && QModelIndex(m_hoverIndex) == index)
                         || (option.state & QStyle::State_MouseOver);
    const bool selected = option.state & QStyle::State_Selected;
    if (!selected && !hovered)
        return;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(isDarkTheme() ? QColor(255, 255, 255, 9) : QColor(0, 0, 0, 9));
    drawBackground(painter, opt, index);
    auto *tree = qobject_cast<QTreeView *>(parent());
    if (selected && index.column() == 0 && tree && tree->horizontalScrollBar()->value() == 0)
        drawIndicator(painter, opt, index);
    painter->restore();
}

void TreeItemDelegate::drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    auto *tree = qobject_cast<QTreeView *>(parent());
    const int lastColumn = tree && tree->header() ? tree->header()->count() - 1 : index.column();
    QRectF r(option.rect.adjusted(0, 2, 0, -2));
    if (index.column() == 0)
        r.setLeft(4);
    if (index.column() == 0 && lastColumn <= 0) {
        painter->drawRoundedRect(r, 4, 4);
    } else if (index.column() == 0) {
        QPainterPath path;
        path.moveTo(r.right(), r.top());
        path.lineTo(r.left() + 4, r.top());
        path.arcTo(QRectF(r.left(), r.top(), 8, 8), 90, 90);
        path.lineTo(r.left(), r.bottom() - 4);
        path.arcTo(QRectF(r.left(), r.bottom() - 8, 8, 8), 180, 90);
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        painter->drawPath(path);
    } else if (index.column() == lastColumn) {
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - 4, r.top());
        path.arcTo(QRectF(r.right() - 8, r.top(), 8, 8), 90, -90);
        path.lineTo(r.right(), r.bottom() - 4);
        path.arcTo(QRectF(r.right() - 8, r.bottom() - 8, 8, 8), 0, -90);
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        painter->drawPath(path);
    } else {
        painter->drawRect(r);
    }
}

void TreeItemDelegate::drawIndicator(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    painter->setBrush(themeColor());
    painter->drawRoundedRect(QRectF(4, option.rect.top() + 9, 3, option.rect.height() - 17), 1.5, 1.5);
}

void TreeItemDelegate::drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    QRectF box;
    if (indicator.isValid() && !indicator.isEmpty())
        box = QRectF(QPointF(indicator.center()) + QPointF(0.5, 0.5) - QPointF(9.5, 9.5), QSizeF(19, 19));
    else
        box = QRectF(option.rect.left() + 23, option.rect.center().y() + 0.5 - 9, 19, 19);
    drawCheckMark(painter, box, index.data(Qt::CheckStateRole).toInt());
}

} // namespace SableQt
