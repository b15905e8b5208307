#pragma once

#include "core/models/payload_fattura.h"
#include "core/models/riga_fattura.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// One step of the payment plan written in an invoice's note.
struct TappaPagamento
{
    QString etichetta;
    QString descrizione;
    double importo = 0; // VAT excluded, as written

    friend bool operator==(const TappaPagamento&, const TappaPagamento&) = default;
};

// The plan read out of a note and the note lines it used.
struct PianoPagamenti
{
    QStringList righe; // the trimmed note split at line feeds
    QList<TappaPagamento> tappe;
    QSet<int> consumate;
};

// The wordings of the invoice PDF: dates, regimes, VAT natures and their legal
// references, the payment method and the plan in the note. Pure functions.
namespace FatturaDiciture {

QString fmtData(const std::optional<QString>& data);
QString regimeLabel(const QString& codice);
QString nomeDocumento(const QString& titolo);
QString capitalizza(const QString& testo);
QString naturaDi(const std::optional<QString>& naturaRiga, const PayloadFattura& payload, const QString& regime);
QString dicituraNatura(const QString& codice);
QString riferimentoDi(const ValueMap& rigaGrezza, const PayloadFattura& payload, const QString& codice,
                      const QString& regime);
// Code to legal reference, in the order the codes first occur among the rate-0 rows.
QList<std::pair<QString, QString>> mappaNature(const QList<RigaFattura>& righe, const ValueList& grezze,
                                               const PayloadFattura& payload, const QString& regime);
QString fraseNatura(const QString& codice, const QString& riferimento);
PianoPagamenti pianoDaNote(const QString& note);
QString ibanLeggibile(const QString& iban);
QString modalitaLabel(const QString& modalita);
// 2 and 1.50.
QString quantita(double q);
// A document amount: Italian format, U+2212 before it in a credit note.
QString eur(double importo, bool notaCredito);

inline const QString kRigaRimborsoBollo = QStringLiteral("Rimborso imposta di bollo assolta virtualmente");

} // namespace FatturaDiciture
