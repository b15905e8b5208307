/*
 * Shows one client's statement and rebuilds it whenever the stream of issued invoices delivers a
 * value. The constructor sets up the title bar and a scrolling column with a spinner; each value
 * is reduced to this client's figures in m_estratto, and mostra then empties the column and fills
 * it again. Clients without tax identifiers or without invoices get an explanation instead of
 * figures. The invoices go into a painted list, whose reminder link leads to sollecitaPagamento.
 */
#include "screens/incassi/estratto_cliente_screen.h"

#include "core/euro_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/incassi/estratto_fattura_delegate.h"
#include "screens/incassi/estratto_fatture_model.h"
#include "screens/incassi/solleciti.h"
#include "services/incassi/estratto_cliente_service.h"
#include "services/scadenzario/scadenzario_service.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_card_delegate.h"
#include "widgets/bv_cifra.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_lista_dipinta.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_pagina_lista.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_vuoto.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QListView>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QDate oggi()
{
    // Converted to local time before the date is taken: 23:30 UTC is already the next day at
    // UTC+1, and overdue states depend on the day.
    return Platform::clock().now().toLocalTime().date();
}

} // namespace

EstrattoClienteScreen::EstrattoClienteScreen(ClienteAnagrafica cliente, bool incorporato,
                                             std::function<void()> modifica, QWidget* parent)
    : GlassBackground(nullptr, parent), m_cliente(std::move(cliente))
{
    setObjectName(QStringLiteral("estrattoClienteScreen"));
    auto* barra = new BvBarraTitolo(QStringLiteral("Estratto conto"));
    // Embedded in another page the statement has no page of its own to leave, so the back button
    // goes. The edit button below needs both the embedding and a callback.
    if (incorporato && barra->indietro())
        barra->indietro()->hide();
    if (incorporato && modifica) {
        auto* m = new BvIconButton("edit", 20, BvColors::white, QStringLiteral("Modifica i dati del cliente"),
                                   modifica);
        m->setObjectName(QStringLiteral("modificaCliente"));
        barra->addAzione(m);
    }
    auto* colonna = new QWidget;
    m_corpo = new QVBoxLayout(colonna);
    // In the clients' page the floating "Nuovo" stands over this pane's foot.
    m_corpo->setContentsMargins(0, 0, 0, incorporato ? BvPaginaLista::kSpazioNuovo : 24);
    m_corpo->setSpacing(12);
    auto* scorre = new BvColonnaScorrevole(colonna, 640);
    scorre->setMargini(QMargins(20, 8, 20, 0));
    setChild(bvPaginaConBarra(barra, scorre));
    // Stays until the first value arrives, when mostra clears the column.
    m_corpo->addWidget(new BvSpinner(36, 3.5, BvColors::pink), 0, Qt::AlignCenter);

    m_stream = ScadenzarioService::instance().watchEmesse();
    m_stream->onValue(this, [this](const ElencoAnno<ScadenzaFattura>& e) {
        // Must come before mostra, which reads m_estratto without checking it once the client has
        // an identifier.
        m_estratto = EstrattoCliente::calcola(e.voci, m_cliente.piva, m_cliente.codiceFiscale, oggi());
        mostra();
    });
}

QWidget* EstrattoClienteScreen::corpo() const
{
    // The column widget that m_corpo is installed on, not the screen itself.
    return m_corpo->parentWidget();
}

void EstrattoClienteScreen::mostra()
{
    // takeAt hands over the layout item, so it is deleted here; its widget is a separate object.
    // The widget is hidden at once because deleteLater waits for the event loop, and until then
    // the old content would show behind the new. The closing stretch is an item without a widget.
    while (QLayoutItem* it = m_corpo->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    if (!m_cliente.piva && !m_cliente.codiceFiscale) {
        m_corpo->addWidget(new BvVuoto("receipt_long", QStringLiteral("Niente da mostrare"),
                                       QStringLiteral("Questo cliente non ha né P.IVA né codice fiscale, quindi non "
                                                      "posso agganciare le sue fatture.")));
        return;
    }
    // A reference into m_estratto, which the next stream value overwrites; nothing that outlives
    // this call may keep it.
    const EstrattoCliente& e = *m_estratto;
    if (e.fatture.isEmpty()) {
        m_corpo->addWidget(
            new BvVuoto("receipt_long", QStringLiteral("Niente da mostrare"),
                        QStringLiteral("Nessuna fattura emessa a questo cliente. Le fatture importate "
                                       "senza dati completi del cessionario non si possono agganciare.")));
        return;
    }
    m_corpo->addWidget(new BvOcchiello(m_cliente.denominazione.toUpper()));
    // Zero or a negative balance counts as settled and turns both the amount and the card's tint
    // green.
    const bool deve = e.daIncassare > 0;
    const QColor colore = deve ? BvColors::red : BvColors::green;
    auto* dentro = new QWidget;
    auto* v = new QVBoxLayout(dentro);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new BvLabel(QStringLiteral("Ti deve ancora"), {13.5, 500, BvColors::textDim()}));
    auto* dovuto = new BvLabel(euro2(e.daIncassare), {30, 800, colore});
    dovuto->setObjectName(QStringLiteral("daIncassare"));
    v->addWidget(dovuto);
    QList<BvNumero> numeri = {{QStringLiteral("Già incassato"), euro2(e.incassato), BvColors::green},
                              {QStringLiteral("Fatture"), QString::number(e.fatture.size()), std::nullopt}};
    // Added when there is something overdue, so a client in order sees two figures instead of a
    // red zero.
    if (e.scadute > 0)
        numeri.append({QStringLiteral("Scadute"), QString::number(e.scadute), BvColors::red});
    v->addWidget(new BvNumeri(numeri));
    m_corpo->addWidget(new GlassCard(dentro, QMargins(18, 16, 18, 16), bvAlpha(colore, 0.12)));
    const QString nome = m_cliente.denominazione;
    const std::optional<QString> piva = m_cliente.piva;
    // The capture of e copies the whole statement, so the PDF gets the figures shown beside the
    // button and doesn't depend on m_estratto later.
    auto* condividi = new BvBottoneTenue("share", QStringLiteral("Condividi estratto conto (PDF)"), [nome, piva, e] {
        condividiEstrattoClientePdf(nome, piva, e.fatture, e.daIncassare, e.incassato);
    });
    condividi->setObjectName(QStringLiteral("condividiEstratto"));
    m_corpo->addWidget(condividi, 0, Qt::AlignLeft);
    m_corpo->addWidget(elenco(e.fatture));
    m_corpo->addStretch(1);
}

// Painted rows in a view as tall as its rows: the page scrolls, and a client
// with thousands of invoices makes no widget per row.
QListView* EstrattoClienteScreen::elenco(const QList<ScadenzaFattura>& fatture)
{
    auto* modello = new EstrattoFattureModel;
    modello->imposta(fatture, oggi());
    auto* delegate = new EstrattoFatturaDelegate;
    // The row height passed here is the card plus the gap between cards; it has to change together
    // with the delegate's own height.
    auto* lista = bvListaDipinta(modello, delegate, QStringLiteral("fattureEstratto"),
                                 EstrattoFatturaDelegate::kAltezza + BvCardDelegate::kGap);
    connect(delegate, &BvCardLista::toccato, this, [this, modello](const QModelIndex& index, int zona) {
        if (zona != EstrattoFatturaDelegate::Sollecita)
            return;
        const ScadenzaFattura f = modello->fattura(index.row());
        // Runs after the delegate has finished with the touch. The invoice is copied because a new
        // stream value may replace the list before then, and with this as context the call is
        // dropped if the screen is destroyed first.
        QTimer::singleShot(0, this, [this, f] { sollecitaPagamento(this, f); });
    });
    return lista;
}
