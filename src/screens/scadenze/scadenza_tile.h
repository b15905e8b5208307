#pragma once

#include "core/fiscale/quadro_scadenze.h"

#include <QColor>
#include <QWidget>

class BvLabel;

// One deadline of the list: its date box, title and amounts, the state at the right. No action.
class ScadenzaTile : public QWidget
{
    Q_OBJECT
public:
    ScadenzaTile(const QuadroScadenze& quadro, qsizetype indice, QWidget* parent = nullptr);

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
    BvLabel* m_titolo;
    BvLabel* m_destra;
};
