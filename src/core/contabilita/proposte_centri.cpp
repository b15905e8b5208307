/*
 * Proposes a cost centre for an item and works out the figures shown per centre. An engine built
 * from the catalogue's keywords finds which of them begin a word of the text and lets the longest
 * decide; a supplier already remembered under its key comes before the keywords. Keywords and
 * texts go through the same normalisation, and the matching depends on it. The totals per centre
 * hold unassigned costs under the empty key, which the composition splits off before ranking the
 * rest.
 */
#include "core/contabilita/proposte_centri.h"

#include <algorithm>
#include <cmath>

namespace {

// Must accept the same characters as the [a-z0-9] look-behind of the keyword expressions, or the
// two would disagree on where a word begins. Capitals are left out because the text arrives
// lower-cased.
bool alfanumericoProposta(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

const QString& motivoFornitoreNoto()
{
    static const QString m = QStringLiteral("fornitore già classificato");
    return m;
}

} // namespace

namespace ProposteCentri {

QString normalizza(const QString& testo)
{
    QString t = testo.toLower();
    // Only small letters need a case, as lower-casing came first. Vowels with other accents stay
    // as they are and count as a break between words.
    for (QChar& c : t) {
        switch (c.unicode()) {
        case 0x00E0:
        case 0x00E1:
            c = u'a';
            break;
        case 0x00E8:
        case 0x00E9:
            c = u'e';
            break;
        case 0x00EC:
        case 0x00ED:
            c = u'i';
            break;
        case 0x00F2:
        case 0x00F3:
            c = u'o';
            break;
        case 0x00F9:
        case 0x00FA:
            c = u'u';
            break;
        default:
            break;
        }
    }
    return t.simplified();
}

QString chiaveFornitore(const std::optional<QString>& piva, const QString& nome)
{
    QString cifre;
    if (piva) {
        for (const QChar c : *piva) {
            if (c >= u'0' && c <= u'9')
                cifre.append(c);
        }
    }
    // "IT 01234567890" gives "piva:01234567890"; "1234567" has only seven digits, so the name
    // makes the key.
    if (cifre.size() >= 8)
        return QStringLiteral("piva:") + cifre;
    const QString n = normalizza(nome);
    return n.isEmpty() ? QString() : QStringLiteral("nome:") + n;
}

std::optional<PropostaCentro> proponi(const QString& testo, const QList<CentroCosto>& catalogo)
{
    return MotoreProposte::per(catalogo)->proponi(testo);
}

std::optional<PropostaCentro> proponiPerVoce(const VoceDaClassificare& voce, const QList<CentroCosto>& catalogo,
                                             const QHash<QString, QString>& fornitori)
{
    const auto ricordato = fornitori.constFind(voce.chiaveFornitore);
    if (ricordato != fornitori.cend() && !ricordato->isEmpty()) {
        // A remembered centre that is no longer in the catalogue falls through to the keywords.
        if (const std::optional<CentroCosto> c = CentroCosto::diId(*ricordato, catalogo))
            return PropostaCentro{*c, motivoFornitoreNoto()};
    }
    // The space keeps the last word of the first text from fusing with the first word of the
    // second, which would hide a word start.
    return proponi(voce.controparte + u' ' + voce.descrizione, catalogo);
}

bool fraICosti(const VoceDaClassificare& v)
{
    return v.tipo != TipoVoce::incasso && !v.entrata;
}

bool daClassificare(const VoceDaClassificare& v)
{
    return !v.assegnata() && fraICosti(v);
}

QMap<QString, double> totalePerCentro(const QList<VoceDaClassificare>& voci)
{
    QMap<QString, double> out;
    for (const VoceDaClassificare& v : voci) {
        // Money coming in is no cost, and a credit note received gives some back.
        if (!fraICosti(v))
            continue;
        // A centre's first item starts from 0, and items without a centre gather under the empty
        // key.
        out[v.centroCostoId.value_or(QString())] += v.negativo ? -v.importo : v.importo;
    }
    return out;
}

QString idPersonalizzato(const QString& nome, const QList<CentroCosto>& catalogo)
{
    static const QRegularExpression altri(QStringLiteral("[^a-z0-9]+"));
    // "Caffè & Tè" becomes "caffe & te" and then "p_caffe_te"; if that is taken, the loop below
    // tries "p_caffe_te_2".
    const QString base = QStringLiteral("p_") + normalizza(nome.trimmed()).replace(altri, QStringLiteral("_"));
    const auto presente = [&catalogo](const QString& id) {
        return std::any_of(catalogo.cbegin(), catalogo.cend(), [&id](const CentroCosto& c) { return c.id == id; });
    };
    QString id = base;
    for (int n = 2; presente(id); ++n)
        id = base + u'_' + QString::number(n);
    return id;
}

int peso(double valore, double totale)
{
    if (!(totale > 0))
        return 1;
    const double w = std::round(valore / totale * 1000.0);
    // The bounds are applied while the value is still a double, so a huge ratio never reaches the
    // conversion to int.
    if (w <= 0)
        return 1;
    return w > 1000 ? 1000 : int(w);
}

QString percento(double valore, double totale)
{
    if (!(totale > 0))
        return QStringLiteral("0%");
    const double p = valore / totale * 100.0;
    // The test comes before rounding: 0.7 shows "<1%" rather than "1%", and so does a zero or
    // negative value.
    if (p >= 1)
        return QString::number(qint64(std::round(p))) + u'%';
    return QStringLiteral("<1%");
}

Composizione composizione(const QMap<QString, double>& totali)
{
    Composizione c;
    c.daClassificare = totali.value(QString(), 0.0);
    QList<std::pair<QString, double>> voci;
    for (auto it = totali.cbegin(); it != totali.cend(); ++it) {
        if (!it.key().isEmpty())
            voci.append({it.key(), it.value()});
    }
    // Being stable, the sort leaves equal amounts in the map's key order, so the card does not
    // reshuffle. With eight entries, the last two go into `altri` and `resto`.
    std::stable_sort(voci.begin(), voci.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (qsizetype i = 0; i < voci.size(); ++i) {
        c.totale += voci.at(i).second;
        if (i < 6) {
            c.top.append(voci.at(i));
        } else {
            ++c.altri;
            c.resto += voci.at(i).second;
        }
    }
    return c;
}

} // namespace ProposteCentri

MotoreProposte::MotoreProposte(const QList<CentroCosto>& catalogo) : m_catalogo(catalogo)
{
    for (qsizetype c = 0; c < m_catalogo.size(); ++c) {
        for (const QString& p : m_catalogo.at(c).parole) {
            const QString n = ProposteCentri::normalizza(p);
            if (n.isEmpty())
                continue;
            // The keyword is escaped, so its punctuation is taken literally. "bar" does not match
            // "barca" because of the ending rule for short keywords, while "affitt" does match
            // "affitto".
            QString schema = QStringLiteral("(?<![a-z0-9])") + QRegularExpression::escape(n);
            if (n.size() <= 3)
                schema += QStringLiteral("(?![a-z0-9])");
            // The size is read before the append, so it is the index the new keyword is about to
            // get.
            m_iniziali[n.at(0)].append(m_parole.size());
            m_parole.append(Parola{c, n, p.trimmed(), QRegularExpression(schema)});
        }
    }
}

std::optional<PropostaCentro> MotoreProposte::proponi(const QString& testo) const
{
    const QString t = ProposteCentri::normalizza(testo);
    if (t.isEmpty())
        return std::nullopt;
    std::vector<char> trovate(size_t(m_parole.size()), 0);
    bool qualcuna = false;
    for (qsizetype p = 0; p < t.size(); ++p) {
        if (p > 0 && alfanumericoProposta(t.at(p - 1)))
            continue;
        const auto candidate = m_iniziali.constFind(t.at(p));
        if (candidate == m_iniziali.cend())
            continue;
        const QStringView resto = QStringView(t).mid(p);
        for (qsizetype k : *candidate) {
            if (trovate[size_t(k)] || !resto.startsWith(m_parole.at(k).normalizzata))
                continue;
            // The whole text is matched at an offset, not the cut-off rest, so that the
            // look-behind still sees the character before `p`; anchoring stops the expression from
            // searching further on.
            const QRegularExpressionMatch m = m_parole.at(k).espressione.match(
                t, p, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                trovate[size_t(k)] = 1;
                qualcuna = true;
            }
        }
    }
    if (!qualcuna)
        return std::nullopt;
    qsizetype migliore = -1;
    qsizetype lunghezza = 0;
    for (qsizetype k = 0; k < m_parole.size(); ++k) {
        if (!trovate[size_t(k)])
            continue;
        const qsizetype l = m_parole.at(k).normalizzata.size();
        // Among custom keywords of equal length the last in catalogue order wins, since each one
        // replaces the one before.
        if (l > lunghezza || (l == lunghezza && m_catalogo.at(m_parole.at(k).centro).personalizzato)) {
            migliore = k;
            lunghezza = l;
        }
    }
    const Parola& p = m_parole.at(migliore);
    return PropostaCentro{m_catalogo.at(p.centro), p.scritta};
}

std::shared_ptr<const MotoreProposte> MotoreProposte::per(const QList<CentroCosto>& catalogo)
{
    static std::shared_ptr<const MotoreProposte> ultimo;
    // Only the latest catalogue's engine is held here, and a changed catalogue replaces it;
    // callers still holding the old pointer keep that engine alive.
    if (!ultimo || ultimo->catalogo() != catalogo)
        ultimo = std::make_shared<const MotoreProposte>(catalogo);
    return ultimo;
}
