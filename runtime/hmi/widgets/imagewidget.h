#pragma once

#include "runtime/hmi/hmiwidget.h"

#include <QImage>
#include <QTransform>

namespace SableQt {
class CaptionLabel;
}

namespace vtl {

// Maps an image of imageSize into a widget of widgetSize: mirrored, then scaled about its
// centre, rotated clockwise by rotation degrees and centred. Scale modes "拉伸" (fill the
// box), "原始大小" (never enlarge), anything else "适应" (keep the aspect ratio).
QTransform imageTransform(const QSizeF &widgetSize, const QSizeF &imageSize, int rotation, bool mirrorH,
                          bool mirrorV, const QString &scaleMode);

// "ImageDisplay": one image file of the project, scaled, mirrored and rotated in the box.
class ImageWidget : public HmiWidget
{
public:
    explicit ImageWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    const QImage &image() const { return m_image; }
    SableQt::CaptionLabel *label() const { return m_label; }

protected:
    void applyProperties() override;
    void paintEvent(QPaintEvent *event) override;

private:
    SableQt::CaptionLabel *m_label = nullptr;
    QImage m_image;
    QString m_scaleMode;
    int m_rotation = 0;
    bool m_mirrorH = false;
    bool m_mirrorV = false;
};

} // namespace vtl
