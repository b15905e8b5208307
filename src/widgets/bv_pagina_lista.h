#pragma once

#include "widgets/bv_icon.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>

class AdaptiveTwoPane;
class BvCardLista;
class BvModelloLista;
class BvStatoPagina;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// A searchable list of cards with its detail: the list's column (what the
// screen puts above it, an optional search field, the cards), the reading /
// error / content states, the empty view in the cards' place, and the detail
// of the tapped row beside the list from 840 px, where there is room. A tap
// on a card gives its id: `selezionato` with two panes, `aperto` with one,
// `azione` for a zone of the card other than the card itself.
class BvPaginaLista : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kDuePannelli = 840;
    // What a detail pane keeps free at its foot, so that its last line scrolls clear of the floating "Nuovo".
    static constexpr int kSpazioNuovo = 52 + 20 + 16;

    // Where the states stand: over the cards alone (the placeholder stays
    // beside them) or over the whole page, detail included.
    enum class Stati { NellElenco, SullaPagina };

    // Without `duePannelli` the list stays alone at every width (a picker).
    BvPaginaLista(BvModelloLista* modello, BvCardLista* delegate, const QString& segnaposto, bool duePannelli = true,
                  Stati stati = Stati::NellElenco, QWidget* parent = nullptr);

    void setMargini(const QMargins& margini);
    // Adds to the column above the cards, in the order of the calls.
    void aggiungi(QWidget* w, int spazioPrima = 0);
    QLineEdit* aggiungiRicerca(const QString& segnaposto, int spazioPrima = 0);
    // The floating button at the bottom right, or a round button of the rail
    // in a closed dual-screen posture. `etichettaRail` names the rail's button.
    QPushButton* aggiungiNuovo(const BvIcon& icona, const QString& etichettaRail, std::function<void()> azione,
                               int larghezzaMinima = 120);
    // Builds the empty view anew only when `chiave` gives another key.
    void setVuoto(std::function<QString()> chiave, std::function<QWidget*()> crea);

    void mostraAttesa();
    void mostraErrore(const QString& testo);
    // The cards, or the empty view when no row is left.
    void mostraContenuto();

    void mostraDettaglio(const QString& id, QWidget* dettaglio);
    // Back to the placeholder, with no row selected.
    void chiudiDettaglio();
    QString idDettaglio() const { return m_idDettaglio; }
    QWidget* dettaglio() const { return m_dettaglio; }
    bool duePannelli() const;

    QLineEdit* ricerca() const { return m_ricerca; }
    QListView* lista() const { return m_lista; }
    BvStatoPagina* statoPagina() const { return m_stato; }
    AdaptiveTwoPane* pannelli() const { return m_pannelli; }
    QWidget* segnaposto() const { return m_segnaposto; }
    QPushButton* bottoneNuovo() const { return m_nuovo; }
    QWidget* railNuovo() const { return m_rail; }
    // The empty view shown in the cards' place, or null.
    QWidget* vuoto() const;

Q_SIGNALS:
    void selezionato(const QString& id);
    void aperto(const QString& id);
    void azione(const QString& id, int zona);
    // The list went beside a detail or came back alone.
    void pannelliCambiati(bool due);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tocca(const QModelIndex& index, int zona);
    void seguiPannelli();
    void posizionaNuovo();

    BvModelloLista* m_modello;
    BvCardLista* m_delegate;
    QWidget* m_elenco;
    QVBoxLayout* m_cima;
    QVBoxLayout* m_colonna;
    QLineEdit* m_ricerca = nullptr;
    QListView* m_lista;
    QStackedWidget* m_corpo;
    BvStatoPagina* m_stato;
    AdaptiveTwoPane* m_pannelli;
    QWidget* m_segnaposto;
    QWidget* m_vuoto = nullptr;
    QString m_chiaveVuoto;
    std::function<QString()> m_chiave;
    std::function<QWidget*()> m_creaVuoto;
    QPushButton* m_nuovo = nullptr;
    QWidget* m_rail = nullptr;
    BvIcon m_iconaNuovo;
    QString m_etichettaRail;
    std::function<void()> m_azioneNuovo;
    int m_larghezzaNuovo = 120;
    bool m_duo = false;
    bool m_due = false;
    QPointer<QWidget> m_dettaglio;
    QString m_idDettaglio;
};
