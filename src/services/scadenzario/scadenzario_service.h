#pragma once

#include "core/live_stream.h"
#include "core/models/acconto.h"
#include "core/models/elenco_anno.h"
#include "core/models/scadenza_fattura.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>

// What the user has to collect and to pay, from users/{uid}/fatture_emesse and
// the register users/{uid}/fatture, and the payment facts written back onto
// those documents. Holds no state; the user id is read at every call. Each
// list counts the stored documents it could not read and left out.
class ScadenzarioService
{
public:
    using Elenco = ElencoAnno<ScadenzaFattura>;

    static ScadenzarioService& instance();

    // Issued invoices of both sources, each once (see unisciEmesse), each less its linked credit notes.
    std::unique_ptr<LiveStream<Elenco>> watchEmesse();
    // Received invoices, newest invoice date first.
    std::unique_ptr<LiveStream<Elenco>> watchPassive();
    // Credit notes among the issued records, newest first.
    std::unique_ptr<LiveStream<Elenco>> watchNoteCredito();
    // The year's issued records in force, credit notes included, read whole.
    std::unique_ptr<LiveStream<Elenco>> watchEmesseAnno(int anno);

    // Year, type and trimmed number; "id_" + id without a number. A register
    // entry with a negative amount is a credit note and keys as TD04.
    static QString chiaveDedup(const ScadenzaFattura& s);
    // No `stato`, or `stato` exactly "emessa".
    static bool emissioneValida(const ValueMap& record);
    // Register items in store order, then issued items newest first; an issued
    // item takes the place of the register item with its key.
    static QList<ScadenzaFattura> unisciEmesse(QList<ScadenzaFattura> registro, QList<ScadenzaFattura> emesse);

    QCoro::Task<> segnaPagata(ScadenzaFattura s, bool pagata);
    // On `fatture` when inArchivio, else on `fatture_emesse`; partial payments stay.
    // `quando` is the payment date (now when none): a bank movement's own date keeps it in its month.
    QCoro::Task<> segnaPagataById(QString id, bool pagata, bool inArchivio,
                                  std::optional<QDateTime> quando = std::nullopt);
    // The complete list, oldest first, and the paid state it implies for `totale`.
    QCoro::Task<> salvaAccontiById(QList<Acconto> acconti, QString id, bool inArchivio, double totale);

private:
    ScadenzarioService() = default;
};
