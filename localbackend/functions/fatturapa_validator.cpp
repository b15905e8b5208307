/*
 * Checks a parsed invoice and returns its faults as Italian sentences, or an empty list when it
 * finds none. erroriFatturaPa starts from the faults noted while the payload was read, then walks
 * the document fields, the parties, the rows, the linked invoice and the payment, all through one
 * Verifica whose list grows in that order. A fault does not stop the checks that follow. Several
 * limits mirror what the writer does with the same field, so the two have to change together.
 */
#include "localbackend/functions/fatturapa_validator.h"

#include "core/money.h"
#include "core/rules/iban_check.h"
#include "core/rules/identificativi_fiscali.h"
#include "localbackend/functions/fatturapa_payload.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

const QSet<QString>& tipiDocumento()
{
    static const QSet<QString> t = {"TD01", "TD02", "TD03", "TD04", "TD05", "TD06", "TD16", "TD17", "TD18", "TD19",
                                    "TD20", "TD21", "TD22", "TD23", "TD24", "TD25", "TD26", "TD27", "TD28"};
    return t;
}

const QSet<QString>& regimi()
{
    static const QSet<QString> r = {"RF01", "RF02", "RF04", "RF05", "RF06", "RF07", "RF08", "RF09", "RF10",
                                    "RF11", "RF12", "RF13", "RF14", "RF15", "RF16", "RF17", "RF18", "RF19"};
    return r;
}

// The generic N2, N3 and N6 are in the schema but the SdI has refused them since 2021.
const QSet<QString>& nature()
{
    static const QSet<QString> n = {"N1",   "N2.1", "N2.2", "N3.1", "N3.2", "N3.3", "N3.4", "N3.5", "N3.6", "N4", "N5",
                                    "N6.1", "N6.2", "N6.3", "N6.4", "N6.5", "N6.6", "N6.7", "N6.8", "N6.9", "N7"};
    return n;
}

// Takes MP01 to MP23, so MP00 and MP24 fail, plus one word that is no MP code. An empty value
// would fail, so the caller skips it.
bool modalitaNota(const QString& m)
{
    static const QRegularExpression re(QStringLiteral("^MP(0[1-9]|1[0-9]|2[0-3])$"));
    return m == u"stornato" || re.match(m).hasMatch();
}

// The group around the pattern makes both anchors hold for every alternative: a|b unwrapped would
// mean ^a or b$. The pattern is the cache key and entries are not dropped, so pass fixed patterns,
// not ones built from invoice data.
bool combacia(const QString& pattern, const QString& text)
{
    // Compiled once per thread: every invoice checks the same few patterns, and compiling one costs
    // far more than matching it.
    thread_local QHash<QString, QRegularExpression> compilate;
    auto re = compilate.constFind(pattern);
    if (re == compilate.constEnd())
        re = compilate.insert(pattern, QRegularExpression(QStringLiteral("^(?:%1)$").arg(pattern)));
    return re->match(text).hasMatch();
}

// The pattern fixes the shape and QDate the calendar: 2024-02-30 has the right shape but is no
// day. Empty text fails, so callers with an optional date test for that first.
bool dataIso(const QString& text)
{
    if (!combacia(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}"), text))
        return false;
    const QDate d = QDate::fromString(text, Qt::ISODate);
    return d.isValid() && d.year() >= 1970;
}

// The first character the format does not take: outside Latin-1 (or ASCII for
// codes), or a control character XML cannot hold.
std::optional<char32_t> carattereNonAmmesso(const QString& text, bool soloAscii)
{
    const char32_t limite = soloAscii ? 0x7e : 0xff;
    // Read as UCS-4 so that an emoji, two QChars in the string, is found and reported as one
    // character.
    for (char32_t c : text.toUcs4()) {
        // Tab, line feed and carriage return are the control characters let through. U+007F to
        // U+009F are refused although they lie under the Latin-1 limit.
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c > limite) || (c >= 0x7f && c < 0xa0))
            return c;
    }
    return std::nullopt;
}

QString nomeCarattere(char32_t c)
{
    if (c < 0x20)
        return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("«%1»").arg(QString::fromUcs4(&c, 1));
}

// A company's tax code is its VAT number; a person's ends with a check letter
// the SdI's register would not match when wrong.
bool codiceFiscaleConControllo(const QString& codice)
{
    if (codice.size() == 11)
        return IdentificativiFiscali::partitaIvaValida(codice);
    // Has to come before the sum: the loop reads 15 characters and the last line a sixteenth, and
    // anything but a digit or a capital would index outside the table.
    if (!IdentificativiFiscali::codiceFiscaleValido(codice))
        return false;
    static const int dispari[26] = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                                    20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    int somma = 0;
    for (int i = 0; i < 15; ++i) {
        const QChar c = codice[i];
        const int v = c.isDigit() ? c.digitValue() : c.unicode() - 'A';
        // i counts from 0, so an even i is an odd position of the code and goes through the table,
        // while the others add their plain value. A leading R has value 17 and adds 8.
        somma += i % 2 == 0 ? dispari[v] : v;
    }
    // The remainder names the letter: a sum of 83 leaves 5, so the code has to end in F.
    return codice[15].unicode() == 'A' + somma % 26;
}

// Collects the faults of one invoice. The checks append to errori and return nothing, so the order
// in which they are called is the order of the sentences.
class Verifica
{
public:
    QStringList errori;

    void errore(const QString& e) { errori << e; }

    // Mandatory text of at most `massimo` characters.
    void testo(const QString& valore, const QString& cosa, qsizetype massimo, bool obbligatorio = true,
               bool soloAscii = false)
    {
        if (valore.isEmpty()) {
            if (obbligatorio)
                errore(QStringLiteral("%1: manca.").arg(cosa));
            return;
        }
        if (valore.size() > massimo)
            errore(QStringLiteral("%1: supera i %2 caratteri ammessi.").arg(cosa).arg(massimo));
        if (const auto c = carattereNonAmmesso(valore, soloAscii))
            errore(QStringLiteral("%1: contiene il carattere %2, che il formato FatturaPA non ammette.")
                       .arg(cosa, nomeCarattere(*c)));
    }

    void soggetto(const SoggettoFatturaPa& s, const QString& chi, bool cedente)
    {
        testo(s.denominazione, chi + QStringLiteral(", denominazione"), 80);
        identita(s, chi, cedente);
        if (cedente && !regimi().contains(s.regimeFiscale))
            errore(s.regimeFiscale.isEmpty()
                       ? QStringLiteral("%1: manca il regime fiscale.").arg(chi)
                       : QStringLiteral("%1: il regime fiscale %2 non esiste.").arg(chi, s.regimeFiscale));
        testo(s.indirizzo, chi + QStringLiteral(", indirizzo"), 60);
        testo(s.comune, chi + QStringLiteral(", comune"), 60);
        if (!combacia(QStringLiteral("[A-Z]{2}"), s.nazione))
            errore(QStringLiteral("%1: la nazione %2 non è un codice di paese di due lettere.").arg(chi, s.nazione));
        // Postcode and province abroad are not judged: the writer leaves the province out and puts
        // 00000 for a postcode that is not five digits. estero() is true for anything but IT, so
        // an empty country ends here too.
        if (s.estero())
            return;
        if (!combacia(QStringLiteral("[0-9]{5}"), s.cap))
            errore(s.cap.isEmpty() ? QStringLiteral("%1: manca il CAP.").arg(chi)
                                   : QStringLiteral("%1: il CAP %2 deve avere 5 cifre.").arg(chi, s.cap));
        if (!s.provincia.isEmpty() && !combacia(QStringLiteral("[A-Z]{2}"), s.provincia))
            errore(QStringLiteral("%1: la provincia %2 deve essere la sigla di due lettere.").arg(chi, s.provincia));
    }

    void identita(const SoggettoFatturaPa& s, const QString& chi, bool cedente)
    {
        if (s.estero()) {
            // Judged without its country prefix, as the writer puts it out: DE123456789 counts as
            // 123456789, and a bare DE as missing.
            const QString id = idEstero(s);
            if (id.isEmpty())
                errore(QStringLiteral("%1: manca l'identificativo IVA del paese %2.").arg(chi, s.nazione));
            else if (!combacia(QStringLiteral("[A-Za-z0-9]{1,28}"), id))
                errore(QStringLiteral("%1: l'identificativo IVA %2 può avere solo lettere e cifre, al più 28.")
                           .arg(chi, s.piva));
            return;
        }
        // The issuer needs a VAT number even with a tax code; an Italian customer gets by with
        // either.
        if (s.piva.isEmpty() && (cedente || s.codiceFiscale.isEmpty()))
            errore(cedente ? QStringLiteral("%1: manca la partita IVA.").arg(chi)
                           : QStringLiteral("%1: servono la partita IVA o il codice fiscale.").arg(chi));
        if (!s.piva.isEmpty()) {
            if (!combacia(QStringLiteral("[0-9]{11}"), s.piva))
                errore(QStringLiteral("%1: la partita IVA %2 deve avere 11 cifre.").arg(chi, s.piva));
            else if (!IdentificativiFiscali::partitaIvaValida(s.piva))
                errore(
                    QStringLiteral("%1: la partita IVA %2 non è valida (cifra di controllo errata).").arg(chi, s.piva));
        }
        if (!s.codiceFiscale.isEmpty() && !codiceFiscaleConControllo(s.codiceFiscale))
            errore(QStringLiteral("%1: il codice fiscale %2 non è valido.").arg(chi, s.codiceFiscale));
    }

    void destinatario(const SoggettoFatturaPa& c)
    {
        if (c.estero())
            return;
        if (!combacia(QStringLiteral("[A-Z0-9]{7}"), c.codiceDestinatario))
            errore(QStringLiteral("Cliente: il codice destinatario %1 deve avere 7 lettere o cifre.")
                       .arg(c.codiceDestinatario));
        // The schema's dot-atom form on both sides of the "@".
        static const QRegularExpression email(
            QStringLiteral("^X+(\\.X+)*@X+(\\.X+)*$").replace(u'X', QStringLiteral("[!#-'*+/-9=?A-Z^-~\\-]")));
        // The PEC is judged only beside the code 0000000, the one case in which the writer puts it
        // out. Two dots in a row fail the pattern, as does a dot next to the "@".
        if (c.codiceDestinatario == u"0000000" && !c.pec.isEmpty() &&
            (c.pec.size() > 256 || !email.match(c.pec).hasMatch()))
            errore(QStringLiteral("Cliente: la PEC %1 non è un indirizzo valido.").arg(c.pec));
    }

    void riga(const RigaFattura& r, int n)
    {
        const QString nome = QStringLiteral("Riga %1").arg(n);
        const QString natura = r.natura.value_or(QString());
        testo(r.descrizione, nome + QStringLiteral(", descrizione"), 1000);
        testo(r.codice.value_or(QString()), nome + QStringLiteral(", codice articolo"), 35, false);
        // NaN fails every comparison, so without isfinite it would slip through the range tests.
        if (!std::isfinite(r.quantita) || r.quantita < 0 || r.quantita >= 1e12)
            errore(QStringLiteral("%1: la quantità deve essere un numero non negativo.").arg(nome));
        // The price may be negative, unlike the quantity. The product has its own bound: 1e6
        // pieces at 1e6 each pass singly but make 1e12.
        if (!std::isfinite(r.prezzoUnitario) || std::abs(r.prezzoUnitario) >= 1e11 ||
            std::abs(r.quantita * r.prezzoUnitario) >= 1e11)
            errore(QStringLiteral("%1: il prezzo è fuori misura.").arg(nome));
        // Two decimals at most, as many as the writer puts out: 22.5 gives 2250 and passes, 22.555
        // gives 2255.5 and fails. The margin absorbs the binary error of the multiplication.
        const double centesimi = r.aliquota * 100;
        if (!std::isfinite(r.aliquota) || r.aliquota < 0 || r.aliquota > 100 ||
            std::abs(centesimi - std::round(centesimi)) > 1e-6)
            errore(QStringLiteral("%1: l'aliquota IVA %2 non è valida.").arg(nome).arg(r.aliquota));
        // One sentence per row at most, for the first case that applies. An unknown nature is
        // reported as such whatever the rate; N4 with rate 22 reaches the last case.
        if (r.aliquota == 0 && natura.isEmpty())
            errore(QStringLiteral("%1: IVA 0 senza la natura dell'operazione (es. N2.2).").arg(nome));
        else if (!natura.isEmpty() && !nature().contains(natura))
            errore(QStringLiteral("%1: la natura %2 non esiste.").arg(nome, natura));
        else if (!natura.isEmpty() && r.aliquota != 0)
            errore(QStringLiteral("%1: la natura %2 si indica solo con IVA 0.").arg(nome, natura));
    }

    void pagamento(const FatturaPa& f)
    {
        // Tested before the early return, so a wrong method is reported even on a document without
        // a payment block.
        if (!f.modalita.isEmpty() && !modalitaNota(f.modalita))
            errore(QStringLiteral("Pagamento: il modo %1 non esiste.").arg(f.modalita));
        if (!f.conDatiPagamento())
            return;
        // A difference means that condizioniPagamento() put another condition in place of the
        // payload's. An empty one is left to that method.
        if (!f.condizioni.isEmpty() && f.condizioniPagamento() != f.condizioni)
            errore(QStringLiteral("Pagamento: le condizioni %1 non esistono.").arg(f.condizioni));
        if (!f.iban.isEmpty()) {
            // The pattern is reached when IbanCheck has no complaint. It asks the normalised form
            // for 15 to 34 characters: 4 at the start and 11 to 30 after them.
            if (const auto e = IbanCheck::errore(f.iban))
                errore(QStringLiteral("Pagamento: %1").arg(*e));
            else if (!combacia(QStringLiteral("[A-Z]{2}[0-9]{2}[A-Z0-9]{11,30}"), IbanCheck::normalizza(f.iban)))
                errore(QStringLiteral("Pagamento: l'IBAN %1 è troppo corto per la fattura elettronica.").arg(f.iban));
        }
        testo(f.beneficiario, QStringLiteral("Pagamento, beneficiario"), 200, false);
        double somma = 0;
        for (qsizetype i = 0; i < f.rate.size(); ++i) {
            const RataFatturaPa& r = f.rate[i];
            if (!r.scadenza.isEmpty() && !dataIso(r.scadenza))
                errore(QStringLiteral("Rata %1: la scadenza %2 non è una data.").arg(i + 1).arg(r.scadenza));
            // An amount out of range stays out of the sum: one NaN would make the comparison below
            // false and hide a mismatch.
            if (!std::isfinite(r.importo) || std::abs(r.importo) >= 1e11)
                errore(QStringLiteral("Rata %1: l'importo è fuori misura.").arg(i + 1));
            else
                somma += r.importo;
        }
        const double totale = f.totale();
        // Skipped without instalments, where the writer makes one of the whole total, and without
        // rows, which the caller has already reported. The sum is rounded to cents so that binary
        // residue does not count: 33.33 + 33.33 + 33.34 agrees with 100.00.
        if (!f.rate.isEmpty() && !f.righe.isEmpty() &&
            std::abs(Money::roundCents(somma) - totale) >= Money::kZeroTolerance)
            errore(QStringLiteral("Pagamento: le rate sommano %1 euro ma il totale della fattura è %2 euro.")
                       .arg(QString::number(Money::roundCents(somma), 'f', 2), QString::number(totale, 'f', 2)));
    }

    static QString idEstero(const SoggettoFatturaPa& s)
    {
        QString id = s.piva;
        if (id.startsWith(s.nazione, Qt::CaseInsensitive))
            id = id.mid(s.nazione.size());
        return id;
    }
};

} // namespace

QStringList erroriFatturaPa(const FatturaPa& f)
{
    Verifica v;
    // Faults found while reading come first. Their values were read as absent, so a missing-value
    // sentence can follow for the same field.
    v.errori = f.illeggibili;
    if (!tipiDocumento().contains(f.tipoDocumento))
        v.errore(QStringLiteral("Il tipo di documento %1 non esiste.").arg(f.tipoDocumento));
    if (!combacia(QStringLiteral("[A-Z]{3}"), f.divisa))
        v.errore(QStringLiteral("La divisa %1 non è un codice di tre lettere.").arg(f.divisa));
    if (!dataIso(f.data))
        v.errore(f.data.isEmpty() ? QStringLiteral("Manca la data del documento.")
                                  : QStringLiteral("La data %1 non è una data valida (AAAA-MM-GG).").arg(f.data));
    v.testo(f.numero, QStringLiteral("Numero del documento"), 20, true, true);
    if (!f.numero.isEmpty() && !combacia(QStringLiteral(".*[0-9].*"), f.numero))
        v.errore(QStringLiteral("Il numero del documento deve contenere almeno una cifra."));
    // No length limit: the writer splits the text over as many Causale elements as it needs.
    v.testo(f.note, QStringLiteral("Causale"), std::numeric_limits<qsizetype>::max(), false);

    if (!f.conCedente)
        v.errore(QStringLiteral("Mancano i dati di chi emette la fattura."));
    else
        v.soggetto(f.cedente, QStringLiteral("Cedente"), true);
    v.soggetto(f.cessionario, QStringLiteral("Cliente"), false);
    v.destinatario(f.cessionario);

    if (f.righe.isEmpty())
        v.errore(QStringLiteral("La fattura deve avere almeno una riga."));
    if (f.righe.size() > 9999)
        v.errore(QStringLiteral("La fattura ha più di 9999 righe."));
    for (qsizetype i = 0; i < f.righe.size(); ++i)
        v.riga(f.righe[i], int(i + 1));

    // Only TD04 requires the linked number; on other types it is checked when given.
    if (f.tipoDocumento == u"TD04" && f.collegataNumero.isEmpty())
        v.errore(QStringLiteral("Nota di credito: manca il numero della fattura che storna."));
    v.testo(f.collegataNumero, QStringLiteral("Numero della fattura collegata"), 20, false, true);
    if (!f.collegataData.isEmpty() && !dataIso(f.collegataData))
        v.errore(QStringLiteral("La data della fattura collegata %1 non è una data.").arg(f.collegataData));
    v.pagamento(f);
    return v.errori;
}
