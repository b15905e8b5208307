#include "screens/bilancio/bilancio_screen.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "core/italian_format.h"
#include "core/live_stream.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/assistente/dialogo_consenso_ai.h"
#include "screens/bilancio/dialogo_bilancio_anno.h"
#include "screens/scadenze/f24_dialoghi.h"
#include "services/bilancio/bilancio_import_service.h"
#include "services/bilancio/bilancio_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_vuoto.h"
#include "widgets/glass_card.h"
#include "widgets/import_progress.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

BvLabel* bilancioTesto(const QString& t, qreal corpo = 13.5, int peso = 400, const QColor& c = BvColors::white)
{
    auto* l = new BvLabel(t, {corpo, peso, c, 1.35});
    l->setWordWrap(true);
    return l;
}

QString bilancioImporto(const std::optional<double>& x)
{
    return x ? euro(*x) : QStringLiteral("—");
}

QWidget* bilancioRiga(const QString& etichetta, const std::optional<double>& valore, bool grassetto = false)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("rigaBilancio"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 3, 0, 3);
    h->addWidget(bilancioTesto(etichetta, 13.5, grassetto ? 700 : 400, BvColors::textDim()), 1);
    auto* v = new BvLabel(bilancioImporto(valore), {13.5, grassetto ? 800 : 600});
    v->setObjectName(QStringLiteral("valoreBilancio"));
    h->addWidget(v);
    return w;
}

// What the reading gave, and the sheet when it was saved inside the progress dialog.
struct LetturaBilancio
{
    BilancioResult letto;
    std::optional<Bilancio> salvato;
};

// Built outside the coroutines: g++ 12 mishandles braced lists of literals inside one.
QStringList passiBilancio()
{
    return {QStringLiteral("Apro il file…"), QStringLiteral("Leggo le voci con l'AI…"),
            QStringLiteral("Salvo il bilancio…")};
}

Bilancio bilancioDa(const BilancioResult& r, const QString& anno)
{
    Bilancio b;
    b.anno = anno;
    b.ricavi = r.ricavi;
    b.costi = r.costi;
    b.utileAnteImposte = r.utileAnteImposte;
    b.imposte = r.imposte;
    b.utileNetto = r.utileNetto;
    b.patrimonioNetto = r.patrimonioNetto;
    b.totaleAttivo = r.totaleAttivo;
    return b;
}

} // namespace

BilancioScreen::BilancioScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bilancioScreen"));
    // Opened as a page: its scrolling column takes the whole height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* colonna = new QWidget;
    auto* col = new QVBoxLayout(colonna);
    col->setContentsMargins(20, 8, 20, 28);
    col->setSpacing(12);
    col->addWidget(new BvOcchiello(QStringLiteral("Gestione")));
    col->addWidget(bilancioTesto(QStringLiteral("Bilancio"), 26, 800));
    col->addWidget(bilancioTesto(QStringLiteral("Caricalo e leggo io le voci: ricavi, costi, utile e imposte."), 13.5,
                                 400, BvColors::textDim()));

    auto* sezione = new QWidget;
    auto* sv = new QVBoxLayout(sezione);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(10);
    sv->addWidget(bilancioTesto(QStringLiteral("Conto economico e stato patrimoniale: leggo ricavi, costi, utile, "
                                               "imposte e patrimonio netto."),
                                13, 400, BvColors::textDim()));
    m_carica = BvButtons::filled(QStringLiteral("Carica bilancio"));
    m_carica->setObjectName(QStringLiteral("caricaBilancio"));
    connect(m_carica, &QPushButton::clicked, this, [this] { avviaCaricamento(); });
    sv->addWidget(m_carica);
    col->addWidget(new BvSezione(QStringLiteral("Carica il bilancio (PDF)"), nullptr, sezione));

    m_lista = new QVBoxLayout;
    m_lista->setSpacing(12);
    col->addLayout(m_lista);
    col->addStretch(1);

    auto* pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->addWidget(new BvColonnaScorrevole(colonna, 900));

    mostra({});
    m_stream = BilancioService::instance().watchAll();
    m_stream->onError(this, [this](std::exception_ptr) { mostra({}); });
    m_stream->onValue(this, [this](const QList<Bilancio>& l) { mostra(l); });
}

BilancioScreen::~BilancioScreen() = default;

void BilancioScreen::mostra(const QList<Bilancio>& bilanci)
{
    m_bilanci = bilanci;
    auto* elenco = new QWidget;
    auto* v = new QVBoxLayout(elenco);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    if (bilanci.isEmpty()) {
        auto* vuoto = new BvVuoto(BvIcon("bar_chart"), QStringLiteral("Nessun bilancio caricato"),
                                  QStringLiteral("Carica il PDF del conto economico: da lì ricavo i numeri che servono "
                                                 "al salvadanaio, senza doverli riscrivere a mano."));
        vuoto->setObjectName(QStringLiteral("bilancioVuoto"));
        v->addWidget(vuoto);
    }
    for (const Bilancio& b : bilanci)
        v->addWidget(card(b));
    if (m_elenco) {
        delete m_lista->replaceWidget(m_elenco, elenco);
        m_elenco->hide();
        m_elenco->deleteLater();
    } else {
        m_lista->addWidget(elenco);
    }
    if (isVisible())
        elenco->show();
    m_elenco = elenco;
}

QWidget* BilancioScreen::card(const Bilancio& b)
{
    auto* c = new GlassCard;
    c->setObjectName(QStringLiteral("cardBilancio"));
    QVBoxLayout* col = c->contentLayout();
    col->setSpacing(6);
    auto* testa = new QHBoxLayout;
    auto* titolo = bilancioTesto(QStringLiteral("Bilancio ") + b.anno, 17, 800);
    titolo->setObjectName(QStringLiteral("titoloBilancio"));
    testa->addWidget(titolo, 1);
    const QString anno = b.anno;
    auto* via = new BvIconButton(BvIcon("delete_outline"), 20, BvColors::textMut(), QStringLiteral("Elimina"),
                                 [this, anno] { elimina(anno); });
    via->setObjectName(QStringLiteral("eliminaBilancio"));
    testa->addWidget(via);
    col->addLayout(testa);
    if (b.caricatoIl) {
        const QDate d = b.caricatoIl->date();
        col->addWidget(bilancioTesto(QStringLiteral("Caricato il ") + QString::number(d.day()) + u' ' +
                                         ItalianFormat::nomeMeseBreve(d.month()) + u' ' + QString::number(d.year()),
                                     12, 400, BvColors::textMut()));
    }
    auto* banda = new GlassCard(nullptr, QMargins(14, 12, 14, 12), bvAlpha(BvColors::pink, 0.14));
    QVBoxLayout* bv = banda->contentLayout();
    bv->addWidget(bilancioTesto(QStringLiteral("Imposte stimate (IRES + IRAP)"), 12.5, 600, BvColors::textDim()));
    auto* stima = new BvLabel(euro(b.stima().totale()), {28, 900});
    stima->setObjectName(QStringLiteral("stimaBilancio"));
    bv->addWidget(stima);
    if (b.imposte)
        bv->addWidget(bilancioTesto(QStringLiteral("Imposte da bilancio: ") + euro(*b.imposte), 12.5, 500));
    col->addWidget(banda);
    col->addWidget(bilancioRiga(QStringLiteral("Valore della produzione (ricavi)"), b.ricavi));
    col->addWidget(bilancioRiga(QStringLiteral("Costi della produzione"), b.costi));
    col->addWidget(bilancioRiga(QStringLiteral("Utile ante imposte"), b.utileAnteImposte, true));
    col->addWidget(bilancioRiga(QStringLiteral("Imposte sul reddito"), b.imposte));
    col->addWidget(bilancioRiga(QStringLiteral("Utile netto d'esercizio"), b.utileNetto, true));
    col->addWidget(new BvLinea);
    col->addWidget(bilancioRiga(QStringLiteral("Patrimonio netto"), b.patrimonioNetto));
    col->addWidget(bilancioRiga(QStringLiteral("Totale attivo"), b.totaleAttivo));
    col->addWidget(bilancioTesto(QStringLiteral("Stima IRES 24% + IRAP ~3,9% sull’utile ante imposte. L’IRAP ha base "
                                                "propria; verifica col commercialista."),
                                 11.5, 400, BvColors::textMut()));
    return c;
}

void BilancioScreen::elimina(const QString& anno)
{
    [](QPointer<BilancioScreen> schermo, QString anno) -> QCoro::Task<> {
        const bool si = co_await F24Dialoghi::confermaElimina(
            schermo, QStringLiteral("Eliminare il bilancio ") + anno + u'?',
            QStringLiteral("Spariscono le sue voci e le stime che ne derivano. Puoi ricaricarlo quando vuoi."));
        if (!si || !schermo)
            co_return;
        try {
            co_await BilancioService::instance().remove(anno);
        } catch (...) {
            // The card stays, which says enough.
            qWarning().noquote() << "[bilancio] eliminazione non riuscita:" << errorText(std::current_exception());
        }
    }(this, anno);
}

// The text of the save's failure, or none.
QCoro::Task<std::optional<QString>> salvaRiportando(Bilancio b)
{
    std::optional<QString> errore;
    try {
        co_await BilancioService::instance().salva(b);
    } catch (...) {
        errore = errorText(std::current_exception());
    }
    co_return errore;
}

// The steps of the upload; whatever they throw ends in the caller's message.
QCoro::Task<> passiCaricamento(QPointer<BilancioScreen> schermo)
{
    const bool consenso = co_await DialogoConsensoAi::assicura(schermo);
    if (!consenso || !schermo)
        co_return;
    const std::optional<PickedDoc> file = co_await BilancioImportService::instance().pick();
    if (!file || !schermo)
        co_return;
    // A copy, not a reference: it must outlive the awaits below whatever happens to the optional.
    const PickedDoc doc = *file;
    // Built before the await: g++ 12 may destroy temporaries of an awaited call twice.
    const QStringList passi = passiBilancio();
    const QString titolo = QStringLiteral("Leggo il bilancio");
    const std::function<QCoro::Task<LetturaBilancio>()> leggi = [doc]() -> QCoro::Task<LetturaBilancio> {
        LetturaBilancio l;
        l.letto = co_await BilancioImportService::instance().analyze(doc);
        // A sheet without a readable year is saved only once the user has named it.
        const std::optional<QString> anno = Bilancio::annoLetto(l.letto.anno);
        if (anno) {
            const Bilancio b = bilancioDa(l.letto, *anno);
            co_await BilancioService::instance().salva(b);
            l.salvato = b;
        }
        co_return l;
    };
    const ImportOutcome<LetturaBilancio> esito = co_await ImportProgress::run<LetturaBilancio>(schermo, titolo, passi,
                                                                                               leggi);
    if (!schermo)
        co_return;
    if (esito.failed()) {
        BvSnack::show(schermo, QStringLiteral("Lettura non riuscita: ") + esito.errorText());
        co_return;
    }
    std::optional<Bilancio> salvato = esito.value->salvato;
    if (!salvato) {
        const QString proposto = QString::number(Platform::clock().now().date().year());
        const std::optional<QString> anno = co_await chiediAnnoBilancio(schermo, proposto);
        if (!anno || !schermo)
            co_return;
        const Bilancio b = bilancioDa(esito.value->letto, *anno);
        const std::optional<QString> errore = co_await salvaRiportando(b);
        if (errore) {
            if (schermo)
                BvSnack::show(schermo, QStringLiteral("Lettura non riuscita: ") + *errore);
            co_return;
        }
        salvato = b;
    }
    if (schermo)
        BvSnack::show(schermo, QStringLiteral("Bilancio ") + salvato->anno + QStringLiteral(" caricato"));
}

void BilancioScreen::avviaCaricamento()
{
    // The try holds only the one await: g++ 12 mishandles early returns from inside one.
    [](QPointer<BilancioScreen> schermo) -> QCoro::Task<> {
        std::exception_ptr errore;
        try {
            co_await passiCaricamento(schermo);
        } catch (...) {
            errore = std::current_exception();
        }
        if (errore && schermo)
            BvSnack::show(schermo, QStringLiteral("Errore: ") + errorText(errore));
    }(this);
}
