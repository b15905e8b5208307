#pragma once

#include "core/models/cassa_inps.h"
#include "core/models/periodicita_iva.h"
#include "core/models/profilo_calcolo.h"
#include "core/models/soggetto_fiscale.h"
#include "core/models/tipo_soggetto.h"
#include "core/value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The user's fiscal profile, stored as the map `profilo` of users/{uid}.
// Built whole (designated initialisers) on every save.
struct ProfiloFiscale
{
    TipoSoggetto tipo = TipoSoggetto::forfettario;
    QString coeffKey = QStringLiteral("professionisti");
    double coefficiente = 0.78;
    bool startup = false;
    CassaInps cassa = CassaInps::gestioneSeparata;
    std::optional<QString> cassaProfessionaleId;
    std::optional<QDate> dataNascita;
    std::optional<QString> aliquotaCassaId;
    double altriRedditi = 0;
    bool altraTutela = false;
    bool riduzione35 = false;
    std::optional<QString> formaSocietaria;
    std::optional<QString> ragioneSociale;
    std::optional<PeriodicitaIva> periodicitaIva;
    bool ivaTrimestralePerOpzione = false;
    std::optional<QString> pIva;
    std::optional<QString> codiceAteco;
    std::optional<QString> codiceFiscale;
    std::optional<QString> indirizzo;
    std::optional<QString> cap;
    std::optional<QString> comune;
    std::optional<QString> provincia;
    std::optional<QString> codiceDestinatario;
    std::optional<QString> pec;
    QStringList oggettoSociale;

    // Every read default; equals the reading of an empty map.
    static const ProfiloFiscale& predefinito();

    // From the stored `profilo` map; a value of the wrong type throws RecordTypeError.
    static ProfiloFiscale fromMap(const ValueMap& profilo);
    // The 25 stored keys, absent values as null.
    ValueMap toProfiloMap() const;
    // {"profilo": toProfiloMap()}: what the profile service writes.
    ValueMap toMap() const;

    std::optional<int> eta(const QDate& oggi = QDate::currentDate()) const;
    ProfiloCalcolo toCalcolo(const QDate& oggi = QDate::currentDate()) const;
    // The issuer's identity and seat, trimmed; blank identifiers and PEC as none.
    SoggettoFiscale emittente() const;
    QStringList datiEmittenteMancanti() const;
    std::optional<ValueMap> toCedente() const;

    friend bool operator==(const ProfiloFiscale&, const ProfiloFiscale&) = default;
};

// Age in whole years on `oggi`; negative when the birth date is later.
int anniCompiuti(const QDate& nascita, const QDate& oggi);
