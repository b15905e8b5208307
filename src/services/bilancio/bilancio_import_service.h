#pragma once

#include "services/comuni/picked_doc.h"

#include "core/value.h"

#include <QString>
#include <QCoroTask>

#include <optional>

// The figures the backend read from a balance sheet.
struct BilancioResult
{
    std::optional<QString> anno;
    std::optional<double> ricavi;
    std::optional<double> costi;
    std::optional<double> utileAnteImposte;
    std::optional<double> imposte;
    std::optional<double> utileNetto;
    std::optional<double> patrimonioNetto;
    std::optional<double> totaleAttivo;

    // A number key holding anything but a number throws RecordTypeError.
    static BilancioResult fromMap(const ValueMap& m);
};

// Has the backend read a balance sheet the user picks (PDF or photo).
class BilancioImportService
{
public:
    static BilancioImportService& instance();

    QCoro::Task<std::optional<PickedDoc>> pick();
    QCoro::Task<BilancioResult> analyze(PickedDoc doc);

    static QString mimeTypePer(const QString& extension);

private:
    BilancioImportService() = default;
};
