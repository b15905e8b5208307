/*
 * Decides which page a signed-in user sees and swaps it as the answers come in. Two coroutines
 * start from the constructor: controllaVersione() may set m_blocco, carica() fills m_errore,
 * m_setup and m_fatturazione. After a change of state aggiorna() asks regola() for the page and
 * replaces the current one if it differs. The wizard, the guided screen and the retry button lead
 * back into the same cycle.
 */
#include "screens/accesso/authed_gate.h"

#include "core/errors.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/accesso/gate_pagine.h"
#include "screens/home/aggiornamento_obbligatorio.h"
#include "screens/home/home_shell_desktop.h"
#include "services/accesso/auth_service.h"
#include "services/accesso/onboarding_service.h"
#include "services/comuni/anno_anticipato.h"
#include "services/profilo/profilo_service.h"
#include "theme/brivana_theme.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_label.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/glass_background.h"

#include <QDebug>
#include <QFontDatabase>
#include <QPushButton>
#include <QVBoxLayout>

AuthedGate::AuthedGate(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("authedGate"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Nothing is known yet, so this puts up the waiting page before the two checks begin.
    aggiorna();
    // The home's year is read while the profile is, not once the shell asks for it.
    AnnoAnticipato::perLaHome();
    // Side by side: each changes only its own part of the state.
    controllaVersione();
    carica();
}

QCoro::Task<> AuthedGate::controllaVersione()
{
    // The gate can be destroyed while the coroutine is suspended; the pointer then turns null, and
    // no member may be touched.
    QPointer<AuthedGate> self(this);
    const std::optional<Aggiornamento> offerta = co_await AggiornamentiService::disponibile();
    if (!self)
        co_return;
    m_versioneControllata = true;
    if (!offerta || !offerta->bloccoAttivo)
        co_return;
    // Nothing in this class clears m_blocco again, so once set it outranks whatever carica()
    // finds.
    m_blocco = offerta;
    aggiorna();
}

QCoro::Task<> AuthedGate::carica()
{
    QPointer<AuthedGate> self(this);
    // m_setup is left as it is: after the wizard it is still true, which keeps that page up during
    // the reload.
    m_errore.reset();
    aggiorna();

    bool letto = false;
    std::optional<ProfiloFiscale> profilo;
    QString ultimoErrore;
    // Stops at the first successful read. Three failures wait 2, 4 and 6 seconds, so the error
    // page appears after 12 seconds of waiting plus the reads themselves.
    for (int tentativo = 1; tentativo <= kTentativi && !letto; ++tentativo) {
        try {
            profilo = co_await ProfiloService::instance().loadOrThrow();
            letto = true;
        } catch (const std::exception& e) {
            ultimoErrore = errorText(e);
            qInfo().noquote() << QStringLiteral("[gate] profilo non letto (tentativo %1): ").arg(tentativo) +
                                     ultimoErrore;
        }
        // Outside the handler because C++ does not allow co_await inside a catch block; hence the
        // flag.
        if (!letto)
            co_await Platform::clock().sleep(std::chrono::seconds(attesaDopo(tentativo)));
    }

    bool vista = true;
    try {
        vista = co_await OnboardingService::instance().fatturazioneGuidataVista();
    } catch (const std::exception& e) {
        // Unknown counts as seen: the shell rather than a screen the user may have done already.
        qInfo().noquote() << "[gate] stato della fatturazione guidata non leggibile: " + errorText(e);
    }

    // One check is enough: from the first suspension to here just locals, static members and
    // services are used.
    if (!self)
        co_return;
    m_errore = letto ? std::nullopt : std::optional<QString>(ultimoErrore);
    // A read that succeeds without a profile means a new user, hence the wizard. After a failed
    // read this is false, not unknown, and m_errore decides the page.
    m_setup = letto && !profilo;
    m_fatturazione = profilo.has_value() && !vista;
    aggiorna();
}

void AuthedGate::riprova()
{
    // Back to unknown, so that the waiting page shows. A failed load leaves m_setup and
    // m_fatturazione false, and clearing the error alone would make regola() choose the shell.
    m_setup.reset();
    m_errore.reset();
    aggiorna();
    carica();
}

QCoro::Task<> AuthedGate::fineFatturazione()
{
    QPointer<AuthedGate> self(this);
    // A failure to record the visit is just logged: the user still goes on to the shell.
    try {
        co_await OnboardingService::instance().segnaFatturazioneGuidata();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[gate] fatturazione guidata non segnata: " + errorText(e);
    }
    if (!self)
        co_return;
    m_fatturazione = false;
    aggiorna();
}

QCoro::Task<> AuthedGate::fineWizard()
{
    // The wizard ends on the billing-data screen: showing it again as the guided
    // visit would ask the new user the same thing twice.
    QPointer<AuthedGate> self(this);
    // Marked before the reload, because carica() reads this same flag to choose between the shell
    // and the guided screen.
    try {
        co_await OnboardingService::instance().segnaFatturazioneGuidata();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[gate] fatturazione guidata non segnata dopo il primo avvio: " + errorText(e);
    }
    if (self)
        co_await carica();
}

// The order of the tests is the precedence. An empty m_setup means that the profile has not been
// read yet, so it has to be tested before its value is used.
AuthedGate::Pagina AuthedGate::regola() const
{
    if (m_blocco)
        return Pagina::Blocco;
    if (m_errore)
        return Pagina::Errore;
    if (!m_setup)
        return Pagina::Attesa;
    if (*m_setup)
        return Pagina::Wizard;
    if (!m_fatturazione)
        return Pagina::Shell;
    return Pagina::Fatturazione;
}

void AuthedGate::aggiorna()
{
    const Pagina nuova = regola();
    // The same page stays with its state: the wizard waits on screen while the profile loads again.
    if (nuova == m_pagina)
        return;
    QWidget* pagina = nullptr;
    switch (nuova) {
    case Pagina::Blocco:
        pagina = new AggiornamentoObbligatorio(*m_blocco);
        break;
    case Pagina::Errore:
        pagina = paginaErrore();
        break;
    case Pagina::Attesa:
        pagina = paginaAttesa();
        break;
    case Pagina::Wizard:
        // The callback holds a guarded pointer, so it does nothing if it is called once the gate
        // is gone.
        pagina = GatePagine::profiloSetup([self = QPointer<AuthedGate>(this)] {
            if (self)
                self->fineWizard();
        });
        break;
    case Pagina::Shell:
        pagina = new HomeShellDesktop;
        break;
    case Pagina::Fatturazione:
        pagina = GatePagine::fatturazioneGuidata([self = QPointer<AuthedGate>(this)] {
            if (self)
                self->fineFatturazione();
        });
        break;
    // regola() does not return this value; it is the initial m_pagina, which makes the first call
    // build a page.
    case Pagina::Nessuna:
        break;
    }
    if (m_corrente) {
        m_corrente->hide();
        // Deleted later, not here: riprova() arrives from a signal of the error page itself, which
        // is still running. Hiding it takes it off the screen at once.
        m_corrente->deleteLater();
    }
    m_pagina = nuova;
    m_corrente = pagina;
    if (pagina) {
        m_layout->addWidget(pagina);
        pagina->show();
        if (pagina->focusPolicy() != Qt::NoFocus)
            pagina->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* AuthedGate::paginaAttesa()
{
    auto* stato = new BvStatoPagina;
    stato->mostraAttesa();
    auto* page = new GlassBackground(stato);
    page->setObjectName(QStringLiteral("gateAttesa"));
    return page;
}

// The detail text is fixed when the page is built. A retry passes through the waiting page, so a
// new failure gets a new page with its own text.
QWidget* AuthedGate::paginaErrore()
{
    auto* stato = new BvStatoPagina;
    stato->setTitoloErrore(QStringLiteral("Non riesco a leggere il tuo profilo"));
    auto* dettaglio = new BvLabel(QStringLiteral("Dettaglio: ") + m_errore.value_or(QString()),
                                  {11.5, 400, BvColors::textMut(), 1.35});
    dettaglio->setObjectName(QStringLiteral("dettaglio"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    dettaglio->setFont(mono);
    dettaglio->setAlignment(Qt::AlignHCenter);
    dettaglio->setWordWrap(true);
    stato->setDettaglioErrore(dettaglio);
    stato->riprova()->setText(QStringLiteral("RIPROVA"));
    connect(stato, &BvStatoPagina::riprovaPremuto, this, &AuthedGate::riprova);
    auto* esci = BvButtons::text(QStringLiteral("Esci"));
    connect(esci, &QPushButton::clicked, this, [] {
        // Nobody awaits this task, so the error is caught and logged inside it. The lambda
        // captures nothing, since captures would die with the temporary lambda at the first
        // suspension.
        []() -> QCoro::Task<> {
            try {
                co_await AuthService::instance().signOut();
            } catch (const std::exception& e) {
                qWarning().noquote() << "[gate] uscita con errore: " + errorText(e);
            }
        }();
    });
    stato->setExtraErrore(esci);
    stato->mostraErrore(QStringLiteral("Problema di connessione al database. Il tuo profilo è al sicuro: non ne verrà "
                                       "creato uno nuovo. Controlla la connessione e riprova."));
    auto* page = new GlassBackground(stato);
    page->setObjectName(QStringLiteral("gateErrore"));
    return page;
}
