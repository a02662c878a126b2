#pragma once

#include <QLayout>
#include <QList>

namespace SableQt {

// Stacks widgets at full width and their own heights; a height change of one of them grows
// or shrinks the parent widget by the same amount.
class ExpandLayout : public QLayout
{
    Q_OBJECT

public:
    explicit ExpandLayout(QWidget *parent = nullptr);
    ~ExpandLayout() override;

    void addItem(QLayoutItem *item) override;
    void addWidget(QWidget *widget);
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    int doLayout(const QRect &rect, bool move) const;

private:
    QList<QLayoutItem *> m_items;
};

} // namespace SableQt
