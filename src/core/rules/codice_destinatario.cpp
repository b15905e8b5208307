/*
 * Normalises recipient codes, swaps the two conventional values when the country changes, and
 * checks the shape of a code.
 */
#include "core/rules/codice_destinatario.h"

namespace CodiceDestinatario {

QString oNessuno(const QString& codice)
{
    // Codes are upper case; one typed in lower case means the same office.
    const QString t = codice.trimmed().toUpper();
    return t.isEmpty() ? kNessuno : t;
}

QString allineato(const QString& codice, bool estero)
{
    const QString t = codice.trimmed().toUpper();
    if (estero && (t.isEmpty() || t == kNessuno))
        return kEstero;
    if (!estero && t == kEstero)
        return kNessuno;
    // Returned as typed, neither trimmed nor upper-cased.
    return codice;
}

bool daCompletare(const QString& codice)
{
    const QString t = codice.trimmed();
    // No upper-casing here: kNessuno is all zeros, so case cannot matter.
    return t.isEmpty() || t == kNessuno;
}

std::optional<QString> errore(const QString& codice)
{
    // A blank code becomes seven zeros here and so passes the check below.
    const QString t = oNessuno(codice);
    bool cifreOLettere = true;
    // isLetterOrNumber alone would also accept accented letters, hence the limit at 128.
    for (const QChar c : t)
        cifreOLettere = cifreOLettere && c.unicode() < 128 && c.isLetterOrNumber();
    if (cifreOLettere && (t.size() == 7 || t.size() == 6))
        return std::nullopt;
    return QStringLiteral("Il codice destinatario ") + t +
           QStringLiteral(" non è valido: deve avere 7 lettere o cifre (6 per una pubblica amministrazione). Se il "
                          "cliente non ne ha uno, scrivi 0000000.");
}

} // namespace CodiceDestinatario
