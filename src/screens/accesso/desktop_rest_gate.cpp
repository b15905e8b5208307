/*
 * Keeps one child widget that matches the session and replaces it only when the answer to "is
 * anyone signed in" changes.
 */
#include "screens/accesso/desktop_rest_gate.h"

#include "screens/accesso/authed_gate.h"
#include "screens/accesso/desktop_rest_login.h"
#include "services/accesso/auth_service.h"

#include <QVBoxLayout>

DesktopRestGate::DesktopRestGate(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopRestGate"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&AuthService::instance(), &AuthService::authState, this, &DesktopRestGate::aggiorna);
    aggiorna();
}

void DesktopRestGate::aggiorna()
{
    const bool login = !AuthService::instance().sessioneAttiva();
    if (m_corrente && login == m_login)
        return;
    if (m_corrente) {
        // The screen being replaced may have a sign-in still finishing, so it is hidden now and
        // deleted later by the event loop.
        m_corrente->hide();
        m_corrente->deleteLater();
    }
    m_login = login;
    m_corrente = login ? static_cast<QWidget*>(new DesktopRestLogin) : new AuthedGate;
    m_layout->addWidget(m_corrente);
    m_corrente->show();
}
