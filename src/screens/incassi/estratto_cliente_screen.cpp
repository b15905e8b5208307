#include "screens/incassi/estratto_cliente_screen.h"

#include "core/euro_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/incassi/solleciti.h"
#include "services/estratto_cliente_service.h"
#include "services/scadenzario_service.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_cifra.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_vuoto.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace {

QString dataIt(const QDateTime& d)
{
    return QLocale(QLocale::Italian).toString(d.date(), QStringLiteral("dd/MM/yyyy"));
}

QDate oggi()
{
    return Platform::clock().now().toLocalTime().date();
}

QPair<QString, QColor> stato(const ScadenzaFattura& f)
{
    switch (f.stato(oggi())) {
    case StatoScadenza::pagata:
        return {QStringLiteral("Incassata"), BvColors::green};
    case StatoScadenza::parziale:
        return {QStringLiteral("Acconto · resta ") + euro2(f.residuo()), BvColors::indigo};
    case StatoScadenza::scaduta:
        return {QStringLiteral("Scaduta il ") + dataIt(f.scadenza), BvColors::red};
    case StatoScadenza::oggi:
        return {QStringLiteral("Scade oggi"), BvColors::amber};
    case StatoScadenza::inArrivo:
        return {QStringLiteral("Scade il ") + dataIt(f.scadenza), BvColors::amber};
    case StatoScadenza::futura:
        break;
    }
    return {QStringLiteral("Da incassare"), BvColors::pink};
}

} // namespace

EstrattoClienteScreen::EstrattoClienteScreen(ClienteAnagrafica cliente, bool incorporato,
                                             std::function<void()> modifica, QWidget* parent)
    : GlassBackground(nullptr, parent), m_cliente(std::move(cliente))
{
    setObjectName(QStringLiteral("estrattoClienteScreen"));
    auto* barra = new BvBarraTitolo(QStringLiteral("Estratto conto"));
    if (incorporato && barra->indietro())
        barra->indietro()->hide();
    if (incorporato && modifica) {
        auto* m = new BvIconButton("edit", 20, BvColors::white, QStringLiteral("Modifica i dati del cliente"), modifica);
        m->setObjectName(QStringLiteral("modificaCliente"));
        barra->addAzione(m);
    }
    auto* colonna = new QWidget;
    m_corpo = new QVBoxLayout(colonna);
    m_corpo->setContentsMargins(0, 0, 0, 24);
    m_corpo->setSpacing(12);
    auto* scorre = new BvColonnaScorrevole(colonna, 640);
    scorre->setMargini(QMargins(20, 8, 20, 0));
    setChild(bvPaginaConBarra(barra, scorre));
    m_corpo->addWidget(new BvSpinner(36, 3.5, BvColors::pink), 0, Qt::AlignCenter);

    m_stream = ScadenzarioService::instance().watchEmesse();
    m_stream->onValue(this, [this](const ElencoAnno<ScadenzaFattura>& e) {
        m_estratto = EstrattoCliente::calcola(e.voci, m_cliente.piva, m_cliente.codiceFiscale, oggi());
        mostra();
    });
}

QWidget* EstrattoClienteScreen::corpo() const
{
    return m_corpo->parentWidget();
}

void EstrattoClienteScreen::mostra()
{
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
    const EstrattoCliente& e = *m_estratto;
    if (e.fatture.isEmpty()) {
        m_corpo->addWidget(new BvVuoto("receipt_long", QStringLiteral("Niente da mostrare"),
                                       QStringLiteral("Nessuna fattura emessa a questo cliente. Le fatture importate "
                                                      "senza dati completi del cessionario non si possono agganciare.")));
        return;
    }
    m_corpo->addWidget(new BvOcchiello(m_cliente.denominazione.toUpper()));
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
    if (e.scadute > 0)
        numeri.append({QStringLiteral("Scadute"), QString::number(e.scadute), BvColors::red});
    v->addWidget(new BvNumeri(numeri));
    m_corpo->addWidget(new GlassCard(dentro, QMargins(18, 16, 18, 16), bvAlpha(colore, 0.12)));
    const QString nome = m_cliente.denominazione;
    const std::optional<QString> piva = m_cliente.piva;
    auto* condividi = new BvBottoneTenue("share", QStringLiteral("Condividi estratto conto (PDF)"), [nome, piva, e] {
        condividiEstrattoClientePdf(nome, piva, e.fatture, e.daIncassare, e.incassato);
    });
    condividi->setObjectName(QStringLiteral("condividiEstratto"));
    m_corpo->addWidget(condividi, 0, Qt::AlignLeft);
    for (const ScadenzaFattura& f : e.fatture)
        m_corpo->addWidget(riga(f));
    m_corpo->addStretch(1);
}

QWidget* EstrattoClienteScreen::riga(const ScadenzaFattura& f)
{
    const auto [etichetta, colore] = stato(f);
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("rigaEstratto:") + f.id);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(12, 10, 12, 10);
    auto* barra = new QWidget;
    barra->setFixedSize(4, 34);
    barra->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(colore.name()));
    h->addWidget(barra);
    auto* testi = new QVBoxLayout;
    testi->addWidget(new BvLabel(QStringLiteral("Fattura n. ") +
                                     (f.numero && !f.numero->isEmpty() ? *f.numero : QStringLiteral("—")),
                                 {14.5, 700}));
    auto* sotto = new BvLabel(dataIt(f.data) + QStringLiteral(" · ") + etichetta, {12.5, 600, colore});
    sotto->setObjectName(QStringLiteral("statoEstratto"));
    testi->addWidget(sotto);
    h->addLayout(testi, 1);
    auto* destra = new QVBoxLayout;
    auto* tot = new BvLabel(euro2(f.totale), {14.5, 800});
    tot->setAlignment(Qt::AlignRight);
    destra->addWidget(tot);
    if (!f.saldata()) {
        auto* sollecita = new BvBottoneTenue("notifications_active", QStringLiteral("Sollecita"),
                                             [this, f] { sollecitaPagamento(this, f); }, BvColors::pink);
        sollecita->setObjectName(QStringLiteral("sollecita"));
        destra->addWidget(sollecita, 0, Qt::AlignRight);
    }
    h->addLayout(destra);
    return new GlassCard(w, QMargins(0, 0, 0, 0));
}
