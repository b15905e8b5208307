#pragma once

#include "core/models/tributo_f24.h"
#include "core/value.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One F24 form of users/{uid}/f24: paid, or still to pay by `data`.
struct F24Pagamento
{
    QString id;        // empty for a form not stored yet
    QDateTime data;    // the due date while unpaid, the payment date once paid
    double totale = 0; // what leaves the account; below the lines' sum when credits were offset
    QList<TributoF24> tributi;
    bool pagato = true;
    std::optional<QString> filePath; // the archived file in object storage
    bool dataNota = true;            // false: the stored form had no readable date and `data` is dataIgnota

    static QDateTime dataIgnota();

    // A date that is not a timestamp, a date-time or an ISO text reads as dataIgnota;
    // `pagato` is false only when stored as false.
    static F24Pagamento fromDoc(const QString& id, const ValueMap& m);
    // data, totale, tributi, pagato, filePath (only with a file), scadenza, createdAt.
    ValueMap toMap() const;

    // "F24" without lines, else the lines' non-empty codes joined by " · ".
    QString descrizione() const;
    bool scadutoAl(const QDate& oggi) const;
    qint64 giorniAllaScadenza(const QDate& oggi) const;

    friend bool operator==(const F24Pagamento&, const F24Pagamento&) = default;
};
