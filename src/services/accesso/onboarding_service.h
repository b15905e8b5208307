#pragma once

#include <QString>
#include <QCoroTask>

// Per computer: whether the guided billing-data screen was completed.
class OnboardingService
{
public:
    static inline const QString kChiave = QStringLiteral("bv_fatturazione_guidata_v1");

    static OnboardingService& instance();
    QCoro::Task<bool> fatturazioneGuidataVista();
    QCoro::Task<> segnaFatturazioneGuidata();
};
