#include "core/readers/fattura_xml_reader.h"

#include "core/readers/envelope_readers.h"
#include "core/readers/xml_tree.h"
#include "core/models/totali_fattura.h"
#include "core/money.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>

namespace fatturaxml {
namespace {

// The cut runs on the text or, before any decoding, on the file's bytes: the
// names it looks for are ASCII, and every byte below 0x80 stands for the same
// character once decoded, so both give the same places.
char16_t unit(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t unit(QByteArrayView text, qsizetype i)
{
    return uchar(text[i]);
}

constexpr char kRootName[] = "FatturaElettronica";
constexpr qsizetype kRootSize = sizeof kRootName - 1;

// The four blanks XML allows between a tag's name and what follows it.
bool isXmlBlank(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
}

bool isWordChar(char16_t u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

template <typename View> bool hasAt(View text, qsizetype at, const char* ascii, qsizetype size)
{
    if (at < 0 || text.size() - at < size)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        if (unit(text, at + i) != char16_t(uchar(ascii[i])))
            return false;
    }
    return true;
}

// The library's searches, which skip ahead, rather than a test at every place.
qsizetype indexOfRoot(QStringView text, qsizetype from)
{
    return text.indexOf(QLatin1StringView(kRootName, kRootSize), from);
}

qsizetype indexOfRoot(QByteArrayView text, qsizetype from)
{
    return text.indexOf(QByteArrayView(kRootName, kRootSize), from);
}

qsizetype lastIndexOfRoot(QStringView text, qsizetype from)
{
    return text.lastIndexOf(QLatin1StringView(kRootName, kRootSize), from);
}

qsizetype lastIndexOfRoot(QByteArrayView text, qsizetype from)
{
    return text.lastIndexOf(QByteArrayView(kRootName, kRootSize), from);
}

// Where the "<" or "</" of a tag ends before `name` at `at`, with an optional
// "prefix:" between; -1 when the name is not the tag's.
template <typename View> qsizetype tagStart(View text, qsizetype at, bool closing)
{
    qsizetype p = at;
    if (p > 0 && unit(text, p - 1) == u':') {
        qsizetype q = p - 1;
        while (q > 0 && isWordChar(unit(text, q - 1)))
            --q;
        if (q == p - 1)
            return -1;
        p = q;
    }
    if (closing) {
        if (p >= 2 && unit(text, p - 1) == u'/' && unit(text, p - 2) == u'<')
            return p - 2;
        return -1;
    }
    return (p >= 1 && unit(text, p - 1) == u'<') ? p - 1 : -1;
}

// "<!DOCTYPE" or "<!ENTITY" anywhere in the text, found through its few "!"
// in one quick pass rather than two searches for the words.
template <typename View> bool declaresDtd(View text)
{
    for (qsizetype at = text.indexOf('!'); at >= 0; at = text.indexOf('!', at + 1)) {
        if (at > 0 && unit(text, at - 1) == u'<' &&
            (hasAt(text, at + 1, "DOCTYPE", 7) || hasAt(text, at + 1, "ENTITY", 6)))
            return true;
    }
    return false;
}

struct Range
{
    qsizetype begin = 0;
    qsizetype size = 0;
};

// From the first opening tag of the root to the end of its last closing tag.
template <typename View> std::optional<Range> cutRange(View text)
{
    // The cut would drop a DOCTYPE before the root; a file that declares one is refused whole.
    if (declaresDtd(text))
        return std::nullopt;
    qsizetype open = -1;
    for (qsizetype at = indexOfRoot(text, 0); at >= 0; at = indexOfRoot(text, at + 1)) {
        const qsizetype after = at + kRootSize;
        if (after >= text.size() || (!isXmlBlank(unit(text, after)) && unit(text, after) != u'>'))
            continue;
        if ((open = tagStart(text, at, false)) >= 0)
            break;
    }
    if (open < 0)
        return std::nullopt;
    // An opening tag was found, so the search starts at 0 or later (a negative start counts from the end).
    for (qsizetype at = lastIndexOfRoot(text, text.size() - kRootSize - 1); at >= 0;
         at = at > 0 ? lastIndexOfRoot(text, at - 1) : -1) {
        // An end tag may hold blanks before its ">".
        qsizetype close = at + kRootSize;
        while (close < text.size() && isXmlBlank(unit(text, close)))
            ++close;
        if (close >= text.size() || unit(text, close) != u'>')
            continue;
        const qsizetype start = tagStart(text, at, true);
        if (start < 0)
            continue;
        const qsizetype end = close + 1;
        if (end <= open)
            return std::nullopt;
        return Range{open, end - open};
    }
    return std::nullopt;
}

qsizetype digits(QStringView t, qsizetype& i, qsizetype n)
{
    const qsizetype start = i;
    while (i < n && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    return i - start;
}

// [+-]?(digits[.digits?] | .digits)([eE][+-]?digits)?, by hand: a regular
// expression per number was most of the time spent on a long invoice.
bool isDecimal(QStringView t)
{
    qsizetype n = t.size();
    // As a regular expression's "$" would, allow one final line feed.
    if (n > 0 && t[n - 1] == u'\n')
        --n;
    qsizetype i = 0;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const qsizetype whole = digits(t, i, n);
    qsizetype fraction = 0;
    if (i < n && t[i] == u'.') {
        ++i;
        fraction = digits(t, i, n);
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (digits(t, i, n) == 0)
            return false;
    }
    return i == n;
}

// An amount of at most 15 digits: both the digits as a whole number and the
// power of ten are exact doubles, so one division rounds correctly, as a full
// decimal conversion would.
std::optional<double> exactDecimal(QByteArrayView ascii)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::int64_t whole = 0;
    int digits = 0;
    int fraction = -1;
    for (const char c : ascii) {
        if (c == '.') {
            fraction = 0;
            continue;
        }
        if (c == '-')
            continue;
        if (++digits > 15)
            return std::nullopt;
        whole = whole * 10 + (c - '0');
        if (fraction >= 0)
            ++fraction;
    }
    const double v = double(whole) / kPowers[std::max(fraction, 0)];
    return ascii.startsWith('-') ? -v : v;
}

// Digits, one point or comma and a leading minus, as invoices write amounts,
// through from_chars: it rounds as QString::toDouble does at a fraction of the
// cost. Anything else (exponent, plus sign, final line feed) is left to Qt.
std::optional<double> plainDecimal(QStringView t)
{
    char ascii[40];
    if (t.isEmpty() || t.size() > qsizetype(sizeof ascii))
        return std::nullopt;
    bool point = false;
    bool digit = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digit = true;
            ascii[i] = char(c);
        } else if ((c == u'.' || c == u',') && !point) {
            point = true;
            ascii[i] = '.';
        } else if (c == u'-' && i == 0) {
            ascii[i] = '-';
        } else {
            return std::nullopt;
        }
    }
    if (!digit)
        return std::nullopt;
    if (const auto v = exactDecimal(QByteArrayView(ascii, t.size())))
        return v;
    double v = 0;
    const auto [end, error] = std::from_chars(ascii, ascii + t.size(), v);
    if (error != std::errc() || end != ascii + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> toNum(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (const auto v = plainDecimal(text))
        return v;
    QString t = text.toString();
    t.replace(u',', u'.');
    if (!isDecimal(t))
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A number read straight from the tree's text: no copy of the text on the way.
std::optional<double> numberOf(const XmlTree& doc, int element, QStringView name = {})
{
    QString joined;
    const auto t = doc.textView(element, name, joined);
    return t ? toNum(*t) : std::nullopt;
}

// Tries a payload's bytes: the signed content of an envelope first (chunked
// content reads whole that way), then the bytes themselves through the cut.
std::optional<QString> fromContent(const QByteArray& bytes)
{
    // Cut first, then decode only the document: no copy of the whole text.
    const auto cut = [](QByteArrayView b) -> std::optional<QString> {
        const auto range = cutRange(b);
        if (!range)
            return std::nullopt;
        return EnvelopeReaders::decodeXmlText(b, range->begin, range->size);
    };
    if (const auto inner = EnvelopeReaders::signedContent(bytes)) {
        if (auto xml = cut(*inner))
            return xml;
    } else if (const auto opened = EnvelopeReaders::cmsContent(bytes)) {
        if (auto xml = cut(*opened))
            return xml;
    }
    return cut(bytes);
}

void insertText(ValueMap& m, const QString& key, const std::optional<QString>& text)
{
    if (text)
        m.append(key, *text);
}

QString denominazione(const XmlTree& doc, int subject)
{
    const int anagrafica = doc.firstAnywhere(subject, u"Anagrafica");
    if (anagrafica == XmlTree::kNone)
        return {};
    if (const auto d = doc.text(anagrafica, u"Denominazione"))
        return *d;
    QStringList parts;
    if (const auto nome = doc.text(anagrafica, u"Nome"))
        parts.append(*nome);
    if (const auto cognome = doc.text(anagrafica, u"Cognome"))
        parts.append(*cognome);
    return parts.join(u' ');
}

ValueMap soggettoMap(const XmlTree& doc, int subject, const std::optional<QString>& codiceDestinatario = {},
                     const std::optional<QString>& pec = {})
{
    ValueMap m;
    if (subject == XmlTree::kNone)
        return m;
    const int sede = doc.first(subject, u"Sede");
    m.append(QStringLiteral("denominazione"), denominazione(doc, subject));
    insertText(m, QStringLiteral("piva"), doc.text(doc.firstAnywhere(subject, u"IdFiscaleIVA"), u"IdCodice"));
    insertText(m, QStringLiteral("codiceFiscale"), doc.text(subject, u"CodiceFiscale"));
    m.append(QStringLiteral("indirizzo"), doc.text(sede, u"Indirizzo").value_or(QString()));
    m.append(QStringLiteral("cap"), doc.text(sede, u"CAP").value_or(QString()));
    m.append(QStringLiteral("comune"), doc.text(sede, u"Comune").value_or(QString()));
    insertText(m, QStringLiteral("provincia"), doc.text(sede, u"Provincia"));
    m.append(QStringLiteral("nazione"), doc.text(sede, u"Nazione").value_or(QStringLiteral("IT")));
    insertText(m, QStringLiteral("regimeFiscale"), doc.text(subject, u"RegimeFiscale"));
    insertText(m, QStringLiteral("codiceDestinatario"), codiceDestinatario);
    insertText(m, QStringLiteral("pec"), pec);
    return m;
}

// What a row reads, looked up together: a row is walked once, not once a name.
enum Campo {
    Descrizione,
    Quantita,
    PrezzoUnitario,
    PrezzoTotale,
    AliquotaIVA,
    CodiceArticolo,
    Natura,
    RiferimentoNormativo
};
constexpr QStringView kCampiRiga[] = {u"Descrizione", u"Quantita",       u"PrezzoUnitario", u"PrezzoTotale",
                                      u"AliquotaIVA", u"CodiceArticolo", u"Natura",         u"RiferimentoNormativo"};

ValueList righeDaBody(const XmlTree& doc, int body)
{
    const QList<int> lines = doc.all(body, u"DettaglioLinee");
    ValueList rows;
    rows.reserve(lines.size());
    int campi[std::size(kCampiRiga)];
    for (int line : lines) {
        doc.firstOfEach(line, kCampiRiga, campi);
        double quantita = numberOf(doc, campi[Quantita]).value_or(1);
        double prezzo = numberOf(doc, campi[PrezzoUnitario]).value_or(0);
        // A discount or surcharge shows as one unit at the row's net total.
        if (const auto totale = numberOf(doc, campi[PrezzoTotale]);
            totale && std::fabs(quantita * prezzo - *totale) > 0.02) {
            quantita = 1;
            prezzo = *totale;
        }
        ValueMap row;
        row.reserve(7);
        row.append(QStringLiteral("descrizione"), doc.text(campi[Descrizione]).value_or(QString()));
        row.append(QStringLiteral("quantita"), quantita);
        row.append(QStringLiteral("prezzoUnitario"), prezzo);
        row.append(QStringLiteral("aliquota"), numberOf(doc, campi[AliquotaIVA]).value_or(0));
        insertText(row, QStringLiteral("codice"), doc.text(campi[CodiceArticolo], u"CodiceValore"));
        insertText(row, QStringLiteral("natura"), doc.text(campi[Natura]));
        insertText(row, QStringLiteral("riferimentoNormativo"), doc.text(campi[RiferimentoNormativo]));
        rows.append(std::move(row));
    }
    return rows;
}

ValueMap pagamentoDaBody(const XmlTree& doc, int body)
{
    ValueMap m;
    const QList<int> dettagli = doc.all(body, u"DettaglioPagamento");
    if (dettagli.isEmpty())
        return m;
    const int first = dettagli.first();
    insertText(m, QStringLiteral("modalita"), doc.text(first, u"ModalitaPagamento"));
    insertText(m, QStringLiteral("iban"), doc.text(first, u"IBAN"));
    insertText(m, QStringLiteral("beneficiario"), doc.text(first, u"Beneficiario"));
    ValueList rate;
    for (int d : dettagli) {
        ValueMap rata;
        if (const auto scadenza = doc.text(d, u"DataScadenzaPagamento"))
            rata.append(QStringLiteral("scadenza"), scadenza->left(10));
        if (const auto importo = numberOf(doc, d, u"ImportoPagamento"))
            rata.append(QStringLiteral("importo"), *importo);
        if (!rata.isEmpty())
            rate.append(std::move(rata));
    }
    if (!rate.isEmpty())
        m.append(QStringLiteral("rate"), rate);
    return m;
}

// The sum of a number under every element of that name in the body; nothing when none has one.
std::optional<double> somma(const XmlTree& doc, int body, QStringView elemento, QStringView campo)
{
    std::optional<double> totale;
    for (int e : doc.all(body, elemento)) {
        if (const auto v = numberOf(doc, e, campo))
            totale = totale.value_or(0) + *v;
    }
    return totale;
}

// What the document asks to be paid: its payment amounts when it states them;
// else its total less the withholding, taken once: a declared total that is
// already the gross less the withholding is the net itself.
double nettoAPagare(const std::optional<double>& daPagare, double totale, double lordo,
                    const std::optional<double>& arrotondamento, double ritenuta)
{
    if (daPagare)
        return Money::roundCents(*daPagare);
    const double giaNetto = Money::roundCents(lordo + arrotondamento.value_or(0) - ritenuta);
    if (std::fabs(totale - giaNetto) < 0.005)
        return giaNetto;
    return Money::roundCents(totale - ritenuta);
}

// The document's own totals: what it declares where it declares it, else what
// its rows, fund contributions and rounding make; beside them the rows' own
// total, so a difference between the two is told rather than lost.
ValueMap totaliDaBody(const XmlTree& doc, int body, int generali, const ValueList& righe)
{
    QList<RigaFattura> daPayload;
    daPayload.reserve(righe.size());
    for (const Value& v : righe) {
        const ValueMap& r = v.toMap();
        RigaFattura riga;
        riga.quantita = r.value(u"quantita").toDouble(1);
        riga.prezzoUnitario = r.value(u"prezzoUnitario").toDouble(0);
        riga.aliquota = r.value(u"aliquota").toDouble(0);
        daPayload.append(std::move(riga));
    }
    const TotaliFattura daRighe = TotaliFattura::da(daPayload);
    const auto riepilogoImponibile = somma(doc, body, u"DatiRiepilogo", u"ImponibileImporto");
    const auto riepilogoImposta = somma(doc, body, u"DatiRiepilogo", u"Imposta");
    const auto cassa = somma(doc, body, u"DatiCassaPrevidenziale", u"ImportoContributoCassa");
    const auto ritenuta = somma(doc, body, u"DatiRitenuta", u"ImportoRitenuta");
    const auto bollo = numberOf(doc, doc.first(generali, u"DatiBollo"), u"ImportoBollo");
    const auto arrotondamento = numberOf(doc, doc.first(generali, u"Arrotondamento"));
    const auto dichiarato = numberOf(doc, doc.first(generali, u"ImportoTotaleDocumento"));
    const auto daPagare = somma(doc, body, u"DettaglioPagamento", u"ImportoPagamento");

    double imponibile = daRighe.imponibile;
    double iva = daRighe.iva;
    if (riepilogoImponibile || riepilogoImposta) {
        imponibile = riepilogoImponibile.value_or(0);
        iva = riepilogoImposta.value_or(0);
    } else {
        // Without summary blocks, each contribution bears the VAT of its own rate.
        for (int c : doc.all(body, u"DatiCassaPrevidenziale")) {
            const double importo = numberOf(doc, c, u"ImportoContributoCassa").value_or(0);
            imponibile += importo;
            iva += Money::roundCents(importo * numberOf(doc, c, u"AliquotaIVA").value_or(0) / 100.0);
        }
    }
    // Each contribution with the VAT of its own rate: what it adds to the rows' total.
    double cassaConIva = 0;
    for (int c : doc.all(body, u"DatiCassaPrevidenziale")) {
        const double importo = numberOf(doc, c, u"ImportoContributoCassa").value_or(0);
        cassaConIva += importo + Money::roundCents(importo * numberOf(doc, c, u"AliquotaIVA").value_or(0) / 100.0);
    }
    imponibile = Money::roundCents(imponibile);
    iva = Money::roundCents(iva);
    const double totale = dichiarato ? Money::roundCents(*dichiarato)
                                     : Money::roundCents(imponibile + iva + arrotondamento.value_or(0));
    ValueMap m;
    m.append(QStringLiteral("imponibile"), imponibile);
    m.append(QStringLiteral("iva"), iva);
    if (cassa)
        m.append(QStringLiteral("contributoCassa"), Money::roundCents(*cassa));
    if (arrotondamento)
        m.append(QStringLiteral("arrotondamento"), Money::roundCents(*arrotondamento));
    if (bollo)
        m.append(QStringLiteral("importoBollo"), Money::roundCents(*bollo));
    m.append(QStringLiteral("totale"), totale);
    m.append(QStringLiteral("totaleDichiarato"), dichiarato.has_value());
    if (ritenuta) {
        m.append(QStringLiteral("ritenuta"), Money::roundCents(*ritenuta));
        m.append(QStringLiteral("nettoAPagare"),
                 nettoAPagare(daPagare, totale, imponibile + iva, arrotondamento, *ritenuta));
    }
    m.append(QStringLiteral("totaleRighe"), daRighe.totale());
    // A gap that is exactly the fund contributions and their VAT is what they are, not a difference.
    const double d = Money::roundCents(totale - daRighe.totale());
    const bool soloCassa = cassa && std::fabs(d - Money::roundCents(cassaConIva)) < 0.005;
    if (std::fabs(d) >= 0.005 && !soloCassa)
        m.append(QStringLiteral("differenza"), d);
    return m;
}

} // namespace
} // namespace fatturaxml

FatturaXmlReader& FatturaXmlReader::instance()
{
    static FatturaXmlReader service;
    return service;
}

std::optional<QString> FatturaXmlReader::xmlDaBytes(const QByteArray& bytes) const
{
    return estraiXml(bytes);
}

std::optional<QString> FatturaXmlReader::estraiXml(const QByteArray& bytes)
{
    if (auto xml = fatturaxml::fromContent(bytes))
        return xml;
    if (const auto decoded = EnvelopeReaders::base64Compact(QByteArrayView(bytes))) {
        if (auto xml = fatturaxml::fromContent(*decoded))
            return xml;
    }
    if (const auto armoured = EnvelopeReaders::pemContent(bytes)) {
        if (auto xml = fatturaxml::fromContent(*armoured))
            return xml;
    }
    if (bytes.size() >= 5 && bytes.startsWith("PK")) {
        // Entries are only decoded and cut: an entry that is base64 or an archive is not opened.
        std::optional<QString> found;
        EnvelopeReaders::zipFiles(bytes, [&found](const QByteArray& file) {
            found = fatturaxml::fromContent(file);
            return found.has_value();
        });
        return found;
    }
    return std::nullopt;
}

QString FatturaXmlReader::motivoIlleggibile(const QByteArray& bytes)
{
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("Il file è vuoto.");
    if (bytes.size() >= 5 && bytes.startsWith("PK")) {
        const EnvelopeReaders::ZipLettura zip = EnvelopeReaders::zipFiles(bytes,
                                                                          [](const QByteArray&) { return false; });
        if (zip.esito == EnvelopeReaders::ZipEsito::Illeggibile)
            return QStringLiteral("L'archivio ZIP è danneggiato e non si apre.");
        if (zip.scartate > 0)
            return QStringLiteral(
                "L'archivio ZIP non contiene una fattura leggibile: le voci troppo grandi, danneggiate "
                "o che sono a loro volta archivi non le apro.");
        return QStringLiteral("L'archivio ZIP non contiene una fattura elettronica.");
    }
    // What the file may carry once its wrappers are off, looked at only to say why it is refused.
    QList<QByteArray> contenuti{bytes};
    bool busta = uchar(bytes.at(0)) == 0x30 || bytes.contains("-----BEGIN ");
    for (const auto& decoded :
         {EnvelopeReaders::base64Compact(QByteArrayView(bytes)), EnvelopeReaders::pemContent(bytes)}) {
        if (decoded && !decoded->isEmpty()) {
            contenuti.append(*decoded);
            busta = busta || uchar(decoded->at(0)) == 0x30;
        }
    }
    for (qsizetype i = 0, n = contenuti.size(); i < n; ++i) {
        if (const auto inner = EnvelopeReaders::cmsContent(contenuti.at(i)))
            contenuti.append(*inner);
    }
    for (const QByteArray& c : contenuti) {
        if (c.contains("FatturaElettronicaSemplificata"))
            return QStringLiteral("È una fattura semplificata, che non so ancora mostrare in anteprima.");
        if (fatturaxml::declaresDtd(QByteArrayView(c)))
            return QStringLiteral("Il file dichiara un DOCTYPE o delle entità, che per sicurezza non leggo.");
    }
    if (busta)
        return QStringLiteral("La busta firmata (.p7m) è danneggiata: non riesco a estrarne la fattura.");
    return QStringLiteral("Il file non contiene una fattura elettronica.");
}

LetturaFattura FatturaXmlReader::leggi(const QByteArray& bytes) const
{
    LetturaFattura out;
    out.xml = estraiXml(bytes);
    if (!out.xml) {
        out.motivo = motivoIlleggibile(bytes);
        return out;
    }
    const auto doc = XmlTree::parse(*out.xml);
    if (!doc) {
        out.motivo = QStringLiteral("L'XML della fattura è malformato e non si può leggere.");
        return out;
    }
    try {
        QList<FatturaXml> bodies = parseFattura(*doc);
        if (bodies.isEmpty())
            out.motivo = QStringLiteral("La fattura non contiene nessun documento.");
        else
            out.payload = std::move(bodies.first().payload);
    } catch (const FatturaXmlError& e) {
        QString m = e.message();
        if (!m.isEmpty())
            m[0] = m.at(0).toUpper();
        out.motivo = m;
    }
    return out;
}

std::optional<QString> FatturaXmlReader::ritagliaFattura(const QString& text)
{
    const auto range = fatturaxml::cutRange(QStringView(text));
    if (!range)
        return std::nullopt;
    return text.mid(range->begin, range->size);
}

std::optional<ValueMap> FatturaXmlReader::payloadDaXml(const QString& xml) const
{
    const auto cut = ritagliaFattura(xml);
    const auto doc = XmlTree::parse(cut.value_or(xml));
    if (!doc)
        return std::nullopt;
    try {
        QList<FatturaXml> bodies = parseFattura(*doc);
        if (bodies.isEmpty())
            return std::nullopt;
        return std::move(bodies.first().payload);
    } catch (const FatturaXmlError&) {
        return std::nullopt;
    }
}

QList<FatturaXml> FatturaXmlReader::parseFattura(const XmlTree& doc)
{
    const int root = doc.root();
    if (root == XmlTree::kNone)
        throw FatturaXmlError(QStringLiteral("documento senza elementi"));
    const int header = doc.first(root, u"FatturaElettronicaHeader");
    const int trasmissione = doc.first(header, u"DatiTrasmissione");
    const ValueMap cedente = fatturaxml::soggettoMap(doc, doc.first(header, u"CedentePrestatore"));
    const ValueMap cessionario = fatturaxml::soggettoMap(doc, doc.first(header, u"CessionarioCommittente"),
                                                         doc.text(trasmissione, u"CodiceDestinatario"),
                                                         doc.text(trasmissione, u"PECDestinatario"));
    QList<FatturaXml> out;
    for (int body : doc.all(root, u"FatturaElettronicaBody")) {
        const int generali = doc.firstAnywhere(body, u"DatiGeneraliDocumento");
        const auto numero = doc.text(generali, u"Numero");
        const QString numeroTesto = numero.value_or(QStringLiteral("senza numero"));
        const auto dataTesto = doc.text(generali, u"Data");
        const auto data = parseData(dataTesto);
        if (!data) {
            throw FatturaXmlError(QStringLiteral("documento ") + numeroTesto +
                                  QStringLiteral(" con data illeggibile (\"") + dataTesto.value_or(QString()) +
                                  QStringLiteral("\"): non lo importo."));
        }
        const auto tipo = doc.text(generali, u"TipoDocumento");
        if (!tipo) {
            throw FatturaXmlError(QStringLiteral("documento ") + numeroTesto +
                                  QStringLiteral(" senza TipoDocumento (TD01, TD04…): non lo importo, perché se fosse "
                                                 "una nota di credito sommerebbe invece di sottrarre."));
        }
        QStringList causali;
        for (int c : doc.all(body, u"Causale")) {
            const QString t = doc.innerText(c).trimmed();
            if (!t.isEmpty())
                causali.append(t);
        }
        ValueMap p;
        p.append(QStringLiteral("numero"), numero.value_or(QString()));
        p.append(QStringLiteral("data"), data->toString(Qt::ISODate));
        p.append(QStringLiteral("tipoDocumento"), tipo->toUpper());
        p.append(QStringLiteral("cedente"), cedente);
        p.append(QStringLiteral("cessionario"), cessionario);
        p.append(QStringLiteral("righe"), fatturaxml::righeDaBody(doc, body));
        p.append(QStringLiteral("bollo"), doc.text(generali, u"BolloVirtuale").value_or(QString()).toUpper() == u"SI");
        if (ValueMap pagamento = fatturaxml::pagamentoDaBody(doc, body); !pagamento.isEmpty())
            p.append(QStringLiteral("pagamento"), std::move(pagamento));
        if (!causali.isEmpty())
            p.append(QStringLiteral("note"), causali.join(u'\n'));
        p.append(QStringLiteral("totali"), fatturaxml::totaliDaBody(doc, body, generali, p.value(u"righe").toList()));
        out.append({std::move(p)});
    }
    return out;
}

std::optional<double> FatturaXmlReader::toNum(const std::optional<QString>& text)
{
    return text ? fatturaxml::toNum(*text) : std::nullopt;
}

std::optional<QDate> FatturaXmlReader::parseData(const std::optional<QString>& text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!text)
        return std::nullopt;
    const QString t = text->left(10);
    if (!re.match(t).hasMatch())
        return std::nullopt;
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}
