/*
 * Draws icons as text: the icon's name is written in the icon font, whose ligatures turn it into a
 * glyph. Widgets, pixmaps and QIcons share the one paint method, so a missing font or empty name
 * leaves them all blank.
 */
#include "widgets/bv_icon.h"

#include <QFontDatabase>
#include <QPainter>
#include <cmath>

namespace {
const QString kIconFamily = QStringLiteral("Material Icons");

QFont iconFont(qreal size)
{
    QFont f(kIconFamily);
    // QFont accepts only pixel sizes above zero, hence the floor of 1.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setStyleStrategy(QFont::NoFontMerging); // never show the ligature's letters in another face
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
} // namespace

bool BvIcon::available()
{
    // The answer is looked up once and kept for the whole run, so the font must be registered
    // before the first call.
    static const bool present = QFontDatabase::hasFamily(kIconFamily);
    return present;
}

void BvIcon::paint(QPainter& p, const QRectF& box, qreal size, const QColor& color) const
{
    if (isNull() || !available())
        return;
    p.save();
    p.setFont(iconFont(size));
    p.setPen(color);
    const QRectF glyph(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    p.drawText(glyph, Qt::AlignCenter, m_name);
    p.restore();
}

QPixmap BvIcon::pixmap(int size, const QColor& color, qreal dpr) const
{
    // The pixmap is sized in device pixels: 24 at a ratio of 2 makes 48. With the ratio set,
    // painting still uses logical coordinates.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it is cleared before the glyph is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, size, size), size, color);
    return pm;
}

QIcon BvIcon::toQIcon(int size, const QColor& color) const
{
    QIcon icon;
    // Two densities let QIcon pick the sharper one on high-density screens.
    icon.addPixmap(pixmap(size, color, 1.0));
    icon.addPixmap(pixmap(size, color, 2.0));
    return icon;
}

BvIconView::BvIconView(BvIcon icon, qreal size, QColor color, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_size(size), m_color(color)
{
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void BvIconView::setIcon(BvIcon icon)
{
    m_icon = std::move(icon);
    update();
}

void BvIconView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize BvIconView::sizeHint() const
{
    const int s = int(std::ceil(m_size));
    return {s, s};
}

void BvIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    m_icon.paint(p, rect(), m_size, m_color);
}
