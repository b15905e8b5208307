/*
 * Builds a page with two independent cards, one that creates an invitation and one that claims a
 * received code, and lists the closed chats below when there are some. Each card's handler checks
 * its input, raises a busy flag, swaps its button for a spinner and awaits InviteService in a
 * coroutine. On resuming, a QPointer tells whether the page still exists before a member is
 * touched. A created invitation takes the form's place in the column, while a claimed one opens
 * the chat. The cards have separate flags, so a call in one doesn't block the other.
 */
#include "screens/commercialista/invita_commercialista.h"

#include "core/errors.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/share.h"
#include "screens/commercialista/commercialista_chat_screen.h"
#include "services/commercialista/invite_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_page.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_card.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Hidden from the start, so the empty label takes no room in the card until mostraErrore gives it
// a text.
BvLabel* errore()
{
    auto* l = new BvLabel(QString(), BvTextStyle{13, 500, BvColors::red});
    l->setWordWrap(true);
    l->hide();
    return l;
}

// An empty text also hides the label, which is how the handlers drop the previous error before a
// new call.
void mostraErrore(BvLabel* l, const QString& testo)
{
    l->setText(testo);
    l->setVisible(!testo.isEmpty());
}

QWidget* intestazione(const QString& occhiello, const QString& titolo, const QString& riga)
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(new BvOcchiello(occhiello));
    v->addWidget(new BvLabel(titolo, BvTextStyle{22, 700}));
    auto* l = new BvLabel(riga, BvTextStyle{14, 400, BvColors::textDim()});
    l->setWordWrap(true);
    v->addWidget(l);
    return w;
}

// A full-width button with a spinner standing in for it while its call runs.
QWidget* conSpinner(QPushButton* pulsante, BvSpinner*& spinner)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the button the whole width; once it is hidden, the spinner is alone in the
    // row and sits in its centre.
    h->addWidget(pulsante, 1);
    // The reference writes the caller's member, which must be set before a click reaches occupato.
    spinner = new BvSpinner(22, 2.5);
    spinner->hide();
    h->addWidget(spinner, 0, Qt::AlignCenter);
    return w;
}

// Exactly one of the two is shown at a time. The handlers call it with true before their call and
// with false once it has ended, whatever the outcome they report.
void occupato(QPushButton* pulsante, BvSpinner* spinner, bool si)
{
    pulsante->setVisible(!si);
    pulsante->setEnabled(!si);
    spinner->setVisible(si);
}

// Serves both the share sheet and the clipboard copy made when sharing fails. The code stands
// apart from the link, so it can be typed in by hand.
QString testoInvito(const QString& token, const QString& link)
{
    return QStringLiteral(
               "Ti invito su Brivana come mio commercialista: avremo una chat diretta e potrai seguire i miei "
               "numeri.\n\nCodice invito: ") +
           token +
           QStringLiteral("\n\nCome si fa: scarica Brivana, apri Profilo, tocca Commercialista e inserisci il codice "
                          "nel riquadro \"Sei un commercialista?\".\n\nLink (se l'app è già installata): ") +
           link;
}

} // namespace

InvitaCommercialista::InvitaCommercialista(QList<ChatArchiviata> chiuse, QWidget* parent) : QWidget(parent)
{
    auto* colonna = new QWidget;
    m_colonna = new QVBoxLayout(colonna);
    m_colonna->setContentsMargins(0, 16, 0, 24);
    m_colonna->setSpacing(16);
    m_colonna->addWidget(
        intestazione(QStringLiteral("Collaborazione"), QStringLiteral("Il tuo commercialista"),
                     QStringLiteral("Invitalo: avrete una chat diretta e potrà seguire i tuoi numeri.")));
    // Kept as a member because mostraInvito later looks up its place in the column.
    m_cardInvito = cardInvito();
    m_colonna->addWidget(m_cardInvito);
    m_colonna->addWidget(cardAccettazione());
    if (!chiuse.isEmpty())
        m_colonna->addWidget(archivio(chiuse));
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    m_colonna->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new BvColonnaScorrevole(colonna, 640));
}

// In effect the label's text. isVisible() is false while the page itself isn't shown, so the text
// is tested as well and an error is still reported then.
QString InvitaCommercialista::erroreInvito() const
{
    return m_errInvito->isVisible() || !m_errInvito->text().isEmpty() ? m_errInvito->text() : QString();
}

QString InvitaCommercialista::erroreAccettazione() const
{
    return m_errAccetta->text();
}

// The layout makes corpo the parent of the fields, so the member pointers live as long as the
// card. mostraInvito hides the card without deleting it, and the accessors stay usable afterwards.
QWidget* InvitaCommercialista::cardInvito()
{
    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    m_nome = new BvCampo(QStringLiteral("Nome del commercialista"));
    m_email = new BvCampo(QStringLiteral("Email"));
    // A hint shapes the on-screen keyboard but validates nothing: generaInvito only checks that
    // name and email aren't blank.
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_telefono = new BvCampo(QStringLiteral("Telefono (facoltativo)"));
    m_telefono->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    v->addWidget(m_nome);
    v->addWidget(m_email);
    v->addWidget(m_telefono);
    m_errInvito = errore();
    v->addWidget(m_errInvito);
    m_genera = BvButtons::filled(QStringLiteral("GENERA INVITO"));
    m_genera->setIcon(BvIcon("link").toQIcon(18, BvColors::white));
    connect(m_genera, &QPushButton::clicked, this, &InvitaCommercialista::generaInvito);
    v->addWidget(conSpinner(m_genera, m_generaSpinner));
    return new GlassCard(corpo);
}

void InvitaCommercialista::generaInvito()
{
    const QString nome = m_nome->text().trimmed();
    const QString email = m_email->text().trimmed();
    if (m_generando)
        return;
    if (nome.isEmpty() || email.isEmpty()) {
        mostraErrore(m_errInvito, QStringLiteral("Inserisci nome ed email del commercialista."));
        return;
    }
    // A phone number of spaces alone trims to empty and is passed on as nullopt, not as an empty
    // string.
    const QString tel = m_telefono->text().trimmed();
    // Flag and spinner are set before the coroutine starts, because its body runs at once up to
    // the first suspension.
    m_generando = true;
    mostraErrore(m_errInvito, QString());
    occupato(m_genera, m_generaSpinner, true);
    // The lambda captures nothing on purpose: its parameters are copied into the coroutine's
    // frame, whereas captures would die with the temporary lambda at the first suspension.
    [](QPointer<InvitaCommercialista> self, QString email, QString nome, std::optional<QString> tel) -> QCoro::Task<> {
        std::optional<InviteResult> invito;
        // After the try, either invito or errore is set. Holding the exception lets success and
        // failure share the existence check and the button's return below.
        std::exception_ptr errore;
        try {
            invito = co_await InviteService::instance().mintInvite(email, nome, tel);
        } catch (...) {
            errore = std::current_exception();
        }
        // The page may have been closed during the await; self is then null and the result is
        // dropped.
        if (!self)
            co_return;
        self->m_generando = false;
        occupato(self->m_genera, self->m_generaSpinner, false);
        if (errore)
            mostraErrore(self->m_errInvito,
                         QStringLiteral(
                             "Servizio invito non ancora attivo (richiede le Cloud Functions). Dettaglio: ") +
                             errorText(errore));
        else
            self->mostraInvito(invito->token, invito->universalLink);
    }(this, email, nome, tel.isEmpty() ? std::nullopt : std::optional<QString>(tel));
}

// Runs after a successful call, with references into the coroutine's result, so whatever must
// outlast this method has to copy them.
void InvitaCommercialista::mostraInvito(const QString& token, const QString& link)
{
    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* testa = new QHBoxLayout;
    testa->addWidget(new BvIconView(BvIcon("check_circle"), 24, BvColors::green));
    testa->addWidget(new BvLabel(QStringLiteral("Invito pronto!"), BvTextStyle{18, 700}), 1);
    v->addLayout(testa);
    auto* riga = new BvLabel(QStringLiteral("Manda al commercialista il codice qui sotto: lo inserisce in Brivana "
                                            "(Profilo, Commercialista) e partirà la vostra chat."),
                             BvTextStyle{14, 400, BvColors::textDim()});
    riga->setWordWrap(true);
    v->addWidget(riga);
    v->addWidget(new BvOcchiello(QStringLiteral("Codice invito")));
    auto* codice = new BvLabel(token, BvTextStyle{18, 600});
    codice->setObjectName(QStringLiteral("codiceInvito"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(18);
    codice->setFont(mono);
    // Lets the code be selected by hand too, besides the copy button.
    codice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(codice);
    auto* copia = BvButtons::filled(QStringLiteral("COPIA CODICE"));
    // The token is captured by value because the button can be clicked long after the referenced
    // string is gone.
    connect(copia, &QPushButton::clicked, this, [this, token] {
        Platform::clipboard().setText(token);
        BvSnack::show(window(), QStringLiteral("Codice copiato: incollalo al commercialista."));
    });
    v->addWidget(copia);
    v->addWidget(new BvLabel(QStringLiteral("Link (la pagina web non è ancora attiva)"),
                             BvTextStyle{12, 400, BvColors::textMut()}));
    auto* collegamento = new BvLabel(link, BvTextStyle{12, 400});
    // setFont has already copied the font, so resizing it here for the link leaves the code above
    // at 18 pixels.
    mono.setPixelSize(12);
    collegamento->setFont(mono);
    collegamento->setWordWrap(true);
    v->addWidget(collegamento);
    auto* condividi = BvButtons::outlined(QStringLiteral("CONDIVIDI INVITO"));
    // Inside the lambda the bare name would find the local button, so this-> is needed to reach
    // the method.
    connect(condividi, &QPushButton::clicked, this, [this, token, link] { this->condividi(token, link); });
    v->addWidget(condividi);

    auto* card = new GlassCard(corpo, QMargins(16, 16, 16, 16), bvAlpha(BvColors::green, 0.14));
    // The heading is at index 0 and the form at 1, so the new card goes in at 1 and pushes the
    // form to 2, where it is hidden. The acceptance card stays below.
    const int indice = m_colonna->indexOf(m_cardInvito);
    m_colonna->insertWidget(indice, card);
    m_cardInvito->hide();
}

void InvitaCommercialista::condividi(const QString& token, const QString& link)
{
    const QString testo = testoInvito(token, link);
    const Share::Esito esito = Platform::share().shareText(window(), testo, QStringLiteral("Invito Brivana"));
    // Only an outright failure falls back to the clipboard; other outcomes, such as the user
    // giving up, must not overwrite what was copied there.
    if (esito == Share::Esito::Fallito) {
        Platform::clipboard().setText(testo);
        BvSnack::show(window(), QStringLiteral("Condivisione non riuscita: invito copiato negli appunti."));
    }
}

QWidget* InvitaCommercialista::cardAccettazione()
{
    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(
        intestazione(QStringLiteral("Hai ricevuto un codice?"), QStringLiteral("Sei un commercialista?"),
                     QStringLiteral("Inserisci il codice invito che ti ha mandato il tuo cliente: si aprirà la "
                                    "vostra chat.")));
    m_codice = new BvCampo(QStringLiteral("Codice invito o link ricevuto"));
    // Stops a phone's keyboard from changing the code's letter case or swapping it for a suggested
    // word.
    m_codice->edit()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // Return submits like the button. The field stays enabled during a call, so the flag, not the
    // hidden button, is what stops a second submission.
    connect(m_codice->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!m_accettando)
            accettaInvito();
    });
    v->addWidget(m_codice);
    m_errAccetta = errore();
    v->addWidget(m_errAccetta);
    m_accetta = BvButtons::filled(QStringLiteral("ACCETTA INVITO"));
    connect(m_accetta, &QPushButton::clicked, this, &InvitaCommercialista::accettaInvito);
    v->addWidget(conSpinner(m_accetta, m_accettaSpinner));
    return new GlassCard(corpo);
}

void InvitaCommercialista::accettaInvito()
{
    if (m_accettando)
        return;
    // The extracted token only decides whether there is something to send; claimInvite receives
    // the field's text as typed.
    if (InviteService::estraiToken(m_codice->text()).isEmpty()) {
        mostraErrore(m_errAccetta, QStringLiteral("Incolla il codice (o il link) che ti ha mandato il tuo cliente."));
        return;
    }
    m_accettando = true;
    mostraErrore(m_errAccetta, QString());
    occupato(m_accetta, m_accettaSpinner, true);
    // The text is copied when the call starts, so editing the field meanwhile doesn't affect it.
    // As above, parameters replace captures to survive the suspension.
    [](QPointer<InvitaCommercialista> self, QString testo) -> QCoro::Task<> {
        std::optional<ClaimResult> esito;
        QString messaggio;
        try {
            esito = co_await InviteService::instance().claimInvite(testo);
        } catch (const InviteException& e) {
            messaggio = e.messaggio();
        }
        if (!self)
            co_return;
        self->m_accettando = false;
        occupato(self->m_accetta, self->m_accettaSpinner, false);
        // No result means the catch ran and messaggio holds the reason. The field keeps its text,
        // so the user can correct it and try again.
        if (!esito) {
            mostraErrore(self->m_errAccetta, messaggio);
            co_return;
        }
        // Emptied before the chat opens, so coming back to this page doesn't show a code already
        // used.
        self->m_codice->edit()->clear();
        // Whoever claims a code is the accountant in that chat, hence this side; the archive below
        // opens its chats from the client's.
        openBvPage(self, esito->partnerName,
                   new CommercialistaChatScreen(esito->dmId, esito->partnerUid, esito->partnerName,
                                                LatoChat::commercialista));
    }(this, m_codice->text());
}

QWidget* InvitaCommercialista::archivio(const QList<ChatArchiviata>& chat)
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(8);
    v->addWidget(intestazione(QStringLiteral("Archivio"), QStringLiteral("Conversazioni precedenti"),
                              QStringLiteral("Collaborazioni chiuse. Le vedi solo tu: il commercialista non ne fa più "
                                             "parte.")));
    for (const ChatArchiviata& c : chat) {
        auto* voce = new BvTappable;
        voce->setObjectName(QStringLiteral("chatArchiviata"));
        auto* h = new QHBoxLayout(voce);
        h->setContentsMargins(14, 12, 14, 12);
        h->addWidget(new BvIconView(BvIcon("history"), 22, BvColors::textDim()));
        auto* testi = new QVBoxLayout;
        testi->addWidget(new BvLabel(c.nome, BvTextStyle{15, 600}));
        testi->addWidget(
            new BvLabel(QStringLiteral("collaborazione chiusa"), BvTextStyle{12, 400, BvColors::textMut()}));
        h->addLayout(testi, 1);
        h->addWidget(new BvIconView(BvIcon("chevron_right"), 22, BvColors::textMut()));
        // The record is copied because c refers into the caller's list, which needn't exist any
        // more when the row is tapped.
        voce->setOnTap([this, c] {
            openBvPage(this, c.nome, new CommercialistaChatScreen(c.dmId, c.uid, c.nome, LatoChat::cliente, true));
        });
        // No margins on the card: the row brings its own 14 and 12, so the tappable area reaches
        // the card's edge.
        v->addWidget(new GlassCard(voce, QMargins(0, 0, 0, 0)));
    }
    return w;
}
