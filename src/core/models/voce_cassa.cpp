/*
 * Builds the pension fund choices and the Italian texts that go with them from the rates
 * configuration. vociCassa lists the entries with their keys, and voceCassaCorrente finds the
 * current one by composing the same key again. The label and note functions describe a fund's
 * name, rates and exempt amount, sharing the two number formatters. vociAliquota and
 * aliquotaCorrente serve the choice among a fund's rates and apply the same threshold of two. No
 * state is kept between calls.
 */
#include "core/models/voce_cassa.h"

#include "core/italian_format.h"
#include "core/models/profilo_fiscale.h"

namespace {

QString trimTrailingZeros(QString s, QChar point)
{
    // Without a decimal point the zeros belong to the number: "100" must not shrink to "1".
    if (!s.contains(point))
        return s;
    while (s.endsWith(u'0'))
        s.chop(1);
    // "12.00" has become "12." by now, so the point goes too.
    if (s.endsWith(point))
        s.chop(1);
    return s;
}

std::optional<QString> nomeBreve(const RatesConfig& config, const std::optional<QString>& fondo)
{
    const std::optional<CassaProfessionale> f = config.cassaProfessionale(fondo);
    if (!f)
        return std::nullopt;
    QString nome = f->nome.trimmed();
    // Each separator cuts what the previous ones left: "Cassa Alfa – Medici (ente)" ends as "Cassa
    // Alfa". The hyphen needs spaces around it, so hyphenated names stay whole.
    for (const QString& sep :
         {QStringLiteral("—"), QStringLiteral("–"), QStringLiteral(" - "), QStringLiteral(","), QStringLiteral("(")}) {
        const qsizetype i = nome.indexOf(sep);
        // A separator at position 0 is ignored, since cutting there would leave no name.
        if (i > 0)
            nome = nome.left(i);
    }
    nome = nome.trimmed();
    return nome.isEmpty() ? std::nullopt : std::optional<QString>(nome);
}

} // namespace

QString percentualeNota(double aliquota)
{
    // The zeros are trimmed while the point is still a dot, then it becomes a comma: 0.155 gives
    // "15.50", "15.5" and finally "15,5%".
    return trimTrailingZeros(QString::number(aliquota * 100, 'f', 2), u'.').replace(u'.', u',') + u'%';
}

QString importoNota(double importo)
{
    // Trimming works on the decimal comma, so "1.500,000" becomes "1.500" and the zeros of the
    // thousands stay.
    return trimTrailingZeros(ItalianFormat::numero(importo, 3), u',');
}

QList<VoceCassa> vociCassa(const RatesConfig& config)
{
    QList<VoceCassa> voci = {
        {QStringLiteral("separata"), QStringLiteral("INPS Gestione Separata"), CassaInps::gestioneSeparata, {}},
        {QStringLiteral("artigiani"), QStringLiteral("INPS Artigiani"), CassaInps::artigiani, {}},
        {QStringLiteral("commercianti"), QStringLiteral("INPS Commercianti"), CassaInps::commercianti, {}},
    };
    // The prefix keeps a fund's key apart from the three INPS keys, whatever the fund is called.
    for (const auto& [key, fund] : config.casseProfessionali)
        voci.append({QStringLiteral("prof:") + key, fund.nome, CassaInps::cassaProfessionale, key});
    return voci;
}

VoceCassa voceCassaCorrente(const RatesConfig& config, CassaInps cassa, const std::optional<QString>& fondo)
{
    const QList<VoceCassa> voci = vociCassa(config);
    // The fund is trimmed and lowercased here but its key is not in vociCassa, so a key of
    // casseProfessionali must already be in that form to match.
    const QString wanted = cassa == CassaInps::cassaProfessionale
                               ? QStringLiteral("prof:") + fondo.value_or(QString()).trimmed().toLower()
                               : CassaInpsX::codice(cassa);
    for (const VoceCassa& v : voci) {
        if (v.chiave == wanted)
            return v;
    }
    // The three INPS entries are there even with no funds configured, so first() has an element;
    // an unknown fund falls back to Gestione Separata.
    return voci.first();
}

QString etichettaContributi(const RatesConfig& config, CassaInps cassa, const std::optional<QString>& fondo,
                            int maxCaratteri)
{
    if (cassa != CassaInps::cassaProfessionale)
        return QStringLiteral("Contributi INPS");
    if (const auto breve = nomeBreve(config, fondo)) {
        // The prefix takes 11 characters, so a limit of 24 leaves 13 for the short name; a longer
        // one drops to the generic labels.
        const QString etichetta = QStringLiteral("Contributi ") + *breve;
        if (etichetta.size() <= maxCaratteri)
            return etichetta;
    }
    // The longer label is exactly 24 characters. "Contributi" is the last resort and is returned
    // even when the limit is under its own 10.
    return maxCaratteri < 24 ? QStringLiteral("Contributi") : QStringLiteral("Contributi previdenziali");
}

QString notaCassaProfessionale(const CassaProfessionale& f)
{
    QString s = f.nome + QStringLiteral(": ") + percentualeNota(f.aliquotaPiena) + QStringLiteral(" sul reddito");
    // A ceiling of zero or less means none, and the sentence about the excess is left out; the
    // minimum below works the same way.
    if (f.massimale > 0)
        s += QStringLiteral(" fino a ") + importoNota(f.massimale) + QStringLiteral(" €, ") +
             percentualeNota(f.aliquotaOltreMassimale) + QStringLiteral(" sull'eccedenza");
    if (f.aliquote.isEmpty())
        s += QStringLiteral(". L'aliquota ridotta (") + percentualeNota(f.aliquotaRidotta) +
             QStringLiteral(") si attiva con l'interruttore \"Pensionato o altra copertura\" qui sotto.");
    else
        s += QStringLiteral(". Sotto scegli l'aliquota che ti spetta.");
    if (f.minimo > 0)
        s += QStringLiteral(" Contributo minimo ") + importoNota(f.minimo) + QStringLiteral(" €.");
    s += QStringLiteral(" Nel forfettario la base è il reddito del coefficiente, lo stesso che dichiari alla cassa "
                        "(rigo LM34): resta una stima, il conto definitivo lo fa la cassa.");
    return s;
}

QString notaFranchigiaCassa(const CassaProfessionale& f, const std::optional<QDate>& nascita, const QDate& oggi)
{
    // A negative age is kept here, unlike the profile's eta.
    const std::optional<int> eta = nascita ? std::optional<int>(anniCompiuti(*nascita, oggi)) : std::nullopt;
    const double v = f.franchigiaPer(eta);
    const QString soglia = QString::number(f.etaSoglia);
    if (!eta)
        return QStringLiteral("Serve per la franchigia già coperta dal contributo fisso di iscrizione: ") +
               importoNota(f.franchigiaGiovani) + QStringLiteral(" € sotto i ") + soglia + QStringLiteral(" anni, ") +
               importoNota(f.franchigiaAdulti) + QStringLiteral(" € sopra. Senza data uso la più bassa (") +
               importoNota(v) + QStringLiteral(" €), che è la stima più prudente.");
    // The threshold age itself belongs to the upper band: with a threshold of 35, age 34 reads
    // "sotto i 35 anni" and 35 reads "dai 35 anni in su". franchigiaPer must split at the same
    // age, or band and amount disagree.
    const QString fascia = *eta < f.etaSoglia ? QStringLiteral("sotto i ") + soglia + QStringLiteral(" anni")
                                              : QStringLiteral("dai ") + soglia + QStringLiteral(" anni in su");
    return QStringLiteral("Hai ") + QString::number(*eta) + QStringLiteral(" anni, quindi ") + fascia +
           QStringLiteral(": i primi ") + importoNota(v) +
           QStringLiteral(" € di reddito non producono contributo, perché già coperti dal contributo fisso di "
                          "iscrizione. Sotto quella soglia non versi nulla.");
}

QList<AliquotaCassa> vociAliquota(const std::optional<CassaProfessionale>& fondo)
{
    // A single rate offers nothing to choose, so the list is empty as it is without a fund.
    if (fondo && fondo->aliquote.size() >= 2)
        return fondo->aliquote;
    return {};
}

std::optional<QString> aliquotaCorrente(const std::optional<CassaProfessionale>& fondo,
                                        const std::optional<QString>& sceltaId, bool altraTutela)
{
    if (!fondo || fondo->aliquote.size() < 2)
        return std::nullopt;
    // A known choice wins over altraTutela. The dereference relies on aliquotaPerId finding
    // nothing when there is no id.
    if (fondo->aliquotaPerId(sceltaId))
        return sceltaId->trimmed();
    // The first rate marked daRichiedere is taken, so the order of the list matters; if none is
    // marked, the fund's default applies.
    if (altraTutela) {
        for (const AliquotaCassa& a : fondo->aliquote) {
            if (a.daRichiedere)
                return a.id;
        }
    }
    return fondo->aliquotaPredefinitaId();
}
