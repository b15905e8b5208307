/*
 * Shows the messages of one conversation and sends new ones. The live stream hands mostra a whole
 * list, from which it rebuilds the bubbles, limits their width and switches between the empty
 * notice and the scroll area. invia passes the composer's text to DmService and adds no bubble
 * itself: the message appears once the stream delivers it. m_inInvio covers the wait for the
 * service. The coroutines started here are awaited by nobody and hold the screen through a
 * QPointer, since it can close before they end.
 */
#include "screens/commercialista/commercialista_chat_screen.h"

#include "core/errors.h"
#include "screens/commercialista/bolla_messaggio.h"
#include "screens/commercialista/compositore.h"
#include "screens/commercialista/segui_fondo.h"
#include "theme/bv_colors.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_snack.h"

#include <QDebug>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The share decides up to a window about 722 wide (520 / 0.72); beyond that the cap does.
constexpr qreal kQuotaChat = 0.72;
constexpr int kMassimoChat = 520;

} // namespace

// The name is trimmed first, so "  mario" gives "M" and a name of spaces gives "?". A side of 40
// gives text of size 16.8 and a radius of 20, half the side, which makes the square a circle.
// Without a parent, the layout the label is added to has to take it over.
QWidget* iniziale(const QString& nome, int lato, QWidget* parent)
{
    const QString t = nome.trimmed();
    auto* l = new BvLabel(t.isEmpty() ? QStringLiteral("?") : t.left(1).toUpper(), BvTextStyle{lato * 0.42, 700},
                          parent);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(lato, lato);
    l->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);"
                                    " border-radius: %3px;")
                         .arg(BvColors::violet.name(), BvColors::pink.name())
                         .arg(lato / 2));
    return l;
}

CommercialistaChatScreen::CommercialistaChatScreen(QString dmId, QString partnerUid, QString partnerNome, LatoChat lato,
                                                   bool chiusa, QWidget* parent)
    : QWidget(parent)
    , m_dmId(std::move(dmId))
    , m_partnerUid(std::move(partnerUid))
    , m_partnerNome(std::move(partnerNome))
    , m_io(DmService::uidCorrente())
{
    // A page of its own takes the whole height, the list filling what the header and composer leave.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* testata = new QWidget;
    auto* th = new QHBoxLayout(testata);
    th->setContentsMargins(16, 12, 16, 12);
    th->setSpacing(12);
    th->addWidget(iniziale(m_partnerNome, 40));
    auto* nomi = new QVBoxLayout;
    nomi->setSpacing(2);
    nomi->addWidget(new BvLabel(m_partnerNome, BvTextStyle{16, 700}));
    // The line under the partner's name says who the partner is to the one reading.
    auto* ruolo = new BvLabel(lato == LatoChat::cliente ? QStringLiteral("il tuo commercialista")
                                                        : QStringLiteral("il tuo cliente"),
                              BvTextStyle{12, 400, BvColors::textMut()});
    ruolo->setObjectName(QStringLiteral("ruoloPartner"));
    nomi->addWidget(ruolo);
    th->addLayout(nomi, 1);
    v->addWidget(testata);

    m_vuoto = new BvLabel(QStringLiteral("Inizia la conversazione con ") + m_partnerNome,
                          BvTextStyle{14, 400, BvColors::textMut()});
    m_vuoto->setAlignment(Qt::AlignCenter);
    m_vuoto->setWordWrap(true);
    v->addWidget(m_vuoto, 1);

    m_elenco = new QWidget;
    m_righe = new QVBoxLayout(m_elenco);
    m_righe->setContentsMargins(16, 8, 16, 8);
    m_righe->setSpacing(8);
    // This stretch stays at index 0: it pushes a short conversation down towards the composer, and
    // mostra counts on it when it clears the rows.
    m_righe->addStretch(1);
    m_scorrimento = bvScorrimento(m_elenco);
    m_scorrimento->hide();
    m_fondo = new SeguiFondo(m_scorrimento);
    v->addWidget(m_scorrimento, 1);

    // Subscribed only now because mostra uses the notice, the rows, the scroll area and the
    // follower; even a value delivered at once finds them ready.
    m_stream = DmService::instance().watchMessages(m_dmId);
    m_stream->onValue(this, [this](const QList<DmMessage>& m) { mostra(m); });

    // A closed chat leaves the constructor here, with m_compositore still null and the read marks
    // below not started. The stream above is already running, so the old messages are shown.
    if (chiusa) {
        auto* fine = new BvLabel(QStringLiteral("Collaborazione chiusa: non potete più scrivervi."),
                                 BvTextStyle{13, 400, BvColors::textMut()});
        fine->setObjectName(QStringLiteral("chatChiusa"));
        fine->setAlignment(Qt::AlignCenter);
        fine->setWordWrap(true);
        fine->setContentsMargins(16, 12, 16, 16);
        v->addWidget(fine);
        return;
    }
    m_compositore = new Compositore(QStringLiteral("Scrivi un messaggio…"));
    connect(m_compositore, &Compositore::invia, this, &CommercialistaChatScreen::invia);
    v->addWidget(m_compositore);

    // The read marks run on their own; a failure is said, not swallowed.
    [](QPointer<CommercialistaChatScreen> schermo, QString dmId) -> QCoro::Task<> {
        std::exception_ptr errore;
        try {
            co_await DmService::instance().markAllAsRead(dmId);
        } catch (...) {
            errore = std::current_exception();
        }
        if (errore) {
            // The failure is logged even if the screen has closed in the meantime; the snack bar
            // needs the screen.
            qWarning().noquote() << "[chat] read marks failed:" << errorText(errore);
            if (schermo)
                BvSnack::show(schermo, QStringLiteral("Errore: ") + errorText(errore));
        }
    }(this, m_dmId);
}

CommercialistaChatScreen::~CommercialistaChatScreen() = default;

QStringList CommercialistaChatScreen::testiMostrati() const
{
    QStringList out;
    // findChildren follows the order in which the rows were added, and mostra adds them oldest
    // first.
    for (const BollaMessaggio* b : m_elenco->findChildren<BollaMessaggio*>())
        out << b->testo();
    return out;
}

void CommercialistaChatScreen::mostra(const QList<DmMessage>& messaggi)
{
    // Everything after the stretch at index 0 goes. takeAt hands over only the layout item, so the
    // row widget is deleted separately, and at once: with deleteLater the old bubbles would still
    // be found by findChildren in limitaBolle and testiMostrati.
    while (m_righe->count() > 1) {
        QLayoutItem* item = m_righe->takeAt(1);
        delete item->widget();
        delete item;
    }
    // Newest first from the service; the list reads from the top down to the newest.
    for (auto it = messaggi.crbegin(); it != messaggi.crend(); ++it) {
        // With no uid of one's own, no message counts as the user's, not even one whose sender is
        // empty too.
        const bool mio = !m_io.isEmpty() && it->senderUid == m_io;
        auto* bolla = new BollaMessaggio(it->text, it->createdAt.toString(QStringLiteral("HH:mm")),
                                         mio ? BollaMessaggio::Fondo::Gradiente : BollaMessaggio::Fondo::Tinta,
                                         bvAlpha(BvColors::white, 0.08),
                                         mio ? BollaMessaggio::Angolo::BassoDestra
                                             : BollaMessaggio::Angolo::BassoSinistra);
        bolla->setObjectName(mio ? QStringLiteral("bollaMia") : QStringLiteral("bollaPartner"));
        m_righe->addWidget(rigaBolla(bolla, mio));
    }
    m_vuoto->setVisible(messaggi.isEmpty());
    m_scorrimento->setVisible(!messaggi.isEmpty());
    // The bubbles were just created and have no limit yet; resizeEvent covers only later changes
    // of size.
    limitaBolle();
    // The chat opens on the newest message; later reads keep following it
    // unless the user has scrolled back to older ones.
    if (m_primaLettura && !messaggi.isEmpty()) {
        // An empty first list leaves the flag set, so the jump waits for the first list that has
        // messages.
        m_primaLettura = false;
        m_fondo->vaiInFondo();
    }
}

void CommercialistaChatScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    limitaBolle();
}

void CommercialistaChatScreen::limitaBolle()
{
    // The share is taken from the whole window, not from the chat, which may be just one pane of
    // it.
    const int larghezza = window() ? window()->width() : width();
    for (BollaMessaggio* b : m_elenco->findChildren<BollaMessaggio*>())
        b->limita(larghezza, kQuotaChat, kMassimoChat);
}

void CommercialistaChatScreen::invia()
{
    const QString testo = m_compositore->testo().trimmed();
    // One message at a time, whether it came from the button or the keyboard.
    if (testo.isEmpty() || m_inInvio)
        return;
    // Set before the service is called, so that a second Enter during the wait stops at the check
    // above. The text is already copied, which is why the field can be cleared before the outcome
    // is known.
    m_inInvio = true;
    m_compositore->setOccupato(true);
    m_compositore->setTesto(QString());
    // One's own message comes into view when it arrives.
    m_fondo->vaiInFondo();
    [](QPointer<CommercialistaChatScreen> schermo, QString dmId, QString testo) -> QCoro::Task<> {
        std::exception_ptr errore;
        try {
            co_await DmService::instance().sendMessage(dmId, testo);
        } catch (...) {
            errore = std::current_exception();
        }
        // The send goes on without the screen; only the steps below need it.
        if (!schermo)
            co_return;
        schermo->m_inInvio = false;
        schermo->m_compositore->setOccupato(false);
        if (errore) {
            qWarning().noquote() << "[chat] message not sent:" << errorText(errore);
            // The text goes back where it was, unless something new was typed meanwhile.
            if (schermo->m_compositore->testo().trimmed().isEmpty())
                schermo->m_compositore->setTesto(testo);
            BvSnack::show(schermo, QStringLiteral("Errore: ") + errorText(errore));
        }
    }(this, m_dmId, testo);
}
