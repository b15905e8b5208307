#pragma once

#include "config/valore_corrente.h"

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
    // A copy of the value in force.
    static ImpostazioniIntegrazioni current() { return ValoreCorrente<ImpostazioniIntegrazioni>::current(); }
    static void setCurrent(const ImpostazioniIntegrazioni& i) { ValoreCorrente<ImpostazioniIntegrazioni>::set(i); }
};
