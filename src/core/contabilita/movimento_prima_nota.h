#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Where a cash-book row comes from; only `manuale` rows are ever stored.
enum class OrigineMovimento { manuale, incasso, fatturaEmessa, fatturaRicevuta, f24 };

namespace OrigineMovimentoX {
QString valore(OrigineMovimento o);    // "manuale", "fattura_emessa", …
QString etichetta(OrigineMovimento o); // "Inserito a mano", "Fattura emessa", …
// `manuale` when missing or unknown.
OrigineMovimento daValore(const QString& valore);
} // namespace OrigineMovimentoX

// One movement of the cash book: typed by the user (users/{uid}/prima_nota)
// or derived at load from a collection, an invoice or an F24 form.
struct MovimentoPrimaNota
{
    QString id; // empty for a movement not saved yet; "inc_…", "fat_…", "f24_…" for derived rows
    QDateTime data;
    QString descrizione;
    double importo = 0; // never negative: the direction is `entrata`
    QString contoId;    // "cassa", "" (not attributed) or a payment account's id
    // The origin and the two flags share one word: a year's register holds tens of thousands.
    OrigineMovimento origine = OrigineMovimento::manuale;
    bool dataNota = true; // false: stored without a date, so the row belongs to no year
    bool entrata = true;
    std::optional<QString> riferimentoId;
    std::optional<QString> riferimento;
    std::optional<QString> nota;
    std::optional<QString> centroCostoId;

    bool modificabile() const { return origine == OrigineMovimento::manuale; }
    QString origineEtichetta() const { return OrigineMovimentoX::etichetta(origine); }
    // +importo for money in, −importo for money out.
    double segnato() const { return entrata ? importo : -importo; }

    // A value of the wrong kind throws RecordTypeError; a missing date leaves the movement dateless.
    static MovimentoPrimaNota fromDoc(const QString& id, const ValueMap& m);
    // Everything, with createdAt as the server-time marker.
    ValueMap toMap() const;
    // The editable fields and updatedAt: origin, references and createdAt keep their stored values.
    ValueMap toUpdateMap() const;

    friend bool operator==(const MovimentoPrimaNota&, const MovimentoPrimaNota&) = default;

private:
    // data, descrizione, importo, entrata, contoId: the head of both written maps.
    ValueMap primiCampi() const;
};

// One row of the register with the running balance after it.
struct RigaPrimaNota
{
    MovimentoPrimaNota movimento;
    double saldo = 0;
};

struct TotaliPrimaNota
{
    double entrate = 0;
    double uscite = 0;
    double apertura = 0;
    double saldoFinale() const { return apertura + (entrate - uscite); }
};
