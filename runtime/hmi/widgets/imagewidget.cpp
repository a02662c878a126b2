/*
 * Draws one picture through a single affine transform, or a dashed box with a label when no image
 * could be loaded. applyProperties reads the file and keeps the image with its settings;
 * paintEvent works out the transform from the current size, so resizing needs no reload.
 */
#include "runtime/hmi/widgets/imagewidget.h"

#include "kit/components/basic/label.h"
#include "runtime/hmi/widgets/ledtheme.h"
#include "runtime/hmi/widgets/picturefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vtl {

QTransform imageTransform(const QSizeF &widgetSize, const QSizeF &imageSize, int rotation, bool mirrorH,
                          bool mirrorV, const QString &scaleMode)
{
    const double W = widgetSize.width();
    const double H = widgetSize.height();
    const double w = imageSize.width();
    const double h = imageSize.height();
    // Avoids dividing by a zero size; the matrix collapses all points onto the middle of the
    // widget.
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return QTransform(0, 0, 0, 0, W / 2, H / 2);

    // Brings negative angles into 0 to 359: -90 becomes 270.
    const int a = ((rotation % 360) + 360) % 360;
    double c = 1;
    double s = 0;
    // Quarter turns get exact values, since the computed cosine of 90 degrees is not quite zero
    // and would tilt the picture slightly.
    switch (a) {
    case 0: break;
    case 90: c = 0; s = 1; break;
    case 180: c = -1; s = 0; break;
    case 270: c = 0; s = -1; break;
    default: {
        const double radians = a * 3.14159265358979323846 / 180;
        c = std::cos(radians);
        s = std::sin(radians);
    }
    }

    const bool stretch = scaleMode == QStringLiteral("拉伸");
    double bw = w;
    double bh = h;
    if (stretch) {
        const int r = a % 180;
        // The target box is measured along the picture's own axes, so near a quarter turn its
        // sides swap: a 600 by 400 widget at 90 degrees gives 400 by 600.
        const bool sideways = r >= 46 && r <= 134;
        bw = sideways ? H : W;
        bh = sideways ? W : H;
    }
    const double as = std::fabs(s);
    const double ac = std::fabs(c);
    // The largest scale at which the turned box still fits both ways. A 400 by 200 picture turned
    // by 90 degrees in an 800 by 300 widget gives min(300 / 400, 800 / 200) = 0.75.
    double k = std::min(H / (bw * as + bh * ac), W / (bh * as + bw * ac));
    if (scaleMode == QStringLiteral("原始大小"))
        k = std::min(k, 1.0);

    const double sx = (mirrorH ? -1 : 1) * k * bw / w;
    const double sy = (mirrorV ? -1 : 1) * k * bh / h;
    // The offsets send the picture's centre to the widget's centre, so a mirrored axis needs no
    // shift of its own.
    const double dx = W / 2 - (w / 2) * sx * c + (h / 2) * sy * s;
    const double dy = H / 2 - (w / 2) * sx * s - (h / 2) * sy * c;
    return QTransform(sx * c, sx * s, -sy * s, sy * c, dx, dy);
}

ImageWidget::ImageWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new SableQt::CaptionLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextColor(QColor(0x60, 0x60, 0x60), QColor(0xb3, 0xb3, 0xb3));
    layout->addWidget(m_label);
    connectThemeAndAccentRepaint(this);
}

void ImageWidget::applyProperties()
{
    const QString path = pictureFilePath(stringProperty(QStringLiteral("imagePath")), baseDirectory());
    const PictureFile picture = readPictureFile(path);
    m_image = picture.image;
    // A reason concerning the file goes before one from reading it.
    const QString why = picture.fileReason.isEmpty() ? picture.readReason : picture.fileReason;
    m_scaleMode = stringProperty(QStringLiteral("scaleMode"));
    m_rotation = intProperty(QStringLiteral("rotation"));
    m_mirrorH = boolProperty(QStringLiteral("mirrorH"));
    m_mirrorV = boolProperty(QStringLiteral("mirrorV"));

    m_label->setVisible(m_image.isNull());
    m_label->setText(path.isEmpty() ? QCoreApplication::translate("vtl::ImageWidget", "未选择图片")
                                    : QCoreApplication::translate("vtl::ImageWidget", "无法加载图片"));
    // The placeholder names the file and why it did not load.
    m_label->setToolTip(m_image.isNull() && !path.isEmpty()
                            ? QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why)
                            : QString());
    update();
}

void ImageWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (m_image.isNull()) {
        const bool dark = isDarkTheme();
        painter.setPen(QPen(dark ? QColor(96, 96, 96) : QColor(200, 200, 200), 1, Qt::DashLine, Qt::SquareCap,
                            Qt::RoundJoin));
        painter.setBrush(dark ? QColor(41, 41, 41) : QColor(245, 245, 245));
        // The half-pixel inset keeps the one-pixel outline inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        return;
    }
    // Placement is part of the transform, so the image is drawn at the origin.
    painter.setTransform(imageTransform(size(), m_image.size(), m_rotation, m_mirrorH, m_mirrorV, m_scaleMode));
    painter.drawImage(0, 0, m_image);
}

} // namespace vtl
