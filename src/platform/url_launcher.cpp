/*
 * Opens a link with the desktop's handler, logging just its scheme on failure.
 */
#include "platform/url_launcher.h"

#include <QDebug>
#include <QDesktopServices>

bool DesktopUrlLauncher::open(const QUrl& url)
{
    const bool ok = QDesktopServices::openUrl(url);
    if (!ok)
        qDebug().noquote() << "[link] apertura non riuscita:" << url.scheme();
    return ok;
}
