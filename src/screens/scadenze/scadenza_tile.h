#pragma once

#include "core/fiscale/quadro_scadenze.h"

#include <QColor>
#include <QWidget>

#include <array>

class BvLabel;

// One deadline of the list: its date box, title and amounts, the state at the right. No action.
// Its widgets are made once; each new estimate sets their texts and colours.
class ScadenzaTile : public QWidget
{
    Q_OBJECT
public:
    ScadenzaTile(const QuadroScadenze& quadro, qsizetype indice, QWidget* parent = nullptr);

    // Shows deadline `indice` of `quadro`.
    void mostra(const QuadroScadenze& quadro, qsizetype indice);

    const TileScadenza& stato() const { return m_stato; }
    QString titolo() const;
    QString testoDestra() const;
    QColor coloreDestra() const;
    QColor coloreStato() const { return m_coloreStato; }
    QColor bordo() const { return m_bordo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TileScadenza m_stato;
    QColor m_coloreStato;
    QColor m_bordo;
    BvLabel* m_giorno;
    BvLabel* m_mese;
    BvLabel* m_titolo;
    // The lines under the title, as many as the longest kind of deadline has; the unused hidden.
    std::array<BvLabel*, 4> m_righe;
    BvLabel* m_destra;
};
