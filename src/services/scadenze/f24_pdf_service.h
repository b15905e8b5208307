#pragma once

#include "pdf/prospetto_f24_pdf.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// The year's F24 summary as PDF, handed to the save step. Reports nothing itself.
class F24PdfService
{
public:
    static F24PdfService& instance();

    // Done when the file is written or the dialog cancelled; builder and write errors reach the caller.
    QCoro::Task<> condividi(int anno, QString contribuente, std::optional<QString> piva, QList<F24Riga> righe);

private:
    F24PdfService() = default;
};
