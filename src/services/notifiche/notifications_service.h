#pragma once

#include <QCoroTask>

// Push-messaging tokens of the user's devices.
class NotificationsService
{
public:
    static NotificationsService& instance();

    // Removes this device's push token from the user document. The desktop
    // has no push token, so it completes at once; it never fails.
    QCoro::Task<> rimuoviTokenUtenteCorrente();

private:
    NotificationsService() = default;
};
