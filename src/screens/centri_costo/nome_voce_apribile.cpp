/*
 * Opens the detail page of a received invoice from an item's name and lets the caller wait until
 * that page is gone. The widget reacts to a tap by starting apri, which awaits apriFatturaDiVoce
 * and then runs the caller's action if a page was really opened. The wait is built by hand: the
 * page's destroyed signal marks a small shared state and wakes the coroutine suspended on it. The
 * widgets involved can vanish during these waits, so what is needed afterwards is held in the
 * coroutines themselves.
 */
#include "screens/centri_costo/nome_voce_apribile.h"

#include "core/models/scadenza_fattura.h"
#include "screens/fatture/fattura_dettaglio_screen.h"
#include "services/centri_costo/centri_costo_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_snack.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace {

// Shared by the waiting coroutine and the page's destroyed handler: fatto covers a page already
// gone before the wait starts, attesa holds the coroutine to wake otherwise.
struct ChiusuraPaginaVoce
{
    bool fatto = false;
    std::coroutine_handle<> attesa;
};

// Trivially destructible: g++ 12 may destroy a co_await temporary twice.
struct AttesaChiusuraPaginaVoce
{
    // Not owned: the coroutine's own shared_ptr keeps the state alive while it is suspended.
    ChiusuraPaginaVoce* s;
    bool await_ready() const noexcept { return s->fatto; }
    void await_suspend(std::coroutine_handle<> h) { s->attesa = h; }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<bool> apriFatturaDiVoce(QWidget* contesto, VoceDaClassificare voce)
{
    if (voce.tipo != TipoVoce::fatturaPassiva)
        co_return false;
    QPointer<QWidget> ctx(contesto);
    std::optional<ValueMap> doc;
    try {
        doc = co_await CentriCostoService::instance().documentoDiVoce(voce);
    } catch (const std::exception&) {
        doc.reset();
    }
    if (!ctx)
        co_return false;
    std::optional<ValueMap> dettaglio;
    if (doc) {
        try {
            // The flag in the document chooses the reader, with false as the fallback. A throw
            // while converting ends like a failed read, with dettaglio empty.
            const ScadenzaFattura s = doc->value(u"emessa").toBool(false)
                                          ? ScadenzaFattura::fromEmessaImportata(voce.id, *doc)
                                          : ScadenzaFattura::fromPassiva(voce.id, *doc);
            dettaglio = s.toDettaglioMap();
        } catch (const std::exception&) {
            dettaglio.reset();
        }
    }
    // A missing document, a failed read and a failed conversion all end here with the same
    // message.
    if (!dettaglio) {
        BvSnack::show(ctx, QStringLiteral("Non riesco a leggere questa fattura in archivio."), std::chrono::seconds(4));
        co_return false;
    }
    auto* pagina = new FatturaDettaglioScreen(*dettaglio, false);
    auto stato = std::make_shared<ChiusuraPaginaVoce>();
    // The receiver is qApp and not the context widget, so the coroutine is woken even if that
    // widget has been destroyed while the page was open.
    QObject::connect(pagina, &QObject::destroyed, qApp, [stato] {
        stato->fatto = true;
        if (stato->attesa)
            QTimer::singleShot(0, qApp, [h = stato->attesa] { h.resume(); });
    });
    BvNavigator::push(ctx, pagina);
    co_await AttesaChiusuraPaginaVoce{stato.get()};
    co_return true;
}

NomeVoceApribile::NomeVoceApribile(const VoceDaClassificare& voce, const QString& testo, qreal dimensione,
                                   std::function<void()> dopo, QWidget* parent)
    : BvTappable(parent), m_voce(voce), m_dopo(std::move(dopo)), m_apribile(voce.tipo == TipoVoce::fatturaPassiva)
{
    setObjectName(QStringLiteral("nomeVoce:") + voce.id);
    auto* h = new QHBoxLayout(this);
    // The four pixels at the bottom leave room for the underline, which paintEvent draws just
    // below the label.
    h->setContentsMargins(0, 2, 0, 4);
    h->setSpacing(4);
    m_testo = new BvLabel(testo, {dimensione, 600});
    m_testo->setElided(true);
    h->addWidget(m_testo, 1);
    if (m_apribile) {
        h->addWidget(new BvIconView("open_in_new", dimensione, BvColors::textDim()));
        setToolTip(QStringLiteral("Apri la fattura: vedi l'originale, segna se è pagata e torna qui"));
        setCursor(Qt::PointingHandCursor);
        setOnTap([this] { apri(); });
    } else {
        setToolTip(QStringLiteral("Questa voce non è una fattura: non c'è un documento da aprire."));
    }
}

QString NomeVoceApribile::testo() const
{
    return m_testo->text();
}

void NomeVoceApribile::paintEvent(QPaintEvent* event)
{
    BvTappable::paintEvent(event);
    if (!m_apribile)
        return;
    // A dotted underline under the text alone, in white at 55 %.
    QPainter p(this);
    QPen pen(bvAlpha(BvColors::white, 0.55), 1, Qt::DotLine);
    p.setPen(pen);
    const QRect r = m_testo->geometry();
    // The shown text is measured, not the full one, so an elided name gets a line no longer than
    // what is visible: 80 pixels of text in a 200 pixel label give an 80 pixel line.
    const int larghezza = std::min(r.width(), m_testo->fontMetrics().horizontalAdvance(m_testo->shownText()));
    p.drawLine(r.left(), r.bottom() + 1, r.left() + larghezza, r.bottom() + 1);
}

QCoro::Task<> NomeVoceApribile::apri()
{
    QPointer<NomeVoceApribile> self(this);
    // Copied into the coroutine before it suspends, because m_dopo goes away with this widget.
    std::function<void()> dopo = m_dopo;
    const bool aperta = co_await apriFatturaDiVoce(this, m_voce);
    // The list may have been rebuilt meanwhile: the action belongs to the screen, not to this name.
    if (aperta && dopo)
        dopo();
}
