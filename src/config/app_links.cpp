/*
 * Builds the product's addresses in two layers, the built-in values first and then whichever
 * [links] keys of the settings file hold text.
 */
#include "config/app_links.h"

#include "config/gruppo_impostazioni.h"

QString AppLinks::manifestUrl() const
{
    // Cuts slashes from a copy, so productSite stays as configured; a base ending in "//" still
    // gets one slash before the file name.
    QString base = productSite;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/versione.json");
}

AppLinks AppLinks::defaults()
{
    // The values are matched by position to the fields of AppLinks; all are QString, so a swapped
    // pair would still compile.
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
    const GruppoImpostazioni g(iniPath, QStringLiteral("links"));
    g.testo("productSite", links.productSite);
    g.testo("downloadPage", links.downloadPage);
    g.testo("privacyPolicy", links.privacyPolicy);
    g.testo("myposSignup", links.myposSignup);
    g.testo("portaleFatture", links.portaleFatture);
    g.testo("supportEmail", links.supportEmail);
    return links;
}
