#pragma once

#include "core/fatture/editor_fattura.h"
#include "core/models/acconto.h"
#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Which actions and blocks the invoice detail shows.
struct AzioniDettaglio
{
    bool sollecito = false;
    bool linkCarta = false;
    bool ricevuta = false;
    bool duplica = false;
    bool modoOriginale = false;
    bool xml = false;
    bool emessa = false;
    bool bloccoPagamento = false;

    friend bool operator==(const AzioniDettaglio&, const AzioniDettaglio&) = default;
};

// The invoice detail's state without widgets: the map it was opened with, the
// paid flag and the partial payments it keeps, and everything derived from them.
class DettaglioFattura
{
public:
    explicit DettaglioFattura(ValueMap mappa);

    const ValueMap& mappa() const { return m_mappa; }
    // A redraw with a new map for the same invoice: the paid flag and the partial payments stay.
    void setMappa(ValueMap mappa) { m_mappa = std::move(mappa); }

    QString id() const;
    // Payments are written to the invoice's own document, so they need a real id.
    bool haId() const { return !id().isEmpty(); }
    bool inArchivio() const;
    QString numero() const;
    QString clienteNome() const;
    QString sdiStatus() const;

    bool pagata() const { return m_pagata; }
    void setPagata(bool pagata);
    // After a successful save: the map says what the store now holds.
    void scriviPagata();
    const QList<Acconto>& acconti() const { return m_acconti; }
    // The card's new list after a save: the paid flag follows the sum against the total.
    void applicaAcconti(const QList<Acconto>& acconti);

    double totale() const;
    // What the linked credit notes took off the total, as the lists found it.
    double storno() const;
    // The total less the linked credit notes: what the payments are measured against.
    double totaleDaIncassare() const;
    // Reversed in full by credit notes: neither collected nor open.
    bool stornata() const;
    double versato() const;
    // Less the payments and the linked credit notes.
    double residuo() const;
    bool daPagare() const;
    bool notaCredito() const;
    QDateTime data(const QDateTime& adesso) const;
    // The map's own payload when it has one; the intermediary's answer is read elsewhere.
    std::optional<ValueMap> payloadMappa() const;

    double imponibileMostrato() const;
    double ivaMostrata() const;
    double totaleMostrato() const;
    QString importo(double valore) const;

    AzioniDettaglio azioni(bool conPayload, bool originaleDisponibile, bool contoAbilitato) const;

    QString titoloBarra() const;
    QString testoStato() const;
    QString testoPulsantePagata() const;
    QString notaSenzaPayload(bool originaleDisponibile) const;
    static QString notaCortesia(bool xml);
    QString testoLinkPagamento(const QString& link) const;

    static bool ncDa(const ValueMap& payload);
    static QString titoloSchermoDa(const ValueMap& payload);
    static QString titoloDa(const ValueMap& payload);
    QString titoloPdf() const;
    QString titoloSchermo() const;

    // The rows card: "2 × 50,00 € · IVA 22%" and the line amount, for each map in `righe`.
    struct RigaMostrata
    {
        QString descrizione;
        QString dettaglio;
        QString importo;
    };
    static QList<RigaMostrata> righeMostrate(const ValueMap& payload);

    // A received invoice read from its file carries the document's own totals
    // (`totali`): the lines they add to imponibile, IVA and total, and the
    // sentence that tells a difference between the rows and that total.
    struct VoceTotale
    {
        QString etichetta;
        QString importo;
    };
    static std::optional<ValueMap> totaliDocumento(const ValueMap& payload);
    static QList<VoceTotale> vociTotaliDocumento(const ValueMap& totali);
    static QString notaDifferenza(const ValueMap& totali);

    // The editor's prefill for a copy; nothing when the payload has no rows.
    std::optional<PrefillFattura> duplicato(const std::optional<ValueMap>& payload) const;

private:
    std::optional<ValueMap> totaliPropri() const;
    ValueMap m_mappa;
    bool m_pagata;
    QList<Acconto> m_acconti;
};
