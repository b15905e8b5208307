/*
 * Answers whether the app lock can be used and stores the user's wish for it. The wish lives in
 * the secure store and the capability is asked of the device at each call, so lockAttivo needs
 * both to hold. Failures while reading become a plain answer, while a failed write in setLock
 * reaches the caller.
 */
#include "services/accesso/biometric_service.h"

#include "platform/device_auth.h"
#include "platform/platform.h"
#include "platform/secure_store.h"

BiometricService& BiometricService::instance()
{
    static BiometricService service;
    return service;
}

QCoro::Task<bool> BiometricService::disponibile()
{
    try {
        DeviceAuth& auth = Platform::deviceAuth();
        // Each question is asked after a yes to the one before; the last also wants at least one
        // kind listed.
        const bool supportato = co_await auth.isDeviceSupported();
        if (!supportato)
            co_return false;
        const bool biometria = co_await auth.canCheckBiometrics();
        if (!biometria)
            co_return false;
        co_return !(co_await auth.availableBiometrics()).isEmpty();
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<QString> BiometricService::etichetta()
{
    try {
        const QStringList kinds = co_await Platform::deviceAuth().availableBiometrics();
        // A device with both kinds, or with neither listed, gets "impronta"; "volto" needs face
        // without fingerprint.
        if (kinds.contains(QStringLiteral("face")) && !kinds.contains(QStringLiteral("fingerprint")))
            co_return QStringLiteral("volto");
        co_return QStringLiteral("impronta");
    } catch (const std::exception&) {
        co_return QStringLiteral("biometria");
    }
}

QCoro::Task<bool> BiometricService::lockAttivo()
{
    try {
        const auto v = co_await Platform::secureStore().read(kChiave);
        // A key not yet written counts as off, just like "0".
        if (v != std::optional<QString>(QStringLiteral("1")))
            co_return false;
    } catch (const std::exception&) {
        co_return false;
    }
    // The stored wish is left as it is when biometrics are missing, so the lock counts again once
    // they return.
    co_return co_await disponibile();
}

QCoro::Task<> BiometricService::setLock(bool on)
{
    const QString valore = on ? QStringLiteral("1") : QStringLiteral("0");
    co_await Platform::secureStore().write(kChiave, valore);
}
