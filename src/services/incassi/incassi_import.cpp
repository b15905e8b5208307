/*
 * Turns a picked invoice, or a receipt amount the user confirmed, into register records and an
 * Italian sentence about the outcome. An invoice is analysed, then sorted by two questions: is the
 * taxpayer forfettario, and did they issue it. Outside the forfettario regime it is first written
 * to the invoice register under a key built from its data; an issued invoice new to both registers
 * then becomes a collection. The receipt helpers do no I/O: one builds the entry, the other words
 * it.
 */
#include "services/incassi/incassi_import.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "core/models/profilo_fiscale.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/incassi_service.h"
#include "services/profilo/profilo_service.h"

#include <QDebug>

namespace IncassiImport {

QCoro::Task<QString> importaFattura(PickedDoc doc)
{
    const FatturaResult letta = co_await FatturaImportService::instance().analyze(std::move(doc));
    co_return co_await registraFattura(letta);
}

QCoro::Task<QString> registraFattura(FatturaResult letta)
{
    // Written as a negated > so that NaN is refused along with zero and negative amounts.
    if (!letta.importo || !(*letta.importo > 0))
        throw BrivanaError(QStringLiteral("Importo non rilevato dalla fattura"));
    const double importo = *letta.importo;
    // A profile that can't be read doesn't stop the import: it stays empty and the invoice follows
    // the forfettario path, which skips the invoice register.
    std::optional<ProfiloFiscale> profilo;
    try {
        profilo = co_await ProfiloService::instance().load();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[incassi] profilo non letto per l'import:" << errorText(e);
    }
    const bool forfettario = !profilo || profilo->tipo == TipoSoggetto::forfettario;
    const bool emessa = letta.emessaDa(profilo ? profilo->pIva : std::nullopt);
    // An unread date falls back to the current local time; the value also feeds the register key
    // and picks the year searched for duplicates.
    const QDateTime data = letta.data.value_or(Platform::clock().now().toLocalTime());
    // Net amount: the one read if positive, else total minus VAT, else the total. With 122 read,
    // VAT 22 and no net figure, it is 100.
    const double imponibile = letta.imponibile && *letta.imponibile > 0 ? *letta.imponibile
                              : letta.iva                               ? importo - *letta.iva
                                                                        : importo;
    const double iva = letta.iva.value_or(0);
    const QString numero = letta.numero.value_or(QString());

    if (!forfettario) {
        QString chiave = FattureService::idEmessa(data, numero);
        // Numbers are unique per issuer, so a received invoice's key also carries the supplier's
        // VAT number, or "x" when unread: supplier 123 gives "ric_123_" before the date and number
        // key.
        if (!emessa)
            chiave = QStringLiteral("ric_") + letta.cedentePiva.value_or(QStringLiteral("x")) + u'_' + chiave;
        // Has to be asked before the update below, which writes this very key and would make the
        // answer true.
        const bool cera = co_await FattureService::instance().esiste(chiave);
        FatturaDoc voce;
        voce.data = data;
        voce.imponibile = imponibile;
        voce.iva = iva;
        voce.importo = importo;
        voce.emessa = emessa;
        voce.numero = letta.numero;
        voce.controparteNome = emessa ? letta.cessionarioNome : letta.cedenteNome;
        voce.contropartePiva = emessa ? letta.cessionarioPiva : letta.cedentePiva;
        co_await FattureService::instance().update(chiave, voce);
        if (cera)
            co_return kGiaInArchivio;
    }

    if (!emessa) {
        const QString nome = letta.cedenteNome.value_or(QStringLiteral("un fornitore"));
        if (forfettario)
            co_return QStringLiteral("Fattura ricevuta da ") + nome +
                QStringLiteral(": è un costo, non incide sui ricavi forfettari.");
        QString t = QStringLiteral("Costo registrato (") + nome + u')';
        if (iva > 0)
            t += QStringLiteral(" · IVA a credito ") + euro2(iva);
        co_return t;
    }

    // The same invoice read twice would count its revenue twice.
    const bool giaLetto = co_await IncassiService::instance().esisteNumero(data.date().year(), numero);
    if (giaLetto)
        co_return kGiaTraGliIncassi;
    Incasso incasso;
    // The collection holds the net amount, so VAT that was read stays out of revenue.
    incasso.importo = imponibile;
    incasso.fonte = FonteIncasso::sdi;
    incasso.data = data;
    incasso.descrizione =
        QString(QStringLiteral("Fattura ") + numero + u' ' + letta.cessionarioNome.value_or(QString())).trimmed();
    incasso.numeroFattura = letta.numero;
    incasso.importatoSdi = true;
    incasso.origine = QStringLiteral("ai");
    co_await IncassiService::instance().add(incasso);
    QString t = QStringLiteral("Fattura emessa importata: ") + euro2(imponibile);
    if (!forfettario && iva > 0)
        t += QStringLiteral(" · IVA a debito ") + euro2(iva);
    co_return t;
}

FatturaDoc spesaConfermata(const SpesaResult& letta, double confermato, const QDateTime& data,
                           const QString& descrizione)
{
    double iva = letta.iva.value_or(0);
    // VAT follows the confirmed amount in proportion: 22 read on 122 becomes 11 when 61 is
    // confirmed, leaving 50 net. Without a positive read total there is nothing to divide by, and
    // the VAT stays as read.
    if (letta.importo && *letta.importo > 0)
        iva = iva * (confermato / *letta.importo);
    FatturaDoc f;
    f.data = data;
    f.imponibile = confermato - iva;
    f.iva = iva;
    f.importo = confermato;
    f.emessa = false;
    const QString d = descrizione.trimmed();
    if (!d.isEmpty())
        f.controparteNome = d;
    return f;
}

QString testoSpesa(const FatturaDoc& spesa)
{
    QString t = QStringLiteral("Spesa registrata: ") + euro2(spesa.importo);
    if (spesa.controparteNome)
        t += QStringLiteral(" · ") + *spesa.controparteNome;
    return t;
}

} // namespace IncassiImport
