/*
 * Accepts or refuses an address by scanning for forbidden characters first, then testing its two
 * parts separately.
 */
#include "core/rules/indirizzo_email.h"

#include <QStringList>
#include <QUrl>

bool indirizzoEmailValido(const QString& indirizzo)
{
    for (const QChar ch : indirizzo)
        if (ch.isSpace() || ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format ||
            ch == u',' || ch == u';' || ch == u'<' || ch == u'>' || ch == u'"' || ch == u'(' || ch == u')' ||
            ch == u':' || ch == u'[' || ch == u']' || ch == u'\\')
            return false;
    // Empty parts are kept: "a@b@c" gives three parts and "@b.it" an empty first one, and both are
    // refused.
    const QStringList parti = indirizzo.split(u'@');
    if (parti.size() != 2 || parti[0].isEmpty() || parteLocaleNonAscii(indirizzo))
        return false;
    const QStringList etichette = parti[1].split(u'.');
    if (etichette.size() < 2)
        return false;
    for (const QString& e : etichette)
        if (e.isEmpty())
            return false;
    // An international domain must have its ASCII form, the one a header carries.
    return !QUrl::toAce(parti[1]).isEmpty();
}

bool parteLocaleNonAscii(const QString& indirizzo)
{
    // Without an "@" this is -1, the loop never runs and the answer is false, even for accented
    // text.
    const qsizetype at = indirizzo.lastIndexOf(u'@');
    for (qsizetype i = 0; i < at; ++i)
        if (indirizzo.at(i).unicode() >= 0x80)
            return true;
    return false;
}
