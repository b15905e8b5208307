#pragma once

#include "core/value.h"

#include <QString>
#include <QStringList>
#include <optional>

// One rate option of a professional fund.
struct AliquotaCassa
{
    QString id;
    QString nome;
    double valore = 0;
    QString chiSpetta;
    bool predefinita = false;
    bool daRichiedere = false;

    // Texts take any value's text form; a valore that is not a number throws RecordTypeError.
    static AliquotaCassa fromMap(const ValueMap& m);

    friend bool operator==(const AliquotaCassa&, const AliquotaCassa&) = default;
};

// A professional pension fund, part of the rates configuration.
struct CassaProfessionale
{
    QString nome = QStringLiteral("Cassa professionale");
    double aliquotaPiena = 0;
    double aliquotaRidotta = 0;
    double massimale = 0; // 0: no ceiling
    double aliquotaOltreMassimale = 0;
    double minimo = 0;
    double franchigiaGiovani = 0;
    double franchigiaAdulti = 0;
    int etaSoglia = 40;
    QStringList rateizzazioni;
    QList<AliquotaCassa> aliquote;
    int dichiarazioneMese = 0;
    int dichiarazioneGiorno = 0;
    QString dichiarazioneNome;
    int scadenzaMese = 10;
    int scadenzaGiorno = 31;

    // The built-in fund under the key "enpam".
    static const CassaProfessionale& enpam();

    // Each key falls back on the base fund, then on the defaults; a value of the
    // wrong kind throws RecordTypeError.
    static CassaProfessionale fromMap(const ValueMap& m, const CassaProfessionale* base = nullptr);

    // Validation messages, each beginning with the fund's key.
    QStringList problemi(const QString& chiave) const;

    double aliquotaScelta(const std::optional<QString>& sceltaId, bool ridotta) const;
    std::optional<AliquotaCassa> aliquotaPerId(const std::optional<QString>& id) const;
    std::optional<QString> aliquotaPredefinitaId() const;

    // Income already covered by the fixed registration contribution.
    double franchigiaPer(std::optional<int> eta) const;

    // The yearly contribution owed on income `reddito`.
    double contributo(double reddito, std::optional<int> eta, const std::optional<QString>& aliquotaCassaId,
                      bool altraTutela) const;

    friend bool operator==(const CassaProfessionale&, const CassaProfessionale&) = default;
};
