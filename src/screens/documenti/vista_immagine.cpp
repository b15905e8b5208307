#include "screens/documenti/vista_immagine.h"

#include <QGraphicsPixmapItem>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

VistaImmagine::VistaImmagine(const QImage& immagine, QWidget* parent) : QGraphicsView(parent)
{
    setObjectName(QStringLiteral("vistaImmagine"));
    setScene(new QGraphicsScene(this));
    m_immagine = scene()->addPixmap(QPixmap::fromImage(immagine));
    m_immagine->setTransformationMode(Qt::SmoothTransformation);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent;"));
    applica();
}

void VistaImmagine::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, kZoomMinimo, kZoomMassimo);
    applica();
}

void VistaImmagine::applica()
{
    const QSizeF immagine = m_immagine->boundingRect().size();
    const QSizeF vista = viewport()->size();
    double adatta = 1.0;
    if (immagine.width() > 0 && immagine.height() > 0 && vista.width() > 0 && vista.height() > 0)
        adatta = std::min({1.0, vista.width() / immagine.width(), vista.height() / immagine.height()});
    setTransform(QTransform::fromScale(adatta * m_zoom, adatta * m_zoom));
}

void VistaImmagine::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    applica();
}

void VistaImmagine::wheelEvent(QWheelEvent* event)
{
    const int passi = event->angleDelta().y() / 120;
    if (passi == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    setZoom(m_zoom * std::pow(kPasso, passi));
    event->accept();
}

void VistaImmagine::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ingrandisci();
        break;
    case Qt::Key_Minus:
        riduci();
        break;
    case Qt::Key_0:
        setZoom(kZoomMinimo);
        break;
    default:
        QGraphicsView::keyPressEvent(event);
    }
}
