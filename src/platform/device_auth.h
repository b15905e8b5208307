#pragma once

#include <QStringList>
#include <QCoroTask>

// The device's own authentication (fingerprint, face). Only its questions are used.
class DeviceAuth
{
public:
    virtual ~DeviceAuth() = default;
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    virtual QCoro::Task<QStringList> availableBiometrics() = 0;
};

// Linux desktops offer no biometric service to applications.
class UnsupportedDeviceAuth : public DeviceAuth
{
public:
    QCoro::Task<bool> isDeviceSupported() override { co_return false; }
    QCoro::Task<bool> canCheckBiometrics() override { co_return false; }
    QCoro::Task<QStringList> availableBiometrics() override { co_return QStringList(); }
};

// Answers set by a test.
class ScriptedDeviceAuth : public DeviceAuth
{
public:
    QCoro::Task<bool> isDeviceSupported() override { co_return supported; }
    QCoro::Task<bool> canCheckBiometrics() override { co_return canCheck; }
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    QCoro::Task<QStringList> availableBiometrics() override { co_return std::as_const(biometrics); }

    bool supported = true;
    bool canCheck = true;
    QStringList biometrics{QStringLiteral("fingerprint")};
};
