/*
 * Supplies the shared instance; its token removal completes without doing any work.
 */
#include "services/notifiche/notifications_service.h"

NotificationsService& NotificationsService::instance()
{
    static NotificationsService service;
    return service;
}

QCoro::Task<> NotificationsService::rimuoviTokenUtenteCorrente()
{
    co_return;
}
