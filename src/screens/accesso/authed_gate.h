#pragma once

#include "services/home/aggiornamenti_service.h"

#include <QPointer>
#include <QWidget>
#include <QCoroTask>
#include <optional>

class QVBoxLayout;

// What a signed-in user sees first: it checks for a mandatory update and
// loads the fiscal profile, then shows, by precedence, the blocking update
// page, the error page, a progress indicator, the first-run wizard, the
// desktop shell or the guided billing-data screen. Made anew at every sign-in.
class AuthedGate : public QWidget
{
    Q_OBJECT
public:
    enum class Pagina { Nessuna, Blocco, Errore, Attesa, Wizard, Shell, Fatturazione };

    static constexpr int kTentativi = 3;

    explicit AuthedGate(QWidget* parent = nullptr);

    Pagina pagina() const { return m_pagina; }
    QWidget* paginaCorrente() const { return m_corrente; }
    const std::optional<QString>& erroreProfilo() const { return m_errore; }
    bool controlloVersioneFinito() const { return m_versioneControllata; }

    // The waits after the first, second and third failed read, in seconds.
    static int attesaDopo(int fallimento) { return 2 * fallimento; }

private:
    QCoro::Task<> controllaVersione();
    QCoro::Task<> carica();
    QCoro::Task<> fineFatturazione();
    QCoro::Task<> fineWizard();
    void riprova();
    QWidget* paginaErrore();
    QWidget* paginaAttesa();
    Pagina regola() const;
    void aggiorna();

    std::optional<Aggiornamento> m_blocco;
    std::optional<QString> m_errore;
    std::optional<bool> m_setup;
    bool m_fatturazione = false;
    bool m_versioneControllata = false;

    Pagina m_pagina = Pagina::Nessuna;
    QWidget* m_corrente = nullptr;
    QVBoxLayout* m_layout;
};
