#include "screens/listino/listino_screen.h"

#include "core/errors.h"
#include "screens/listino/form_prodotto.h"
#include "screens/listino/prodotti_model.h"
#include "screens/listino/prodotto_delegate.h"
#include "services/listino_service.h"
#include "services/messaggio_errore.h"
#include "utils/foldable.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_shadow.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_vuoto.h"
#include "widgets/duo_cta_rail.h"
#include "widgets/glass_card.h"

#include <QDebug>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr qreal kDuePannelli = 840;

} // namespace

ListinoScreen::ListinoScreen(bool modoScelta, QWidget* parent)
    : GlassBackground(nullptr, parent), m_modoScelta(modoScelta), m_modello(new ProdottiModel(this)),
      m_delegate(new ProdottoDelegate(modoScelta, this))
{
    setObjectName(QStringLiteral("listinoScreen"));
    auto* barra = new BvBarraTitolo(modoScelta ? QStringLiteral("Scegli prodotto") : QStringLiteral("Listino prodotti"));
    barra->setObjectName(QStringLiteral("barraTitolo"));
    if (!modoScelta) {
        m_importa = new BvAzioneAttesa("cloud_download", QStringLiteral("Importa da Fatture in Cloud"),
                                       [this] { importaDaFic(); });
        barra->addAzione(m_importa);
    }

    auto* segnaposto = new BvLabel(QStringLiteral("Scegli un prodotto per modificarlo qui."),
                                   {13.5, 500, BvColors::textMut(), 1.4});
    segnaposto->setObjectName(QStringLiteral("segnapostoListino"));
    segnaposto->setAlignment(Qt::AlignCenter);
    segnaposto->setWordWrap(true);
    m_pannelli = new AdaptiveTwoPane(elenco(), nullptr, segnaposto,
                                     modoScelta ? AdaptiveTwoPane::kOnePaneOnly : kDuePannelli);
    setChild(bvPaginaConBarra(barra, m_pannelli));

    m_nuovo = BvButtons::filled(QStringLiteral("Nuovo"), this);
    m_nuovo->setObjectName(QStringLiteral("nuovoProdotto"));
    m_nuovo->setIcon(BvIcon("add").toQIcon(20, BvColors::white));
    m_nuovo->setIconSize(QSize(20, 20));
    m_nuovo->setMinimumHeight(52);
    BvShadow::cast(m_nuovo, 22, {{bvAlpha(BvColors::pink, 0.45), {0, 8}, 20, -2}});
    connect(m_nuovo, &QPushButton::clicked, this, [this] { modifica(std::nullopt); });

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

QString ListinoScreen::titolo() const
{
    return findChild<BvBarraTitolo*>(QStringLiteral("barraTitolo"))->titolo();
}

QWidget* ListinoScreen::elenco()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(20, 4, 20, 0);
    col->setSpacing(0);

    m_ricerca = new QLineEdit;
    m_ricerca->setObjectName(QStringLiteral("ricercaProdotti"));
    m_ricerca->setPlaceholderText(QStringLiteral("Cerca prodotto o codice"));
    m_ricerca->addAction(BvIcon("search").toQIcon(20, BvColors::textMut()), QLineEdit::LeadingPosition);
    m_ricerca->setClearButtonEnabled(true);
    connect(m_ricerca, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_modello->setRicerca(t.toLower().trimmed());
        mostraStato();
    });
    col->addWidget(m_ricerca);
    col->addSpacing(14);

    m_stato = new QStackedWidget;
    auto* attesa = new QWidget;
    auto* a = new QVBoxLayout(attesa);
    a->addWidget(new BvSpinner(36, 3.5, BvColors::pink), 0, Qt::AlignCenter);
    m_stato->addWidget(attesa);

    m_lista = new QListView;
    m_lista->setObjectName(QStringLiteral("listaProdotti"));
    m_lista->setModel(m_modello);
    m_lista->setItemDelegate(m_delegate);
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lista->verticalScrollBar()->setSingleStep(24);
    m_lista->setSelectionMode(QAbstractItemView::NoSelection);
    m_lista->setMouseTracking(true);
    m_lista->setAttribute(Qt::WA_TranslucentBackground);
    m_lista->viewport()->setAutoFillBackground(false);
    m_lista->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_delegate, &ProdottoDelegate::toccato, this,
            [this](const QModelIndex& i, ProdottoDelegate::Zona z) { tocca(i, int(z)); });
    connect(m_lista, &QListView::activated, this,
            [this](const QModelIndex& i) { tocca(i, int(ProdottoDelegate::Zona::Card)); });
    m_stato->addWidget(m_lista);
    col->addWidget(m_stato, 1);
    return w;
}

QWidget* ListinoScreen::vuoto() const
{
    return m_stato && m_vuoto && m_stato->currentWidget() == m_vuoto ? m_vuoto : nullptr;
}

void ListinoScreen::ascolta()
{
    m_stream = ListinoService::instance().streamProdotti();
    m_stream->onValue(this, [this](const QList<ProdottoListino>& prodotti) {
        m_caricato = true;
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
        mostraStato();
    });
    m_stream->onError(this, [this](std::exception_ptr e) {
        // An unreadable list shows as an empty one.
        qWarning().noquote() << "[listino] elenco prodotti non caricato:" << errorText(e);
        m_caricato = true;
        m_modello->setProdotti({});
        mostraStato();
    });
}

void ListinoScreen::mostraStato()
{
    if (!m_caricato) {
        m_stato->setCurrentIndex(0);
        return;
    }
    if (m_modello->rowCount() > 0) {
        m_stato->setCurrentWidget(m_lista);
        return;
    }
    aggiornaVuoto();
    m_stato->setCurrentWidget(m_vuoto);
}

void ListinoScreen::aggiornaVuoto()
{
    const bool cerca = !m_ricerca->text().trimmed().isEmpty();
    const QString chiave = cerca ? QStringLiteral("cerca") : QStringLiteral("vuoto");
    if (m_vuoto && chiave == m_chiaveVuoto)
        return;
    if (m_vuoto) {
        m_stato->removeWidget(m_vuoto);
        m_vuoto->deleteLater();
    }
    m_chiaveVuoto = chiave;
    m_vuoto = cerca ? new BvVuoto("search_off", QStringLiteral("Nessun prodotto trovato"),
                                  QStringLiteral("Prova con una parte del nome o col codice."))
                    : new BvVuoto("inventory_2", QStringLiteral("Listino vuoto"),
                                  QStringLiteral("Aggiungi un prodotto con \"Nuovo\". Si riempie anche da solo: quando "
                                                 "emetti una fattura puoi salvare le righe qui."));
    m_vuoto->setObjectName(QStringLiteral("vuotoListino"));
    m_stato->addWidget(m_vuoto);
}

void ListinoScreen::tocca(const QModelIndex& index, int zona)
{
    if (!index.isValid())
        return;
    const ProdottoListino p = m_modello->prodotto(index.row());
    if (ProdottoDelegate::Zona(zona) == ProdottoDelegate::Zona::Elimina) {
        elimina(p);
        return;
    }
    if (m_modoScelta) {
        m_esito.consegna(p);
        BvNavigator::pop(this);
    } else if (m_pannelli->showsTwoPanes()) {
        seleziona(p);
    } else {
        modifica(p);
    }
}

void ListinoScreen::seleziona(const ProdottoListino& p)
{
    // The form belongs to one product: choosing another one starts afresh.
    const bool stesso = m_selezionato && m_selezionato->id == p.id;
    m_selezionato = p;
    m_modello->setSelezionato(p.id);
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
    m_pannelli->setSecondary(pannello);
}

void ListinoScreen::deseleziona()
{
    m_selezionato.reset();
    m_formPannello = nullptr;
    m_modello->setSelezionato(QString());
    m_pannelli->setSecondary(nullptr);
}

void ListinoScreen::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
    posizionaNuovo();
}

void ListinoScreen::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    posizionaNuovo();
}

void ListinoScreen::posizionaNuovo()
{
    const bool duo = isDuoClosedView(this);
    if (duo != m_duo || (duo && !m_rail)) {
        m_duo = duo;
        if (m_rail) {
            m_rail->hide();
            m_rail->deleteLater();
            m_rail = nullptr;
        }
        if (duo) {
            m_rail = new DuoActionRail({DuoRailAction{"add", QStringLiteral("Nuova voce di listino"),
                                                      [this] { modifica(std::nullopt); }, true, std::nullopt}});
            DuoRailFabLocation::place(this, m_rail);
            m_rail->show();
        }
    }
    m_nuovo->setVisible(!duo);
    if (duo)
        return;
    const QSize s(std::max(120, m_nuovo->sizeHint().width() + 12), 52);
    const QMarginsF insets = windowInsets(this);
    m_nuovo->setGeometry(width() - s.width() - 20, height() - s.height() - 20 - int(insets.bottom()), s.width(),
                         s.height());
    m_nuovo->raise();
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
    auto* d = new BvDialog(this, QStringLiteral("Eliminare il prodotto?"), prodotto.descrizione);
    d->addAction(QStringLiteral("Annulla"), 0);
    QPushButton* conferma = d->addAction(QStringLiteral("Elimina"), 1);
    conferma->setObjectName(QStringLiteral("confermaElimina"));
    conferma->setStyleSheet(QStringLiteral("QPushButton[bvStile=\"testo\"] { color: %1; }"
                                           "QPushButton[bvStile=\"testo\"]:hover { background: rgba(255,110,110,28); }")
                                .arg(BvColors::red.name()));
    if (co_await d->exec() != 1 || !self)
        co_return;
    try {
        co_await ListinoService::instance().elimina(prodotto.id);
    } catch (const std::exception& e) {
        // The product stays in the list; the user must learn why.
        const QString testo = MessaggioErrore::perUtente(e, QStringLiteral("Eliminazione non riuscita"), "listino");
        if (self)
            BvSnack::show(self, testo);
        co_return;
    }
    if (!self)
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
    QString messaggio;
    try {
        const int n = co_await ListinoService::instance().importaDaFic();
        messaggio = n < 1 ? QStringLiteral("Nessun prodotto da importare.")
                          : QString::number(n) + QStringLiteral(" prodotti importati da Fatture in Cloud ✓");
    } catch (const std::exception& e) {
        messaggio = errorText(e).contains(QLatin1String("non collegato"))
                        ? QStringLiteral("Prima collega Fatture in Cloud (pulsante + → Registra incasso).")
                        : MessaggioErrore::perUtente(e, QStringLiteral("Import non riuscito"), "listino");
    }
    if (!self)
        co_return;
    BvSnack::show(this, messaggio);
    m_importando = false;
    m_importa->setOccupato(false);
    // The import wrote on the backend without a local change: load again.
    ascolta();
}
