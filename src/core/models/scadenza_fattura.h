#pragma once

#include "core/istante_locale.h"
#include "core/models/acconti_vista.h"
#include "core/models/acconto.h"
#include "core/models/fonte_scadenza.h"
#include "core/models/stato_scadenza.h"
#include "core/models/testi_scadenze.h"
#include "core/value.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// An invoice seen from the payment side: a receivable (issued) or a payable
// (received), built from a fatture_emesse record or a register entry and never
// stored as such. Everything computed reads the fields; "today" is given.
//
// Small plain values are its own fields; texts, the payload and the partial
// payments are read through accessors from the rows the read that made it
// keeps for all its items (TestiScadenze). A year of items is copied and
// dropped on every change: each copy counts once on the shared rows. A setter
// gives the item a row of its own first when the rows are shared.
struct ScadenzaFattura
{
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
    std::optional<QDateTime> dataPagamento;

    const QString& id() const { return riga().id; }
    const std::optional<QString>& numero() const { return riga().numero; }
    const QString& tipoDocumento() const { return riga().tipoDocumento; }
    const QString& controparte() const { return riga().controparte; }
    const std::optional<QString>& contropartePiva() const { return riga().contropartePiva; }
    const std::optional<QString>& sdiStatus() const { return riga().sdiStatus; }
    const std::optional<ValueMap>& payload() const { return riga().payload; }
    AccontiVista acconti() const; // oldest first

    void setId(QString id) { rigaPropria().id = std::move(id); }
    void setNumero(std::optional<QString> numero);
    void setTipoDocumento(QString tipo) { rigaPropria().tipoDocumento = std::move(tipo); }
    void setControparte(QString nome) { rigaPropria().controparte = std::move(nome); }
    void setContropartePiva(std::optional<QString> piva) { rigaPropria().contropartePiva = std::move(piva); }
    void setSdiStatus(std::optional<QString> stato) { rigaPropria().sdiStatus = std::move(stato); }
    void setPayload(std::optional<ValueMap> payload) { rigaPropria().payload = std::move(payload); }
    // Kept as given: the readers give them oldest first.
    void setAcconti(const QList<Acconto>& acconti);

    // Every reader throws RecordTypeError for an amount, a VAT number or a
    // cost centre of the wrong kind, or a `rate` that is not a list.
    // A year of records is read through one LettoreScadenze instead.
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
    bool isNotaCredito() const { return tipoDocumento().startsWith(u"TD04"); }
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

private:
    friend class LettoreScadenze;

    const TestiScadenze::Riga& riga() const;
    // This item's row, alone in rows no other item holds.
    TestiScadenze::Riga& rigaPropria();

    // Of the trimmed number, 0 without one: the credit notes look for the few numbers
    // they name across a year of items without reading each item's row.
    static quint32 hashNumero(const std::optional<QString>& numero);

    std::shared_ptr<TestiScadenze> m_testi; // null: every text empty, no payload, no payments
    qint32 m_riga = 0;
    quint32 m_hashNumero = 0;
};
// Every member holds its data through a pointer or in place, never a pointer
// into itself: a list of a year of items grows and shifts by moving bytes.
Q_DECLARE_TYPEINFO(ScadenzaFattura, Q_RELOCATABLE_TYPE);
