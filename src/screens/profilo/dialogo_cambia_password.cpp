#include "screens/profilo/dialogo_cambia_password.h"

#include "core/errors.h"
#include "services/accesso/auth_error.h"
#include "services/accesso/auth_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_label.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DialogoCambiaPassword::DialogoCambiaPassword(QWidget* context) : BvDialog(context, QStringLiteral("Cambia password"))
{
    setObjectName(QStringLiteral("dialogoCambiaPassword"));
    setBarrierDismissible(false);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto campo = [&](const QString& label) {
        auto* c = new BvCampo(label);
        c->edit()->setEchoMode(QLineEdit::Password);
        c->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        col->addWidget(c);
        return c;
    };
    m_attuale = campo(QStringLiteral("Password attuale"));
    m_nuova = campo(QStringLiteral("Nuova password"));
    m_ripeti = campo(QStringLiteral("Ripeti la nuova password"));
    m_testoErrore = new BvLabel(QString(), {13, 500, BvColors::red, 1.35});
    m_testoErrore->setWordWrap(true);
    m_testoErrore->hide();
    col->addWidget(m_testoErrore);
    m_link = BvButtons::text(QStringLiteral("Non ricordi quella attuale? Ricevi un link via email"));
    connect(m_link, &QPushButton::clicked, this, [this] { linkPerEmail(); });
    col->addWidget(m_link, 0, Qt::AlignLeft);
    setContent(body);
    m_annulla = addAction(QStringLiteral("Annulla"), kDismissed);
    // "Cambia" runs the change instead of ending the dialog.
    m_cambia = addAction(QStringLiteral("Cambia"), 1);
    QObject::disconnect(m_cambia, nullptr, this, nullptr);
    m_cambia->setStyleSheet(QStringLiteral("font-weight: 800;"));
    connect(m_cambia, &QPushButton::clicked, this, [this] { salva(); });
    aggiorna();
}

QCoro::Task<std::optional<QString>> DialogoCambiaPassword::chiedi(QWidget* context)
{
    auto* d = new DialogoCambiaPassword(context);
    auto risposta = std::make_shared<std::optional<QString>>();
    connect(d, &BvOverlay::finished, d, [d, risposta](int) { *risposta = d->risposta(); });
    co_await d->exec();
    co_return std::optional<QString>(*risposta);
}

void DialogoCambiaPassword::aggiorna()
{
    m_testoErrore->setVisible(m_errore.has_value());
    m_testoErrore->setText(m_errore.value_or(QString()));
    m_link->setEnabled(!m_salvando);
    m_annulla->setEnabled(!m_salvando);
    m_cambia->setEnabled(!m_salvando);
    m_cambia->setText(m_salvando ? QStringLiteral("…") : QStringLiteral("Cambia"));
}

QCoro::Task<> DialogoCambiaPassword::salva()
{
    if (m_salvando)
        co_return;
    const QString attuale = m_attuale->text();
    const QString nuova = m_nuova->text();
    const QString ripeti = m_ripeti->text();
    std::optional<QString> errore;
    if (attuale.isEmpty())
        errore = QStringLiteral("Scrivi la password attuale.");
    else if (nuova.size() < 6)
        errore = QStringLiteral("La nuova password deve avere almeno 6 caratteri.");
    else if (ripeti != nuova)
        errore = QStringLiteral("Le due password nuove non coincidono.");
    else if (nuova == attuale)
        errore = QStringLiteral("La nuova password è uguale a quella attuale.");
    if (errore) {
        m_errore = errore;
        aggiorna();
        co_return;
    }
    QPointer<DialogoCambiaPassword> self(this);
    m_salvando = true;
    m_errore.reset();
    aggiorna();
    try {
        co_await AuthService::instance().cambiaPassword(attuale, nuova);
        if (!self)
            co_return;
        m_risposta = nuova;
        done(1);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_errore = messaggio(e);
        m_salvando = false;
        aggiorna();
    }
}

QString DialogoCambiaPassword::messaggio(const std::exception& e)
{
    const QString testo = errorText(e);
    auto ha = [&](std::initializer_list<const char*> marcatori) {
        for (const char* m : marcatori) {
            if (testo.contains(QLatin1String(m)))
                return true;
        }
        return false;
    };
    if (ha({"wrong-password", "invalid-credential", "INVALID_LOGIN_CREDENTIALS", "INVALID_PASSWORD"}))
        return QStringLiteral("La password attuale non è corretta.");
    if (ha({"weak-password", "WEAK_PASSWORD"}))
        return QStringLiteral("La nuova password è troppo debole (almeno 6 caratteri).");
    if (ha({"too-many-requests", "TOO_MANY_ATTEMPTS"}))
        return QStringLiteral("Troppi tentativi. Attendi qualche minuto e riprova.");
    const auto* sessione = dynamic_cast<const AuthError*>(&e);
    const AuthError::Tipo tipo = sessione ? sessione->tipo() : AuthError::da(e).tipo();
    if (tipo == AuthError::Tipo::Connessione || ha({"network-request-failed"}))
        return QStringLiteral("Nessuna connessione: controlla la rete e riprova.");
    return QStringLiteral("Password non cambiata. Riprova.\n(") + testo + u')';
}

QCoro::Task<> DialogoCambiaPassword::linkPerEmail()
{
    const std::optional<QString> email = AuthService::instance().email();
    if (!email)
        co_return;
    QPointer<DialogoCambiaPassword> self(this);
    QPointer<QWidget> contesto(parentWidget());
    try {
        co_await AuthService::instance().sendPasswordReset(*email);
        if (!self)
            co_return;
        done(kDismissed);
        if (contesto)
            BvSnack::show(contesto, QStringLiteral("Ti abbiamo mandato un link a ") + *email +
                                        QStringLiteral(" per scegliere una nuova password (controlla anche lo spam)."));
    } catch (const std::exception&) {
        if (!self)
            co_return;
        m_errore = QStringLiteral("Impossibile inviare l'email. Riprova.");
        aggiorna();
    }
}
