#pragma once

#include "config/valore_corrente.h"

#include <QString>
#include <QStringList>

// Built-in values of the documents: the maker's own issuer data for its own
// invoices, the courtesy e-mail's default sender, the e-mail allow-list and
// the certified-mail provider domains. The [documenti] group of the settings
// file beside the program can override them.
struct ImpostazioniDocumenti
{
    QString pivaProduttore; // digits only
    QString reaProduttore;
    QString pecProduttore;
    QString sitoProduttore;
    QString mittentePredefinito;
    QStringList emailAbilitati; // account ids that take the e-mail road
    QStringList dominiPec;      // lower case

    static ImpostazioniDocumenti defaults();
    static ImpostazioniDocumenti fromFile(const QString& iniPath);
    // A copy of the value in force.
    static ImpostazioniDocumenti current() { return ValoreCorrente<ImpostazioniDocumenti>::current(); }
    static void setCurrent(const ImpostazioniDocumenti& i) { ValoreCorrente<ImpostazioniDocumenti>::set(i); }
};
