/*
 * Builds one form that serves both sign-in and registration: a change of mode only shows or hides
 * the name field and rewrites the captions, so typed text survives it. Enter and the main button
 * both end in invia(), which calls the auth service and then shows an error or unlocks the form.
 * While a request runs, m_occupato keeps a second one from starting. The password reset runs
 * apart, in its own dialog, and reports through a snack. Both coroutines can outlast the widget,
 * so each holds a QPointer and tests it before touching the form again.
 */
#include "screens/accesso/desktop_rest_login.h"

#include "services/accesso/auth_error.h"
#include "services/accesso/auth_service.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

namespace {
constexpr int kLarghezza = 380;
} // namespace

DesktopRestLogin::DesktopRestLogin(QWidget* parent) : GlassBackground(nullptr, parent)
{
    setObjectName(QStringLiteral("desktopRestLogin"));

    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* titolo = new BvLabel(QStringLiteral("Brivana"), {40, 900});
    titolo->setAlignment(Qt::AlignHCenter);
    col->addWidget(titolo);
    col->addSpacing(4);
    m_sottotitolo = new BvLabel(QString(), {14.5, 400, BvColors::textDim()});
    m_sottotitolo->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_sottotitolo);
    col->addSpacing(30);

    m_nome = new BvCampo(QStringLiteral("Nome e cognome"));
    m_nome->edit()->setInputMethodHints(Qt::ImhNoPredictiveText);
    col->addWidget(m_nome);
    m_email = new BvCampo(QStringLiteral("Email"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    col->addWidget(m_email);
    m_password = new BvCampo(QStringLiteral("Password"));
    m_password->edit()->setEchoMode(QLineEdit::Password);
    m_password->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
    // Enter moves on to the next empty field, and submits from the last one or when all are filled.
    for (BvCampo* campo : {m_nome, m_email})
        connect(campo->edit(), &QLineEdit::returnPressed, this, [this, campo] { invioDa(campo); });
    // The password is the last field in both modes, so Enter here submits without looking for
    // empty fields before it.
    connect(m_password->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!m_occupato)
            invia();
    });
    col->addWidget(m_password);
    // A box layout has one spacing for all its items, so this also applies to the fields added
    // above and replaces the earlier 0. The addSpacing() gaps are added to it.
    col->setSpacing(14);

    m_erroreLabel = new BvLabel(QString(), {13, 500, BvColors::red, 1.4});
    m_erroreLabel->setObjectName(QStringLiteral("erroreLogin"));
    m_erroreLabel->setAlignment(Qt::AlignHCenter);
    m_erroreLabel->setWordWrap(true);
    m_erroreLabel->hide();
    col->addWidget(m_erroreLabel);

    // Created without a caption because the text depends on the mode and on the busy state;
    // setOccupato() writes it.
    m_principale = BvButtons::raised(QString());
    m_principale->setMinimumHeight(52);
    connect(m_principale, &QPushButton::clicked, this, [this] {
        if (!m_occupato)
            invia();
    });
    m_spinner = new BvSpinner(20, 2.5, BvColors::white);
    m_spinner->hide();
    // The layout sits inside the button itself, which puts the spinner where the caption was.
    // setOccupato() blanks the caption whenever the spinner shows, so the two don't overlap.
    auto* dentro = new QHBoxLayout(m_principale);
    dentro->setContentsMargins(0, 0, 0, 0);
    dentro->addWidget(m_spinner, 0, Qt::AlignCenter);
    col->addSpacing(6);
    col->addWidget(m_principale);

    m_dimenticata = BvButtons::text(QStringLiteral("Password dimenticata?"));
    connect(m_dimenticata, &QPushButton::clicked, this, [this] { passwordDimenticata(); });
    col->addWidget(m_dimenticata, 0, Qt::AlignRight);
    m_cambiaModo = BvButtons::text(QString());
    connect(m_cambiaModo, &QPushButton::clicked, this, &DesktopRestLogin::alternaModo);
    col->addWidget(m_cambiaModo, 0, Qt::AlignHCenter);

    auto* pagina = new BvColonnaScorrevole(column, kLarghezza);
    pagina->setMargini(QMargins(24, 40, 24, 40));
    pagina->setCentrataInAltezza(true);
    setChild(pagina);

    // Fills in the captions left empty above and hides the name field, since the form starts in
    // sign-in mode.
    aggiornaModo();
}

void DesktopRestLogin::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    // The first field takes the keyboard, unless the user is already somewhere inside.
    QTimer::singleShot(0, this, [self = QPointer<DesktopRestLogin>(this)] {
        // Checked when the timer fires, not when the event came: the form may have been deleted or
        // hidden since. With no focus widget at all isAncestorOf() gets null and returns false, so
        // the first field still takes the focus.
        if (self && self->isVisible() && !self->isAncestorOf(QApplication::focusWidget()))
            self->primoCampo()->setFocus(Qt::OtherFocusReason);
    });
}

// The name comes first in registration, but it is hidden in sign-in, where the e-mail takes its
// place.
QLineEdit* DesktopRestLogin::primoCampo() const
{
    return (m_modo == Modo::Registrazione ? m_nome : m_email)->edit();
}

// Looks only at the fields after `campo`, in the order of the current mode. In registration, Enter
// on the name with the e-mail filled and the password empty starts at index 1, skips the e-mail
// and focuses the password. Fields before `campo` are not considered, so Enter on the e-mail with
// a filled password submits even if the name is empty.
void DesktopRestLogin::invioDa(BvCampo* campo)
{
    if (m_occupato)
        return;
    const QList<BvCampo*> campi = m_modo == Modo::Registrazione ? QList<BvCampo*>{m_nome, m_email, m_password}
                                                                : QList<BvCampo*>{m_email, m_password};
    for (qsizetype i = campi.indexOf(campo) + 1; i < campi.size(); ++i) {
        if (campi[i]->text().isEmpty()) {
            campi[i]->edit()->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    invia();
}

QString DesktopRestLogin::sottotitolo() const
{
    return m_sottotitolo->text();
}

void DesktopRestLogin::aggiornaModo()
{
    const bool registra = m_modo == Modo::Registrazione;
    m_sottotitolo->setText(registra ? QStringLiteral("Crea il tuo account")
                                    : QStringLiteral("il salvadanaio fiscale del forfettario"));
    m_nome->setVisible(registra);
    m_dimenticata->setVisible(!registra);
    m_cambiaModo->setText(registra ? QStringLiteral("Hai già un account? Accedi")
                                   : QStringLiteral("Non hai un account? Registrati"));
    // The main button's caption depends on the mode but is written by setOccupato(). Passing the
    // current value back refreshes the caption and leaves the busy state as it is.
    setOccupato(m_occupato);
}

void DesktopRestLogin::alternaModo()
{
    // The running request was started for the current mode, and its error must appear under that
    // same mode.
    if (m_occupato)
        return;
    m_modo = m_modo == Modo::Accesso ? Modo::Registrazione : Modo::Accesso;
    // The message belongs to an attempt made in the mode being left.
    setErrore(std::nullopt);
    aggiornaModo();
    // Comes after aggiornaModo(), so the name field has already been shown or hidden and the focus
    // lands on a visible one.
    primoCampo()->setFocus(Qt::OtherFocusReason);
}

// The one place that locks and unlocks the form. Only the three buttons are disabled: the text
// fields stay editable, which is why the Enter handlers test m_occupato themselves.
void DesktopRestLogin::setOccupato(bool occupato)
{
    m_occupato = occupato;
    // A control that is disabled while it has the focus would hand it to the next field.
    if (occupato)
        for (QPushButton* b : {m_principale, m_dimenticata, m_cambiaModo})
            if (b->hasFocus())
                b->clearFocus();
    m_principale->setEnabled(!occupato);
    m_principale->setText(occupato                        ? QString()
                          : m_modo == Modo::Registrazione ? QStringLiteral("CREA ACCOUNT")
                                                          : QStringLiteral("ACCEDI"));
    m_spinner->setVisible(occupato);
    m_dimenticata->setEnabled(!occupato);
    m_cambiaModo->setEnabled(!occupato);
}

// Text and visibility come from the same optional, so an empty one clears the label and also takes
// it out of the layout.
void DesktopRestLogin::setErrore(std::optional<QString> errore)
{
    m_errore = std::move(errore);
    m_erroreLabel->setText(m_errore.value_or(QString()));
    m_erroreLabel->setVisible(m_errore.has_value());
}

// The signal handlers drop the returned task, which then runs on by itself. No caller sees its
// exceptions, so failures of the service are turned into a message here.
QCoro::Task<> DesktopRestLogin::invia()
{
    QPointer<DesktopRestLogin> self(this);
    setOccupato(true);
    setErrore(std::nullopt);
    const bool registra = m_modo == Modo::Registrazione;
    // The three values are copied before the first await, because the fields stay editable during
    // the request and may be gone after it. Only the name is trimmed; the e-mail and the password
    // go as typed.
    const QString email = m_email->text();
    const QString password = m_password->text();
    const QString nome = m_nome->text().trimmed();
    std::optional<QString> errore;
    try {
        AuthService& auth = AuthService::instance();
        if (registra)
            co_await auth.registerAccount(email, password, nome);
        else
            co_await auth.signIn(email, password);
    } catch (const std::exception& e) {
        errore = messaggio(e);
    }
    // A successful sign-in makes the root gate replace this form, so it may no longer exist at
    // this point.
    if (!self)
        co_return;
    if (errore)
        setErrore(errore);
    // Reached after a success as well: a form that is still alive becomes usable again whatever
    // the outcome.
    setOccupato(false);
}

QString DesktopRestLogin::messaggio(const std::exception& e)
{
    // An AuthError is used as it is, and other exceptions are first converted by AuthError::da(),
    // so a single switch covers both.
    const auto* tipizzato = dynamic_cast<const AuthError*>(&e);
    const AuthError errore = tipizzato ? *tipizzato : AuthError::da(e);
    switch (errore.tipo()) {
    case AuthError::Tipo::EmailGiaRegistrata:
        return QStringLiteral("Email già registrata: accedi, oppure usa \"Password dimenticata?\".");
    case AuthError::Tipo::PasswordDebole:
        return QStringLiteral("Password troppo debole (almeno 6 caratteri).");
    case AuthError::Tipo::EmailNonValida:
        return QStringLiteral("Indirizzo email non valido.");
    case AuthError::Tipo::PasswordMancante:
        return QStringLiteral("Scrivi la password.");
    case AuthError::Tipo::CredenzialiErrate:
        return QStringLiteral("Email o password non corretti. Se non hai ancora un account, premi \"Registrati\".");
    case AuthError::Tipo::AccountDisattivato:
        return QStringLiteral("Questo account è disattivato.");
    case AuthError::Tipo::TroppiTentativi:
        return QStringLiteral("Troppi tentativi. Attendi qualche minuto e riprova.");
    case AuthError::Tipo::Connessione:
        return QStringLiteral("Nessuna connessione: controlla la rete e riprova.");
    // Leaves the switch for the generic text below, which adds the error's own message in brackets
    // because no specific advice fits.
    case AuthError::Tipo::Altro:
        break;
    }
    return QStringLiteral("Accesso non riuscito. Riprova.\n(") + errore.message() + u')';
}

// Asks for the address in a dialog, then sends the request. The form isn't marked busy meanwhile,
// and the outcome appears in a snack, not in the error label.
QCoro::Task<> DesktopRestLogin::passwordDimenticata()
{
    QPointer<DesktopRestLogin> self(this);
    auto* dialog = new BvDialog(this, QStringLiteral("Reimposta password"),
                                QStringLiteral(
                                    "Inserisci la tua email: ti invieremo un link per reimpostare la password."));
    dialog->setObjectName(QStringLiteral("resetDialog"));
    // Starts from the e-mail already typed in the form, if there is one; a change made here
    // doesn't go back to it.
    auto* campo = new QLineEdit(m_email->text().trimmed());
    campo->setObjectName(QStringLiteral("resetEmail"));
    campo->setPlaceholderText(QStringLiteral("Email"));
    campo->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    dialog->setContent(campo);
    dialog->addAction(QStringLiteral("Annulla"), 0);
    dialog->addAction(QStringLiteral("Invia"), 1);
    // The text is read when the dialog ends, before it goes away.
    auto indirizzo = std::make_shared<QString>();
    // The field is the connection's context, so the handler can't run once the field is destroyed.
    // The address goes into a shared string owned by both the handler and the coroutine, which can
    // therefore read it after the dialog and its field are gone.
    connect(dialog, &BvOverlay::finished, campo, [indirizzo, campo](int r) {
        if (r == 1)
            *indirizzo = campo->text().trimmed();
    });
    const int risposta = co_await dialog->exec();
    // Cancelling, closing the dialog in another way or confirming a blank address ends here
    // without a message. An address made only of spaces counts as blank, because it was trimmed
    // above.
    if (risposta != 1 || indirizzo->isEmpty() || !self)
        co_return;
    try {
        co_await AuthService::instance().sendPasswordReset(*indirizzo);
        if (self)
            BvSnack::show(self, QStringLiteral("Email di reset inviata a ") + *indirizzo +
                                    QStringLiteral(" (controlla anche lo spam)."));
    } catch (const std::exception&) {
        // The kind of failure isn't examined: each std::exception gives the same advice, shown for
        // four seconds.
        if (self)
            BvSnack::show(self, QStringLiteral("Impossibile inviare l'email. Verifica l'indirizzo."), 4s);
    }
}
