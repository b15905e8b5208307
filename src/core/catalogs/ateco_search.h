#pragma once

#include "core/models/cassa_inps.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One of the built-in professions with its ATECO code, coefficient group and usual pension scheme.
struct AtecoVoce
{
    QString etichetta;
    QString codice;
    QString coeffKey;
    CassaInps cassa = CassaInps::gestioneSeparata;
    QStringList parole;
    std::optional<QString> cassaProfessionaleId;

    friend bool operator==(const AtecoVoce&, const AtecoVoce&) = default;
};

const QList<AtecoVoce>& catalogoAteco();
// Up to ten entries, in catalogue order; nothing for fewer than two characters.
QList<AtecoVoce> cercaAteco(const QString& testo);
// The entry whose code best matches: exact digits, then the first 4, 3 or 2 digits.
std::optional<AtecoVoce> voceByAteco(const std::optional<QString>& codice);
