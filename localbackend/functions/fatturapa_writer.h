#pragma once

#include <QByteArray>
#include <QString>

struct FatturaPa;

// The invoice as a FatturaPA 1.2.2 document for private customers (FPR12),
// UTF-8. Expects an invoice that erroriFatturaPa passed: it renders, it does not check.
// `progressivoInvio` is the transmission's own id, 1 to 10 letters or digits.
QByteArray scriviFatturaPa(const FatturaPa& fattura, const QString& progressivoInvio);

// The name the SdI gives the file: country, transmitter id, "_", progressive.
QString nomeFileFatturaPa(const FatturaPa& fattura, const QString& progressivoInvio);
