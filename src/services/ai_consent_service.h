#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

// The user's consent, on this computer, before data go to the AI service.
class AiConsentService
{
public:
    static inline const QString kChiave = QStringLiteral("bv_ai_consent");

    // Shows the consent dialog over a screen: yes, no, or nothing when closed otherwise.
    using Dialogo = std::function<QCoro::Task<std::optional<bool>>(QWidget* contesto)>;

    static AiConsentService& instance();

    QCoro::Task<bool> giaConcesso();
    // True when the AI feature may run now; asks once and remembers a yes.
    QCoro::Task<bool> assicuraConsenso(QPointer<QWidget> contesto);
    QCoro::Task<> revoca();

    // The dialog lives with the widgets; the service only decides when to show it.
    void setDialogo(Dialogo dialogo) { m_dialogo = std::move(dialogo); }

private:
    Dialogo m_dialogo;
};
