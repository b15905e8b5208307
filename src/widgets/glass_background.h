#pragma once

#include <QPixmap>
#include <QWidget>

// The violet radial background behind a page. The gradient is drawn once per
// size into a pixmap shared by the pages of that size, so scrolling over it
// costs one blit.
class GlassBackground : public QWidget
{
    Q_OBJECT
public:
    explicit GlassBackground(QWidget* child = nullptr, QWidget* parent = nullptr);
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    // The gradient for an area of `size` (also used by overlays that imitate it).
    static void paintGradient(QPainter& painter, const QRectF& area);
    // Starts drawing the gradient for a page of `size` on a worker thread; the
    // first background of that size shown afterwards takes it instead of
    // drawing its own (the last size asked for counts). Called at start-up,
    // while the first page is being built.
    static void prepara(const QSize& size, qreal dpr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QPixmap gradiente(const QSize& size, qreal dpr);

    QWidget* m_child = nullptr;
    QPixmap m_cache;
};
