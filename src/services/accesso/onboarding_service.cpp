/*
 * Remembers in the local preferences that the guided billing screen was completed.
 */
#include "services/accesso/onboarding_service.h"

#include "platform/platform.h"
#include "platform/preferences_store.h"

OnboardingService& OnboardingService::instance()
{
    static OnboardingService service;
    return service;
}

QCoro::Task<bool> OnboardingService::fatturazioneGuidataVista()
{
    // With nothing stored yet the answer is false, so the screen counts as not completed.
    co_return Platform::preferences().getBool(kChiave).value_or(false);
}

QCoro::Task<> OnboardingService::segnaFatturazioneGuidata()
{
    Platform::preferences().setBool(kChiave, true);
    co_return;
}
