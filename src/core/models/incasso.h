#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The channel a collection came through, stored by its label.
enum class FonteIncasso { sdi, contanti, pos, bonifico, corrispettivoVending, online };

namespace FonteIncassoX {
QString etichetta(FonteIncasso f);
// Exact comparison with the stored labels; anything else is `pos`.
FonteIncasso daEtichetta(const std::optional<QString>& etichetta);
} // namespace FonteIncassoX

// One amount collected (users/{uid}/incassi/{id}).
struct Incasso
{
    QString id; // empty for a collection not stored yet
    double importo = 0;
    FonteIncasso fonte = FonteIncasso::pos;
    QDateTime data; // dataIgnota when the stored date is missing or unreadable
    std::optional<QString> descrizione;
    std::optional<QString> numeroFattura;
    bool importatoSdi = false;
    std::optional<QString> origine; // "manuale", "ai", "ondara", "corrispettivo_vm" or others
    bool dataNota = true;           // not stored

    // A value of the wrong type throws RecordTypeError; an unreadable date does not.
    static Incasso fromDoc(const QString& id, const ValueMap& m);
    // importo, fonte, data, descrizione, numeroFattura, importatoSdi, origine, createdAt.
    ValueMap toMap() const;
    // The same with updatedAt in place of createdAt.
    ValueMap toUpdateMap() const;
    // Whether the user may edit or delete it: not what the backend synchronised.
    bool modificabile() const;

    // The whole list, without filters.
    static double totale(const QList<Incasso>& incassi);

    friend bool operator==(const Incasso&, const Incasso&) = default;
};
