#include "config/app_links.h"

#include <QFileInfo>
#include <QSettings>

namespace {
AppLinks& installed()
{
    static AppLinks links = AppLinks::defaults();
    return links;
}
} // namespace

QString AppLinks::manifestUrl() const
{
    QString base = productSite;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/versione.json");
}

AppLinks AppLinks::defaults()
{
    return {QStringLiteral("https://www.brivana.it"),
            QStringLiteral("https://www.brivana.it/download"),
            QStringLiteral("https://www.brivana.it/privacy"),
            QStringLiteral("https://www.mypos.com/it-it/apri-un-conto"),
            QStringLiteral("https://ivaservizi.agenziaentrate.gov.it/portale/"),
            QStringLiteral("supporto@brivana.it")};
}

AppLinks AppLinks::fromFile(const QString& iniPath)
{
    AppLinks links = defaults();
    if (!QFileInfo::exists(iniPath))
        return links;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("links"));
    auto take = [&ini](const char* key, QString& slot) {
        const QString v = ini.value(QLatin1String(key)).toString().trimmed();
        if (!v.isEmpty())
            slot = v;
    };
    take("productSite", links.productSite);
    take("downloadPage", links.downloadPage);
    take("privacyPolicy", links.privacyPolicy);
    take("myposSignup", links.myposSignup);
    take("portaleFatture", links.portaleFatture);
    take("supportEmail", links.supportEmail);
    return links;
}

const AppLinks& AppLinks::current()
{
    return installed();
}

void AppLinks::setCurrent(const AppLinks& links)
{
    installed() = links;
}
