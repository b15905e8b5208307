#include "core/rules/identificativi_fiscali.h"

#include <QRegularExpression>

namespace {

bool soloCifre(const QString& t)
{
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The check digit of the first ten: odd places as they are, even places doubled
// with 9 taken off above 9.
bool cifraDiControlloGiusta(const QString& undici)
{
    int somma = 0;
    for (int i = 0; i < 10; ++i) {
        int d = undici.at(i).unicode() - u'0';
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        somma += d;
    }
    return (10 - somma % 10) % 10 == undici.at(10).unicode() - u'0';
}

} // namespace

namespace IdentificativiFiscali {

bool partitaIvaValida(const QString& piva)
{
    return piva.size() == 11 && soloCifre(piva) && cifraDiControlloGiusta(piva);
}

bool codiceFiscaleValido(const QString& codiceFiscale)
{
    // Digits of the birth data may be replaced by L–V when two people share a code.
    static const QRegularExpression persona(
        QStringLiteral("^[A-Z]{6}[0-9LMNPQRSTUV]{2}[ABCDEHLMPRST][0-9LMNPQRSTUV]{2}[A-Z][0-9LMNPQRSTUV]{3}[A-Z]$"));
    const QString t = codiceFiscale.toUpper();
    if (t.size() == 11)
        return soloCifre(t);
    return persona.match(t).hasMatch();
}

std::optional<QString> errorePartitaIva(const QString& piva)
{
    // Written as people do: blanks between groups, the country code in front.
    QString t = piva;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    if (t.startsWith(QLatin1String("IT"), Qt::CaseInsensitive))
        t = t.mid(2);
    if (t.isEmpty() || partitaIvaValida(t))
        return std::nullopt;
    if (t.size() != 11 || !soloCifre(t))
        return QStringLiteral("La partita IVA italiana è fatta di 11 cifre.");
    return QStringLiteral("Partita IVA non valida: l'ultima cifra non torna, controlla di averla scritta bene.");
}

std::optional<QString> erroreCodiceFiscale(const QString& codiceFiscale)
{
    const QString t = codiceFiscale.trimmed();
    if (t.isEmpty() || codiceFiscaleValido(t))
        return std::nullopt;
    return QStringLiteral("Codice fiscale non valido: sono 16 caratteri (come RSSMRA80A01H501U) o, per una società, "
                          "11 cifre.");
}

} // namespace IdentificativiFiscali
