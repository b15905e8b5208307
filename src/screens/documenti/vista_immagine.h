#pragma once

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;

// An image centred in its view, panned by dragging and zoomed with the wheel
// or + and -, from its initial size (fitted to the view, never enlarged) up to
// six times that.
class VistaImmagine : public QGraphicsView
{
    Q_OBJECT
public:
    static constexpr double kZoomMinimo = 1.0;
    static constexpr double kZoomMassimo = 6.0;

    explicit VistaImmagine(const QImage& immagine, QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    // Clamped to 1–6.
    void setZoom(double zoom);
    void ingrandisci() { setZoom(m_zoom * kPasso); }
    void riduci() { setZoom(m_zoom / kPasso); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static constexpr double kPasso = 1.25;
    void applica();

    QGraphicsPixmapItem* m_immagine;
    double m_zoom = kZoomMinimo;
};
