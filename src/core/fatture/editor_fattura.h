#pragma once

#include "core/fatture/genere_documento.h"
#include "core/fatture/termini_pagamento.h"
#include "core/models/cliente_anagrafica.h"
#include "core/models/cliente_fattura.h"
#include "core/models/conto_pagamento.h"
#include "core/models/fattura_doc.h"
#include "core/models/payload_fattura.h"
#include "core/models/profilo_fiscale.h"
#include "core/models/riga_fattura.h"
#include "core/models/totali_fattura.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// What the editor is opened with besides its kind (every part optional).
struct PrefillFattura
{
    std::optional<ClienteFattura> cliente;
    QList<RigaFattura> righe;
    QString note;
    std::optional<QString> origineId;
    bool eliminaOrigine = false;
    std::optional<QString> modificaId;
    QString numero;
    std::optional<QDateTime> data;
    std::optional<ValueMap> pagamento; // a payload's `pagamento` map
    // A credit note made from an invoice: the invoice it reverses.
    QString numeroStornata;
    std::optional<QDate> dataStornata;

    // Edit mode of a `documenti` record, as the document detail opens it.
    static PrefillFattura modificaDocumento(const ValueMap& record);
    // Conversion of a quote, proforma or non-transmitted invoice into an e-invoice.
    static PrefillFattura conversione(const ValueMap& record);
    // A copy of an issued invoice: customer, rows and notes.
    static PrefillFattura duplicato(const PayloadFattura& payload);
    // A credit note from an issued invoice: its customer and rows, and the invoice as the one reversed.
    static PrefillFattura notaDaFattura(const PayloadFattura& payload);
    // A new invoice for a client of the registry.
    static PrefillFattura perCliente(const ClienteAnagrafica& cliente);
    static ClienteFattura clienteDa(const ClienteAnagrafica& cliente);
};

// Which VIES step an issue needs before its confirmation.
enum class PassoVies {
    nessuno,      // not a foreign N3.2 sale with a VAT number
    paeseNonVies, // ask at once, no check
    verifica,     // check the number with VIES first
};

// The editing state of one invoice editor and every rule that works on it
// alone: kinds, prefill, rows and stamp duty, payment terms and instalments,
// the field check, the payload and the register entry. No input or output:
// the session (services) loads and saves, the screen draws.
struct EditorFattura
{
    explicit EditorFattura(const QString& tipo = QStringLiteral("fattura"),
                           const QDateTime& adesso = QDateTime::currentDateTime());

    GenereDocumento genere;
    std::optional<QString> origineId;
    bool eliminaOrigine = false;
    std::optional<QString> modificaId;

    QString numero = QStringLiteral("1");
    qint64 ultimoProposto = 0;
    QDateTime data;
    std::optional<QString> attivitaId;
    ClienteFattura cliente; // as typed; nazione "IT", codiceDestinatario "0000000" at first
    QList<ClienteAnagrafica> clientiRegistro;
    QString numeroStornata;
    QDate dataStornata;
    QString iban;
    QString beneficiario;
    QString note;
    QString metodo = QStringLiteral("MP05");
    bool giaPagata = false;
    QString termine = QStringLiteral("immediata");
    QString numeroRate = QStringLiteral("3");
    QString ogniGiorni = QStringLiteral("30");
    bool fineMeseRate = true;
    QList<RigaFattura> righe;
    bool addebitaBollo = false;
    bool trasmetti = true;
    bool produzione = false;
    std::optional<ProfiloFiscale> profilo;
    QList<ContoPagamento> conti;

    // Kind.
    bool fiscale() const { return genere.fiscale; }
    bool notaCredito() const { return genere.notaCredito(); }
    bool inModifica() const { return modificaId && !modificaId->isEmpty(); }
    bool stornato() const { return metodo == u"stornato"; }
    // Issued to SdI ("Valida" and "Emetti"): a fiscal kind, with the transmit choice
    // on (only a "fattura" can turn it off; it is then saved without SdI).
    bool inviaSdi() const { return fiscale() && (trasmetti || genere.tipo != u"fattura"); }
    bool senzaSdi() const { return genere.tipo == u"fattura" && !trasmetti; }
    bool forfettario() const;

    // Loaders' results, applied as the Parts say.
    void applicaPrefill(const PrefillFattura& p);
    // The customer fields only, from a given customer or a registry client: blanks
    // for what it lacks, the country trimmed in capitals or "IT".
    void applicaCliente(const ClienteFattura& c);
    void applicaCliente(const ClienteAnagrafica& c);
    // A proposed number: fills the field unless the user changed it; "Saldo fattura n." notes follow it.
    void applicaProposta(qint64 proposta);
    // The notes the editor writes itself: "Saldo fattura n. 12", or with two or more
    // instalments "Fattura n. 12, pagamento in 3 rate".
    QString notaPagamento() const;
    // The notes are still ones the editor wrote (either form, any number).
    bool notaAutomatica() const;
    // After the number or the instalments changed: notes the editor wrote follow them.
    void seguiNotaPagamento();
    // The reserved number; gives the snack when it differs from the typed one.
    std::optional<QString> applicaRiservato(qint64 voluto, qint64 riservato);
    void applicaDatiPagamento(const std::optional<ValueMap>& dati);
    void applicaAttivitaDefault(const QString& id);
    void applicaProfilo(const std::optional<ProfiloFiscale>& p);

    // Rows and stamp duty.
    void aggiungiRiga(const RigaFattura& r);
    void rimuoviRiga(int indice);
    void scegliAddebitoBollo(bool alCliente);
    void sincronizzaRigaBollo();
    QString regimeCedente() const;
    double baseBollo() const;
    bool bolloDovuto() const;
    TotaliFattura totali() const { return TotaliFattura::da(righe); }
    double totale() const { return totali().totale(); }

    // Payment.
    ImpostazioniRate impostazioniRate() const;
    QList<RataFattura> rate() const;
    QString riepilogoRate() const;
    // "Scadenza: 28/02/2027", or the credit-note line.
    QString rigaScadenza() const;
    // Index of the account the drop-down shows, -1 with no accounts.
    int indiceContoSelezionato() const;
    void scegliConto(const QString& id);
    // The already-paid switch counts only while the method is not "stornato".
    bool pagataEffettiva() const { return giaPagata && !stornato(); }

    // The check of the fields, the first failing message.
    std::optional<QString> bloccoEmittente() const;
    std::optional<QString> validaCampi() const;
    // Which part of the editor that first failing message is about.
    enum class Campo { nessuno, emittente, attivita, cliente, righe, numero, numeroStornata };
    Campo campoNonValido() const;
    // Foreign customers with an intra-EU sale.
    PassoVies passoVies() const;

    // What is sent and stored.
    ClienteFattura clienteFattura() const;
    std::optional<ValueMap> cedente() const;
    qint64 progressivo() const;
    PayloadFattura payload() const;
    // The entry of the register for an issue, whatever the regime (the flat-rate
    // revenue counts the issued entries): its id and the entry.
    std::pair<QString, FatturaDoc> voceRegistro() const;

    // After an issue: an empty document of the same kind.
    void nuovoDocumento(const QDateTime& adesso);
};
