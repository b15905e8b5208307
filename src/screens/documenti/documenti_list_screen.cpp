/*
 * Keeps a live list of documents on screen and, when there is room for two panes, the detail of
 * one of them beside it. ascolta subscribes to the stream, mostraDocumenti puts each value into
 * the model, and aggiornaPannello then brings the right-hand pane in line with the pane count, the
 * selection and the new data. m_selezione is the id the user last picked, while the model holds
 * the id that is highlighted; the two differ when the picked document is not in the list.
 */
#include "screens/documenti/documenti_list_screen.h"

#include "core/errors.h"
#include "core/fatture/vista_documento.h"
#include "screens/documenti/documenti_model.h"
#include "screens/documenti/documento_delegate.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "services/documenti/documenti_service.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_stato_pagina.h"

#include <QDebug>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace {

// The kind that turns the screen into the invoice list: it changes the title and the empty text
// and leaves out the "Nuovo" button.
const QString kNonTrasmessa = QStringLiteral("fattura_non_trasmessa");

} // namespace

DocumentiListScreen::DocumentiListScreen(QStringList tipi, QWidget* parent)
    : GlassBackground(nullptr, parent)
    , m_tipi(std::move(tipi))
    , m_modello(new DocumentiModel(this))
    , m_delegate(new DocumentoDelegate(this))
    , m_pagina(new BvPaginaLista(m_modello, m_delegate,
                                 QStringLiteral("Scegli un documento dall'elenco per vederlo qui."), true,
                                 BvPaginaLista::Stati::SullaPagina))
{
    setObjectName(QStringLiteral("documentiListScreen"));
    auto* barra = new BvBarraTitolo(titolo());
    barra->setObjectName(QStringLiteral("barraTitolo"));

    m_pagina->segnaposto()->setObjectName(QStringLiteral("segnapostoDocumenti"));
    m_pagina->lista()->setObjectName(QStringLiteral("listaDocumenti"));
    m_pagina->setVuoto({}, [this] {
        auto* vuoto = new BvLabel(soloFatture() ? QStringLiteral("Nessuna fattura non trasmessa. Le fatture che emetti "
                                                                 "senza inviarle allo SdI compaiono qui.")
                                                : QStringLiteral("Nessun documento. Crea una proforma o un preventivo "
                                                                 "col pulsante \"Nuovo\"."),
                                  {14, 500, BvColors::textMut(), 1.4});
        vuoto->setObjectName(QStringLiteral("vuotoDocumenti"));
        vuoto->setAlignment(Qt::AlignCenter);
        vuoto->setWordWrap(true);
        vuoto->setContentsMargins(32, 0, 32, 0);
        return vuoto;
    });
    BvStatoPagina* stato = m_pagina->statoPagina();
    stato->setObjectName(QStringLiteral("statoDocumenti"));
    stato->setTitoloErrore(QStringLiteral("Documenti non caricati"));
    // A retry subscribes afresh, going through the waiting state again.
    connect(stato, &BvStatoPagina::riprovaPremuto, this, [this] { ascolta(); });
    setChild(bvPaginaConBarra(barra, m_pagina));

    connect(m_pagina, &BvPaginaLista::selezionato, this, [this](const QString& id) {
        // Stored first, because aggiornaPannello reads it to choose the document.
        m_selezione = id;
        aggiornaPannello();
    });
    connect(m_pagina, &BvPaginaLista::aperto, this, &DocumentiListScreen::aperto);
    // The pane count decides the chevron, the tint and the detail.
    connect(m_pagina, &BvPaginaLista::pannelliCambiati, this, [this] { aggiornaPannello(); });

    if (!soloFatture())
        m_pagina->aggiungiNuovo("add", QStringLiteral("Nuova proforma o preventivo"), [this] { menuNuovo(); })
            ->setObjectName(QStringLiteral("nuovoDocumento"));
    ascolta();
}

DocumentiListScreen::~DocumentiListScreen() = default;

// One matching kind is enough: a screen opened with both proforma and fattura_non_trasmessa would
// count as the invoice list.
bool DocumentiListScreen::soloFatture() const
{
    return m_tipi.contains(kNonTrasmessa);
}

QString DocumentiListScreen::titolo() const
{
    return soloFatture() ? QStringLiteral("Fatture non inviate allo SdI") : QStringLiteral("Proforma e preventivi");
}

DocumentoDettaglioScreen* DocumentiListScreen::dettaglioPannello() const
{
    return qobject_cast<DocumentoDettaglioScreen*>(m_pagina->dettaglio());
}

void DocumentiListScreen::ascolta()
{
    m_pagina->mostraAttesa();
    // Assigning the new stream destroys the one held before, so a retry does not leave two
    // subscriptions feeding the list.
    m_stream = DocumentiService::instance().streamDocumentiDiTipo(m_tipi);
    m_stream->onValue(this, [this](const QList<ValueMap>& documenti) { mostraDocumenti(documenti); });
    m_stream->onError(this, [this](std::exception_ptr e) {
        const QString testo = errorText(e);
        qWarning().noquote() << "[documenti] elenco non caricato:" << testo;
        // Never an empty list in place of one that could not be read.
        m_pagina->mostraErrore(QStringLiteral("Non sono riuscito a leggere i documenti: ") + testo);
    });
}

void DocumentiListScreen::mostraDocumenti(const QList<ValueMap>& documenti)
{
    // The model is filled before the panel is brought up to date, since aggiornaPannello reads its
    // documents from there.
    m_modello->setDocumenti(documenti);
    m_pagina->mostraContenuto();
    aggiornaPannello();
}

void DocumentiListScreen::aggiornaPannello()
{
    const QList<ValueMap>& documenti = m_modello->documenti();
    // With one pane or an empty list nothing stands beside the list, so the detail is closed and
    // no card stays tinted.
    if (!m_pagina->duePannelli() || documenti.isEmpty()) {
        if (m_pagina->dettaglio() || m_pagina->pannelli()->secondary())
            m_pagina->chiudiDettaglio();
        m_modello->setEvidenziato(std::nullopt);
        m_pagina->lista()->viewport()->update();
        return;
    }
    // The first document stands in when the selection is empty or gone. With A, B, C and B
    // selected the loop finds B; once B has left the list, A is shown. The pointer leads into the
    // model's own list, so it must not be used after the model changes.
    const ValueMap* scelto = &documenti.first();
    for (const ValueMap& d : documenti) {
        if (VistaDocumento(d).id() == m_selezione) {
            scelto = &d;
            break;
        }
    }
    const QString id = VistaDocumento(*scelto).id();
    m_modello->setEvidenziato(id);
    DocumentoDettaglioScreen* attuale = dettaglioPannello();
    if (attuale && m_pagina->idDettaglio() == id) {
        // The same document read again: the detail keeps its flags and takes the new map.
        if (!(attuale->documentoDato() == *scelto))
            attuale->setDocumento(*scelto);
        return;
    }
    // The detail calls back after a deletion, when this screen may already be gone; the QPointer
    // is then null.
    QPointer<DocumentiListScreen> self(this);
    auto* dettaglio = new DocumentoDettaglioScreen(*scelto, true, [self] {
        if (!self)
            return;
        // Without a selection aggiornaPannello falls back to the first document in the model.
        self->m_selezione.clear();
        self->aggiornaPannello();
    });
    // Connected before the detail is shown, because its first showing can start a signature check
    // that ends in riletto.
    segui(dettaglio);
    m_pagina->mostraDettaglio(id, dettaglio);
    m_pagina->lista()->viewport()->update();
}

void DocumentiListScreen::segui(DocumentoDettaglioScreen* dettaglio)
{
    // A signature request is written by the server, so the list hears nothing of it: a detail
    // built again (on a change of layout) must not start from the record as it was before.
    connect(dettaglio, &DocumentoDettaglioScreen::riletto, this,
            [this](const ValueMap& documento) { m_modello->aggiornaDocumento(documento); });
}

void DocumentiListScreen::aperto(const QString& id)
{
    // No deletion callback is passed here, so the pushed page pops itself once its document is
    // deleted.
    auto* dettaglio = new DocumentoDettaglioScreen(m_modello->documento(m_modello->rigaDi(id)), false);
    segui(dettaglio);
    BvNavigator::push(this, dettaglio);
}

void DocumentiListScreen::menuNuovo()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuNuovoDocumento"));
    // The menu is built anew for each opening and frees itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DocumentiListScreen> self(this);
    menu->addAction(QStringLiteral("Nuova proforma"), this, [self] {
        if (self)
            self->nuovo(QStringLiteral("proforma"));
    });
    menu->addAction(QStringLiteral("Nuovo preventivo"), this, [self] {
        if (self)
            self->nuovo(QStringLiteral("preventivo"));
    });
    QWidget* nuovo = m_pagina->bottoneNuovo();
    // The menu hangs on the floating button when that is visible, else on the rail's entry, and
    // opens at the centre of the screen when there is neither.
    QWidget* sotto = nuovo && nuovo->isVisible() ? nuovo : m_pagina->railNuovo();
    const QPoint dove = sotto ? sotto->mapToGlobal(QPoint(0, 0)) : mapToGlobal(rect().center());
    // Placed above its anchor with a gap of 6 pixels: an anchor at y 700 and a menu 80 high give
    // 700 - 80 - 6 = 614.
    menu->popup(QPoint(dove.x(), dove.y() - menu->sizeHint().height() - 6));
}

void DocumentiListScreen::nuovo(const QString& tipo)
{
    FatturaNuovaScreen::apri(this, tipo);
}
