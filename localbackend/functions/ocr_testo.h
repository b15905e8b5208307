#pragma once

#include <QByteArray>
#include <QString>

// The text of a document sent to a reader: a PDF's text layer, or the text
// Tesseract recognises (Italian data) in a photo or in the pages of a scan.
// Every byte comes from outside: images are sized from their header and
// refused above the caps before they are decoded, and recognition stops at a
// deadline.
namespace OcrTesto {

enum class Esito {
    letto,          // `testo` holds what was found
    nessunTesto,    // the file opens but holds no text
    pdfNonValido,   // declared a PDF, and poppler cannot read it
    illeggibile,    // not a PNG, JPEG or WEBP image that decodes
    troppoGrande,   // above the caps on bytes, sides or pixels
    tempoScaduto,   // recognition did not end within its time
    nonDisponibile, // Tesseract or its Italian data are not installed
};

struct Lettura
{
    Esito esito = Esito::nessunTesto;
    QString testo;
};

// Whether photos and scans can be read here at all.
bool disponibile();

// A photo: PNG, JPEG or WEBP, whatever type was declared.
Lettura daFoto(const QByteArray& bytes);

// By the declared type: "application/pdf" through its text layer, or through
// recognition of its first pages when it has none; "image/…" as a photo.
// Any other type gives nessunTesto.
Lettura daFile(const QByteArray& bytes, const QString& mimeType);

// Why nothing could be read, as the end of an Italian sentence ("…: <motivo>.").
QString motivo(Esito esito);

// How a reader names itself when nothing can be read: "<inizio>: <motivo>. <fine>".
struct Messaggio
{
    QString inizio;
    QString fine;
};

// UNAVAILABLE with the reader's sentence.
[[noreturn]] void nonDisponibile(const Messaggio& messaggio, const QString& motivo);

// daFile for a reading request: the text, or the FunctionError that says why there
// is none (INVALID_ARGUMENT for a broken PDF or an oversized image, else UNAVAILABLE).
QString testoPerLettura(const QByteArray& bytes, const QString& mimeType, const Messaggio& messaggio);

} // namespace OcrTesto
