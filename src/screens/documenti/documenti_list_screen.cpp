#include "screens/documenti/documenti_list_screen.h"

#include "core/errors.h"
#include "core/fatture/vista_documento.h"
#include "screens/documenti/documenti_model.h"
#include "screens/documenti/documento_delegate.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "services/anagrafica_service.h"
#include "utils/foldable.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_shadow.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/duo_cta_rail.h"

#include <QDebug>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr qreal kDuePannelli = 840;
const QString kNonTrasmessa = QStringLiteral("fattura_non_trasmessa");

} // namespace

DocumentiListScreen::DocumentiListScreen(QStringList tipi, QWidget* parent)
    : GlassBackground(nullptr, parent), m_tipi(std::move(tipi)), m_modello(new DocumentiModel(this)),
      m_delegate(new DocumentoDelegate(this))
{
    setObjectName(QStringLiteral("documentiListScreen"));
    auto* barra = new BvBarraTitolo(titolo());
    barra->setObjectName(QStringLiteral("barraTitolo"));

    auto* segnaposto = new BvLabel(QStringLiteral("Scegli un documento dall'elenco per vederlo qui."),
                                   {13.5, 500, BvColors::textMut(), 1.4});
    segnaposto->setObjectName(QStringLiteral("segnapostoDocumenti"));
    segnaposto->setAlignment(Qt::AlignCenter);
    segnaposto->setWordWrap(true);
    m_pannelli = new AdaptiveTwoPane(elenco(), nullptr, segnaposto, kDuePannelli);

    auto* vuoto = new BvLabel(soloFatture() ? QStringLiteral("Nessuna fattura non trasmessa. Le fatture che emetti "
                                                             "senza inviarle allo SdI compaiono qui.")
                                            : QStringLiteral("Nessun documento. Crea una proforma o un preventivo "
                                                             "col pulsante \"Nuovo\"."),
                              {14, 500, BvColors::textMut(), 1.4});
    vuoto->setObjectName(QStringLiteral("vuotoDocumenti"));
    vuoto->setAlignment(Qt::AlignCenter);
    vuoto->setWordWrap(true);
    vuoto->setContentsMargins(32, 0, 32, 0);
    m_vuoto = vuoto;

    m_corpo = new QStackedWidget;
    m_corpo->addWidget(m_vuoto);
    m_corpo->addWidget(m_pannelli);
    m_pagina = new BvStatoPagina(m_corpo);
    m_pagina->setObjectName(QStringLiteral("statoDocumenti"));
    m_pagina->setTitoloErrore(QStringLiteral("Documenti non caricati"));
    connect(m_pagina, &BvStatoPagina::riprovaPremuto, this, [this] { ascolta(); });
    setChild(bvPaginaConBarra(barra, m_pagina));

    // The two-pane decision is the pane's own: follow it for the chevron, the tint and the detail.
    m_pannelli->installEventFilter(this);

    if (!soloFatture()) {
        m_nuovo = BvButtons::filled(QStringLiteral("Nuovo"), this);
        m_nuovo->setObjectName(QStringLiteral("nuovoDocumento"));
        m_nuovo->setIcon(BvIcon("add").toQIcon(20, BvColors::white));
        m_nuovo->setIconSize(QSize(20, 20));
        m_nuovo->setMinimumHeight(52);
        BvShadow::cast(m_nuovo, 22, {{bvAlpha(BvColors::pink, 0.45), {0, 8}, 20, -2}});
        connect(m_nuovo, &QPushButton::clicked, this, [this] { menuNuovo(); });
    }
    ascolta();
}

DocumentiListScreen::~DocumentiListScreen() = default;

bool DocumentiListScreen::soloFatture() const
{
    return m_tipi.contains(kNonTrasmessa);
}

QString DocumentiListScreen::titolo() const
{
    return soloFatture() ? QStringLiteral("Fatture non inviate allo SdI") : QStringLiteral("Proforma e preventivi");
}

QWidget* DocumentiListScreen::elenco()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(20, 4, 20, 0);
    col->setSpacing(0);
    m_lista = new QListView;
    m_lista->setObjectName(QStringLiteral("listaDocumenti"));
    m_lista->setModel(m_modello);
    m_lista->setItemDelegate(m_delegate);
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lista->verticalScrollBar()->setSingleStep(24);
    m_lista->setSelectionMode(QAbstractItemView::NoSelection);
    m_lista->setAttribute(Qt::WA_TranslucentBackground);
    m_lista->viewport()->setAutoFillBackground(false);
    m_lista->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_delegate, &DocumentoDelegate::toccato, this, [this](const QModelIndex& i) { tocca(i); });
    connect(m_lista, &QListView::activated, this, [this](const QModelIndex& i) { tocca(i); });
    col->addWidget(m_lista, 1);
    return w;
}

QWidget* DocumentiListScreen::vuoto() const
{
    return m_pagina->stato() == BvStatoPagina::Stato::Contenuto && m_corpo->currentWidget() == m_vuoto ? m_vuoto
                                                                                                        : nullptr;
}

void DocumentiListScreen::ascolta()
{
    m_pagina->mostraAttesa();
    m_stream = AnagraficaService::instance().streamDocumentiDiTipo(m_tipi);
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
    m_modello->setDocumenti(documenti);
    m_corpo->setCurrentWidget(documenti.isEmpty() ? m_vuoto : static_cast<QWidget*>(m_pannelli));
    m_pagina->mostraContenuto();
    aggiornaPannello();
}

void DocumentiListScreen::aggiornaPannello()
{
    const bool due = m_pannelli->showsTwoPanes();
    m_delegate->setChevron(!due);
    const QList<ValueMap>& documenti = m_modello->documenti();
    if (!due || documenti.isEmpty()) {
        m_modello->setEvidenziato(std::nullopt);
        if (m_dettaglio || m_pannelli->secondary()) {
            m_pannelli->setSecondary(nullptr);
            m_dettaglio = nullptr;
        }
        m_lista->viewport()->update();
        return;
    }
    const ValueMap* scelto = &documenti.first();
    for (const ValueMap& d : documenti) {
        if (VistaDocumento(d).id() == m_selezione) {
            scelto = &d;
            break;
        }
    }
    const QString id = VistaDocumento(*scelto).id();
    m_modello->setEvidenziato(id);
    if (m_dettaglio && m_idDettaglio == id) {
        // The same document read again: the detail keeps its flags and takes the new map.
        if (!(m_dettaglio->documentoDato() == *scelto))
            m_dettaglio->setDocumento(*scelto);
        return;
    }
    QPointer<DocumentiListScreen> self(this);
    auto* dettaglio = new DocumentoDettaglioScreen(*scelto, true, [self] {
        if (!self)
            return;
        self->m_selezione.clear();
        self->aggiornaPannello();
    });
    m_idDettaglio = id;
    m_dettaglio = dettaglio;
    m_pannelli->setSecondary(dettaglio);
    m_lista->viewport()->update();
}

void DocumentiListScreen::tocca(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const ValueMap documento = m_modello->documento(index.row());
    if (m_pannelli->showsTwoPanes()) {
        m_selezione = VistaDocumento(documento).id();
        aggiornaPannello();
        return;
    }
    BvNavigator::push(this, new DocumentoDettaglioScreen(documento, false));
}

bool DocumentiListScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The pane decides in its own handler, after this filter: look once it has.
    if (watched == m_pannelli && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, [this] { seguiPannelli(); }, Qt::QueuedConnection);
    return GlassBackground::eventFilter(watched, event);
}

void DocumentiListScreen::seguiPannelli()
{
    const bool due = m_pannelli->showsTwoPanes();
    if (due == m_dueMostrati)
        return;
    m_dueMostrati = due;
    aggiornaPannello();
}

void DocumentiListScreen::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
    posizionaNuovo();
}

void DocumentiListScreen::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    posizionaNuovo();
}

void DocumentiListScreen::posizionaNuovo()
{
    if (!m_nuovo)
        return;
    const bool duo = isDuoClosedView(this);
    if (duo != m_duo || (duo && !m_rail)) {
        m_duo = duo;
        if (m_rail) {
            m_rail->hide();
            m_rail->deleteLater();
            m_rail = nullptr;
        }
        if (duo) {
            m_rail = new DuoActionRail({DuoRailAction{"add", QStringLiteral("Nuova proforma o preventivo"),
                                                      [this] { menuNuovo(); }, true, std::nullopt}});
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

void DocumentiListScreen::menuNuovo()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuNuovoDocumento"));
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
    QWidget* sotto = m_nuovo && m_nuovo->isVisible() ? static_cast<QWidget*>(m_nuovo) : m_rail;
    const QPoint dove = sotto ? sotto->mapToGlobal(QPoint(0, 0)) : mapToGlobal(rect().center());
    menu->popup(QPoint(dove.x(), dove.y() - menu->sizeHint().height() - 6));
}

void DocumentiListScreen::nuovo(const QString& tipo)
{
    FatturaNuovaScreen::apri(this, tipo);
}
