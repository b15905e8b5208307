/*
 * Gathers the pension-scheme choice into one entry type, with functions that list the entries for
 * a rates configuration, find the one matching a stored scheme and fund, and word the labels and
 * notes around it.
 */
#pragma once

#include "core/models/cassa_inps.h"
#include "core/models/rates_config.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// One entry of the pension-scheme choice on the profile screens.
struct VoceCassa
{
    QString chiave; // "separata", "artigiani", "commercianti" or "prof:" + fund key
    QString etichetta;
    CassaInps cassa = CassaInps::gestioneSeparata;
    // Left unset by default, so a default entry is the separate scheme with no fund attached.
    std::optional<QString> cassaProfessionaleId;

    // Compares all four fields: two entries with the same key but different labels are unequal.
    friend bool operator==(const VoceCassa&, const VoceCassa&) = default;
};

QList<VoceCassa> vociCassa(const RatesConfig& config);
VoceCassa voceCassaCorrente(const RatesConfig& config, CassaInps cassa, const std::optional<QString>& fondo);
QString etichettaContributi(const RatesConfig& config, CassaInps cassa, const std::optional<QString>& fondo,
                            int maxCaratteri = 24);
QString notaCassaProfessionale(const CassaProfessionale& fondo);
// The default date is read anew at each call; pass `oggi` for a repeatable result.
QString notaFranchigiaCassa(const CassaProfessionale& fondo, const std::optional<QDate>& nascita,
                            const QDate& oggi = QDate::currentDate());
QList<AliquotaCassa> vociAliquota(const std::optional<CassaProfessionale>& fondo);
std::optional<QString> aliquotaCorrente(const std::optional<CassaProfessionale>& fondo,
                                        const std::optional<QString>& sceltaId, bool altraTutela);

// Texts of the notes: 0.195 -> "19,5%", 5446.77 -> "5.446,77".
QString percentualeNota(double aliquota);
QString importoNota(double importo);
