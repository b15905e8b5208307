#include "localbackend/seed/demo_casuale.h"

#include "core/rules/identificativi_fiscali.h"

namespace {

QString consonantiPoiVocali(const QString& s)
{
    QString c, v;
    for (const QChar ch : s.toUpper()) {
        if (!ch.isLetter())
            continue;
        (QStringLiteral("AEIOU").contains(ch) ? v : c) += ch;
    }
    return QString(c + v + QStringLiteral("XXX")).left(3);
}

// The check letter of the first fifteen characters of a tax code.
QChar letteraControllo(const QString& quindici)
{
    static const int dispari[26] = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                                    20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    int somma = 0;
    for (int i = 0; i < quindici.size(); ++i) {
        const QChar ch = quindici.at(i);
        const int v = ch.isDigit() ? ch.unicode() - u'0' : ch.unicode() - u'A';
        somma += i % 2 == 0 ? dispari[v] : v;
    }
    return QChar(u'A' + somma % 26);
}

} // namespace

int DemoCasuale::intero(int n)
{
    m_stato = m_stato * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((m_stato >> 33) % std::uint64_t(n));
}

QString DemoCasuale::partitaIva()
{
    QString base;
    for (int i = 0; i < 7; ++i)
        base += QChar(u'0' + intero(10));
    base += QString::number(tra(1, 99)).rightJustified(3, u'0'); // province office
    // The check digit is found with the application's own rule.
    for (int c = 0; c < 10; ++c) {
        const QString piva = base + QChar(u'0' + c);
        if (IdentificativiFiscali::partitaIvaValida(piva))
            return piva;
    }
    return base + u'0';
}

QString DemoCasuale::codiceFiscale(const QString& cognome, const QString& nome, const QDate& nascita, bool donna)
{
    static const QString mesi = QStringLiteral("ABCDEHLMPRST");
    static const QStringList comuni = {QStringLiteral("F205"), QStringLiteral("H501"), QStringLiteral("A944"),
                                       QStringLiteral("L219"), QStringLiteral("D612"), QStringLiteral("G273")};
    const int giorno = nascita.day() + (donna ? 40 : 0);
    const QString base = consonantiPoiVocali(cognome) + consonantiPoiVocali(nome) +
                         QString::number(nascita.year() % 100).rightJustified(2, u'0') + mesi.at(nascita.month() - 1) +
                         QString::number(giorno).rightJustified(2, u'0') + uno(comuni);
    return base + letteraControllo(base);
}

QString DemoCasuale::codiceDestinatario()
{
    static const QString alfabeto = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ0123456789");
    QString c;
    for (int i = 0; i < 7; ++i)
        c += alfabeto.at(intero(int(alfabeto.size())));
    return c;
}
