/*
 * Takes mypos from the AppLinks in force, so those must be set before defaults() runs.
 */
#include "config/partner_links.h"

#include "config/app_links.h"

PartnerLinks PartnerLinks::defaults()
{
    PartnerLinks l;
    l.finom = QStringLiteral("https://finom.co/it-it/");
    l.qonto = QStringLiteral("https://qonto.com/it");
    l.axerve = QStringLiteral("https://www.axerve.com/");
    l.mypos = AppLinks::current().myposSignup;
    return l;
}
