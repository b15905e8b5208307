/*
 * Shows one year's items with their cost centres, the make-up of the spending and the commands to
 * attribute items. _carica() reads the catalogue and the items into m_catalogo and m_voci, then
 * ricostruisci() replaces the body below a header that stays. Changes go through the service and
 * come back with a silent _carica(false), so the page shows stored data and not a local edit. The
 * filter and busy flags are plain members read while the body is built, so changing one has to be
 * followed by ricostruisci(). The coroutines check a guarded pointer after awaiting, because the
 * screen can be destroyed meanwhile.
 */
#include "screens/centri_costo/centri_costo_screen.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "core/italian_format.h"
#include "core/models/data_ignota.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/centri_costo/dialogo_fornitori.h"
#include "screens/centri_costo/nome_voce_apribile.h"
#include "screens/centri_costo/voce_centro_delegate.h"
#include "screens/centri_costo/voci_centri_model.h"
#include "screens/primanota/contabilita_ui.h"
#include "services/centri_costo/centri_costo_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_card_delegate.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_header.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_lista_dipinta.h"
#include "widgets/bv_riga.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/glass_card.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The colour follows the rank and wraps around: with a palette of five, rank 5 takes the first
// colour again. The centre "altro" is neutral at whatever rank it lands. The rank must not be
// negative and the palette must not be empty.
QColor coloreDelCentro(const QString& id, int rango)
{
    const QList<QColor>& tavolozza = BvPalette::segmenti();
    if (id == u"altro")
        return BvPalette::neutro();
    return tavolozza.at(rango % tavolozza.size());
}

// The composition bar: segments by weight, pill-shaped ends.
class BarraComposizioneCentri : public QWidget
{
public:
    explicit BarraComposizioneCentri(QList<std::pair<int, QColor>> segmenti) : m_segmenti(std::move(segmenti))
    {
        setFixedHeight(14);
        setObjectName(QStringLiteral("barraComposizione"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath forma;
        // The radius is half the fixed height of 14, which makes the ends full half circles.
        // Clipping to this shape lets the segments be drawn as plain rectangles.
        forma.addRoundedRect(QRectF(rect()), 7, 7);
        p.setClipPath(forma);
        int totale = 0;
        for (const auto& s : m_segmenti)
            totale += s.first;
        qreal x = 0;
        for (const auto& [peso, colore] : m_segmenti) {
            // Weights are taken relative to their own sum, so they need not add up to 100: weights
            // 3 and 1 on a 400 pixel bar give 300 and 100. A zero sum gives empty segments instead
            // of a division by zero.
            const qreal w = totale > 0 ? width() * qreal(peso) / totale : 0;
            p.fillRect(QRectF(x, 0, w, height()), colore);
            x += w;
        }
    }

private:
    QList<std::pair<int, QColor>> m_segmenti;
};

// Ends the drop-down of one row once its menu is gone, chosen or not.
class ChiusuraScelta : public QObject
{
public:
    // The filter is a child of the widget it closes, so it is destroyed together with it.
    explicit ChiusuraScelta(QWidget* scelta) : QObject(scelta), m_scelta(scelta) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Deletion is deferred because the Hide event comes from the popup belonging to this very
        // drop-down, which is still in use until the event returns. Returning false lets the popup
        // handle its own hiding.
        if (event->type() == QEvent::Hide) {
            m_scelta->hide();
            m_scelta->deleteLater();
        }
        return false;
    }

private:
    QWidget* m_scelta;
};

QWidget* legendaCentro(const QColor& colore, const QString& nome, double valore, double totale)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(10);
    auto* punto = new QWidget;
    punto->setFixedSize(10, 10);
    punto->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(colore.name(QColor::HexArgb)));
    h->addWidget(punto);
    auto* n = new BvLabel(nome, {14, 600});
    // The name takes the free width and is cut when too long, while the fixed width of the
    // percentage keeps that column aligned from row to row.
    n->setElided(true);
    h->addWidget(n, 1);
    h->addWidget(new BvLabel(euro2(valore), {14, 600}));
    auto* perc = new BvLabel(ProposteCentri::percento(valore, totale), {13, 600, BvColors::textDim()});
    perc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    perc->setFixedWidth(58);
    h->addWidget(perc);
    w->setObjectName(QStringLiteral("legenda:") + nome);
    return w;
}

} // namespace

CentriCostoScreen::CentriCostoScreen(QWidget* parent)
    : GlassBackground(nullptr, parent), m_anno(Platform::clock().now().toLocalTime().date().year())
{
    setObjectName(QStringLiteral("centriCostoScreen"));
    // The page and its header once; a reload changes only the body below. Each piece
    // goes into a parent already in place: under the style sheet a finished subtree
    // moved into its parent is restyled whole at every level it climbs.
    auto* colonna = new QWidget;
    m_colonna = new QVBoxLayout(colonna);
    m_colonna->setContentsMargins(24, 20, 24, 28);
    m_colonna->setSpacing(14);
    // From here on the column sits inside the page, so the header and the later bodies are added
    // to a parent already in place.
    m_scorri = new BvColonnaScorrevole(colonna, 1100, this);
    setChild(m_scorri);
    // The header has to exist before the first load, because intestazione() sets m_nuovo and
    // ricostruisci() uses it. Header first and stretch last also give the body its fixed place at
    // index 1.
    m_colonna->addWidget(intestazione());
    m_colonna->addStretch(1);
    _carica(true);
}

void CentriCostoScreen::avviso(const QString& testo)
{
    BvSnack::show(this, testo);
}

// An id that is not in the loaded catalogue reads as still to be classified.
QString CentriCostoScreen::nome(const QString& id) const
{
    const std::optional<CentroCosto> c = CentroCosto::diId(id, m_catalogo);
    return c ? c->nome : QStringLiteral("Da classificare");
}

// With conAttesa the body gives way to a waiting indicator at once, as for a change of year.
// Without it the old body stays visible until the new data are in, which avoids a flicker after a
// single change.
QCoro::Task<> CentriCostoScreen::_carica(bool conAttesa)
{
    QPointer<CentriCostoScreen> self(this);
    const int anno = m_anno;
    if (conAttesa) {
        m_caricamento = true;
        ricostruisci();
    }
    try {
        // Both asked at once: each reads the centres' document, and the two reads are one.
        QCoro::Task<QList<CentroCosto>> tCatalogo = CentriCostoService::instance().catalogo();
        QCoro::Task<QList<VoceDaClassificare>> tVoci = CentriCostoService::instance().voci(anno);
        const QList<CentroCosto> catalogo = co_await tCatalogo;
        const QList<VoceDaClassificare> voci = co_await tVoci;
        if (!self)
            co_return;
        // Both members are replaced after both reads have succeeded, so a failure of either leaves
        // the previous pair together.
        m_catalogo = catalogo;
        m_voci = voci;
        m_caricamento = false;
        ricostruisci();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // The flag is cleared before the rebuild, otherwise the waiting indicator would be built
        // again and stay.
        m_caricamento = false;
        ricostruisci();
        avviso(QStringLiteral("Non riesco a leggere le voci: ") + errorText(e));
    }
}

void CentriCostoScreen::ricostruisci()
{
    m_lista = nullptr; // the old body goes only later
    // Read before the swap, since a shorter body can move the scroll bar.
    const int offset = m_scorri->verticalScrollBar()->value();
    m_nuovo->setEnabled(!m_occupato);
    auto* nuovo = new QWidget(m_colonna->parentWidget());
    auto* col = new QVBoxLayout(nuovo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    corpo(col);
    if (m_corpo) {
        // replaceWidget() returns the old layout item, which the caller owns and deletes. The old
        // body itself goes later, because the rebuild may have been started by a control inside
        // it, such as the filter switch.
        delete m_colonna->replaceWidget(m_corpo, nuovo);
        m_corpo->hide();
        m_corpo->deleteLater();
    } else {
        // First build: index 1 is between the header and the stretch.
        m_colonna->insertWidget(1, nuovo);
    }
    // A widget added to a parent that is already visible stays hidden until shown. Before the
    // page's first show this is not needed, as the parent shows its children with it.
    if (m_colonna->parentWidget()->isVisible())
        nuovo->show();
    m_corpo = nuovo;
    // The list keeps its place across the reloads after a change.
    if (offset > 0) {
        QPointer<BvColonnaScorrevole> s(m_scorri);
        // The scroll range is known after the new body has been laid out, so the position is
        // restored on the next turn of the event loop. It is capped: an offset of 900 on a page
        // that now scrolls to 400 ends at 400.
        QTimer::singleShot(0, this, [s, offset] {
            if (s)
                s->verticalScrollBar()->setValue(std::min(offset, s->verticalScrollBar()->maximum()));
        });
    }
}

void CentriCostoScreen::corpo(QVBoxLayout* col)
{
    if (m_caricamento) {
        col->addWidget(ContabilitaUi::attesa(60));
        return;
    }
    // The count covers the whole year, not the filtered list, so the band stays the same when the
    // filter is switched on.
    const int daFare = int(std::count_if(m_voci.cbegin(), m_voci.cend(), &ProposteCentri::daClassificare));
    if (daFare > 0)
        col->addWidget(fasciaDaFare(daFare));
    if (QWidget* c = composizione())
        col->addWidget(c);
    col->addWidget(elenco());
}

QWidget* CentriCostoScreen::intestazione()
{
    // The year is changed before the load, because _carica() copies m_anno when it starts.
    auto* anno = ContabilitaUi::sceltaAnno(m_anno, [this](int a) {
        m_anno = a;
        _carica(true);
    });
    auto* nuovo = new BvBottoneTenue("add", QStringLiteral("Nuovo centro"), [this] { nuovoCentro(); });
    nuovo->setObjectName(QStringLiteral("nuovoCentro"));
    // Kept as a member because the header is not rebuilt: ricostruisci() has to enable or disable
    // this button directly.
    m_nuovo = nuovo;
    return new BvHeader(QStringLiteral("Gestione"), QStringLiteral("Centri di costo"),
                        QStringLiteral("Dove finiscono i soldi: fatture ricevute, spese e incassi inseriti a mano"),
                        {anno, nuovo});
}

QWidget* CentriCostoScreen::fasciaDaFare(int n)
{
    // Text and state come from m_occupato at build time, which is why riempi() rebuilds the body
    // right after setting the flag and again after clearing it.
    auto* b = BvButtons::filled(m_occupato ? QStringLiteral("Ci penso…") : QStringLiteral("Riempi in automatico"));
    b->setObjectName(QStringLiteral("riempiAutomatico"));
    b->setEnabled(!m_occupato);
    connect(b, &QPushButton::clicked, this, [this] { riempi(); });
    auto* f = new BvFascia("rule",
                           QString::number(n) + QStringLiteral(" voci del ") + QString::number(m_anno) +
                               QStringLiteral(" non sono ancora attribuite a un centro. Posso provare a riconoscerle "
                                              "dal fornitore e dalla descrizione."),
                           BvColors::amber, b);
    f->setObjectName(QStringLiteral("fasciaDaFare"));
    return f;
}

QWidget* CentriCostoScreen::composizione()
{
    // The totals per centre are worked out from the items already loaded, without another read.
    // When there is nothing worth showing the result is null, and corpo() skips the card.
    const ProposteCentri::Composizione c = ProposteCentri::composizione(CentriCostoService::totalePerCentro(m_voci));
    if (!c.visibile())
        return nullptr;
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* testa = new QHBoxLayout;
    auto* sinistra = new QVBoxLayout;
    sinistra->addWidget(new BvOcchiello(QStringLiteral("SPESE DEL ") + QString::number(m_anno)));
    auto* totale = new BvLabel(euro2(c.totale), {30, 800});
    totale->setObjectName(QStringLiteral("totaleSpese"));
    sinistra->addWidget(totale);
    testa->addLayout(sinistra, 1);
    if (!c.top.isEmpty()) {
        auto* destra = new QVBoxLayout;
        destra->addWidget(new BvOcchiello(QString::fromUtf8("VOCE PIÙ ALTA")), 0, Qt::AlignRight);
        destra->addWidget(new BvLabel(nome(c.top.first().first), {16, 700}), 0, Qt::AlignRight);
        destra->addWidget(new BvLabel(euro2(c.top.first().second) + QStringLiteral(" · ") +
                                          ProposteCentri::percento(c.top.first().second, c.totale),
                                      {13, 500, BvColors::textDim()}),
                          0, Qt::AlignRight);
        testa->addLayout(destra);
    }
    col->addLayout(testa);
    QList<std::pair<int, QColor>> segmenti;
    // The position in c.top picks the colour here and in the legend below, so a segment and its
    // line match. Both loops must keep the same order.
    for (int r = 0; r < c.top.size(); ++r)
        segmenti.append({ProposteCentri::peso(c.top.at(r).second, c.totale), coloreDelCentro(c.top.at(r).first, r)});
    // The centres beyond the top ones share one neutral segment, matched by the "Altri" line of
    // the legend.
    if (c.resto > 0)
        segmenti.append({ProposteCentri::peso(c.resto, c.totale), BvPalette::neutro()});
    if (!segmenti.isEmpty())
        col->addWidget(new BarraComposizioneCentri(segmenti));
    for (int r = 0; r < c.top.size(); ++r)
        col->addWidget(legendaCentro(coloreDelCentro(c.top.at(r).first, r), nome(c.top.at(r).first), c.top.at(r).second,
                                     c.totale));
    if (c.altri > 0)
        col->addWidget(legendaCentro(BvPalette::neutro(),
                                     QStringLiteral("Altri ") + QString::number(c.altri) + QStringLiteral(" centri"),
                                     c.resto, c.totale));
    if (c.daClassificare > 0) {
        auto* vediamoli = BvButtons::text(QStringLiteral("Vediamoli"));
        vediamoli->setObjectName(QStringLiteral("vediamoli"));
        connect(vediamoli, &QPushButton::clicked, this, [this] {
            // Turns the filter on without toggling it, so the button has the same effect when the
            // list is already filtered.
            m_soloDaClassificare = true;
            ricostruisci();
        });
        auto* f = new BvFascia("help",
                               euro2(c.daClassificare) +
                                   QStringLiteral(
                                       " non sono ancora attribuiti a un centro: finché restano qui, i totali "
                                       "qui sopra sono incompleti."),
                               BvColors::amber, vediamoli);
        f->setObjectName(QStringLiteral("fasciaDaClassificare"));
        col->addWidget(f);
    }
    auto* card = new GlassCard(w, QMargins(20, 18, 20, 18));
    card->setObjectName(QStringLiteral("composizione"));
    return card;
}

QWidget* CentriCostoScreen::elenco()
{
    // Every item shown is the list itself, shared rather than copied item by item.
    QList<VoceDaClassificare> mostrate = m_voci;
    // Removing from the shared copy detaches it first, so m_voci keeps the full year for the
    // totals and for assegna().
    if (m_soloDaClassificare)
        mostrate.removeIf([](const VoceDaClassificare& v) { return !ProposteCentri::daClassificare(v); });
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* testa = new QHBoxLayout;
    testa->setSpacing(10);
    testa->addWidget(new BvLabel(QStringLiteral("Voci"), {18, 800}));
    auto* solo = new BvInterruttore(QStringLiteral("Solo da classificare"), m_soloDaClassificare, [this] {
        // The member is the source of truth: the rebuild replaces this switch with a new one
        // created in the flipped state.
        m_soloDaClassificare = !m_soloDaClassificare;
        ricostruisci();
    });
    solo->setObjectName(QStringLiteral("soloDaClassificare"));
    testa->addWidget(solo);
    auto* fornitori = new BvBottoneTenue("memory", QStringLiteral("Fornitori memorizzati"),
                                         [this] { apriFornitori(); });
    fornitori->setObjectName(QStringLiteral("fornitoriMemorizzati"));
    testa->addWidget(fornitori);
    testa->addStretch(1);
    auto* conta = new BvLabel(QString::number(mostrate.size()) + QStringLiteral(" voci"),
                              {13, 500, BvColors::textDim()});
    conta->setObjectName(QStringLiteral("contaVoci"));
    testa->addWidget(conta);
    col->addLayout(testa);
    col->addWidget(VoceCentroDelegate::testata());
    // Returns before a view is created, and m_lista stays null as ricostruisci() left it.
    if (mostrate.isEmpty()) {
        auto* niente = new BvLabel(QStringLiteral("Niente da mostrare per il ") + QString::number(m_anno) + u'.',
                                   {14, 500, BvColors::textDim()});
        niente->setObjectName(QStringLiteral("nienteDaMostrare"));
        col->addWidget(niente);
        return w;
    }
    // Painted rows in a view as tall as they are: the page scrolls, and a
    // year of thousands of items makes no widget per row.
    auto* modello = new VociCentriModel;
    // The model gets the filtered items, so its row numbers refer to what is shown and not to
    // positions in m_voci.
    modello->imposta(mostrate, m_catalogo);
    auto* delegate = new VoceCentroDelegate;
    auto* lista = bvListaDipinta(modello, delegate, QStringLiteral("listaVoci"),
                                 VoceCentroDelegate::kAltezza + BvCardDelegate::kGap);
    lista->setAccessibleName(QStringLiteral("Voci"));
    connect(delegate, &BvCardLista::toccato, this, [this, lista, delegate](const QModelIndex& index, int zona) {
        tocca(lista, delegate, QPersistentModelIndex(index), zona);
    });
    // Activating a row through the view, for instance from the keyboard, carries no painted zone,
    // so it is treated as a tap on the pill and opens the choice of centre.
    connect(lista, &QListView::activated, this, [this, lista, delegate](const QModelIndex& index) {
        tocca(lista, delegate, QPersistentModelIndex(index), VoceCentroDelegate::Pillola);
    });
    m_lista = lista;
    col->addWidget(lista);
    return w;
}

void CentriCostoScreen::tocca(QListView* lista, VoceCentroDelegate* delegate, QPersistentModelIndex index, int zona)
{
    // The cast relies on elenco(), which gives the list a VociCentriModel.
    auto* modello = static_cast<VociCentriModel*>(lista->model());
    if (!index.isValid())
        return;
    // A copy, because the actions below start later and a rebuild may have replaced the model by
    // then.
    const VoceDaClassificare voce = modello->voce(index.row());
    switch (VoceCentroDelegate::Zona(zona)) {
    case VoceCentroDelegate::Accetta:
        // Accepting works when the row has a proposal. The assignment ends in a reload that
        // discards this list, so it starts on the next turn of the event loop, after the delegate
        // has finished with the click.
        if (const std::optional<PropostaCentro> p = modello->proposta(index.row()))
            QTimer::singleShot(0, this, [this, voce, id = p->centro.id] { assegna(voce, id); });
        break;
    case VoceCentroDelegate::Nome:
        // Received invoices have a document to open; for the other types a tap on the name does
        // nothing.
        if (voce.tipo == TipoVoce::fatturaPassiva)
            QTimer::singleShot(0, this, [this, voce] { apriFattura(voce); });
        break;
    case VoceCentroDelegate::Pillola:
        apriScelta(lista, delegate, index);
        break;
    case VoceCentroDelegate::Riga:
        break;
    }
}

// The item is taken by value so that it lives in the coroutine while the invoice is open. The
// reload follows only if something was opened, since it may have been changed there.
QCoro::Task<> CentriCostoScreen::apriFattura(VoceDaClassificare voce)
{
    QPointer<CentriCostoScreen> self(this);
    const bool aperta = co_await apriFatturaDiVoce(this, voce);
    if (aperta && self)
        co_await _carica(false);
}

void CentriCostoScreen::apriScelta(QListView* lista, VoceCentroDelegate* delegate, const QPersistentModelIndex& index)
{
    auto* modello = static_cast<VociCentriModel*>(lista->model());
    const VoceDaClassificare voce = modello->voce(index.row());
    QList<BvSceltaVoce> centri;
    for (const CentroCosto& c : m_catalogo)
        centri.append(BvSceltaVoce{c.id, c.nome});
    // The drop-down of one row lives only while it is open, over the row's pill.
    auto* scelta = new BvScelta(
        voce.centroCostoId.value_or(QString()), centri,
        [this, voce](const QVariant& v) {
            const QString id = v.toString();
            // The same centre picked again changes nothing.
            if (id == voce.centroCostoId.value_or(QString()))
                return;
            // Deferred because this callback runs inside the drop-down, while the assignment leads
            // to a reload that removes the list holding it.
            QTimer::singleShot(0, this, [this, voce, id] { assegna(voce, id); });
        },
        lista->viewport());
    scelta->setObjectName(QStringLiteral("centroVoce:") + voce.id);
    // The row's rectangle is in viewport coordinates, and the drop-down is a child of the
    // viewport, so the two agree without conversion.
    scelta->setGeometry(delegate->rectZona(lista->visualRect(index), index, VoceCentroDelegate::Pillola));
    scelta->show();
    // The filter watches the window of the popup, not the drop-down, because its hiding marks the
    // end of the choice both after a pick and after a dismissal.
    scelta->combo()->view()->window()->installEventFilter(new ChiusuraScelta(scelta));
    scelta->combo()->showPopup();
}

// Saves the centre of one item and reloads. The service may attribute other items in the same
// step, and the number it returns decides the wording: 3 gives "insieme ad altre 3 voci", 0
// announces what happens to the supplier's later invoices.
QCoro::Task<> CentriCostoScreen::assegna(VoceDaClassificare voce, QString centroId)
{
    QPointer<CentriCostoScreen> self(this);
    // Looked up before the first await, while the screen and the catalogue the id was chosen from
    // are certainly there.
    const QString nomeCentro = nome(centroId);
    int n = 0;
    try {
        n = co_await CentriCostoService::instance().assegnaEImpara(voce, centroId, m_voci);
    } catch (const std::exception& e) {
        if (self)
            avviso(QStringLiteral("Non riesco a salvare: ") + errorText(e));
        co_return;
    }
    if (!self)
        co_return;
    // The reload comes before the message, so the list already shows the new centre when it is
    // announced. It is a further await, hence the second check of the pointer.
    co_await _carica(false);
    if (!self)
        co_return;
    if (n > 0)
        avviso(QStringLiteral("Assegnata a ") + nomeCentro + QStringLiteral(", insieme ad altre ") +
               QString::number(n) + QStringLiteral(" voci di ") + voce.controparte + u'.');
    else
        avviso(QStringLiteral("Assegnata a ") + nomeCentro + QStringLiteral(". Da ora le fatture di ") +
               voce.controparte + QStringLiteral(" andranno lì da sole."));
}

QCoro::Task<> CentriCostoScreen::riempi()
{
    QPointer<CentriCostoScreen> self(this);
    // Set before the rebuild so that both buttons that depend on it are disabled while the service
    // works.
    m_occupato = true;
    ricostruisci();
    try {
        const int n = co_await CentriCostoService::instance().riempiAutomaticamente(m_anno);
        if (!self)
            co_return;
        co_await _carica(false);
        if (!self)
            co_return;
        avviso(n > 0 ? QStringLiteral("Attribuite ") + QString::number(n) +
                           QStringLiteral(" voci. Controlla che siano finite dove volevi.")
                     : QStringLiteral("Nessuna voce riconosciuta: vanno attribuite a mano."));
    } catch (const std::exception& e) {
        if (self)
            avviso(QStringLiteral("Non riesco a completare: ") + errorText(e));
    }
    // Reached after success and after a caught error alike. The reload above still built the body
    // with the flag set, so one more rebuild is needed to enable the buttons again.
    if (self) {
        m_occupato = false;
        ricostruisci();
    }
}

QCoro::Task<> CentriCostoScreen::nuovoCentro()
{
    QPointer<CentriCostoScreen> self(this);
    auto* d = new BvDialog(this, QStringLiteral("Nuovo centro di costo"));
    d->setObjectName(QStringLiteral("dialogoNuovoCentro"));
    auto* body = new QWidget;
    body->setMinimumWidth(380);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* nomeCampo = new BvCampo(QStringLiteral("Nome"), QStringLiteral("es. Trasferte estero"));
    nomeCampo->setObjectName(QStringLiteral("nomeCentro"));
    col->addWidget(nomeCampo);
    auto* parole = new BvCampo(QStringLiteral("Parole per riconoscerlo (facoltative)"),
                               QStringLiteral("es. hotel madrid, iberia"));
    parole->setObjectName(QStringLiteral("paroleCentro"));
    col->addWidget(parole);
    auto* aiuto = new BvLabel(QStringLiteral(
                                  "Separale con la virgola. Quando una di queste parole compare nel fornitore o "
                                  "nella descrizione, Brivana proporrà questo centro."),
                              {12.5, 500, BvColors::textDim()});
    aiuto->setWordWrap(true);
    col->addWidget(aiuto);
    d->setContent(body);
    d->addAction(QStringLiteral("Annulla"), BvOverlay::kDismissed);
    d->addAction(QStringLiteral("Crea"), 1);
    nomeCampo->edit()->setFocus();
    // The fields belong to the dialog and may be gone once exec() resumes, so their text is taken
    // when finished is emitted.
    QPointer<BvCampo> nomeP(nomeCampo);
    QPointer<BvCampo> paroleP(parole);
    QString nomeScritto;
    QString paroleScritte;
    // The two strings are captured by reference: they are locals of this coroutine, which is
    // suspended in exec() while the dialog is open.
    connect(d, &BvOverlay::finished, d, [&nomeScritto, &paroleScritte, nomeP, paroleP](int) {
        if (nomeP)
            nomeScritto = nomeP->text();
        if (paroleP)
            paroleScritte = paroleP->text();
    });
    const int esito = co_await d->exec();
    // A name made of spaces counts as empty, and the dialog then ends without creating anything or
    // showing a message.
    if (!self || esito != 1 || nomeScritto.trimmed().isEmpty())
        co_return;
    QStringList elenco;
    // Empty pieces are dropped, so "hotel madrid, iberia, " gives "hotel madrid" and "iberia". An
    // empty field gives an empty list, which is accepted because the words are optional.
    for (const QString& p : paroleScritte.split(u',')) {
        if (!p.trimmed().isEmpty())
            elenco.append(p.trimmed());
    }
    try {
        co_await CentriCostoService::instance().creaPersonalizzato(nomeScritto, elenco);
    } catch (const std::exception& e) {
        if (self)
            avviso(QStringLiteral("Non riesco a creare il centro: ") + errorText(e));
        co_return;
    }
    if (self)
        co_await _carica(false);
}

QCoro::Task<> CentriCostoScreen::apriFornitori()
{
    QPointer<CentriCostoScreen> self(this);
    QHash<QString, QString> memoria;
    QHash<QString, QString> nomi;
    try {
        // Both maps are read before the dialog is created, so an error in either shows a message
        // instead of a half-filled dialog.
        memoria = co_await CentriCostoService::instance().fornitori();
        nomi = co_await CentriCostoService::instance().nomiFornitori();
    } catch (const std::exception& e) {
        if (self)
            avviso(QStringLiteral("Non riesco a leggere i fornitori: ") + errorText(e));
        co_return;
    }
    if (!self)
        co_return;
    auto* d = new DialogoFornitori(this, memoria, nomi, m_catalogo);
    const int esito = co_await d->exec();
    // Result 1 is the one that calls for fresh data; another way of closing leaves the page as it
    // is.
    if (self && esito == 1)
        co_await _carica(false);
}
