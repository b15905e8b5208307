/*
 * Turns the loosely typed invoice payload into a FatturaPa and derives from it the summaries,
 * total, stamp duty and payment terms. Reading does not stop at a bad field: Lettore adds a
 * message to `illeggibili`, a fallback takes its place, and whoever uses the result has to look at
 * that list. The derived methods work on the normalized fields that FatturaPa::da leaves, such as
 * trimmed text and upper-case codes.
 */
#include "localbackend/functions/fatturapa_payload.h"

#include "core/models/totali_fattura.h"
#include "core/money.h"
#include "core/rules/bollo.h"

namespace {

// Reads typed fields out of a map. An absent or null field silently gives the fallback, while one
// of the wrong type also leaves a message naming it. The message list is held by reference, so it
// must outlive the reader.
class Lettore
{
public:
    explicit Lettore(QStringList& illeggibili) : m_illeggibili(illeggibili) {}

    QString testo(const ValueMap& map, QStringView key, const QString& nome)
    {
        const Value* v = map.find(key);
        if (!v || v->isNull())
            return {};
        if (!v->isString()) {
            m_illeggibili << QStringLiteral("%1 non è un testo.").arg(nome);
            return {};
        }
        return v->toString().trimmed();
    }

    // Numbers are not parsed from text: "22" as a string is reported and replaced by
    // `predefinito`, whereas a numeric 0 is kept as 0.
    double numero(const ValueMap& map, QStringView key, double predefinito, const QString& nome)
    {
        const Value* v = map.find(key);
        if (!v || v->isNull())
            return predefinito;
        if (!v->isNumber()) {
            m_illeggibili << QStringLiteral("%1 non è un numero.").arg(nome);
            return predefinito;
        }
        return v->toDouble();
    }

    ValueMap mappa(const ValueMap& map, QStringView key, const QString& nome, bool* presente = nullptr)
    {
        const Value* v = map.find(key);
        // True only for a real map, even an empty one, so the caller can tell a missing section
        // from one whose fields are blank.
        if (presente)
            *presente = v && v->isMap();
        if (!v || v->isNull())
            return {};
        if (!v->isMap())
            m_illeggibili << QStringLiteral("%1 non è leggibile.").arg(nome);
        return v->toMap();
    }

    ValueList lista(const ValueMap& map, QStringView key, const QString& nome)
    {
        const Value* v = map.find(key);
        if (!v || v->isNull())
            return {};
        if (!v->isList())
            m_illeggibili << QStringLiteral("%1 non è un elenco.").arg(nome);
        return v->toList();
    }

    // Also works on an empty map, giving a party with blank fields apart from the two defaults
    // below. `chi` starts each message, so the same fault in the seller and in the customer can be
    // told apart.
    SoggettoFatturaPa soggetto(const ValueMap& m, const QString& chi)
    {
        SoggettoFatturaPa s;
        s.denominazione = testo(m, u"denominazione", chi + QStringLiteral(": la denominazione"));
        s.piva = testo(m, u"piva", chi + QStringLiteral(": la partita IVA"));
        s.codiceFiscale = testo(m, u"codiceFiscale", chi + QStringLiteral(": il codice fiscale")).toUpper();
        s.regimeFiscale = testo(m, u"regimeFiscale", chi + QStringLiteral(": il regime fiscale")).toUpper();
        s.indirizzo = testo(m, u"indirizzo", chi + QStringLiteral(": l'indirizzo"));
        s.cap = testo(m, u"cap", chi + QStringLiteral(": il CAP"));
        s.comune = testo(m, u"comune", chi + QStringLiteral(": il comune"));
        s.provincia = testo(m, u"provincia", chi + QStringLiteral(": la provincia")).toUpper();
        s.nazione = testo(m, u"nazione", chi + QStringLiteral(": la nazione")).toUpper();
        if (s.nazione.isEmpty())
            s.nazione = QStringLiteral("IT");
        s.codiceDestinatario =
            testo(m, u"codiceDestinatario", chi + QStringLiteral(": il codice destinatario")).toUpper();
        if (s.codiceDestinatario.isEmpty())
            s.codiceDestinatario = QStringLiteral("0000000");
        s.pec = testo(m, u"pec", chi + QStringLiteral(": la PEC"));
        return s;
    }

private:
    QStringList& m_illeggibili;
};

} // namespace

FatturaPa FatturaPa::da(const ValueMap& payload)
{
    FatturaPa f;
    // The reader writes straight into the invoice being built, so the messages travel with the
    // returned value.
    Lettore l(f.illeggibili);
    f.tipoDocumento = l.testo(payload, u"tipoDocumento", QStringLiteral("Il tipo di documento")).toUpper();
    if (f.tipoDocumento.isEmpty())
        f.tipoDocumento = QStringLiteral("TD01");
    f.divisa = l.testo(payload, u"divisa", QStringLiteral("La divisa")).toUpper();
    if (f.divisa.isEmpty())
        f.divisa = QStringLiteral("EUR");
    f.data = l.testo(payload, u"data", QStringLiteral("La data"));
    f.numero = l.testo(payload, u"numero", QStringLiteral("Il numero"));
    f.note = l.testo(payload, u"note", QStringLiteral("La causale"));

    // A missing seller still comes out with the default country and recipient code, so
    // `conCedente` is what records whether the section was there.
    f.cedente = l.soggetto(l.mappa(payload, u"cedente", QStringLiteral("Il cedente"), &f.conCedente),
                           QStringLiteral("Cedente"));
    f.cessionario = l.soggetto(l.mappa(payload, u"cessionario", QStringLiteral("Il cliente")),
                               QStringLiteral("Cliente"));

    const ValueList righe = l.lista(payload, u"righe", QStringLiteral("Le righe"));
    for (qsizetype i = 0; i < righe.size(); ++i) {
        // Names count from 1 and follow the position in the payload. If the second of three lines
        // is skipped as unreadable, the third is still called "Riga 3" although it lands second in
        // `righe`.
        const QString nome = QStringLiteral("Riga %1").arg(i + 1);
        if (!righe[i].isMap()) {
            f.illeggibili << QStringLiteral("%1 non è leggibile.").arg(nome);
            continue;
        }
        const ValueMap m = righe[i].toMap();
        RigaFattura r;
        r.descrizione = l.testo(m, u"descrizione", nome + QStringLiteral(": la descrizione"));
        // Blank code and nature stay unset rather than becoming empty strings.
        if (const QString codice = l.testo(m, u"codice", nome + QStringLiteral(": il codice")); !codice.isEmpty())
            r.codice = codice;
        if (const QString natura = l.testo(m, u"natura", nome + QStringLiteral(": la natura")); !natura.isEmpty())
            r.natura = natura.toUpper();
        // A line that gives only a price of 100 is read as quantity 1 at 22 per cent. An exempt
        // line therefore has to state its rate of 0 explicitly.
        r.quantita = l.numero(m, u"quantita", 1, nome + QStringLiteral(": la quantità"));
        r.prezzoUnitario = l.numero(m, u"prezzoUnitario", 0, nome + QStringLiteral(": il prezzo"));
        r.aliquota = l.numero(m, u"aliquota", 22, nome + QStringLiteral(": l'aliquota"));
        f.righe << r;
    }

    const ValueMap pagamento = l.mappa(payload, u"pagamento", QStringLiteral("Il pagamento"));
    f.modalita = l.testo(pagamento, u"modalita", QStringLiteral("Il modo di pagamento"));
    f.condizioni = l.testo(pagamento, u"condizioni", QStringLiteral("Le condizioni di pagamento")).toUpper();
    f.iban = l.testo(pagamento, u"iban", QStringLiteral("L'IBAN"));
    f.beneficiario = l.testo(pagamento, u"beneficiario", QStringLiteral("Il beneficiario"));
    // Read without Lettore, so a value of the wrong type leaves no message here.
    f.senzaDatiPagamento = pagamento.value(u"senzaDatiPagamento").toBool();
    const ValueList rate = l.lista(pagamento, u"rate", QStringLiteral("Le rate"));
    for (qsizetype i = 0; i < rate.size(); ++i) {
        const QString nome = QStringLiteral("Rata %1").arg(i + 1);
        if (!rate[i].isMap()) {
            f.illeggibili << QStringLiteral("%1 non è leggibile.").arg(nome);
            continue;
        }
        const ValueMap m = rate[i].toMap();
        // Braces evaluate their items left to right, so a due date's message comes before the
        // amount's.
        f.rate << RataFatturaPa{l.testo(m, u"scadenza", nome + QStringLiteral(": la scadenza")),
                                l.numero(m, u"importo", 0, nome + QStringLiteral(": l'importo"))};
    }

    const ValueMap collegata = l.mappa(payload, u"fatturaCollegata", QStringLiteral("La fattura collegata"),
                                       &f.conFatturaCollegata);
    f.collegataNumero = l.testo(collegata, u"numero", QStringLiteral("Il numero della fattura collegata"));
    f.collegataData = l.testo(collegata, u"data", QStringLiteral("La data della fattura collegata"));

    // Only a real boolean sets the choice. Otherwise it stays unset, and bolloVirtuale decides by
    // the rule.
    if (payload.value(u"bollo").isBool())
        f.bollo = payload.value(u"bollo").toBool();
    return f;
}

// Groups the lines by rate and nature, in the order each pair first appears.
QList<RiepilogoFatturaPa> FatturaPa::riepiloghi() const
{
    QList<RiepilogoFatturaPa> out;
    for (const RigaFattura& r : righe) {
        // Nature separates groups only at rate 0. On a taxed line it is ignored, so two lines at
        // 22 with different natures share one summary.
        const QString natura = r.aliquota == 0 ? r.natura.value_or(QString()) : QString();
        auto it = std::find_if(out.begin(), out.end(), [&](const RiepilogoFatturaPa& x) {
            return x.aliquota == r.aliquota && x.natura == natura;
        });
        if (it == out.end())
            it = out.insert(out.end(), RiepilogoFatturaPa{r.aliquota, natura, 0, 0});
        // Sums stay unrounded until all lines are in, so rounding happens once per group and not
        // at each addition.
        it->imponibile += r.imponibile();
    }
    for (RiepilogoFatturaPa& x : out) {
        x.imponibile = Money::roundCents(x.imponibile);
        // The tax comes from the taxable amount already rounded above: a sum of 10.014 becomes
        // 10.01, and at 22 per cent 2.2022 becomes 2.20. Swapping the two steps could shift the
        // tax by a cent.
        x.imposta = Money::roundCents(x.imponibile * x.aliquota / 100);
    }
    return out;
}

double FatturaPa::totale() const
{
    return TotaliFattura::da(righe).totale();
}

// An explicit choice wins in both directions: false suppresses the stamp duty even where
// bolloDovuto would ask for it.
bool FatturaPa::bolloVirtuale() const
{
    return bollo ? *bollo : bolloDovuto(righe, cedente.regimeFiscale);
}

// The comparison is case-sensitive, since the payment method is trimmed but, unlike the terms, not
// put in upper case.
bool FatturaPa::conDatiPagamento() const
{
    return !senzaDatiPagamento && modalita != u"stornato" && !modalita.isEmpty();
}

// Any value other than the three codes falls back to the number of instalments read: none or one
// gives TP02, two or more TP01. Instalments skipped as unreadable do not count.
QString FatturaPa::condizioniPagamento() const
{
    if (condizioni == u"TP01" || condizioni == u"TP02" || condizioni == u"TP03")
        return condizioni;
    return rate.size() >= 2 ? QStringLiteral("TP01") : QStringLiteral("TP02");
}
