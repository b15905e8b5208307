#pragma once

#include "core/situazione/coordinate_province.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QSet>
#include <QWidget>
#include <QCoroTask>

// A small slippy map: background tiles in Web Mercator, the provinces'
// circles and labels over them, attribution in the corner. It can be dragged
// and zoomed, never rotated. Without tiles it draws the circles over a plain
// background with a short note.
class MappaProvince : public QWidget
{
    Q_OBJECT
public:
    explicit MappaProvince(QList<BollaMappa> bolle, QWidget* parent = nullptr);

    const QList<BollaMappa>& bolle() const { return m_bolle; }
    double zoom() const { return m_zoom; }
    // Where a point falls in the widget at the current view.
    QPointF aSchermo(const PosizioneGeo& p) const;
    int tileMostrati() const { return int(m_tile.size()); }
    int tileFalliti() const { return int(m_falliti.size()); }
    // True while the circles stand on the plain background and the note says why.
    bool senzaSfondo() const;
    static QString notaSenzaSfondo();
    static QString attribuzione();

Q_SIGNALS:
    void tileArrivato();
    void tileFallito();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void adatta();
    void zoomIntorno(double nuovo, QPointF punto);
    void disegnaTile(QPainter& p);
    void disegnaBolle(QPainter& p);
    void disegnaCornice(QPainter& p);
    QCoro::Task<> scarica(int z, int x, int y);

    QList<BollaMappa> m_bolle;
    double m_zoom = 5;
    QPointF m_centro; // world pixels at zoom 0
    bool m_adattata = false;
    std::optional<QPointF> m_trascina;
    QHash<QString, QImage> m_tile;
    QSet<QString> m_richiesti;
    QSet<QString> m_falliti;
};
