#include "widgets/bv_shadow.h"

#include "widgets/bv_blur.h"

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>
#include <cmath>

namespace {

double sigmaOf(qreal blur)
{
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

int reachOf(qreal blur)
{
    return int(std::ceil(3 * sigmaOf(blur)));
}

// `box` (logical pixels) filled with `color`, rounded and blurred in an image
// of `pixels` (device pixels), kept in the pixmap cache under `key`.
QPixmap blurred(const QString& key, const QSize& pixels, const QRectF& box, qreal radius, qreal blur,
                const QColor& color, qreal dpr)
{
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(box, radius, radius);
    }
    bvBlur(img, sigmaOf(blur) * dpr);
    cached = QPixmap::fromImage(img);
    cached.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, cached);
    return cached;
}

// A blurred rounded square big enough to cut into nine patches: corners of
// `2 * margin + radius`, so the 2-px middle lies where the blur is saturated.
QPixmap ninePatch(qreal radius, qreal blur, const QColor& color, qreal dpr, int& cornerOut)
{
    const int margin = reachOf(blur);
    const int corner = 2 * margin + int(std::ceil(radius));
    const int side = 2 * corner + 2;
    cornerOut = corner;
    const QString key = QStringLiteral("bvshadow:%1:%2:%3:%4").arg(radius).arg(blur).arg(color.rgba()).arg(dpr);
    const int pixels = int(std::ceil(side * dpr));
    return blurred(key, QSize(pixels, pixels), QRectF(margin, margin, side - 2 * margin, side - 2 * margin), radius,
                   blur, color, dpr);
}

// The whole shadow of one small box, for boxes too small to cut into patches.
QPixmap exact(const QSizeF& box, qreal radius, qreal blur, const QColor& color, qreal dpr)
{
    const int margin = reachOf(blur);
    const QSize size(int(std::ceil(box.width())) + 2 * margin, int(std::ceil(box.height())) + 2 * margin);
    const QString key = QStringLiteral("bvshadowx:%1x%2:%3:%4:%5:%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.rgba())
                            .arg(dpr);
    return blurred(key, (QSizeF(size) * dpr).toSize(), QRectF(QPointF(margin, margin), box), radius, blur, color, dpr);
}

// The shadow of a box long one way and too short the other to cut into patches: made
// whole for the shortest length whose middle lies where the blur is saturated, the 2-px
// middle stretched along the box. A wide card keeps a strip, not a picture of its size.
void stretched(QPainter& p, const QRectF& r, const QRectF& dst, qreal c, qreal rad, const BvShadowSpec& s, qreal dpr,
               bool lunga)
{
    const int margin = reachOf(s.blur);
    const qreal corto = 2 * c + 2 - 2 * margin;
    const QPixmap whole = exact(lunga ? QSizeF(corto, r.height()) : QSizeF(r.width(), corto), rad, s.blur, s.color,
                                dpr);
    const qreal pw = whole.width() / dpr;
    const qreal ph = whole.height() / dpr;
    auto src = [&](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * dpr, y * dpr, w * dpr, h * dpr); };
    const qreal x0 = dst.left(), y0 = dst.top();
    if (lunga) {
        const qreal x1 = x0 + c, x2 = dst.right() - c;
        p.drawPixmap(QRectF(x0, y0, c, ph), whole, src(0, 0, c, ph));
        p.drawPixmap(QRectF(x1, y0, x2 - x1, ph), whole, src(c, 0, pw - 2 * c, ph));
        p.drawPixmap(QRectF(x2, y0, c, ph), whole, src(pw - c, 0, c, ph));
    } else {
        const qreal y1 = y0 + c, y2 = dst.bottom() - c;
        p.drawPixmap(QRectF(x0, y0, pw, c), whole, src(0, 0, pw, c));
        p.drawPixmap(QRectF(x0, y1, pw, y2 - y1), whole, src(0, c, pw, ph - 2 * c));
        p.drawPixmap(QRectF(x0, y2, pw, c), whole, src(0, ph - c, pw, c));
    }
}

void paintOne(QPainter& p, const QRectF& box, qreal radius, const BvShadowSpec& s)
{
    if (s.color.alpha() == 0)
        return;
    QRectF r = box.adjusted(-s.spread, -s.spread, s.spread, s.spread).translated(s.offset);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const qreal rad = std::clamp(radius + s.spread, 0.0, std::min(r.width(), r.height()) / 2);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int margin = reachOf(s.blur);
    const QRectF dst = r.adjusted(-margin, -margin, margin, margin);
    const qreal c = 2 * margin + std::ceil(std::round(rad));
    const bool lunga = dst.width() >= 2 * c + 2;
    const bool alta = dst.height() >= 2 * c + 2;
    if (!lunga && !alta) {
        const QPixmap whole = exact(r.size(), rad, s.blur, s.color, dpr);
        p.drawPixmap(QPointF(dst.topLeft()), whole);
        return;
    }
    if (lunga != alta) {
        stretched(p, r, dst, c, rad, s, dpr, lunga);
        return;
    }
    int corner = 0;
    const QPixmap patch = ninePatch(std::round(rad), s.blur, s.color, dpr, corner);
    const qreal ps = patch.width() / dpr; // logical side
    const qreal mid = ps - 2 * c;
    auto src = [&](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * dpr, y * dpr, w * dpr, h * dpr); };
    const qreal x0 = dst.left(), x1 = dst.left() + c, x2 = dst.right() - c;
    const qreal y0 = dst.top(), y1 = dst.top() + c, y2 = dst.bottom() - c;
    const qreal iw = x2 - x1, ih = y2 - y1;
    p.drawPixmap(QRectF(x0, y0, c, c), patch, src(0, 0, c, c));
    p.drawPixmap(QRectF(x2, y0, c, c), patch, src(c + mid, 0, c, c));
    p.drawPixmap(QRectF(x0, y2, c, c), patch, src(0, c + mid, c, c));
    p.drawPixmap(QRectF(x2, y2, c, c), patch, src(c + mid, c + mid, c, c));
    p.drawPixmap(QRectF(x1, y0, iw, c), patch, src(c, 0, mid, c));
    p.drawPixmap(QRectF(x1, y2, iw, c), patch, src(c, c + mid, mid, c));
    p.drawPixmap(QRectF(x0, y1, c, ih), patch, src(0, c, c, mid));
    p.drawPixmap(QRectF(x2, y1, c, ih), patch, src(c + mid, c, c, mid));
    p.fillRect(QRectF(x1, y1, iw, ih), s.color);
}

// A container that paints nothing of its own: a shadow may be drawn on what lies under it.
bool seeThrough(const QWidget* w)
{
    if (w->isWindow() || w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground) ||
        w->metaObject() != &QWidget::staticMetaObject)
        return false;
    // A scroll area's content moves under its viewport: shadows stay with the content.
    const QWidget* p = w->parentWidget();
    return w->objectName() != QLatin1String("qt_scrollarea_viewport") &&
           !(p && p->objectName() == QLatin1String("qt_scrollarea_viewport"));
}

// Where the shadow of `w` is painted: its parent, or further down through
// see-through containers, so that the shadow is not cut at a tight container's edge.
QWidget* paintTarget(QWidget* w, QList<QPointer<QWidget>>* between)
{
    QWidget* target = w->parentWidget();
    while (target && seeThrough(target) && target->parentWidget()) {
        if (between)
            *between << target;
        target = target->parentWidget();
    }
    return target;
}

// Lives on the widget that paints the shadows of casters above it.
class ShadowHost : public QObject
{
public:
    struct Caster
    {
        QPointer<QWidget> widget;
        qreal radius;
        QList<BvShadowSpec> shadows;
        QList<QPointer<QWidget>> between;
        QRect lastArea;
    };

    explicit ShadowHost(QWidget* target) : QObject(target), m_target(target) { target->installEventFilter(this); }

    static ShadowHost* of(QWidget* target)
    {
        for (QObject* c : target->children())
            if (auto* h = dynamic_cast<ShadowHost*>(c))
                return h;
        return new ShadowHost(target);
    }

    static void attach(QWidget* w, qreal radius, const QList<BvShadowSpec>& shadows)
    {
        QList<QPointer<QWidget>> between;
        QWidget* target = paintTarget(w, &between);
        if (target)
            of(target)->add(w, radius, shadows, between);
    }

    void add(QWidget* w, qreal radius, const QList<BvShadowSpec>& shadows, const QList<QPointer<QWidget>>& between)
    {
        m_casters.removeIf([w](const Caster& c) { return c.widget == w || !c.widget; });
        m_casters.push_back({w, radius, shadows, between, {}});
        w->installEventFilter(this);
        for (const QPointer<QWidget>& b : between)
            b->installEventFilter(this);
        refresh(m_casters.back());
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_target) {
            if (event->type() == QEvent::Paint && !m_painting) {
                m_painting = true;
                static_cast<QObject*>(m_target)->event(event); // the target's own paint first
                m_painting = false;
                paintShadows();
                return true;
            }
            if (event->type() == QEvent::ParentChange && m_target->parentWidget() && seeThrough(m_target)) {
                // A container adopted after its cards: their shadows go down to the new ground.
                const QList<Caster> all = std::exchange(m_casters, {});
                for (const Caster& c : all)
                    if (c.widget)
                        ShadowHost::attach(c.widget, c.radius, c.shadows);
            }
            return false;
        }
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            for (Caster& c : m_casters)
                if (c.widget == watched || c.between.contains(watched))
                    refresh(c);
            break;
        case QEvent::ParentChange:
            for (qsizetype i = 0; i < m_casters.size(); ++i) {
                Caster& c = m_casters[i];
                if (c.widget != watched && !c.between.contains(watched))
                    continue;
                Caster moved = m_casters.takeAt(i);
                m_target->update(moved.lastArea);
                if (moved.widget && moved.widget->parentWidget())
                    ShadowHost::attach(moved.widget, moved.radius, moved.shadows);
                break;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QRect area(const Caster& c) const
    {
        if (!c.widget || !c.widget->isVisibleTo(m_target))
            return {};
        const QRect box(c.widget->mapTo(m_target, QPoint(0, 0)), c.widget->size());
        return QRectF(box).marginsAdded(BvShadow::extent(c.shadows)).toAlignedRect();
    }

    void refresh(Caster& c)
    {
        const QRect now = area(c);
        m_target->update(c.lastArea);
        m_target->update(now);
        c.lastArea = now;
    }

    void paintShadows()
    {
        m_casters.removeIf([](const Caster& c) { return !c.widget; });
        if (m_casters.isEmpty())
            return;
        QPainter p(m_target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const Caster& c : m_casters) {
            if (!c.widget->isVisibleTo(m_target))
                continue;
            const QRectF box(c.widget->mapTo(m_target, QPoint(0, 0)), QSizeF(c.widget->size()));
            const qreal radius = c.radius < 0 ? std::min(box.width(), box.height()) / 2 : c.radius;
            BvShadow::paint(p, box, radius, c.shadows);
        }
    }

    QWidget* m_target;
    QList<Caster> m_casters;
    bool m_painting = false;
};

} // namespace

namespace BvShadow {

void paint(QPainter& painter, const QRectF& rect, qreal radius, const QList<BvShadowSpec>& shadows)
{
    for (const BvShadowSpec& s : shadows)
        paintOne(painter, rect, radius, s);
}

QMarginsF extent(const QList<BvShadowSpec>& shadows)
{
    QMarginsF m;
    for (const BvShadowSpec& s : shadows) {
        const qreal reach = reachOf(s.blur) + s.spread + 1;
        m.setLeft(std::max(m.left(), reach - s.offset.x()));
        m.setRight(std::max(m.right(), reach + s.offset.x()));
        m.setTop(std::max(m.top(), reach - s.offset.y()));
        m.setBottom(std::max(m.bottom(), reach + s.offset.y()));
    }
    return m;
}

void cast(QWidget* widget, qreal radius, const QList<BvShadowSpec>& shadows)
{
    if (!widget)
        return;
    // The parent may come later, when a layout adopts the widget.
    if (widget->parentWidget()) {
        ShadowHost::attach(widget, radius, shadows);
        return;
    }
    struct Adopt : QObject
    {
        qreal radius;
        QList<BvShadowSpec> shadows;
        Adopt(QWidget* w, qreal r, QList<BvShadowSpec> s) : QObject(w), radius(r), shadows(std::move(s))
        {
            w->installEventFilter(this);
        }
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* w = static_cast<QWidget*>(o);
            if (e->type() == QEvent::ParentChange && w->parentWidget()) {
                ShadowHost::attach(w, radius, shadows);
                w->removeEventFilter(this);
                deleteLater();
            }
            return false;
        }
    };
    new Adopt(widget, radius, shadows);
}

} // namespace BvShadow
