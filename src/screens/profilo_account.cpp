// The tools, switches and account actions of the profile screen.
#include "screens/profilo_screen.h"

#include "config/app_links.h"
#include "core/errors.h"
#include "screens/intro_slides_screen.h"
#include "screens/parts/consenso_ai_dialog.h"
#include "screens/parts/dialogo_cambia_password.h"
#include "screens/parts/logo_aziendale_card.h"
#include "screens/sezione_non_disponibile.h"
#include "services/ai_consent_service.h"
#include "services/auth_service.h"
#include "services/biometric_service.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_page.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_voce.h"
#include "widgets/glass_card.h"
#include "widgets/riga_interruttore.h"

#include <QDebug>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Each flag chooses between two forms of its row: the normal one with a callback, or a busy one
// with a spinner and an empty callback. The rows do not follow the flags afterwards, so a flag
// change needs aggiornaStrumenti to build the group again.
QWidget* ProfiloScreen::strumenti()
{
    // A widget can sit in one place only, so each busy row gets a spinner of its own.
    auto occupato = [] { return new BvSpinner(18, 2.5); };
    auto* report = m_report
                       ? new BvVoce(BvIcon("picture_as_pdf"), QStringLiteral("Report per il commercialista"),
                                    QStringLiteral("Sto preparando il PDF…"), {}, occupato())
                       : new BvVoce(BvIcon("picture_as_pdf"), QStringLiteral("Report per il commercialista"),
                                    QStringLiteral("Un PDF con incassi, fatture e versamenti dell'anno."),
                                    [this] { _generaReport(); });
    auto* visura = m_leggeVisura
                       ? new BvVoce(BvIcon("document_scanner"), QStringLiteral("Carica visura o certificato P.IVA"),
                                    QStringLiteral("Sto leggendo il documento…"), {}, occupato())
                       : new BvVoce(BvIcon("document_scanner"), QStringLiteral("Carica visura o certificato P.IVA"),
                                    QStringLiteral("Foto o PDF: compilo io i campi che trovo."), [this] { _caricaVisura(); });
    auto* gruppo = new BvGruppo(
        QStringLiteral("Strumenti"),
        {new BvVoce(BvIcon("bar_chart"), QStringLiteral("Bilancio"),
                    QStringLiteral("Ricavi e costi dell'anno, letti dai tuoi documenti."),
                    [this] {
                        openBvPage(this, QStringLiteral("Bilancio"),
                                   new SezioneNonDisponibile("bar_chart", QStringLiteral("Bilancio")));
                    }),
         new BvVoce(BvIcon("support_agent"), QStringLiteral("Commercialista"),
                    QStringLiteral("Invita il tuo commercialista e scrivigli da qui."),
                    [this] {
                        openBvPage(this, QStringLiteral("Commercialista"),
                                   new SezioneNonDisponibile("support_agent", QStringLiteral("Commercialista")));
                    }),
         report,
         new BvVoce(BvIcon("image"), QStringLiteral("Logo sui documenti"),
                    QStringLiteral("Il tuo logo in testata su fatture e preventivi."),
                    [this] { openBvPage(this, QStringLiteral("Logo sui documenti"), new LogoAziendalePagina); }),
         visura});
    // The group carries the flags it was built with, for aggiornaStrumenti to compare with the
    // current ones.
    gruppo->setProperty("report", m_report);
    gruppo->setProperty("visura", m_leggeVisura);
    return gruppo;
}

// Swaps the tools group for a new one when a flag differs from the value stored on it. With
// "report" stored as false and m_report now true, the group is rebuilt; if both flags match, the
// rows stay as they are.
void ProfiloScreen::aggiornaStrumenti()
{
    // Before the page is built there is nothing to replace, and the first build reads the flags
    // itself.
    if (!m_strumenti || !m_colonna)
        return;
    if (m_strumenti->property("report").toBool() == m_report && m_strumenti->property("visura").toBool() == m_leggeVisura)
        return;
    // The position is read while the old group is still in the column, so the new one takes the
    // same place and pushes the old one down by one.
    const int indice = m_colonna->indexOf(m_strumenti);
    QWidget* vecchio = m_strumenti;
    m_strumenti = strumenti();
    m_colonna->insertWidget(indice, m_strumenti);
    vecchio->hide();
    // This can run inside the click of a row in the old group, as when _generaReport starts, so
    // the group must outlive the current call and is deleted from the event loop.
    vecchio->deleteLater();
}

// Finds a row by its exact title, or gives null. The group must already be built, and the pointer
// should not be kept, because aggiornaStrumenti replaces all the rows.
QWidget* ProfiloScreen::voceStrumento(const QString& titolo) const
{
    for (BvVoce* v : m_strumenti->findChildren<BvVoce*>()) {
        if (v->title() == titolo)
            return v;
    }
    return nullptr;
}

QWidget* ProfiloScreen::interruttori()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    // Both switches are built as off, and their handlers ask for the opposite of the member's
    // value at the time of the click, not of what the row shows. This row has no texts yet and its
    // card starts hidden.
    m_blocco = new RigaInterruttore(QString(), QString(), false, [this] { cambiaBlocco(!m_lock); }, BvIcon("lock"));
    m_cardBlocco = new GlassCard(m_blocco, QMargins(12, 6, 12, 6));
    m_cardBlocco->hide();
    col->addWidget(m_cardBlocco);
    m_ai = new RigaInterruttore(QStringLiteral("Funzioni con intelligenza artificiale"),
                                QStringLiteral("Consenti l’invio dei dati a Google Vertex AI per lettura documenti e "
                                               "assistente. Puoi revocare quando vuoi."),
                                false, [this] { cambiaConsenso(!m_consenso); }, BvIcon("auto_awesome"));
    col->addWidget(new GlassCard(m_ai, QMargins(12, 6, 12, 6)));
    return w;
}

// Stores the new lock state only after the service has accepted it. If setLock throws, m_lock
// keeps its old value, the screen is not refreshed and the failure goes to the log.
QCoro::Task<> ProfiloScreen::cambiaBlocco(bool on)
{
    QPointer<ProfiloScreen> self(this);
    try {
        co_await BiometricService::instance().setLock(on);
    } catch (const std::exception& e) {
        qInfo().noquote() << "[profilo] app lock not changed:" << errorText(e);
        co_return;
    }
    // The screen may have been closed during the wait, so the members are off limits until this
    // check.
    if (!self)
        co_return;
    m_lock = on;
    aggiorna();
}

// Turning consent on goes through the dialog, whose answer decides; turning it off revokes it
// directly.
QCoro::Task<> ProfiloScreen::cambiaConsenso(bool on)
{
    QPointer<ProfiloScreen> self(this);
    // Starting from false covers the revoke branch, which assigns nothing. When `on` is true and
    // the dialog answers false, the consent also ends up off.
    bool nuovo = false;
    try {
        if (on)
            nuovo = co_await ConsensoAiDialog::assicura(this);
        else
            co_await AiConsentService::instance().revoca();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[profilo] AI consent not changed:" << errorText(e);
        // A failed request or revocation leaves m_consenso at its previous value.
        co_return;
    }
    if (!self)
        co_return;
    m_consenso = nuovo;
    aggiorna();
}

// The four buttons are kept in members as well as in the column, so the rest of the class can
// reach them after the build.
QWidget* ProfiloScreen::azioniAccount()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(4);
    m_tutorial = BvButtons::text(QStringLiteral("Rivedi il tutorial"));
    m_tutorial->setIcon(BvIcon("slideshow").toQIcon(18, BvColors::pink));
    connect(m_tutorial, &QPushButton::clicked, this, [this] {
        // The intro needs its closing callback at construction, before its own pointer is known.
        // The shared holder is filled just after, and it reads as null once the page is gone, so
        // the pop is skipped.
        auto pagina = std::make_shared<QPointer<QWidget>>();
        auto* intro = new IntroSlidesScreen([pagina] {
            if (*pagina)
                BvNavigator::pop(*pagina);
        });
        *pagina = intro;
        BvNavigator::push(this, intro);
    });
    col->addWidget(m_tutorial, 0, Qt::AlignHCenter);
    m_cambiaPwd = BvButtons::text(QStringLiteral("Cambia password"));
    m_cambiaPwd->setIcon(BvIcon("key").toQIcon(18, BvColors::pink));
    connect(m_cambiaPwd, &QPushButton::clicked, this, [this] { _cambiaPassword(); });
    col->addWidget(m_cambiaPwd, 0, Qt::AlignHCenter);
    m_esci = BvButtons::text(QStringLiteral("Esci"));
    m_esci->setIcon(BvIcon("logout").toQIcon(18, BvColors::red));
    m_esci->setStyleSheet(QStringLiteral("color: #ff6e6e;"));
    connect(m_esci, &QPushButton::clicked, this, [] { AuthService::instance().signOut(); });
    col->addWidget(m_esci, 0, Qt::AlignHCenter);
    m_elimina = BvButtons::text(QStringLiteral("Elimina account"));
    QFont f = m_elimina->font();
    f.setUnderline(true);
    // Scales the button's own size, so 10 points give 9.
    f.setPointSizeF(f.pointSizeF() * 0.9);
    m_elimina->setFont(f);
    m_elimina->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.55);"));
    connect(m_elimina, &QPushButton::clicked, this, [this] { _eliminaAccount(); });
    col->addWidget(m_elimina, 0, Qt::AlignHCenter);
    return w;
}

QCoro::Task<> ProfiloScreen::_cambiaPassword()
{
    QPointer<ProfiloScreen> self(this);
    const std::optional<QString> nuova = co_await _DialogoCambiaPassword::chiedi(this);
    // A closed screen and a dialog that returned no password both end here without a message.
    if (!self || !nuova)
        co_return;
    BvSnack::show(this, QStringLiteral("Password cambiata."));
}

// Asks first, then deletes. Success shows nothing here; a failure is reported with the error text
// and the support address, so the user has a way forward.
QCoro::Task<> ProfiloScreen::_eliminaAccount()
{
    QPointer<ProfiloScreen> self(this);
    auto* d = new BvDialog(this, QStringLiteral("Elimina account"),
                           QStringLiteral("Questa operazione è irreversibile: verranno eliminati il tuo profilo, gli "
                                          "incassi, le fatture e gli F24 importati, e il tuo account. Vuoi procedere?"));
    d->setObjectName(QStringLiteral("eliminaAccount"));
    d->addAction(QStringLiteral("Annulla"), 0);
    d->addAction(QStringLiteral("Elimina"), 1)->setStyleSheet(QStringLiteral("color: #ff6e6e; font-weight: 800;"));
    const int r = co_await d->exec();
    // 1 is the value attached to the delete button; any other result counts as a refusal.
    if (!self || r != 1)
        co_return;
    try {
        co_await AuthService::instance().deleteAccount();
    } catch (const std::exception& e) {
        // The screen can disappear while the deletion runs, and the snack needs it as its anchor.
        if (!self)
            co_return;
        BvSnack::show(this, QStringLiteral("Eliminazione non riuscita: ") + errorText(e) +
                                QStringLiteral(". Riprova o scrivi a ") + AppLinks::current().supportEmail);
    }
}

QCoro::Task<> ProfiloScreen::_generaReport()
{
    // The flag keeps a second report from starting while one is marked as running.
    if (m_report)
        co_return;
    QPointer<ProfiloScreen> self(this);
    m_report = true;
    // The row shows the flag's value from when it was built, so each change of m_report is
    // followed by this call.
    aggiornaStrumenti();
    // The accountant's PDF report belongs to the taxes part of the application, not in this version yet.
    BvSnack::show(this, QStringLiteral("Il report per il commercialista non è ancora disponibile in questa versione."));
    if (!self)
        co_return;
    m_report = false;
    aggiornaStrumenti();
}
