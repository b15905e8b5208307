#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What a tax-fund saving is meant for; `generico` is never stored.
enum class DestinazioneVersamento { imposte, contributi, generico };

namespace DestinazioneVersamentoX {
QString etichetta(DestinazioneVersamento d); // "Imposte", "Contributi", "Non lo so / entrambe"
} // namespace DestinazioneVersamentoX

// One saving of the tax fund (users/{uid}/salvadanaio/{id}).
struct Versamento
{
    std::optional<QString> id; // none before it is stored
    double importo = 0;
    QDateTime data; // dataIgnota when the stored date is missing or not a timestamp
    std::optional<QString> nota;
    std::optional<DestinazioneVersamento> destinazione; // none counts as generico
    bool dataNota = true;                               // not stored

    // A missing or unreadable date gives dataIgnota (never today), so the saving
    // falls in no year; an amount that is not a number reads 0.
    static Versamento fromDoc(const QString& id, const ValueMap& m);
    // importo, data, nota (when not empty), destinazione (imposte and contributi only), creatoIl.
    ValueMap toMap() const;

    DestinazioneVersamento destinazioneEffettiva() const
    {
        return destinazione.value_or(DestinazioneVersamento::generico);
    }

    // The destination whose stored text is exactly the text.
    static std::optional<DestinazioneVersamento> destinazioneDa(const std::optional<QString>& testo);

    // What the savings hold together.
    static double totale(const QList<Versamento>& versamenti);

    friend bool operator==(const Versamento&, const Versamento&) = default;
};
