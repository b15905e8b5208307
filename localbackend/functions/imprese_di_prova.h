#pragma once

#include "core/value.h"

#include <QList>
#include <QString>

// The fictional companies the local backend's business register knows. Names,
// numbers and addresses are invented for development and tests.
struct ImpresaDiProva
{
    QString denominazione;
    QString piva;
    QString codiceFiscale;
    QString toponimo;
    QString via;
    QString civico;
    QString cap;
    QString comune;
    QString provincia;
    QString pec;       // empty: the register has none
    QString codiceSdi; // empty: the register has none
    QString ateco;
    QString descrizioneAteco;
    QString formaGiuridica;
};

const QList<ImpresaDiProva>& impreseDiProva();
const ImpresaDiProva* impresaPerPiva(const QString& piva);
QString indirizzoCompleto(const ImpresaDiProva& impresa);
