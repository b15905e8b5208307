#include "screens/profilo/interruttori_profilo.h"

#include "core/errors.h"
#include "screens/assistente/dialogo_consenso_ai.h"
#include "services/accesso/biometric_service.h"
#include "services/assistente/ai_consent_service.h"
#include "widgets/glass_card.h"
#include "widgets/riga_interruttore.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

InterruttoriProfilo::InterruttoriProfilo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("interruttoriProfilo"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    m_blocco = new RigaInterruttore(
        QString(), QString(), false, [this] { cambiaBlocco(!m_lock); }, BvIcon("lock"));
    m_blocco->setObjectName(QStringLiteral("bloccoApp"));
    m_cardBlocco = new GlassCard(m_blocco, QMargins(12, 6, 12, 6));
    m_cardBlocco->hide();
    col->addWidget(m_cardBlocco);
    m_ai = new RigaInterruttore(
        QStringLiteral("Funzioni con intelligenza artificiale"),
        QStringLiteral("Consenti l’invio dei dati a Google Vertex AI per lettura documenti e "
                       "assistente. Puoi revocare quando vuoi."),
        false, [this] { cambiaConsenso(!m_consenso); }, BvIcon("auto_awesome"));
    m_ai->setObjectName(QStringLiteral("consensoAi"));
    col->addWidget(new GlassCard(m_ai, QMargins(12, 6, 12, 6)));
    aggiorna();
    apriBiometria();
    apriConsenso();
}

void InterruttoriProfilo::aggiorna()
{
    m_cardBlocco->setVisible(m_biometria);
    m_blocco->setTitle(QStringLiteral("Blocco con ") + m_etichettaBio);
    m_blocco->setSubtitle(QStringLiteral("Richiede ") + m_etichettaBio +
                          QStringLiteral(" o codice ogni volta che apri l’app"));
    m_blocco->setOn(m_lock);
    m_ai->setOn(m_consenso);
}

QCoro::Task<> InterruttoriProfilo::apriBiometria()
{
    QPointer<InterruttoriProfilo> self(this);
    try {
        const bool disponibile = co_await BiometricService::instance().disponibile();
        if (!self)
            co_return;
        const bool lock = co_await BiometricService::instance().lockAttivo();
        if (!self)
            co_return;
        const QString etichetta = co_await BiometricService::instance().etichetta();
        if (!self)
            co_return;
        m_biometria = disponibile;
        m_lock = lock;
        m_etichettaBio = etichetta;
        aggiorna();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[profilo] biometrics not read:" << errorText(e);
    }
}

QCoro::Task<> InterruttoriProfilo::apriConsenso()
{
    QPointer<InterruttoriProfilo> self(this);
    try {
        const bool c = co_await AiConsentService::instance().giaConcesso();
        if (!self)
            co_return;
        m_consenso = c;
        aggiorna();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[profilo] AI consent not read:" << errorText(e);
    }
}

QCoro::Task<> InterruttoriProfilo::cambiaBlocco(bool on)
{
    QPointer<InterruttoriProfilo> self(this);
    try {
        co_await BiometricService::instance().setLock(on);
    } catch (const std::exception& e) {
        qInfo().noquote() << "[profilo] app lock not changed:" << errorText(e);
        co_return;
    }
    if (!self)
        co_return;
    m_lock = on;
    aggiorna();
}

QCoro::Task<> InterruttoriProfilo::cambiaConsenso(bool on)
{
    QPointer<InterruttoriProfilo> self(this);
    bool nuovo = false;
    try {
        if (on)
            nuovo = co_await DialogoConsensoAi::assicura(this);
        else
            co_await AiConsentService::instance().revoca();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[profilo] AI consent not changed:" << errorText(e);
        co_return;
    }
    if (!self)
        co_return;
    m_consenso = nuovo;
    aggiorna();
}
