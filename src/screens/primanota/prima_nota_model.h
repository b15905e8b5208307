#pragma once

#include "core/contabilita/movimento_prima_nota.h"
#include "widgets/bv_modello_lista.h"

#include <QList>
#include <functional>

// The register rows shown, with their running balance; each cell's text as
// the table shows it, so the view and whoever reads it agree.
class PrimaNotaModel : public BvModelloLista
{
    Q_OBJECT
public:
    enum Ruolo {
        RuoloData = Qt::UserRole + 1,
        RuoloDescrizione,
        RuoloOrigine, // the origin and the reference, or empty when not shown
        RuoloConto,
        RuoloEntrata, // the amount or "—"
        RuoloUscita,
        RuoloSaldo,
        RuoloIcona, // "edit" or "lock"
        RuoloEntra, // bool: money in
        RuoloModificabile,
        RuoloNonAttribuito,
        RuoloSaldoNegativo
    };

    explicit PrimaNotaModel(QObject* parent = nullptr);

    // The movements shown, shared with the screen's own list, and the balance after each.
    void imposta(QList<MovimentoPrimaNota> movimenti, QList<double> saldi,
                 std::function<QString(const QString&)> nomeConto);
    const MovimentoPrimaNota& movimento(int row) const { return m_movimenti.at(sorgente(row)); }

protected:
    QVariant dato(int sorgente, int role) const override;

private:
    QList<MovimentoPrimaNota> m_movimenti;
    QList<double> m_saldi;
    std::function<QString(const QString&)> m_nomeConto;
};
