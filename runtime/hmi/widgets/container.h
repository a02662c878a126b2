#pragma once

#include "kit/common/laidouttext.h"
#include "runtime/hmi/hmiwidget.h"

namespace vtl {

// Repaints the widget whenever the kit's effective theme changes.
void connectThemeRepaint(QWidget *widget);

// "HBoxLayout", "VBoxLayout" and "FlexLayout": a dashed rounded frame with a small title.
// The arrangement is made while designing; at run time children keep their stored places.
class BoxContainerWidget : public HmiWidget
{
public:
    explicit BoxContainerWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    QWidget *childContainer(int pageIndex) override;
    int contentTopMargin() const override;

protected:
    void applyProperties() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // A child's change repaints what lies beneath it: the title is laid out once.
    SableQt::LaidOutText m_titleLine;
};

// "CardContainer": a card background with an optional bold title.
class CardContainerWidget : public HmiWidget
{
public:
    explicit CardContainerWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    QWidget *childContainer(int pageIndex) override;
    int contentTopMargin() const override;

protected:
    void applyProperties() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // A child's change repaints what lies beneath it: the title is laid out once.
    SableQt::LaidOutText m_titleLine;
};

// "GroupBox": a rounded frame whose top edge is broken by a bold title.
class GroupBoxWidget : public HmiWidget
{
public:
    explicit GroupBoxWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    QWidget *childContainer(int pageIndex) override;
    int contentTopMargin() const override;

protected:
    void applyProperties() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // A child's change repaints what lies beneath it: the title is laid out once.
    SableQt::LaidOutText m_titleLine;
};

} // namespace vtl
