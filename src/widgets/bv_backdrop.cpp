/*
 * Renders the part of an ancestor that lies under a widget into a reduced image, blurs it and
 * returns it as a pixmap. A file-wide flag is up while the render runs, so painting code can ask
 * about it and a nested request gets a null pixmap back.
 */
#include "widgets/bv_backdrop.h"

#include "widgets/bv_blur.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {
bool g_rendering = false;
constexpr qreal kScale = 0.25;

// The nearest ancestor that paints all of its area: rendering it gives an opaque backdrop.
QWidget* opaqueAncestor(QWidget* w)
{
    for (QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        if (a->testAttribute(Qt::WA_OpaquePaintEvent) || a->autoFillBackground() || a->isWindow())
            return a;
    }
    return nullptr;
}
} // namespace

namespace BvBackdrop {

bool rendering()
{
    return g_rendering;
}

QPixmap under(QWidget* widget, qreal sigma)
{
    if (g_rendering || !widget)
        return {};
    QWidget* source = opaqueAncestor(widget);
    if (!source)
        return {};
    const QRect area(widget->mapTo(source, QPoint(0, 0)), widget->size());
    const qreal dpr = widget->devicePixelRatioF();
    // A 200x100 widget at pixel ratio 2 gives a 100x50 image; the 1x1 floor keeps the image valid
    // when the widget has no size.
    const QSize small = (QSizeF(area.size()) * dpr * kScale).toSize().expandedTo(QSize(1, 1));
    QImage img(small, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.scale(kScale * dpr, kScale * dpr);
        g_rendering = true;
        source->render(&p, QPoint(), QRegion(area), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        g_rendering = false;
    }
    // The radius shrinks along with the image: a sigma of 20 at ratio 1 becomes 5 here.
    bvBlur(img, sigma * dpr * kScale);
    return QPixmap::fromImage(img);
}

} // namespace BvBackdrop
