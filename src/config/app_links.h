#pragma once

#include "config/valore_corrente.h"

#include <QString>

// Addresses of the product's pages and contacts. Defaults are built in; the
// [links] group of the settings file beside the program can override them.
struct AppLinks
{
    QString productSite;  // the update manifest lives at its root
    QString downloadPage; // when a manifest names no download address
    QString privacyPolicy;
    QString myposSignup;
    QString portaleFatture; // the Revenue Agency's invoices portal
    QString supportEmail;

    QString manifestUrl() const;

    static AppLinks defaults();
    static AppLinks fromFile(const QString& iniPath);
    // A copy of the value in force.
    static AppLinks current() { return ValoreCorrente<AppLinks>::current(); }
    static void setCurrent(const AppLinks& links) { ValoreCorrente<AppLinks>::set(links); }
};
