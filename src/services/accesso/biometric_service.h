#pragma once

#include <QString>
#include <QCoroTask>

// Whether the computer can lock the app with biometrics, and the user's wish to.
class BiometricService
{
public:
    static inline const QString kChiave = QStringLiteral("bv_app_lock");

    static BiometricService& instance();

    QCoro::Task<bool> disponibile();
    // "volto", "impronta" or "biometria".
    QCoro::Task<QString> etichetta();
    QCoro::Task<bool> lockAttivo();
    QCoro::Task<> setLock(bool on);
};
