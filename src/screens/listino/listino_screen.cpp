#include "screens/listino/listino_screen.h"

#include "core/errors.h"
#include "screens/comuni/azioni_elenco.h"
#include "screens/comuni/modifiche_non_salvate.h"
#include "screens/listino/form_prodotto.h"
#include "screens/listino/prodotti_model.h"
#include "screens/listino/prodotto_delegate.h"
#include "services/comuni/messaggio_errore.h"
#include "services/listino/listino_service.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_vuoto.h"
#include "widgets/glass_card.h"

#include <QDebug>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ListinoScreen::ListinoScreen(bool modoScelta, QWidget* parent)
    : ListinoScreen(new ProdottiModel, new ProdottoDelegate(modoScelta), modoScelta, parent)
{}

ListinoScreen::ListinoScreen(ProdottiModel* modello, ProdottoDelegate* delegate, bool modoScelta, QWidget* parent)
    : BvPaginaScelta(modello, delegate, modoScelta,
                     {QStringLiteral("Listino prodotti"), QStringLiteral("Scegli prodotto"),
                      QStringLiteral("Scegli un prodotto per modificarlo qui."),
                      QStringLiteral("Cerca prodotto o codice")},
                     parent)
    , m_modello(modello)
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("listinoScreen"));
    if (!modoScelta) {
        m_importa = new BvAzioneAttesa("cloud_download", QStringLiteral("Importa da Fatture in Cloud"),
                                       [this] { importaDaFic(); });
        barra()->addAzione(m_importa);
    }
    componiElenco();
    monta();

    QPushButton* nuovo = pagina()->aggiungiNuovo("add", QStringLiteral("Nuova voce di listino"),
                                                 [this] { modifica(std::nullopt); });
    nuovo->setObjectName(QStringLiteral("nuovoProdotto"));

    ascolta();
}

ListinoScreen::~ListinoScreen()
{
    m_esito.consegna(std::nullopt);
}

QCoro::Task<std::optional<ProdottoListino>> ListinoScreen::scegliProdotto(QWidget* context)
{
    auto* screen = new ListinoScreen(true);
    const AttesaEsito<ProdottoListino> esito = screen->m_esito;
    BvNavigator::push(context, screen);
    co_return co_await esito;
}

void ListinoScreen::componiElenco()
{
    pagina()->segnaposto()->setObjectName(QStringLiteral("segnapostoListino"));
    campoRicerca()->setObjectName(QStringLiteral("ricercaProdotti"));
    lista()->setObjectName(QStringLiteral("listaProdotti"));
    setVuoto([this](bool cerca) { return creaVuoto(cerca); });
    connect(pagina(), &BvPaginaLista::azione, this, [this](const QString& id, int zona) {
        if (ProdottoDelegate::Zona(zona) == ProdottoDelegate::Zona::Elimina)
            elimina(m_modello->prodotto(m_modello->rigaDi(id)));
    });
    connect(this, &BvPaginaScelta::scelto, this,
            [this](const QString& id) { m_esito.consegna(m_modello->prodotto(m_modello->rigaDi(id))); });
    connect(this, &BvPaginaScelta::aperto, this,
            [this](const QString& id) { modifica(m_modello->prodotto(m_modello->rigaDi(id))); });
    connect(pagina(), &BvPaginaLista::selezionato, this, [this](const QString& id) { scegliDallaLista(id); });
}

void ListinoScreen::ascolta()
{
    m_stream = ListinoService::instance().watchProdotti();
    m_stream->onValue(this, [this](const QList<ProdottoListino>& prodotti) {
        m_modello->setProdotti(prodotti);
        // A product gone from the list (deleted here or elsewhere) leaves the pane:
        // its form would otherwise write it back.
        if (m_selezionato) {
            const QString id = m_selezionato->id;
            const bool resta = std::any_of(prodotti.begin(), prodotti.end(),
                                           [&id](const ProdottoListino& p) { return p.id == id; });
            if (!resta)
                deseleziona();
        }
        mostraCaricato();
    });
    m_stream->onError(this, [this](std::exception_ptr e) {
        // An unreadable list shows as an empty one.
        qWarning().noquote() << "[listino] elenco prodotti non caricato:" << errorText(e);
        m_modello->setProdotti({});
        mostraCaricato();
    });
}

QWidget* ListinoScreen::creaVuoto(bool cerca)
{
    QWidget* vuoto = cerca ? new BvVuoto("search_off", QStringLiteral("Nessun prodotto trovato"),
                                         QStringLiteral("Prova con una parte del nome o col codice."))
                           : new BvVuoto("inventory_2", QStringLiteral("Listino vuoto"),
                                         QStringLiteral("Aggiungi un prodotto con \"Nuovo\". Si riempie anche da "
                                                        "solo: quando emetti una fattura puoi salvare le righe qui."));
    vuoto->setObjectName(QStringLiteral("vuotoListino"));
    return vuoto;
}

QCoro::Task<> ListinoScreen::scegliDallaLista(QString id)
{
    QPointer<ListinoScreen> self(this);
    if (m_formPannello && m_selezionato && m_selezionato->id != id && ModificheNonSalvate::sotto(m_formPannello)) {
        const bool lascia = co_await ModificheNonSalvate::confermaUscita(this);
        if (!self || !lascia)
            co_return;
    }
    const int riga = m_modello->rigaDi(id);
    if (riga >= 0)
        seleziona(m_modello->prodotto(riga));
}

void ListinoScreen::seleziona(const ProdottoListino& p)
{
    // The form belongs to one product: choosing another one starts afresh.
    const bool stesso = m_selezionato && m_selezionato->id == p.id;
    m_selezionato = p;
    if (stesso)
        return;
    auto* form = new FormProdotto(p);
    m_formPannello = form;
    connect(form, &FormProdotto::salvato, this, [this](const ProdottoListino& salvato) {
        if (m_selezionato && m_selezionato->id == salvato.id)
            m_selezionato = salvato;
        BvSnack::show(this, QStringLiteral("Prodotto salvato ✓"));
    });
    auto* pannello = new QWidget;
    pannello->setObjectName(QStringLiteral("pannelloProdotto"));
    auto* col = new QVBoxLayout(pannello);
    col->setContentsMargins(8, 8, 20, 20);
    col->addWidget(new GlassCard(form, QMargins(4, 8, 4, 8)));
    col->addStretch(1);
    pagina()->mostraDettaglio(p.id, pannello);
}

void ListinoScreen::deseleziona()
{
    m_selezionato.reset();
    m_formPannello = nullptr;
    pagina()->chiudiDettaglio();
}

QCoro::Task<> ListinoScreen::modifica(std::optional<ProdottoListino> prodotto)
{
    QPointer<ListinoScreen> self(this);
    auto* form = new FormProdotto(std::move(prodotto));
    auto* sheet = new BvSheet(this, form);
    sheet->setMaxHeightFraction(0.92);
    connect(form, &FormProdotto::salvato, sheet, [sheet] { sheet->done(1); });
    sheet->open();
    form->setFocus();
    const int esito = co_await sheet->exec();
    if (self && esito == 1)
        BvSnack::show(this, QStringLiteral("Prodotto salvato ✓"));
}

QCoro::Task<> ListinoScreen::elimina(ProdottoListino prodotto)
{
    QPointer<ListinoScreen> self(this);
    const QString id = prodotto.id;
    const QString domanda = QStringLiteral("Eliminare il prodotto?");
    const std::function<QCoro::Task<>()> cancella = [id]() -> QCoro::Task<> {
        co_await ListinoService::instance().elimina(id);
    };
    const bool eliminato = co_await AzioniElenco::elimina(this, domanda, prodotto.descrizione, cancella, "listino");
    if (!eliminato || !self)
        co_return;
    // The pane goes at once, before the list reloads: its form must not write the product back.
    if (m_selezionato && m_selezionato->id == prodotto.id)
        deseleziona();
    BvSnack::show(this, QStringLiteral("Prodotto eliminato."));
}

QCoro::Task<> ListinoScreen::importaDaFic()
{
    if (m_importando)
        co_return;
    QPointer<ListinoScreen> self(this);
    m_importando = true;
    m_importa->setOccupato(true);
    const QString nessuno = QStringLiteral("Nessun prodotto da importare.");
    const QString plurale = QStringLiteral("prodotti");
    const QString messaggio = co_await AzioniElenco::importaDaFic(ListinoService::instance().importaDaFic(), nessuno,
                                                                  plurale, "listino");
    if (!self)
        co_return;
    BvSnack::show(this, messaggio);
    m_importando = false;
    m_importa->setOccupato(false);
    // The import wrote on the backend without a local change: load again.
    ascolta();
}
