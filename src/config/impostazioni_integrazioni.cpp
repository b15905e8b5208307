/*
 * Starts from the built-in account list and lets the file replace it whole; ids keep their case,
 * since ondaraAbilitato() compares them exactly.
 */
#include "config/impostazioni_integrazioni.h"

#include "config/gruppo_impostazioni.h"

ImpostazioniIntegrazioni ImpostazioniIntegrazioni::defaults()
{
    ImpostazioniIntegrazioni i;
    i.ondaraAbilitati = {QStringLiteral("brivana-owner")};
    return i;
}

ImpostazioniIntegrazioni ImpostazioniIntegrazioni::fromFile(const QString& iniPath)
{
    ImpostazioniIntegrazioni i = defaults();
    GruppoImpostazioni(iniPath, QStringLiteral("integrazioni")).elenco("ondaraAbilitati", i.ondaraAbilitati);
    return i;
}
