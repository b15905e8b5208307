/*
 * Builds a sample invoice, takes it through issue and recording, and reads the answers of a
 * validation. Tests fill the data with fatturaDiProva, turn it into a payload with
 * buildFatturaPayload and may pass that to emettiERegistra, which calls the real services and so
 * needs the backend running. The two readers of validation answers look at the same three levels,
 * innermost first: one stops at the first verdict, the other collects from all of them. The
 * functions are inline because the header can be included by more than one test program.
 */
#pragma once

#include "support/parti_di_prova.h"
#include "support/service_test.h"
#include "support/wait_for.h"

#include "core/models/payload_fattura.h"
#include "services/fatture/emissione_service.h"
#include "services/fatture/fatture_emesse_service.h"

// A complete flat-rate invoice the sandbox accepts: Italian issuer and customer, one row outside VAT.
inline DatiPayloadFattura fatturaDiProva(const QString& numero = QStringLiteral("15"))
{
    DatiPayloadFattura d;
    d.cedente = cedenteMarioRossi();
    d.cliente.denominazione = QStringLiteral("Lumen Prova Software S.r.l.");
    d.cliente.piva = QStringLiteral("09876543217");
    d.cliente.indirizzo = QStringLiteral("Via dell'Esempio 12");
    d.cliente.cap = QStringLiteral("20121");
    d.cliente.comune = QStringLiteral("Milano");
    d.cliente.provincia = QStringLiteral("MI");
    d.cliente.nazione = QStringLiteral("IT");
    d.cliente.codiceDestinatario = QStringLiteral("SANDBX1");
    d.data = QDate(2026, 1, 15);
    d.numero = numero;
    d.tipoDocumento = QStringLiteral("TD01");
    RigaFattura r;
    r.descrizione = QStringLiteral("Consulenza");
    r.quantita = 1;
    r.prezzoUnitario = 500;
    // In the electronic invoice format a zero rate needs a natura code to say why no VAT is due,
    // so the two values change together.
    r.aliquota = 0;
    r.natura = QStringLiteral("N2.2");
    d.righe = {r};
    d.modalita = QStringLiteral("MP05");
    d.iban = QStringLiteral("IT60X0542811101000000123456");
    d.beneficiario = QStringLiteral("Mario Rossi");
    // One instalment for the whole total: 1 × 500 with no VAT is 500, due 30 days after 15
    // January. A change of price, quantity or rate has to be carried over here.
    d.rate = {RataFattura{QDate(2026, 2, 14), 500.0}};
    return d;
}

// Issues the invoice at the sandbox and records it as the editor does; gives the record id.
inline QString emettiERegistra(const PayloadFattura& payload, const QString& numero)
{
    // Issued first, because the answer supplies the data and the status stored with the record.
    const ValueMap risposta = TestWait::waitFor(
        EmissioneService::instance().creaFattura(payload, QStringLiteral("consulenza"), {}));
    DatiEmissione d;
    d.cliente = clienteDaPayload(payload);
    d.clienteNome = d.cliente.denominazione;
    // The amount and the date are fixed to those of fatturaDiProva and are not read from the
    // payload. The number comes in apart from it, so the caller must pass the one the payload
    // holds.
    d.imponibile = 500;
    d.data = QDateTime(QDate(2026, 1, 15), QTime(10, 0));
    d.numero = numero;
    d.payload = payload;
    d.rispostaSdi = risposta.value(u"data").toMap();
    d.sdiStatus = risposta.value(u"data").toMap().value(u"sdi_status").toString();
    d.serie = QStringLiteral("fatture");
    d.tipoDocumento = QStringLiteral("TD01");
    return *TestWait::waitFor(FattureEmesseService::instance().registraEmissione(d));
}

// The verdict of a validation answer wherever the service put it: data.data, data, the answer.
inline std::optional<bool> verdetto(const ValueMap& risposta)
{
    const ValueMap data = risposta.value(u"data").toMap();
    // The innermost level wins: with success true outside and valid false inside data, the result
    // is false.
    for (const ValueMap& m : {data.value(u"data").toMap(), data, risposta}) {
        for (const char* k : {"valid", "is_valid", "valida", "success"}) {
            const Value v = m.value(QString::fromLatin1(k));
            // Only a real boolean decides. A text such as "true" is passed over and the search
            // goes on.
            if (v.isBool())
                return v.toBool();
        }
    }
    // No verdict found is kept apart from a negative one.
    return std::nullopt;
}

// Every message text of a validation answer, joined.
inline QString erroriValidazione(const ValueMap& risposta)
{
    const ValueMap data = risposta.value(u"data").toMap();
    QStringList out;
    // No level ends the search, so a text present at two levels appears twice in the result.
    for (const ValueMap& m : {data.value(u"data").toMap(), data, risposta}) {
        for (const char* k : {"errors", "errori", "error", "validation_errors", "messages", "message"}) {
            const Value v = m.value(QString::fromLatin1(k));
            // A list gives one line per item. An item that is a map is written out as JSON, so its
            // fields stay readable in the failure output.
            if (v.isList()) {
                for (const Value& e : v.toList())
                    out << (e.isMap() ? QString::fromUtf8(Json::write(e)) : e.textForm());
            } else if (!v.isNull()) {
                out << v.textForm();
            }
        }
    }
    return out.join(u'\n');
}
