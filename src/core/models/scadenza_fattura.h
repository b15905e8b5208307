#pragma once

#include "core/istante_locale.h"
#include "core/models/acconto.h"
#include "core/models/fonte_scadenza.h"
#include "core/models/stato_scadenza.h"
#include "core/value.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// An invoice seen from the payment side: a receivable (issued) or a payable
// (received), built from a fatture_emesse record or a register entry and never
// stored as such. Everything computed reads the fields; "today" is given.
struct ScadenzaFattura
{
    // What the merge keys an item by comes first, and the flags lie together:
    // a year of items is moved and keyed on every change.
    QString id;
    std::optional<QString> numero;
    QString tipoDocumento = QStringLiteral("TD01");
    IstanteLocale data; // dataIgnota when unreadable
    double totale = 0;
    FonteScadenza fonte = FonteScadenza::emessa;
    bool inArchivio = false; // the source is the register `fatture`, not `fatture_emesse`
    bool pagata = false;
    bool riaperta = false;
    bool hasScadenza = false;
    bool hasTotale = false;
    bool hasData = false;
    IstanteLocale scadenza; // the instalment or stored due date, else the invoice date
    double imponibile = 0;
    double imposta = 0;
    double stornoNoteCredito = 0;      // the credit notes linked to this invoice, summed
    std::optional<QString> notaStorno; // the number of the first credit note linked to it
    QString controparte;
    std::optional<QString> contropartePiva;
    std::optional<QDateTime> dataPagamento;
    std::optional<QString> sdiStatus;
    std::optional<ValueMap> payload;
    QList<Acconto> acconti; // oldest first

    // Every reader throws RecordTypeError for an amount, a VAT number or a
    // cost centre of the wrong kind, or a `rate` that is not a list.
    static ScadenzaFattura fromEmessaRaw(const QString& id, const ValueMap& record);
    // None for a credit note and for an invoice whose payment was reversed ("stornato").
    static std::optional<ScadenzaFattura> fromEmessa(const QString& id, const ValueMap& record);
    // What fromEmessa keeps of a record read whole.
    static bool daIncassare(const ScadenzaFattura& s);
    // Adds each credit note's amount to the invoice its `fatturaCollegata` names: same number,
    // the linked date when given (else the latest invoice not after the note), and no other
    // customer. Credit notes among `fatture` are left alone.
    static void applicaNoteCredito(const QList<ScadenzaFattura*>& fatture, const QList<const ScadenzaFattura*>& note);
    static void applicaNoteCredito(QList<ScadenzaFattura>& fatture, const QList<ScadenzaFattura>& note);
    static ScadenzaFattura fromEmessaImportata(const QString& id, const ValueMap& voce);
    static ScadenzaFattura fromPassiva(const QString& id, const ValueMap& voce);

    double totaleAcconti() const;
    // Paid in full: the total less what credit notes took off it.
    double importoPagato() const;
    // Less the payments and the linked credit notes.
    double residuo() const;
    bool isNotaCredito() const { return tipoDocumento.startsWith(u"TD04"); }
    bool saldata() const;
    // Reversed in full by its credit notes: nothing owed and nothing collected.
    bool stornata() const;
    // "Stornata", with the credit note's number when asked for and known.
    QString testoStornata(bool conNota) const;
    static QString testoStornata(const QString& nota);
    bool parziale() const;
    // Calendar days from `oggi` to the due date; 9999 without a due date, total or invoice date.
    int giorni(const QDate& oggi) const;
    StatoScadenza stato(const QDate& oggi) const;

    // What the invoice detail opens with; a payload `righe` that is not a list throws RecordTypeError.
    ValueMap toDettaglioMap() const;

    static constexpr int kGiorniIgnoti = 9999;
};
// Every member holds its data through a pointer or in place, never a pointer
// into itself: a list of a year of items grows and shifts by moving bytes.
Q_DECLARE_TYPEINFO(ScadenzaFattura, Q_RELOCATABLE_TYPE);
