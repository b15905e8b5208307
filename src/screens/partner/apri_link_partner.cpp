/*
 * Checks a partner's link and hands it to the system launcher, giving up silently on empty or
 * malformed text and showing a message when the launcher fails.
 */
#include "screens/partner/apri_link_partner.h"

#include "core/rules/url_sicuro.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "widgets/bv_snack.h"

#include <QDebug>
#include <QUrl>

void apriLinkPartner(QWidget* contesto, const QString& link)
{
    // Spaces around the address are dropped first, since strict parsing does not repair the text
    // it is given.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (link.trimmed().isEmpty() || !url.isValid())
        return;
    // Links come from remote configuration: only web pages reach the system's handlers.
    if (!urlWebSicuro(url)) {
        qWarning().noquote() << "[partner] link refused, not a web page:" << url.scheme();
        return;
    }
    if (!Platform::urlLauncher().open(url) && contesto)
        BvSnack::show(contesto->window(), QStringLiteral("Impossibile aprire il link, riprova."));
}
