#pragma once

#include "core/value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// Balances per account key ("cassa", "" for not attributed, an account id),
// in the order in which the keys were first given.
class SaldiConti
{
public:
    using Voce = std::pair<QString, double>;

    bool isEmpty() const { return m_voci.isEmpty(); }
    qsizetype size() const { return m_voci.size(); }
    const QList<Voce>& voci() const { return m_voci; }
    QStringList chiavi() const;
    bool contiene(const QString& chiave) const { return indice(chiave) >= 0; }
    double valore(const QString& chiave) const; // 0 when absent
    void imposta(const QString& chiave, double valore);
    void aggiungi(const QString& chiave, double delta);
    double totale() const;

    // The stored form of one year: the empty key cannot be a field name, so it travels as kNonAttribuito.
    ValueMap toMap() const;
    // Every value a number or null (0); anything else throws RecordTypeError.
    static SaldiConti fromMap(const ValueMap& m);
    static inline const QString kNonAttribuito = QStringLiteral("_nonAttribuito");

    friend bool operator==(const SaldiConti&, const SaldiConti&) = default;

private:
    qsizetype indice(const QString& chiave) const;
    QList<Voce> m_voci;
};
