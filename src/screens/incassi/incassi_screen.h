#pragma once

#include "core/live_stream.h"
#include "core/models/elenco_anno.h"
#include "core/models/fattura_doc.h"
#include "core/models/incasso.h"
#include "core/models/profilo_fiscale.h"
#include "core/models/scadenza_fattura.h"
#include "widgets/glass_background.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QCoroTask>
#include <memory>
#include <optional>

class BvColonnaScorrevole;
class IncassoSheet;
class QListView;
class QPushButton;
class QVBoxLayout;

// The year's register of collections grouped by how the money came in, its
// summary with the invoice register, and the year's issued and received entries.
class IncassiScreen : public GlassBackground
{
    Q_OBJECT
public:
    enum class Filtro {
        tutti,
        elenco,
        corrispettivi,
        contanti,
        pos,
        bonifico,
        online,
        fatture,
        fattureInviate,
        fattureRicevute,
    };

    explicit IncassiScreen(QWidget* parent = nullptr);

    Filtro filtro() const { return m_filtro; }
    void setFiltro(Filtro f);
    // Both lists have given a first value (or failed).
    bool caricato() const { return m_incassiCaricati && m_fattureCaricate; }
    bool duePannelli() const { return m_due; }
    std::optional<QDate> dataRicordata() const { return m_ricordata; }
    const QList<Incasso>& incassi() const { return m_incassi; }
    const QList<FatturaDoc>& fatture() const { return m_fatture; }
    QPushButton* bottoneNuovo() const { return m_nuovo; }
    // The column that shows the current category (the right pane on a wide window).
    QWidget* contenuto() const;
    QWidget* menu() const;
    // The painted list of collections on show, if any.
    QListView* listaIncassi() const;
    // The painted list of issued or received register entries on show, if any.
    QListView* listaFatture() const;

    // Opens the add sheet, or the edit sheet of `esistente`; gives the sheet's content.
    IncassoSheet* apriFoglio(std::optional<Incasso> esistente);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ascolta();
    void ricostruisci();
    void posizionaNuovo();
    QWidget* intestazione() const;
    QWidget* menuCategorie();
    QWidget* riepilogoTesta() const;
    QWidget* cardCategoria(const QString& icona, const QString& titolo, const QString& sottotitolo,
                           const QColor& colore, std::optional<Filtro> scelta, bool evidenzia);
    QWidget* rigaIndietro(const QString& testo, Filtro verso);
    QWidget* vistaCategoria(bool conIndietro);
    QWidget* listaFiltrata(Filtro f);
    QWidget* elencoCompleto();
    QWidget* gruppoIncassi(const QString& icona, const QString& titolo, const QColor& colore,
                           const QList<Incasso>& voci);
    QListView* creaListaIncassi(const QList<Incasso>& voci);
    QWidget* menuFatture(bool conIndietro);
    QWidget* riepilogoIva() const;
    QWidget* listaFattureTipo(bool emesse);
    QCoro::Task<> rimuovi(Incasso incasso);
    QCoro::Task<> rimuoviFattura(FatturaDoc fattura);

    Filtro m_filtro = Filtro::tutti;
    std::optional<QDate> m_ricordata;
    bool m_due = false;
    bool m_incassiCaricati = false;
    bool m_fattureCaricate = false;
    QList<Incasso> m_incassi;
    QList<FatturaDoc> m_fatture;
    std::unique_ptr<LiveStream<ElencoAnno<Incasso>>> m_streamIncassi;
    std::unique_ptr<LiveStream<ElencoAnno<FatturaDoc>>> m_streamFatture;
    // A flat-rate profile keeps no register: its issued invoices give "Fatture inviate".
    std::unique_ptr<LiveStream<std::optional<ProfiloFiscale>>> m_streamProfilo;
    std::unique_ptr<LiveStream<ElencoAnno<ScadenzaFattura>>> m_streamEmesse;
    std::optional<QList<ScadenzaFattura>> m_emesseForfettario;
    QVBoxLayout* m_corpo = nullptr;
    QPointer<BvColonnaScorrevole> m_sinistra;
    QPointer<BvColonnaScorrevole> m_destra;
    QPointer<QListView> m_lista;
    QPointer<QListView> m_listaFatture;
    QPushButton* m_nuovo = nullptr;
};
