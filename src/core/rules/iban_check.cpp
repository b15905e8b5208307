/*
 * Checks an IBAN from the cheapest test to the strictest: general pattern, length for the country,
 * then check digits. Each test has its own message, and the first that fails decides which one is
 * returned.
 */
#include "core/rules/iban_check.h"

#include <QHash>
#include <QRegularExpression>

namespace IbanCheck {
namespace {

const QHash<QString, int>& lunghezze()
{
    static const QHash<QString, int> table = {
        {"AT", 20}, {"BE", 16}, {"BG", 22}, {"CH", 21}, {"CY", 28}, {"CZ", 24}, {"DE", 22}, {"DK", 18}, {"EE", 20},
        {"ES", 24}, {"FI", 18}, {"FR", 27}, {"GB", 22}, {"GR", 27}, {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IS", 26},
        {"IT", 27}, {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21}, {"MC", 27}, {"MT", 31}, {"NL", 18}, {"NO", 15},
        {"PL", 28}, {"PT", 25}, {"RO", 24}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27},
    };
    return table;
}

int resto97(const QString& s)
{
    // The country and check digits move to the end, then letters become two-digit numbers, from A
    // = 10 to Z = 35.
    const QString moved = s.mid(4) + s.left(4);
    QString digits;
    for (QChar ch : moved) {
        if (ch >= u'A' && ch <= u'Z')
            digits += QString::number(ch.unicode() - 55);
        else
            digits += ch;
    }
    // The whole number is too long for 64 bits, so it is reduced seven digits at a time; with a
    // remainder of at most 96 in front, each step handles no more than nine digits.
    qint64 r = 0;
    for (qsizetype i = 0; i < digits.size(); i += 7)
        r = QString(QString::number(r) + digits.mid(i, 7)).toLongLong() % 97;
    return int(r);
}

} // namespace

QString normalizza(const QString& text)
{
    QString out;
    for (QChar ch : text) {
        if (!ch.isSpace() && ch != u'-')
            out += ch;
    }
    return out.toUpper();
}

std::optional<QString> errore(const QString& text)
{
    const QString s = normalizza(text);
    if (s.isEmpty())
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z0-9]{10,30}$"));
    // Must come before resto97, which expects only A-Z and digits.
    if (!pattern.match(s).hasMatch())
        return QStringLiteral("Formato IBAN non valido.");
    const QString paese = s.left(2);
    // A country missing from the table skips the length test and is judged by the pattern and
    // check digits alone.
    if (const auto it = lunghezze().constFind(paese); it != lunghezze().cend() && s.size() != *it)
        return QStringLiteral("Un IBAN %1 ha %2 caratteri, questo ne ha %3.").arg(paese).arg(*it).arg(s.size());
    if (resto97(s) != 1)
        return QStringLiteral("IBAN non valido (cifre di controllo errate).");
    return std::nullopt;
}

} // namespace IbanCheck
