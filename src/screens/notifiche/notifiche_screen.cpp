/*
 * Shows the notifications as a live list of cards, with a spinner until the first list arrives and
 * a message when it is empty. The constructor builds the three states and then subscribes to the
 * service; each delivery rebuilds the rows in mostra(). Taps and the title bar action only send
 * marks to the service. They leave the cards alone, so a card changes its look when the stream
 * delivers another list.
 */
#include "screens/notifiche/notifiche_screen.h"

#include "core/errors.h"
#include "theme/bv_colors.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_tappable.h"
#include "widgets/bv_vuoto.h"
#include "widgets/glass_background.h"
#include "widgets/glass_card.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Marks are not reported to the user; the log keeps the cause.
QCoro::Task<> senzaEsito(QCoro::Task<> marca)
{
    // Callers drop the returned task, so nobody would see an exception leaving this coroutine.
    // Awaiting the mark here lets a failure end in the log.
    try {
        co_await std::move(marca);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[notifiche] mark failed:" << errorText(e);
    }
}

// Builds one card from a snapshot of the notification. The read state decides the object name,
// title weight, dot, tint and whether a tap does anything.
QWidget* card(const NotificaItem& n)
{
    auto* voce = new BvTappable;
    voce->setObjectName(n.letta ? QStringLiteral("notificaLetta") : QStringLiteral("notificaNonLetta"));
    auto* h = new QHBoxLayout(voce);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    auto* badge = new QWidget;
    badge->setFixedSize(36, 36);
    // HexArgb keeps the alpha in the colour string; the default name() would drop it and paint a
    // solid pink disc.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;")
                             .arg(bvAlpha(BvColors::pink, 0.25).name(QColor::HexArgb)));
    auto* bh = new QHBoxLayout(badge);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->addWidget(new BvIconView(BvIcon("notifications"), 20, BvColors::pink), 0, Qt::AlignCenter);
    h->addWidget(badge, 0, Qt::AlignTop);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(3);
    auto* riga = new QHBoxLayout;
    riga->setSpacing(6);
    auto* titolo = new BvLabel(n.titolo, BvTextStyle{15, n.letta ? 500 : 700});
    titolo->setWordWrap(true);
    riga->addWidget(titolo);
    if (!n.letta) {
        auto* punto = new QWidget;
        punto->setObjectName(QStringLiteral("puntoNonLetta"));
        punto->setFixedSize(8, 8);
        punto->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(BvColors::pink.name()));
        riga->addWidget(punto, 0, Qt::AlignVCenter);
    }
    riga->addStretch(1);
    testi->addLayout(riga);
    if (!n.corpo.isEmpty()) {
        auto* corpo = new BvLabel(n.corpo, BvTextStyle{13, 400, BvColors::textDim()});
        corpo->setWordWrap(true);
        testi->addWidget(corpo);
    }
    // The creation time is optional, and without it the card simply has no date line.
    if (n.createdAt)
        testi->addWidget(new BvLabel(n.createdAt->toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                     BvTextStyle{11, 400, BvColors::textMut()}));
    h->addLayout(testi, 1);
    // Only unread cards get a tap handler. It copies the id because n belongs to the list being
    // shown and may be gone when the tap comes.
    if (!n.letta)
        voce->setOnTap([id = n.id] { senzaEsito(NotificheService::instance().segnaLetta(id)); });
    // The card has no margins of its own, so the whole surface up to the border belongs to the
    // tappable content.
    return new GlassCard(voce, QMargins(0, 0, 0, 0), n.letta ? BvColors::glassFill() : bvAlpha(BvColors::pink, 0.14));
}

} // namespace

NotificheScreen::NotificheScreen(QWidget* parent) : QWidget(parent)
{
    auto* barra = new BvBarraTitolo(QStringLiteral("Notifiche"));
    barra->addAzione(new BvBottoneTenue(BvIcon("done_all"), QStringLiteral("Segna tutte lette"),
                                        [] { senzaEsito(NotificheService::instance().segnaTutteLette()); }));

    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* stati = new QWidget;
    // The order of insertion fixes the indexes that mostra() uses: 0 spinner, 1 empty message, 2
    // list. The first one added is current at the start, so the spinner shows without being
    // selected.
    m_stati = new QStackedLayout(stati);
    auto* attesa = new QWidget;
    auto* av = new QVBoxLayout(attesa);
    av->addWidget(new BvSpinner, 0, Qt::AlignCenter);
    m_stati->addWidget(attesa);
    m_stati->addWidget(
        new BvVuoto(BvIcon("notifications_none"), QStringLiteral("Nessuna notifica"),
                    QStringLiteral("Avvisi come una fattura emessa o una scadenza vicina arrivano qui da "
                                   "soli: non devi fare nulla.")));
    auto* colonna = new QWidget;
    m_righe = new QVBoxLayout(colonna);
    m_righe->setContentsMargins(0, 8, 0, 8);
    m_righe->setSpacing(8);
    // This stretch stays the last item of m_righe for the life of the screen. It keeps a short
    // list at the top, and mostra() relies on it when clearing and inserting.
    m_righe->addStretch(1);
    m_elenco = new BvColonnaScorrevole(colonna, 760);
    m_stati->addWidget(m_elenco);
    v->addWidget(stati, 1);
    v->addWidget(new BvFascia(BvIcon("info"),
                              QStringLiteral("Gli avvisi compaiono qui e nella campanella, mentre Brivana è aperta."),
                              BvColors::indigo));

    auto* pagina = new QWidget;
    auto* pv = new QVBoxLayout(pagina);
    pv->setContentsMargins(16, 0, 16, 16);
    pv->addWidget(barra);
    pv->addWidget(corpo, 1);
    auto* sfondo = new GlassBackground(pagina);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(sfondo);

    // The subscription comes last because mostra() needs m_righe and m_stati, should a value
    // arrive at once.
    m_stream = NotificheService::instance().watch();
    m_stream->onValue(this, [this](const QList<NotificaItem>& l) { mostra(l); });
}

NotificheScreen::~NotificheScreen() = default;

QList<BvTappable*> NotificheScreen::cards() const
{
    // The search starts from the list, so tappable widgets in the title bar are left out.
    return m_elenco->findChildren<BvTappable*>();
}

void NotificheScreen::mostra(const QList<NotificaItem>& lista)
{
    // Stops at one item, the closing stretch. With 3 cards the count is 4, and three rounds bring
    // it to 1.
    while (m_righe->count() > 1) {
        QLayoutItem* item = m_righe->takeAt(0);
        // takeAt() only detaches the layout item; the card would remain a child of the column and
        // stay on screen, so widget and item are both deleted.
        delete item->widget();
        delete item;
    }
    // Inserting at i puts each card before the stretch and keeps the order of the list received.
    for (qsizetype i = 0; i < lista.size(); ++i)
        m_righe->insertWidget(int(i), card(lista[i]));
    // Nothing goes back to index 0, so the spinner is seen only before the first delivery.
    m_stati->setCurrentIndex(lista.isEmpty() ? 1 : 2);
}
