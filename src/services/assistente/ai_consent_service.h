#pragma once

#include <QString>
#include <QCoroTask>
#include <functional>
#include <optional>

// The user's consent, on this computer, before data go to the AI service.
class AiConsentService
{
public:
    static inline const QString kChiave = QStringLiteral("bv_ai_consent");

    // Puts the question to the user: yes, no, or nothing when it was closed
    // otherwise or could not be asked (its screen is no longer shown).
    using Domanda = std::function<QCoro::Task<std::optional<bool>>()>;

    static AiConsentService& instance();

    QCoro::Task<bool> giaConcesso();
    // True when the AI feature may run now; asks once and remembers a yes.
    // The screens put the question with their dialog; the service decides when.
    QCoro::Task<bool> assicuraConsenso(Domanda chiedi);
    QCoro::Task<> revoca();
};
