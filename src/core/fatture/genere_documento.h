#pragma once

#include <QString>

// What a document kind of the editor implies: its titles, its numbering
// series, its SdI type and whether it goes to SdI at all.
struct GenereDocumento
{
    QString tipo;
    QString titoloDoc;
    QString titoloPdf;
    QString serie;
    QString tipoDocumentoSdi;
    bool fiscale = false;

    // Any kind outside the five reads as a non-fiscal invoice.
    static GenereDocumento di(const QString& tipo);
    bool notaCredito() const { return tipoDocumentoSdi == QLatin1String("TD04"); }
};
