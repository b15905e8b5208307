/*
 * Paints a draggable, zoomable map whose view is just a centre in zoom 0 world pixels and a
 * fractional zoom level. Mouse and wheel handlers change those two values and ask for a repaint;
 * tiles, circles and labels are then placed from them. Painting also drives loading: a tile that
 * is neither stored nor already requested starts a download, and its arrival or failure triggers
 * another repaint. The circles do not depend on the tiles, so they appear at once.
 */
#include "screens/situazione/mappa_province.h"

#include "core/errors.h"
#include "services/situazione/tile_mappa_service.h"
#include "theme/bv_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr double kTile = 256;
constexpr double kZoomMin = 0;
constexpr double kZoomMax = 19;
constexpr qreal kRaggio = 18;
constexpr int kMargineAdatta = 24;
// Reaching this many stored tiles empties the whole store; there is no eviction one by one.
constexpr int kMaxTileInMemoria = 256;
const PosizioneGeo kSudOvest{36.6, 6.6};
const PosizioneGeo kNordEst{47.1, 18.6};

// Web Mercator at zoom 0: the world is one 256-pixel square.
QPointF mondo(const PosizioneGeo& p)
{
    // The projection runs to infinity at the poles, so latitude is cut where the world becomes a
    // square. Latitude 0 and longitude 0 give 128, 128, the middle of that square.
    const double lat = std::clamp(p.lat, -85.0511, 85.0511) * M_PI / 180;
    const double x = (p.lon + 180) / 360 * kTile;
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / M_PI) / 2 * kTile;
    return {x, y};
}

QString chiaveTile(int z, int x, int y)
{
    return QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y);
}

} // namespace

MappaProvince::MappaProvince(QList<BollaMappa> bolle, QWidget* parent) : QWidget(parent), m_bolle(std::move(bolle))
{
    setObjectName(QStringLiteral("mappaProvince"));
    setFixedHeight(440);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    // The same centre that adatta computes later, which leaves only the zoom to be settled by the
    // first fit.
    m_centro = (mondo(kSudOvest) + mondo(kNordEst)) / 2;
}

QString MappaProvince::notaSenzaSfondo()
{
    return QStringLiteral("Cartina di sfondo non raggiungibile: le province sono mostrate su uno sfondo semplice.");
}

QString MappaProvince::attribuzione()
{
    return QStringLiteral("© OpenStreetMap contributors © CARTO");
}

// A single stored tile is enough to hide the note, even if others have failed. While first
// requests are still pending nothing has failed yet, so the note stays away then too.
bool MappaProvince::senzaSfondo() const
{
    return !TileMappaService::instance().disponibile() || (m_tile.isEmpty() && !m_falliti.isEmpty());
}

QPointF MappaProvince::aSchermo(const PosizioneGeo& p) const
{
    const double scala = std::pow(2.0, m_zoom);
    return (mondo(p) - m_centro) * scala + QPointF(width() / 2.0, height() / 2.0);
}

void MappaProvince::adatta()
{
    // World y grows downwards, so the top left corner pairs the northern latitude with the western
    // longitude.
    const QPointF a = mondo(PosizioneGeo{kNordEst.lat, kSudOvest.lon});
    const QPointF b = mondo(PosizioneGeo{kSudOvest.lat, kNordEst.lon});
    // The lower bound of 1 keeps the scale positive for log2 when the widget is smaller than its
    // margins.
    const double largo = std::max(1.0, double(width() - 2 * kMargineAdatta));
    const double alto = std::max(1.0, double(height() - 2 * kMargineAdatta));
    // The smaller ratio lets both directions fit. log2 then turns the scale into a zoom level: a
    // scale of 32 is level 5.
    const double scala = std::min(largo / (b.x() - a.x()), alto / (b.y() - a.y()));
    m_zoom = std::clamp(std::log2(scala), kZoomMin, kZoomMax);
    m_centro = (a + b) / 2;
}

void MappaProvince::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first view fits Italy; later sizes keep what the user chose.
    if (!m_adattata && width() > 2 * kMargineAdatta) {
        adatta();
        m_adattata = true;
    }
}

// Keeps the world point under the cursor where it is. With the widget's middle at 200, the cursor
// at 300 and the centre at 128, zoom 0 has 228 under the cursor; at zoom 1 the centre becomes 228
// - 50 = 178, and 228 is again drawn at 300.
void MappaProvince::zoomIntorno(double nuovo, QPointF punto)
{
    nuovo = std::clamp(nuovo, kZoomMin, kZoomMax);
    const QPointF mezzo(width() / 2.0, height() / 2.0);
    const QPointF sotto = m_centro + (punto - mezzo) / std::pow(2.0, m_zoom);
    m_zoom = nuovo;
    m_centro = sotto - (punto - mezzo) / std::pow(2.0, m_zoom);
    update();
}

void MappaProvince::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_trascina = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void MappaProvince::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_trascina)
        return;
    const QPointF delta = event->position() - *m_trascina;
    m_trascina = event->position();
    // Screen distance is divided by the scale, so 32 pixels at zoom 5 move the centre by 1.
    // Subtracting makes the map follow the pointer.
    m_centro -= delta / std::pow(2.0, m_zoom);
    update();
}

void MappaProvince::mouseReleaseEvent(QMouseEvent*)
{
    m_trascina.reset();
    setCursor(Qt::OpenHandCursor);
}

void MappaProvince::mouseDoubleClickEvent(QMouseEvent* event)
{
    zoomIntorno(m_zoom + 1, event->position());
}

void MappaProvince::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch reports 120, which makes half a zoom level.
    zoomIntorno(m_zoom + event->angleDelta().y() / 120.0 * 0.5, event->position());
    // Accepting the event keeps a scrolling parent from moving as well.
    event->accept();
}

void MappaProvince::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forma;
    forma.addRoundedRect(QRectF(rect()), kRaggio, kRaggio);
    // Cuts tiles and circles to the rounded corners. disegnaCornice lifts the clip again, so it
    // has to run last.
    p.setClipPath(forma);
    p.fillRect(rect(), BvColors::bgMap);
    disegnaTile(p);
    disegnaBolle(p);
    disegnaCornice(p);
}

void MappaProvince::disegnaTile(QPainter& p)
{
    if (!TileMappaService::instance().disponibile())
        return;
    // Tiles exist for whole levels only, so the level below is stretched by a factor from 1 to
    // just under 2: zoom 5.5 draws level 5 tiles about 362 pixels wide.
    const int z = int(std::floor(m_zoom));
    const double lato = kTile * std::pow(2.0, m_zoom - z);
    // Where the world's top left corner falls on the screen; tile positions are counted from here.
    const QPointF origine = QPointF(width() / 2.0, height() / 2.0) - m_centro * std::pow(2.0, m_zoom);
    const int n = 1 << z;
    const int x0 = int(std::floor(-origine.x() / lato));
    const int x1 = int(std::floor((width() - origine.x()) / lato));
    // Rows stop at the world's edges, while columns are left unbounded because the map repeats
    // sideways.
    const int y0 = std::max(0, int(std::floor(-origine.y() / lato)));
    const int y1 = std::min(n - 1, int(std::floor((height() - origine.y()) / lato)));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int ty = y0; ty <= y1; ++ty) {
        for (int tx = x0; tx <= x1; ++tx) {
            // The remainder of a negative number is negative in C++, so n is added: column -1 of
            // 32 becomes 31.
            const int wx = ((tx % n) + n) % n;
            const QString k = chiaveTile(z, wx, ty);
            const QRectF dove(origine.x() + tx * lato, origine.y() + ty * lato, lato, lato);
            const auto it = m_tile.constFind(k);
            if (it != m_tile.constEnd())
                p.drawImage(dove, *it);
            else if (!m_richiesti.contains(k))
                scarica(z, wx, ty);
        }
    }
}

// disegnaTile starts this without awaiting it. A failed key stays in m_richiesti, so it is not
// asked for again until the store limit empties that set.
QCoro::Task<> MappaProvince::scarica(int z, int x, int y)
{
    const QString k = chiaveTile(z, x, y);
    // Recorded before the wait, so repaints in the meantime do not start the same download twice.
    m_richiesti.insert(k);
    // The widget can be destroyed during the wait. After it, members are reached only through this
    // pointer and only once it has been checked.
    QPointer<MappaProvince> self(this);
    try {
        QImage img = co_await TileMappaService::instance().tile(z, x, y);
        if (!self)
            co_return;
        if (self->m_tile.size() >= kMaxTileInMemoria) {
            self->m_tile.clear();
            // Forgetting the requests too lets the next paint ask again for the visible tiles just
            // dropped.
            self->m_richiesti.clear();
        }
        self->m_tile.insert(k, img);
        self->update();
        Q_EMIT self->tileArrivato();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        self->m_falliti.insert(k);
        self->update();
        Q_EMIT self->tileFallito();
    }
}

// Radii are in screen pixels and do not grow with the zoom. Labels get a second pass so that no
// circle covers a name.
void MappaProvince::disegnaBolle(QPainter& p)
{
    p.setPen(QPen(BvColors::green, 1.5));
    p.setBrush(bvAlpha(BvColors::green, 0.35));
    for (const BollaMappa& b : m_bolle)
        p.drawEllipse(aSchermo(b.posizione), b.raggio, b.raggio);
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    for (const BollaMappa& b : m_bolle) {
        if (!b.etichetta)
            continue;
        const QPointF c = aSchermo(b.posizione);
        const QRectF box(c.x() - 24, c.y() - 8, 48, 16);
        // A dark copy one pixel lower serves as a shadow and keeps white text readable on light
        // tiles.
        p.setPen(bvAlpha(BvColors::black, 0.59));
        p.drawText(box.translated(0, 1), Qt::AlignCenter, b.nome);
        p.setPen(BvColors::white);
        p.drawText(box, Qt::AlignCenter, b.nome);
    }
}

void MappaProvince::disegnaCornice(QPainter& p)
{
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(false);
    p.setFont(f);
    const QString testo = attribuzione();
    const QFontMetricsF fm(f);
    const QRectF box(width() - fm.horizontalAdvance(testo) - 16, height() - 20, fm.horizontalAdvance(testo) + 12, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(bvAlpha(BvColors::black, 0.47));
    p.drawRoundedRect(box, 4, 4);
    p.setPen(BvColors::textDim());
    p.drawText(box, Qt::AlignCenter, testo);
    if (senzaSfondo()) {
        f.setPixelSize(11);
        p.setFont(f);
        const QRectF nota(12, 12, std::min<qreal>(width() - 24, 520), 22);
        p.setPen(Qt::NoPen);
        p.setBrush(bvAlpha(BvColors::black, 0.43));
        p.drawRoundedRect(nota, 6, 6);
        p.setPen(BvColors::textDim());
        p.drawText(nota.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(notaSenzaSfondo(), Qt::ElideRight, nota.width() - 16));
    }
    // The border is drawn unclipped so its smoothed edge is not cut. The half-pixel inset puts the
    // 1-pixel line on pixel centres, and the empty brush keeps it from tinting the map.
    p.setClipping(false);
    p.setPen(QPen(BvColors::glassBorder(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRaggio, kRaggio);
}
