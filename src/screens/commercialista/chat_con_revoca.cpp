/*
 * Puts a chat above a bar that ends the link, and holds the two removal steps the client list uses
 * as well. A click runs avviaRimozione, which awaits confermaRimozione and, after a yes,
 * eseguiRimozione, with a spinner in place of the button during the backend call. The steps are
 * coroutines, so a widget can be destroyed while one is suspended. That is why widgets are held
 * through QPointer and tested again after a wait before they are used.
 */
#include "screens/commercialista/chat_con_revoca.h"

#include "screens/commercialista/commercialista_chat_screen.h"
#include "services/commercialista/invite_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The bar's thin top border.
class BarraRevoca : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), 1), BvColors::glassBorder());
    }
};

} // namespace

QCoro::Task<bool> confermaRimozione(QPointer<QWidget> contesto, bool latoCliente, QString nome)
{
    // The caller's widget may already be gone; there is then nobody to ask, and that counts as a
    // no.
    if (!contesto)
        co_return false;
    const QString titolo = latoCliente ? QStringLiteral("Rimuovere il commercialista?")
                                       : QStringLiteral("Rimuovere questo cliente?");
    QString testo;
    if (latoCliente)
        testo = nome + QStringLiteral(" non vedrà più i tuoi dati e non potrete più scrivervi.\n\nLa conversazione non "
                                      "viene cancellata: la ritrovi in questa schermata, sotto \"Conversazioni "
                                      "precedenti\", e la vedi solo tu.\n\nSubito dopo puoi invitare un altro "
                                      "commercialista.");
    else
        testo = QStringLiteral("Non vedrai più i dati di ") + nome +
                QStringLiteral(" e non potrete più scrivervi: la conversazione resta al cliente, tu non ci accedi "
                               "più.\n\nPer ricominciare serve un nuovo invito da parte sua.");
    auto* dialogo = new BvDialog(contesto, titolo, testo);
    QPushButton* annulla = dialogo->addAction(QStringLiteral("Annulla"), 0);
    QPushButton* rimuovi = dialogo->addAction(QStringLiteral("Rimuovi"), 1);
    // Enter must not remove anyone: only a click on "Rimuovi" does.
    dialogo->setDefaultButton(annulla);
    // Destructive: the error red, its hover and press tinted red rather than pink.
    rimuovi->setObjectName(QStringLiteral("confermaRimozione"));
    // The hover and press colours are written with HexArgb because their alpha matters; the plain
    // name() used for the text colour drops it.
    rimuovi->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:hover { background: %2; }"
                                          " QPushButton:pressed { background: %3; }")
                               .arg(QColor(BvColors::red).name(), bvAlpha(BvColors::red, 0.1).name(QColor::HexArgb),
                                    bvAlpha(BvColors::red, 0.18).name(QColor::HexArgb)));
    // Only the 1 given to "Rimuovi" is a yes; the 0 of "Annulla" and any other result leave the
    // link alone.
    const int esito = co_await dialogo->exec();
    co_return esito == 1;
}

QCoro::Task<bool> eseguiRimozione(QPointer<QWidget> contesto, std::optional<QString> clienteUid, QString successo)
{
    QString messaggio;
    bool fatto = false;
    try {
        // False without an exception means the backend did not confirm. The flag also stays false
        // when an InviteException is thrown, so the message shown and the value returned always
        // agree.
        fatto = co_await InviteService::instance().rimuoviCommercialista(clienteUid);
        messaggio = fatto ? successo
                          : InviteService::messaggioRimozione(QString(),
                                                              QStringLiteral(
                                                                  "il backend non ha confermato la rimozione"));
    } catch (const InviteException& e) {
        messaggio = e.messaggio();
    }
    if (contesto)
        BvSnack::show(contesto->window(), messaggio);
    co_return fatto;
}

ChatConRevoca::ChatConRevoca(QString dmId, QString partnerUid, QString partnerNome, bool latoCliente, QWidget* parent)
    : QWidget(parent), m_partnerUid(partnerUid), m_partnerNome(partnerNome), m_latoCliente(latoCliente)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The members were copied from these parameters above; here the parameters are moved from, so
    // nothing further down may read partnerUid or partnerNome.
    m_chat = new CommercialistaChatScreen(std::move(dmId), std::move(partnerUid), std::move(partnerNome),
                                          latoCliente ? LatoChat::cliente : LatoChat::commercialista);
    v->addWidget(m_chat, 1);

    auto* barra = new BarraRevoca;
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(16, 10, 16, 10);
    h->addWidget(new BvLabel(latoCliente ? QStringLiteral("Cambi commercialista?")
                                         : QStringLiteral("Non segui più questo cliente?"),
                             BvTextStyle{13, 400, BvColors::textMut()}),
                 1);
    m_rimuovi = BvButtons::text(latoCliente ? QStringLiteral("Rimuovi il commercialista")
                                            : QStringLiteral("Rimuovi il cliente"));
    connect(m_rimuovi, &QPushButton::clicked, this, &ChatConRevoca::avviaRimozione);
    h->addWidget(m_rimuovi);
    m_spinner = new BvSpinner(18, 2);
    m_spinner->hide();
    h->addWidget(m_spinner);
    v->addWidget(barra);
}

void ChatConRevoca::avviaRimozione()
{
    // The lambda captures nothing and receives the widget as a parameter: parameters are kept in
    // the coroutine's frame, while captures would go with the temporary lambda at the first
    // suspension.
    [](QPointer<ChatConRevoca> self) -> QCoro::Task<> {
        const bool si = co_await confermaRimozione(self.data(), self->m_latoCliente, self->m_partnerNome);
        // The widget can be destroyed while the question is open; even a yes then removes nothing.
        if (!si || !self)
            co_return;
        self->m_rimuovi->hide();
        self->m_spinner->show();
        // On the client's side no uid is passed, since the link to end is the user's own; an
        // accountant has to name which client.
        const std::optional<QString> id = self->m_latoCliente ? std::nullopt
                                                              : std::optional<QString>(self->m_partnerUid);
        const QString successo = self->m_latoCliente
                                     ? QStringLiteral("Collegamento rimosso. Puoi invitare un altro commercialista.")
                                     : QStringLiteral("Cliente rimosso.");
        // The window carries the message, not this widget: a removal changes the link, and the
        // accountant screen may replace this view before the call returns.
        QPointer<QWidget> contesto = self->window();
        co_await eseguiRimozione(contesto, id, successo);
        if (!self)
            co_return;
        // Reached whenever the widget is still there, after a refusal by the backend as after a
        // success, so the button can be used again.
        self->m_spinner->hide();
        self->m_rimuovi->show();
    }(this);
}
