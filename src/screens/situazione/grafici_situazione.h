#pragma once

#include "core/situazione/previsione_cassa.h"

#include <QList>
#include <QWidget>

// The forecast's charts, drawn on the area they are given.

// Collections (green) and payments (red) side by side for each month.
class BarsPainter : public QWidget
{
    Q_OBJECT
public:
    BarsPainter(QList<MeseCassa> mesi, double massimo, int altezza, QWidget* parent = nullptr);
    const QList<MeseCassa>& mesi() const { return m_mesi; }
    double massimo() const { return m_massimo; }
    // Where month i's two bars stand, for the given size (empty when a bar is not drawn).
    QRectF barraEntrate(int i, QSizeF area) const;
    QRectF barraUscite(int i, QSizeF area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF barra(int i, double importo, bool sinistra, QSizeF area) const;

    QList<MeseCassa> m_mesi;
    double m_massimo;
};

// The running balance as a line over a filled area, with the zero line when it crosses zero.
class LinePainter : public QWidget
{
    Q_OBJECT
public:
    LinePainter(QList<MeseCassa> mesi, int altezza, QWidget* parent = nullptr);
    const QList<MeseCassa>& mesi() const { return m_mesi; }
    QList<QPointF> punti(QSizeF area) const;
    // The zero line's height, when the range has values on both sides of zero.
    std::optional<qreal> lineaZero(QSizeF area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::pair<double, double> intervallo() const;

    QList<MeseCassa> m_mesi;
};

// Open credits against open debts as a ring; a grey ring when both are nothing.
class DonutPainter : public QWidget
{
    Q_OBJECT
public:
    DonutPainter(double crediti, double debiti, int altezza, QWidget* parent = nullptr);
    double crediti() const { return m_crediti; }
    double debiti() const { return m_debiti; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_crediti;
    double m_debiti;
};
