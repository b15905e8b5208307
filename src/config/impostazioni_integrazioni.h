#pragma once

#include <QString>
#include <QStringList>

// Settings of the outside services: the accounts that see the receipts-sync
// card. The [integrazioni] group of the settings file beside the program can
// override the built-in list.
struct ImpostazioniIntegrazioni
{
    QStringList ondaraAbilitati; // account ids, compared exactly

    bool ondaraAbilitato(const QString& uid) const { return ondaraAbilitati.contains(uid); }

    static ImpostazioniIntegrazioni defaults();
    static ImpostazioniIntegrazioni fromFile(const QString& iniPath);
    static const ImpostazioniIntegrazioni& current();
    static void setCurrent(const ImpostazioniIntegrazioni& i);
};
