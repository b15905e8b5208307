#pragma once

#include "core/contabilita/centro_costo.h"
#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Which collection an item comes from: fatture, incassi, prima_nota.
enum class TipoVoce { fatturaPassiva, incasso, movimentoManuale };

namespace TipoVoceX {
QString etichetta(TipoVoce t);  // "Fattura ricevuta", "Incasso", "Movimento"
QString collezione(TipoVoce t); // "fatture", "incassi", "prima_nota"
} // namespace TipoVoceX

// One document that can be attributed to a cost centre; built at every load, never stored.
struct VoceDaClassificare
{
    QString id;
    TipoVoce tipo = TipoVoce::fatturaPassiva;
    QDateTime data;
    QString descrizione;
    double importo = 0;
    std::optional<QString> centroCostoId;
    QString controparte;
    QString chiaveFornitore; // empty: the item teaches nothing to the supplier memory
    std::optional<QDateTime> createdAt;
    bool pagata = false;
    bool entrata = false;  // a manual movement of money in: no cost
    bool negativo = false; // the stored amount was below zero (a received credit note): it lowers the cost

    bool assegnata() const { return centroCostoId && !centroCostoId->isEmpty(); }

    // Rows of a query, each with its document id under "id". An amount that is
    // not a number or a cost centre that is not a text throws RecordTypeError.
    static VoceDaClassificare daFatturaPassiva(const ValueMap& riga);
    // None for what the SdI import wrote, unless it was typed or read by the AI.
    static std::optional<VoceDaClassificare> daIncasso(const ValueMap& riga);
    static VoceDaClassificare daMovimento(const ValueMap& riga);

    friend bool operator==(const VoceDaClassificare&, const VoceDaClassificare&) = default;
};

struct PropostaCentro
{
    CentroCosto centro;
    QString motivo; // the keyword as written, or "fornitore già classificato"
};
