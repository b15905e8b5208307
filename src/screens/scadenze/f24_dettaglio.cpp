#include "screens/scadenze/f24_dettaglio.h"

#include "core/euro_format.h"
#include "core/fiscale/differenza_f24.h"
#include "core/italian_format.h"
#include "screens/documenti/documento_viewer_screen.h"
#include "screens/scadenze/f24_dialoghi.h"
#include "screens/scadenze/f24_flussi.h"
#include "screens/scadenze/scadenze_ui.h"
#include "services/scadenze/f24_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_page.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_snack.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using ScadenzeUi::testo;

namespace {

QString dettaglioCategoria(const TributoF24& t)
{
    const QString c = t.categoria();
    if (c == u"inps")
        return QStringLiteral("Contributi INPS");
    if (c == u"iva")
        return QStringLiteral("IVA");
    return QStringLiteral("Imposte");
}

} // namespace

void F24Dettaglio::apri(QWidget* schermo, const F24Pagamento& f24)
{
    openBvPage(schermo, f24.pagato ? QStringLiteral("F24 versato") : QStringLiteral("F24 da pagare"),
               new F24Dettaglio(schermo, f24));
}

F24Dettaglio::F24Dettaglio(QWidget* schermo, F24Pagamento f24, QWidget* parent)
    : QWidget(parent), m_schermo(schermo), m_f24(std::move(f24))
{
    setObjectName(QStringLiteral("f24Dettaglio"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 8, 20, 28);
    col->setSpacing(10);
    const bool pagato = m_f24.pagato;
    auto* testa = new QHBoxLayout;
    testa->addWidget(
        new BvIconView(BvIcon(pagato ? "check_circle" : "schedule"), 24, pagato ? BvColors::green : BvColors::amber));
    testa->addWidget(testo(pagato ? QStringLiteral("F24 versato") : QStringLiteral("F24 da pagare"), 16, 800), 1);
    col->addLayout(testa);
    col->addWidget(testo((pagato ? QStringLiteral("Versato il ") : QStringLiteral("Scade il ")) +
                             ItalianFormat::dataEstesa(m_f24.data.date()),
                         13, 400, BvColors::textDim()));
    auto* totale = new QHBoxLayout;
    totale->addWidget(new BvLabel(euro2(m_f24.totale), {34, 900}));
    totale->addWidget(testo(QStringLiteral("totale del modello"), 13, 400, BvColors::textMut()), 1, Qt::AlignBottom);
    col->addLayout(totale);
    col->addWidget(new BvLinea);
    col->addWidget(testo(QStringLiteral("Righe lette dal modello"), 15, 800));
    if (m_f24.tributi.isEmpty()) {
        col->addWidget(testo(QStringLiteral("Nessuna riga: del modello è stato letto solo il totale."), 13, 400,
                             BvColors::textMut()));
    }
    double somma = 0;
    for (const TributoF24& t : m_f24.tributi) {
        somma += t.importo;
        auto* riga = new QWidget;
        riga->setObjectName(QStringLiteral("rigaTributo"));
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(10);
        auto* codice = new BvPillola(t.codice, BvColors::pink);
        codice->setFixedWidth(72);
        h->addWidget(codice, 0, Qt::AlignTop);
        auto* v = new QVBoxLayout;
        v->setSpacing(1);
        v->addWidget(
            testo(t.descrizione && !t.descrizione->isEmpty() ? *t.descrizione : dettaglioCategoria(t), 13.5, 600));
        QStringList sotto;
        if (t.sezione && !t.sezione->isEmpty())
            sotto << *t.sezione;
        if (t.anno && !t.anno->isEmpty())
            sotto << QStringLiteral("anno ") + *t.anno;
        if (!sotto.isEmpty())
            v->addWidget(testo(sotto.join(QStringLiteral(" · ")), 12, 400, BvColors::textMut()));
        h->addLayout(v, 1);
        h->addWidget(new BvLabel(euro2(t.importo), {13.5, 800}), 0, Qt::AlignTop);
        col->addWidget(riga);
    }
    const std::optional<QString> differenza = DifferenzaF24::notaModello(somma, m_f24.totale);
    if (!m_f24.tributi.isEmpty() && differenza) {
        auto* nota = testo(*differenza, 12.5, 400, BvColors::amber);
        nota->setObjectName(QStringLiteral("notaCompensazioneF24"));
        col->addWidget(nota);
    }
    if (!m_f24.filePath) {
        col->addWidget(testo(QStringLiteral("Di questo versamento Brivana ha i dati ma non il modello: è stato "
                                            "importato prima che l'archivio esistesse, oppure inserito a mano."),
                             12.5, 400, BvColors::textMut()));
    } else {
        m_modello = BvButtons::outlined(QStringLiteral("Apri il modello originale"));
        m_modello->setObjectName(QStringLiteral("apriModello"));
        m_modello->setIcon(BvIcon("description").toQIcon(18, BvColors::pink));
        connect(m_modello, &QPushButton::clicked, this, [this] { apriOriginale(); });
        col->addWidget(m_modello);
    }
    if (!pagato) {
        m_segna = BvButtons::filled(QStringLiteral("Segna come pagato"));
        m_segna->setObjectName(QStringLiteral("segnaComePagato"));
        m_segna->setIcon(BvIcon("check").toQIcon(18, BvColors::white));
        connect(m_segna, &QPushButton::clicked, this, [this] { segna(); });
        col->addWidget(m_segna);
    }
    col->addStretch(1);
}

void F24Dettaglio::segna()
{
    [](QPointer<F24Dettaglio> pagina, QPointer<QWidget> schermo, F24Pagamento f24) -> QCoro::Task<> {
        const std::optional<QDateTime> data = co_await F24Dialoghi::chiediDataVersamento(pagina, f24);
        if (!data || !pagina || !pagina->isVisible())
            co_return;
        BvNavigator::pop(pagina);
        try {
            co_await F24Service::instance().segnaPagato(f24.id, *data);
        } catch (...) {
            F24Flussi::mostraErrore(schermo, std::current_exception());
            co_return;
        }
        if (schermo && schermo->isVisible())
            BvSnack::show(schermo, QStringLiteral("Segnato come pagato."));
    }(this, m_schermo, m_f24);
}

void F24Dettaglio::apriOriginale()
{
    if (!m_f24.filePath)
        return;
    BvNavigator::push(this,
                      new DocumentoViewerScreen(*m_f24.filePath, QStringLiteral("F24 del ") +
                                                                     ItalianFormat::dataEstesa(m_f24.data.date())));
}
