#include "screens/fatture/fattura_dettaglio_screen.h"

#include "config/impostazioni_documenti.h"
#include "core/errors.h"
#include "core/models/scadenza_fattura.h"
#include "core/readers/fattura_xml_reader.h"
#include "core/rules/url_sicuro.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/share.h"
#include "platform/url_launcher.h"
#include "screens/fatture/acconti_card.h"
#include "screens/fatture/anteprima_fattura_screen.h"
#include "screens/fatture/dialogo_invia_cliente.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/incassi/solleciti.h"
#include "services/accesso/auth_service.h"
#include "services/fatture/dettaglio_fattura_service.h"
#include "services/fatture/emissione_service.h"
#include "services/fatture/fattura_pdf_service.h"
#include "services/scadenzario/scadenzario_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_togli.h"
#include "widgets/duo_action_rail.h"
#include "widgets/glass_card.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QWidget* divisore()
{
    auto* d = new QWidget;
    d->setFixedHeight(1);
    d->setStyleSheet(QStringLiteral("background: %1;").arg(BvColors::glassBorder().name(QColor::HexArgb)));
    return d;
}

QHBoxLayout* rigaValore(const QString& etichetta, const QString& valore, bool forte, const QString& nome)
{
    auto* h = new QHBoxLayout;
    h->addWidget(new BvLabel(etichetta, {14, forte ? 700 : 500, forte ? BvColors::white : BvColors::textDim()}), 1);
    auto* v = new BvLabel(valore, {14, forte ? 800 : 600});
    v->setObjectName(nome);
    v->setAlignment(Qt::AlignRight);
    h->addWidget(v);
    return h;
}

void svuota(QLayout* layout)
{
    while (QLayoutItem* it = layout->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            // Out of the tree at once, so nothing finds the old pieces; one may be running its tap.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* riga = it->layout()) {
            // A row's widgets belong to the page, not to the row: they go too, or they stay drawn.
            svuota(riga);
        }
        delete it;
    }
}

BvBottoneTenue* tenue(const char* icona, const QString& testo, const QString& nome, BvAction azione)
{
    auto* b = new BvBottoneTenue(icona, testo, std::move(azione));
    b->setObjectName(nome);
    return b;
}

} // namespace

FatturaDettaglioScreen::FatturaDettaglioScreen(const ValueMap& fattura, bool inPannello, QWidget* parent)
    : GlassBackground(nullptr, parent), m_stato(fattura), m_inPannello(inPannello)
{
    setObjectName(QStringLiteral("fatturaDettaglioScreen"));
    auto* barra = new BvBarraTitolo(m_stato.titoloBarra());
    if (m_inPannello && barra->indietro())
        barra->indietro()->hide();

    auto* colonna = new QWidget;
    auto* col = new QVBoxLayout(colonna);
    col->setContentsMargins(0, 0, 0, 24);
    col->setSpacing(12);
    auto* sopra = new QWidget;
    m_sopra = new QVBoxLayout(sopra);
    m_sopra->setContentsMargins(0, 0, 0, 0);
    m_sopra->setSpacing(12);
    col->addWidget(sopra);
    if (m_stato.haId() && !m_stato.notaCredito() && !m_stato.stornata()) {
        m_acconti = new AccontiCard(m_stato.id(), m_stato.inArchivio(), m_stato.totaleDaIncassare(), m_stato.acconti(),
                                    !m_stato.daPagare(), m_stato.pagata(), [this](const QList<Acconto>& nuovi) {
                                        m_stato.applicaAcconti(nuovi);
                                        ridisegna();
                                        Q_EMIT fatturaCambiata(m_stato.mappa());
                                    });
        col->addWidget(m_acconti);
    }
    auto* sotto = new QWidget;
    m_sotto = new QVBoxLayout(sotto);
    m_sotto->setContentsMargins(0, 0, 0, 0);
    m_sotto->setSpacing(10);
    col->addWidget(sotto);
    col->addStretch(1);

    auto* scorre = new BvColonnaScorrevole(colonna, 640);
    scorre->setMargini(QMargins(20, 8, 20, 0));
    setChild(bvPaginaConBarra(barra, scorre));
    m_duo = isDuoClosedView(this);
    ridisegna();
    if (m_stato.haId())
        verificaOriginale();
}

FatturaDettaglioScreen::~FatturaDettaglioScreen() = default;

void FatturaDettaglioScreen::setFattura(const ValueMap& fattura)
{
    m_stato.setMappa(fattura);
    ridisegna();
}

std::optional<PayloadFattura> FatturaDettaglioScreen::payload() const
{
    if (std::optional<ValueMap> p = m_stato.payloadMappa())
        return p;
    const Value risposta = m_stato.mappa().value(u"rispostaSdi");
    if (!risposta.isMap())
        return std::nullopt;
    const Value nome = m_stato.mappa().value(u"clienteNome");
    const Value numero = m_stato.mappa().value(u"numero");
    const QDate data = m_stato.data(Platform::clock().now().toLocalTime()).date();
    return FatturaPdfService::payloadDaRisposta(risposta.toMap(),
                                                nome.isString() ? std::optional(nome.toString()) : std::nullopt, data,
                                                numero.isString() ? std::optional(numero.toString()) : std::nullopt);
}

bool FatturaDettaglioScreen::contoAbilitatoCarta() const
{
    const std::optional<QString> uid = AuthService::instance().uid();
    return uid && ImpostazioniDocumenti::current().emailAbilitati.contains(*uid);
}

AzioniDettaglio FatturaDettaglioScreen::azioni() const
{
    return m_stato.azioni(payload().has_value(), m_originaleDisponibile, contoAbilitatoCarta());
}

void FatturaDettaglioScreen::ridisegna()
{
    const std::optional<PayloadFattura> payload = this->payload();
    const AzioniDettaglio a = azioni();
    // A focused button hidden with its card hands the focus to the next one down, and the
    // scroll area runs after it: the page keeps the focus while the cards are replaced.
    QWidget* fuoco = QApplication::focusWidget();
    const bool suPagata = fuoco && fuoco == m_pulsantePagata;
    if (fuoco && (m_sopra->parentWidget()->isAncestorOf(fuoco) || m_sotto->parentWidget()->isAncestorOf(fuoco)))
        setFocus(Qt::OtherFocusReason);
    m_pulsantePagata = nullptr;
    m_principale = nullptr;
    svuota(m_sopra);
    svuota(m_sotto);
    m_sopra->addWidget(cardTestata());
    if (payload && !payload->value(u"righe").toList().isEmpty())
        m_sopra->addWidget(cardRighe(*payload));
    if (m_acconti)
        m_acconti->setParametri(m_stato.totaleDaIncassare(), !m_stato.daPagare(), m_stato.pagata());
    if (!m_duo) {
        aggiungiAzioni(m_sotto, a, payload.has_value());
    } else {
        if (!payload) {
            auto* nota = new BvLabel(m_stato.notaSenzaPayload(m_originaleDisponibile),
                                     {12.5, 500, BvColors::textMut()});
            nota->setObjectName(QStringLiteral("notaAnteprima"));
            m_sotto->addWidget(nota);
        }
        if (a.emessa) {
            auto* nota = new BvLabel(DettaglioFattura::notaCortesia(a.xml), {12.5, 500, BvColors::textMut()});
            nota->setObjectName(QStringLiteral("notaCortesia"));
            m_sotto->addWidget(nota);
        }
    }
    aggiornaRail(a, payload.has_value());
    if (suPagata && m_pulsantePagata)
        m_pulsantePagata->setFocus(Qt::OtherFocusReason);
}

QWidget* FatturaDettaglioScreen::cardTestata()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* prima = new QHBoxLayout;
    auto* numero = new BvLabel(QStringLiteral("N. ") + m_stato.numero(), {24, 800});
    numero->setElided(true);
    numero->setObjectName(QStringLiteral("numeroFattura"));
    prima->addWidget(numero, 1);
    if (!m_stato.sdiStatus().isEmpty()) {
        auto* pill = new BvPillola(QStringLiteral("SdI: ") + m_stato.sdiStatus(), BvColors::green, "verified");
        pill->setObjectName(QStringLiteral("statoSdi"));
        prima->addWidget(pill);
    }
    v->addLayout(prima);
    const QDateTime data = m_stato.data(Platform::clock().now().toLocalTime());
    auto* del = new BvLabel(QStringLiteral("del ") + QLocale(QLocale::Italian).toString(data.date(), u"dd/MM/yyyy"),
                            {13.5, 500, BvColors::textDim()});
    del->setObjectName(QStringLiteral("dataFattura"));
    v->addWidget(del);
    v->addWidget(divisore());
    v->addLayout(rigaValore(m_stato.daPagare() ? QStringLiteral("Fornitore") : QStringLiteral("Cliente"),
                            m_stato.clienteNome(), false, QStringLiteral("controparte")));
    v->addLayout(rigaValore(QStringLiteral("Imponibile"), m_stato.importo(m_stato.imponibileMostrato()), false,
                            QStringLiteral("imponibile")));
    v->addLayout(
        rigaValore(QStringLiteral("IVA"), m_stato.importo(m_stato.ivaMostrata()), false, QStringLiteral("iva")));
    v->addLayout(rigaValore(QStringLiteral("Totale"), m_stato.importo(m_stato.totaleMostrato()), true,
                            QStringLiteral("totale")));
    if (const auto payload = m_stato.payloadMappa()) {
        if (const auto totali = DettaglioFattura::totaliDocumento(*payload)) {
            int n = 0;
            for (const DettaglioFattura::VoceTotale& voce : DettaglioFattura::vociTotaliDocumento(*totali))
                v->addLayout(
                    rigaValore(voce.etichetta, voce.importo, false, QStringLiteral("totaleDocumento%1").arg(n++)));
            if (const QString nota = DettaglioFattura::notaDifferenza(*totali); !nota.isEmpty()) {
                auto* l = new BvLabel(nota, {12.5, 600, BvColors::amber});
                l->setObjectName(QStringLiteral("differenzaTotale"));
                l->setWordWrap(true);
                v->addWidget(l);
            }
        }
    }

    if (m_stato.haId() && !m_stato.notaCredito()) {
        v->addWidget(divisore());
        auto* riga = new QHBoxLayout;
        const bool stornata = m_stato.stornata();
        const QColor colore = stornata ? BvColors::lavender : m_stato.pagata() ? BvColors::green : BvColors::amber;
        riga->addWidget(new BvIconView(stornata ? "undo" : m_stato.pagata() ? "check_circle" : "schedule", 20, colore));
        auto* stato = new BvLabel(m_stato.testoStato(), {14, 700, colore});
        stato->setObjectName(QStringLiteral("statoPagamento"));
        stato->setWordWrap(true);
        stato->setMaximumHeight(44);
        riga->addWidget(stato, 1);
        // A reversed invoice has nothing left to collect: no paid switch.
        if (!stornata) {
            m_pulsantePagata = BvButtons::text(m_stato.testoPulsantePagata());
            m_pulsantePagata->setObjectName(QStringLiteral("pulsantePagata"));
            // One save at a time: a second press before the first answers would race it.
            m_pulsantePagata->setEnabled(!m_salvaPagata);
            connect(m_pulsantePagata, &QPushButton::clicked, this, [this] { togglePagata(); });
            riga->addWidget(m_pulsantePagata);
        }
        v->addLayout(riga);
    }
    auto* card = new GlassCard(w);
    card->setObjectName(QStringLiteral("cardTestata"));
    return card;
}

QWidget* FatturaDettaglioScreen::cardRighe(const PayloadFattura& payload)
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(new BvOcchiello(QStringLiteral("Righe")));
    for (const DettaglioFattura::RigaMostrata& r : DettaglioFattura::righeMostrate(payload)) {
        auto* h = new QHBoxLayout;
        auto* testi = new QVBoxLayout;
        testi->setSpacing(2);
        auto* descr = new BvLabel(r.descrizione, {14, 600});
        descr->setWordWrap(true);
        descr->setMaximumHeight(42);
        testi->addWidget(descr);
        testi->addWidget(new BvLabel(r.dettaglio, {12, 500, BvColors::textMut()}));
        h->addLayout(testi, 1);
        auto* importo = new BvLabel(r.importo, {14, 700});
        importo->setAlignment(Qt::AlignRight | Qt::AlignTop);
        h->addWidget(importo);
        v->addLayout(h);
    }
    auto* card = new GlassCard(w);
    card->setObjectName(QStringLiteral("cardRighe"));
    return card;
}

void FatturaDettaglioScreen::aggiungiAzioni(QVBoxLayout* col, const AzioniDettaglio& a, bool conPayload)
{
    if (a.sollecito)
        col->addWidget(tenue("notifications_active", QStringLiteral("Sollecita il pagamento"),
                             QStringLiteral("sollecita"), [this] { sollecita(); }),
                       0, Qt::AlignLeft);
    if (a.linkCarta) {
        auto* b = tenue("credit_card",
                        m_occupato ? QStringLiteral("Genero il link…") : QStringLiteral("Paga ora con carta (link)"),
                        QStringLiteral("linkCarta"), [this] { pagaOraLink(); });
        b->setEnabled(!m_occupato);
        col->addWidget(b, 0, Qt::AlignLeft);
    }
    if (a.ricevuta)
        col->addWidget(tenue("verified", QStringLiteral("Invia ricevuta al cliente"), QStringLiteral("ricevuta"),
                             [this] { ringrazia(); }),
                       0, Qt::AlignLeft);
    if (a.duplica)
        col->addWidget(tenue("content_copy", QStringLiteral("Duplica fattura"), QStringLiteral("duplica"),
                             [this] { duplica(); }),
                       0, Qt::AlignLeft);

    if (a.modoOriginale) {
        m_principale = BvButtons::raised(m_scaricoOriginale ? QStringLiteral("Scarico il documento…")
                                                            : QStringLiteral("Vedi la fattura"));
        if (!m_scaricoOriginale)
            m_principale->setIcon(BvIcon("description").toQIcon(18, BvColors::white));
        m_principale->setEnabled(!m_scaricoOriginale);
        connect(m_principale, &QPushButton::clicked, this, [this] { vediOriginale(); });
    } else {
        m_principale = BvButtons::raised(QStringLiteral("Visualizza fattura"));
        m_principale->setIcon(BvIcon("visibility").toQIcon(18, BvColors::white));
        m_principale->setEnabled(!m_occupato && conPayload);
        connect(m_principale, &QPushButton::clicked, this, [this] { visualizzaPdf(); });
    }
    m_principale->setObjectName(QStringLiteral("pulsantePrincipale"));
    if (a.modoOriginale && m_scaricoOriginale) {
        auto* riga = new QHBoxLayout(m_principale);
        riga->setContentsMargins(16, 0, 0, 0);
        riga->addWidget(new BvSpinner(16, 2, BvColors::white), 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    col->addWidget(m_principale);
    if (!conPayload) {
        auto* nota = new BvLabel(m_stato.notaSenzaPayload(m_originaleDisponibile), {12.5, 500, BvColors::textMut()});
        nota->setObjectName(QStringLiteral("notaAnteprima"));
        nota->setWordWrap(true);
        col->addWidget(nota);
    }
    if (!a.emessa)
        return;
    auto* riga = new QHBoxLayout;
    riga->setSpacing(10);
    auto* invia = tenue("mail", QStringLiteral("Invia al cliente"), QStringLiteral("inviaCliente"),
                        [this] { inviaCliente(); });
    invia->setEnabled(!m_occupato && conPayload);
    riga->addWidget(invia);
    if (m_occupato) {
        auto* anello = new BvSpinner(20, 2.5);
        anello->setObjectName(QStringLiteral("salvaPdfInCorso"));
        riga->addWidget(anello);
    } else {
        riga->addWidget(tenue("picture_as_pdf", QStringLiteral("Salva PDF"), QStringLiteral("salvaPdf"),
                              [this] { condividiPdf(); }));
    }
    riga->addStretch(1);
    col->addLayout(riga);
    if (a.xml) {
        auto* xml = tenue("code", m_scaricoXml ? QStringLiteral("Scarico il file…") : QStringLiteral("Salva XML"),
                          QStringLiteral("salvaXml"), [this] { scaricaXmlOriginale(); });
        xml->setEnabled(!m_scaricoXml);
        col->addWidget(xml, 0, Qt::AlignLeft);
    }
    auto* nota = new BvLabel(DettaglioFattura::notaCortesia(a.xml), {12.5, 500, BvColors::textMut()});
    nota->setObjectName(QStringLiteral("notaCortesia"));
    nota->setWordWrap(true);
    col->addWidget(nota);
}

void FatturaDettaglioScreen::aggiornaRail(const AzioniDettaglio& a, bool conPayload)
{
    bvTogli(m_rail);
    if (!m_duo)
        return;
    const auto se = [](bool attiva, BvAction azione) { return attiva ? std::move(azione) : BvAction(); };
    QList<DuoRailAction> voci;
    if (a.modoOriginale)
        voci << DuoRailAction{"description", QStringLiteral("Vedi la fattura"),
                              se(!m_scaricoOriginale, [this] { vediOriginale(); }), true, std::nullopt};
    else
        voci << DuoRailAction{"visibility", QStringLiteral("Visualizza fattura"),
                              se(!m_occupato && conPayload, [this] { visualizzaPdf(); }), true, std::nullopt};
    if (a.sollecito)
        voci << DuoRailAction{"notifications_active", QStringLiteral("Sollecita il pagamento"), [this] { sollecita(); },
                              false, std::nullopt};
    if (a.linkCarta)
        voci << DuoRailAction{"credit_card",
                              m_occupato ? QStringLiteral("Genero il link…")
                                         : QStringLiteral("Paga ora con carta (link)"),
                              se(!m_occupato, [this] { pagaOraLink(); }), false, std::nullopt};
    if (a.ricevuta)
        voci << DuoRailAction{"verified", QStringLiteral("Invia ricevuta al cliente"), [this] { ringrazia(); }, false,
                              std::nullopt};
    if (a.emessa) {
        voci << DuoRailAction{"mail", QStringLiteral("Invia al cliente"),
                              se(!m_occupato && conPayload, [this] { inviaCliente(); }), false, std::nullopt};
        voci << DuoRailAction{"picture_as_pdf", QStringLiteral("Salva PDF"),
                              se(!m_occupato, [this] { condividiPdf(); }), false, std::nullopt};
    }
    if (a.xml)
        voci << DuoRailAction{"code", m_scaricoXml ? QStringLiteral("Scarico il file…") : QStringLiteral("Scarica XML"),
                              se(!m_scaricoXml, [this] { scaricaXmlOriginale(); }), false, std::nullopt};
    if (a.duplica)
        voci << DuoRailAction{"content_copy", QStringLiteral("Duplica fattura"), [this] { duplica(); }, false,
                              std::nullopt};
    m_rail = new DuoActionRail(voci);
    DuoRailFabLocation::place(this, m_rail);
    m_rail->show();
}

void FatturaDettaglioScreen::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    if (isDuoClosedView(this) != m_duo) {
        m_duo = !m_duo;
        ridisegna();
    }
}

void FatturaDettaglioScreen::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
    if (isDuoClosedView(this) != m_duo) {
        m_duo = !m_duo;
        ridisegna();
    }
}

std::optional<ScadenzaFattura> FatturaDettaglioScreen::comeScadenza()
{
    try {
        return ScadenzaFattura::fromEmessaRaw(m_stato.id(), m_stato.mappa());
    } catch (const std::exception& e) {
        // A stored value of the wrong kind: the message could only be wrong.
        BvSnack::show(this, QStringLiteral("Errore: ") + errorText(e));
        return std::nullopt;
    }
}

void FatturaDettaglioScreen::sollecita()
{
    if (std::optional<ScadenzaFattura> f = comeScadenza())
        sollecitaPagamento(this, *f);
}

void FatturaDettaglioScreen::ringrazia()
{
    if (std::optional<ScadenzaFattura> f = comeScadenza())
        ringraziaPagamento(this, *f);
}

void FatturaDettaglioScreen::inviaCliente()
{
    if (const std::optional<PayloadFattura> p = payload())
        inviaEmailCortesia(this, *p, m_stato.titoloPdf(), true, {}, m_stato.sdiStatus());
}

QCoro::Task<> FatturaDettaglioScreen::togglePagata()
{
    if (m_salvaPagata || !m_stato.haId())
        co_return;
    QPointer<FatturaDettaglioScreen> self(this);
    const bool prima = m_stato.pagata();
    const QString id = m_stato.id();
    const bool inArchivio = m_stato.inArchivio();
    m_stato.setPagata(!prima);
    m_salvaPagata = true;
    ridisegna();
    std::optional<QString> errore;
    try {
        co_await ScadenzarioService::instance().segnaPagataById(id, !prima, inArchivio);
    } catch (const std::exception& e) {
        errore = errorText(e);
    }
    if (!self)
        co_return;
    m_salvaPagata = false;
    if (errore) {
        m_stato.setPagata(prima);
        ridisegna();
        BvSnack::show(this, QStringLiteral("Non salvato: ") + *errore);
        co_return;
    }
    m_stato.scriviPagata();
    ridisegna();
    Q_EMIT fatturaCambiata(m_stato.mappa());
}

void FatturaDettaglioScreen::visualizzaPdf()
{
    const std::optional<PayloadFattura> p = payload();
    if (!p) {
        BvSnack::show(this, QStringLiteral("Dati insufficienti per generare il PDF di questa fattura."));
        return;
    }
    apriAnteprima(*p, m_stato.titoloSchermo(), m_stato.titoloPdf());
}

void FatturaDettaglioScreen::apriAnteprima(const PayloadFattura& payload, const QString& titoloPagina,
                                           const QString& titoloPdf)
{
    const QString titolo = titoloPagina + u' ' + FatturaPdfService::numeroDi(payload);
    BvNavigator::push(this, new AnteprimaFatturaScreen(payload, titolo, titoloPdf, m_stato.sdiStatus()));
}

void FatturaDettaglioScreen::setOccupato(bool on)
{
    m_occupato = on;
    ridisegna();
}

QCoro::Task<> FatturaDettaglioScreen::condividiPdf()
{
    const std::optional<PayloadFattura> p = payload();
    if (!p) {
        BvSnack::show(this, QStringLiteral("Dati insufficienti per generare il PDF di questa fattura."));
        co_return;
    }
    if (m_occupato)
        co_return;
    QPointer<FatturaDettaglioScreen> self(this);
    setOccupato(true);
    std::optional<QString> percorso;
    std::optional<QString> errore;
    try {
        percorso = co_await FatturaPdfService::instance().generaEcondividi(*p, m_stato.titoloPdf(), true,
                                                                           m_stato.sdiStatus());
    } catch (const std::exception& e) {
        errore = errorText(e);
    }
    if (!self)
        co_return;
    setOccupato(false);
    if (errore)
        BvSnack::show(this, QStringLiteral("PDF non generato: ") + *errore);
    else if (percorso)
        BvSnack::show(this, QStringLiteral("Salvato in ") + *percorso);
}

QCoro::Task<> FatturaDettaglioScreen::verificaOriginale()
{
    QPointer<FatturaDettaglioScreen> self(this);
    bool disponibile = !m_stato.mappa().value(u"openapiId").toString().trimmed().isEmpty();
    if (!disponibile)
        disponibile = co_await DettaglioFatturaService::originaleDisponibile(m_stato.id(), m_stato.inArchivio());
    if (!self)
        co_return;
    m_originaleDisponibile = disponibile;
    ridisegna();
}

QCoro::Task<std::optional<EsitoOriginale>> FatturaDettaglioScreen::scaricaOriginale(QString messaggioErrore)
{
    QPointer<FatturaDettaglioScreen> self(this);
    const QString id = m_stato.id();
    const bool inArchivio = m_stato.inArchivio();
    std::optional<QString> errore;
    try {
        co_return co_await EmissioneService::instance().originale(id, inArchivio);
    } catch (const ErroreOriginaleFattura& e) {
        errore = e.message();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[dettaglio] originale non scaricato:" << errorText(e);
        errore = messaggioErrore;
    }
    if (self)
        BvSnack::show(this, *errore);
    co_return std::nullopt;
}

void FatturaDettaglioScreen::apriOriginale()
{
    apriAnteprima(*m_payloadOriginale, DettaglioFattura::titoloSchermoDa(*m_payloadOriginale),
                  DettaglioFattura::titoloDa(*m_payloadOriginale));
}

QCoro::Task<> FatturaDettaglioScreen::vediOriginale()
{
    if (m_payloadOriginale) {
        apriOriginale();
        co_return;
    }
    if (!m_stato.haId() || m_scaricoOriginale)
        co_return;
    QPointer<FatturaDettaglioScreen> self(this);
    m_scaricoOriginale = true;
    ridisegna();
    const std::optional<EsitoOriginale> esito = co_await scaricaOriginale(
        QStringLiteral("Non sono riuscito a scaricare il documento originale. Controlla la connessione e riprova."));
    if (!self)
        co_return;
    if (esito && esito->payload) {
        m_payloadOriginale = esito->payload;
        apriOriginale();
    } else if (esito && esito->file) {
        LetturaFattura lettura = FatturaXmlReader::instance().leggi(esito->file->bytes);
        m_payloadOriginale = std::move(lettura.payload);
        if (m_payloadOriginale)
            apriOriginale();
        else
            co_await offriFileOriginale(*esito->file, lettura.motivo);
    }
    if (!self)
        co_return;
    m_scaricoOriginale = false;
    ridisegna();
}

QCoro::Task<> FatturaDettaglioScreen::offriFileOriginale(OriginaleFattura file, QString motivo)
{
    QPointer<FatturaDettaglioScreen> self(this);
    // Built before the await: g++ 12 may destroy temporaries of an awaited call twice.
    const QString titolo = QStringLiteral("Documento scaricato");
    QString testo = QStringLiteral(
        "Il documento originale è arrivato, ma non riesco a trasformarlo in un'anteprima leggibile.");
    if (!motivo.isEmpty())
        testo += u' ' + motivo;
    testo += QStringLiteral(" Posso passartelo come file: lo apri con un altro programma o lo giri al commercialista.");
    const QString chiudi = QStringLiteral("Chiudi");
    const QString salvaFile = QStringLiteral("Salva il file");
    const std::optional<bool> salva = co_await BvDialog::conferma(this, titolo, testo, chiudi, salvaFile);
    if (!self || !salva.value_or(false))
        co_return;
    if (!condividiFile(file, QString(QStringLiteral("Fattura ") + m_stato.numero()).trimmed()))
        BvSnack::show(this, QStringLiteral("Non sono riuscito ad aprire la condivisione del file."));
}

bool FatturaDettaglioScreen::condividiFile(const OriginaleFattura& file, const QString& soggetto)
{
    if (!m_cartellaFile)
        m_cartellaFile = std::make_unique<QTemporaryDir>();
    const QString numero = m_stato.numero();
    const QString percorso = m_cartellaFile->filePath(
        file.nomeFile(m_stato.mappa().value(u"numero").isString() ? std::optional(numero) : std::nullopt));
    QFile out(percorso);
    if (!m_cartellaFile->isValid() || !out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size()) {
        qWarning().noquote() << "[dettaglio] il file da condividere non si scrive";
        return false;
    }
    out.close();
    return Platform::share().shareFile(this, percorso, file.contentType, soggetto) != Share::Esito::Fallito;
}

QCoro::Task<> FatturaDettaglioScreen::scaricaXmlOriginale()
{
    if (!m_stato.haId() || m_scaricoXml)
        co_return;
    QPointer<FatturaDettaglioScreen> self(this);
    m_scaricoXml = true;
    ridisegna();
    const QString fallito = QStringLiteral(
        "Non sono riuscito a scaricare il file della fattura. Controlla la connessione e riprova.");
    const std::optional<EsitoOriginale> esito = co_await scaricaOriginale(fallito);
    if (!self)
        co_return;
    m_scaricoXml = false;
    ridisegna();
    if (!esito)
        co_return;
    if (!esito->file) {
        BvSnack::show(this, QStringLiteral(
                                "Il servizio di fatturazione non ci ha consegnato il file originale, ma solo i dati da "
                                "cui ricostruirlo: non vale come fattura elettronica. Scarica l'XML dal cassetto "
                                "fiscale dell'Agenzia delle Entrate, in Fatture e Corrispettivi."));
    } else if (!condividiFile(*esito->file,
                              QString(QStringLiteral("Fattura elettronica n. ") + m_stato.numero()).trimmed())) {
        BvSnack::show(this, fallito);
    }
}

void FatturaDettaglioScreen::duplica()
{
    const std::optional<PrefillFattura> prefill = m_stato.duplicato(payload());
    if (!prefill) {
        BvSnack::show(this, QStringLiteral("Dati insufficienti per duplicare questa fattura."));
        return;
    }
    FatturaNuovaScreen::apri(this, QStringLiteral("fattura"), *prefill);
}

QCoro::Task<> FatturaDettaglioScreen::pagaOraLink()
{
    if (!m_stato.haId() || m_occupato)
        co_return;
    QPointer<FatturaDettaglioScreen> self(this);
    setOccupato(true);
    QString link;
    std::optional<QString> errore;
    try {
        link = co_await DettaglioFatturaService::linkPagamentoCarta(m_stato.id());
    } catch (const std::exception& e) {
        errore = errorText(e);
    }
    if (!self)
        co_return;
    setOccupato(false);
    if (errore) {
        BvSnack::show(this, QStringLiteral("Errore: ") + *errore);
        co_return;
    }
    if (link.isEmpty()) {
        BvSnack::show(this, QStringLiteral("Non sono riuscito a generare il link."));
        co_return;
    }
    Platform::share().shareText(this, m_stato.testoLinkPagamento(link), QStringLiteral("Pagamento fattura"));
    // The address comes from a cloud answer: only a web page goes to the browser.
    const QUrl url(link, QUrl::StrictMode);
    if (urlWebSicuro(url)) {
        Platform::urlLauncher().open(url);
        // On the desktop the message goes to the clipboard: say where it went.
        BvSnack::show(this, QStringLiteral("Messaggio con il link di pagamento copiato negli appunti; la pagina è "
                                           "aperta nel browser."));
    } else {
        qWarning().noquote() << "[dettaglio] link di pagamento non web, non aperto";
        BvSnack::show(this, QStringLiteral("Messaggio con il link di pagamento copiato negli appunti."));
    }
}
