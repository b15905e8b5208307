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
    enum Ruolo
    {
        RuoloData = Qt::UserRole + 1,
        RuoloDescrizione,
        RuoloOrigine,    // the origin and the reference, or empty when not shown
        RuoloConto,
        RuoloEntrata,    // the amount or "—"
        RuoloUscita,
        RuoloSaldo,
        RuoloIcona,      // "edit" or "lock"
        RuoloEntra,      // bool: money in
        RuoloModificabile,
        RuoloNonAttribuito,
        RuoloSaldoNegativo
    };

    explicit PrimaNotaModel(QObject* parent = nullptr);

    void imposta(QList<RigaPrimaNota> righe, std::function<QString(const QString&)> nomeConto);
    const RigaPrimaNota& riga(int row) const { return m_righe.at(sorgente(row)); }

protected:
    QVariant dato(int sorgente, int role) const override;

private:
    QList<RigaPrimaNota> m_righe;
    std::function<QString(const QString&)> m_nomeConto;
};
