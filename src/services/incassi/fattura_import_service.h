#pragma once

#include "services/comuni/picked_doc.h"

#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <QCoroTask>

#include <optional>

// The figures the backend read from an invoice. `cedente` is the seller, `cessionario` the buyer.
struct FatturaResult
{
    std::optional<double> importo;
    std::optional<double> imponibile;
    std::optional<double> iva;
    std::optional<QDateTime> data;
    std::optional<QString> numero;
    std::optional<QString> cedentePiva; // digits only
    std::optional<QString> cedenteNome;
    std::optional<QString> cessionarioPiva; // digits only
    std::optional<QString> cessionarioNome;

    // A number key holding anything but a number throws RecordTypeError.
    static FatturaResult fromMap(const ValueMap& m);
    // Whether the user issued it: true without either VAT number to compare.
    bool emessaDa(const std::optional<QString>& pivaUtente) const;
};

// Has the backend read an invoice file the user picks.
class FatturaImportService
{
public:
    static FatturaImportService& instance();

    // Nothing when the dialog is closed without a file.
    QCoro::Task<std::optional<PickedDoc>> pick();
    QCoro::Task<FatturaResult> analyze(PickedDoc doc);

    static QString mimeTypePer(const QString& extension);

private:
    FatturaImportService() = default;
};
