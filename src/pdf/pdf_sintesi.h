#pragma once

#include "pdf/pdf_documento.h"

#include <QDate>
#include <QList>
#include <QString>

// The layout the yearly summaries share: A4 with margins of 32, the product
// name over a subtitle with today's date at the right, bordered tables with
// tinted header and total rows, 10-point cells, a grey fine print at the end.
namespace PdfSintesi {

// The product name, the subtitle and today's date open the first page; the
// pages after it open with the subtitle and the date, and all end in "n/N".
PdfDocumento documento(const QString& titolo, const QString& sottotitolo, const QDate& oggi);
PdfBloccoPtr testo(const QString& t, double corpo, bool grassetto = false);
PdfBloccoPtr cella(const QString& t, bool grassetto = false, Qt::Alignment allinea = Qt::AlignLeft);
PdfTabella tabella(QList<double> pesi);
// A body row of `pesi` on the total colour; added bound to the row before it.
PdfBloccoPtr rigaTotale(const QList<double>& pesi, QList<PdfBloccoPtr> celle);
PdfBloccoPtr notaFinale(const QString& t);

} // namespace PdfSintesi
