#pragma once

#include "core/models/profilo_fiscale.h"
#include "pdf/riepilogo_commercialista_pdf.h"

#include <QCoroTask>

#include <optional>

// The accountant's summary of the current year: it gathers its data, lays out
// the PDF and hands it to the save step.
class ReportPdfService
{
public:
    static ReportPdfService& instance();

    // Done when the file is written or the dialog cancelled; read, builder and write errors reach the caller.
    QCoro::Task<> generaEcondividi();

    // The regime, "P.IVA …" and "ATECO …" joined by " · "; empty without a profile.
    static QString rigaAnagrafica(const std::optional<ProfiloFiscale>& profilo);

private:
    ReportPdfService() = default;
};
