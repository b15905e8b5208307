/*
 * Decides which built-in billable activities a profile may invoice, and deduces them from the data
 * of a company record. The record is walked recursively, and texts whose key looks like an
 * activity code or a description are gathered in one Raccolta that is passed by reference through
 * the walk. They then go to deduci, which compares code digits with the catalogue prefixes and
 * turns to keywords for entries that no code has selected. The resulting ids have the form of the
 * marked ids taken by the selection and invoice checks, where an empty list means no restriction.
 */
#include "core/catalogs/oggetto_sociale.h"

#include "core/rules/cifre.h"

#include <QRegularExpression>
#include <QSet>

namespace OggettoSocialeService {
namespace {

// Trimming lets the catalogue be written as "62.01; 62.10" and still give "62.01" and "62.10". An
// empty text gives one empty piece, which deduci has to skip.
QStringList split(const char* list)
{
    QStringList out;
    for (const QString& s : QString::fromUtf8(list).split(u';'))
        out << s.trimmed();
    return out;
}

// The arguments fill AttivitaFatturabile by position, so they must follow its field order. The
// first four are all strings, and swapping two of them would still compile.
AttivitaFatturabile voce(const char* id, const char* nome, const char* ateco, const char* settore, const char* prefissi,
                         const char* parole)
{
    return {QString::fromUtf8(id),      QString::fromUtf8(nome), QString::fromUtf8(ateco),
            QString::fromUtf8(settore), split(prefissi),         split(parole)};
}

struct Raccolta
{
    QStringList campi;
    // Holds the same paths as campi for a quick repeat test, while campi keeps the order found.
    // The two must be filled together.
    QSet<QString> campiVisti;
    QStringList ateco;
    QStringList descrizioni;
};

// Handles one plain value. Its path is recorded even when the value is null or blank, so campi
// shows which fields were received, not which were filled in.
void registraFoglia(Raccolta& r, const QString& path, const QString& chiave, const Value& v)
{
    // Elements of one list share a path such as "sedi[].ateco", so without this test ten elements
    // would record it ten times.
    if (!r.campiVisti.contains(path)) {
        r.campiVisti.insert(path);
        r.campi << path;
    }
    const QString testo = v.isNull() ? QString() : v.textForm().trimmed();
    if (testo.isEmpty())
        return;
    // The words below are matched inside the flattened key, so "codiceATECO" is found through
    // "ateco" and "Attività" through "attivit".
    const QString k = piatto(chiave);
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* w : words) {
            if (k.contains(QLatin1String(w)))
                return true;
        }
        return false;
    };
    // A code field often carries its description too, so the text goes to both lists and can match
    // by digits or by keyword. This test comes first: a key like "descrizioneAteco" counts as a
    // code field.
    if (has({"ateco", "nace", "classificazione", "classification"})) {
        r.ateco << testo;
        r.descrizioni << testo;
    } else if (has({"attivit", "activit", "oggetto", "descrizione", "description", "settore", "sector"})) {
        r.descrizioni << testo;
    }
}

constexpr int kMaxDepth = 6;
// Compared before entering a container. Plain values of a map already being walked are still
// recorded, so campi can grow past this number.
constexpr int kMaxCampi = 201;

void cammina(Raccolta& r, const Value& v, const QString& path, int depth);

// Plain values are recorded at the current level; containers go back to cammina one level deeper.
// The two functions call each other, hence the declaration above.
void visita(Raccolta& r, const QString& chiave, const Value& v, const QString& path, int depth)
{
    if (v.isMap() || v.isList()) {
        // Nested containers: at most 6 levels below the top, and none once 201 paths are recorded.
        if (depth + 1 > kMaxDepth || r.campi.size() >= kMaxCampi)
            return;
        cammina(r, v, path, depth + 1);
        return;
    }
    registraFoglia(r, path, chiave, v);
}

// Builds the paths: keys are joined by dots and list elements add "[]". For {"sedi": [{"ateco":
// "62.01"}]} the leaf path is "sedi[].ateco", with the list at depth 1 and its map at depth 2, so
// a list of maps uses up two levels.
void cammina(Raccolta& r, const Value& v, const QString& path, int depth)
{
    if (v.isMap()) {
        for (const auto& [key, child] : v.toMap())
            visita(r, key, child, path.isEmpty() ? key : path + u'.' + key, depth);
    } else if (v.isList()) {
        const QString elemPath = path + QStringLiteral("[]");
        for (const Value& child : v.toList()) {
            if (child.isMap() || child.isList())
                visita(r, QString(), child, elemPath, depth);
            // plain list elements carry no key: ignored
        }
    }
}

} // namespace

// Built on the first call and shared afterwards by reference. The order of the entries is the
// order of the results of the functions below. Prefixes may overlap between entries: a code
// 46.50.30 fits both "46.5" and "46.50.3" and selects two activities.
const QList<AttivitaFatturabile>& catalogoCompleto()
{
    static const QList<AttivitaFatturabile> catalogo = {
        voce("software_produzione", "Produzione software e app", "62.01", "Informatica", "62.01; 62.10; 58.21; 58.29",
             "software; produzione di programmi; sviluppo di applicazioni; app per smartphone"),
        voce("it_consulenza", "Consulenza informatica e servizi IT", "62.20.10", "Informatica",
             "62.02; 62.03; 62.20; 63.11; 63.10",
             "consulenza informatica; servizi informatici; assistenza informatica; sistemi informatici; "
             "elaborazione dati"),
        voce("pagamenti_elettronici", "Sistemi di pagamento elettronici: gestione e assistenza", "62.09", "Informatica",
             "62.09; 62.90; 66.19",
             "pagamenti elettronici; sistemi di pagamento; moneta elettronica; terminali di pagamento"),
        voce("commercio_elettronica", "Commercio computer, programmi e apparecchiature elettroniche", "46.51",
             "Commercio", "46.5; 47.4",
             "commercio di computer; apparecchiature informatiche; apparecchiature elettroniche; hardware"),
        voce("ecommerce", "Commercio al dettaglio via internet (e-commerce)", "47.91.10", "Commercio", "47.91",
             "e-commerce; ecommerce; commercio elettronico; vendita online; via internet"),
        voce("veicoli_commercio", "Commercio autoveicoli e beni mobili registrati", "45.11", "Commercio",
             "45.1; 47.81; 46.71; 46.18.4", "autoveicol; commercio di auto; autosalone"),
        voce("vending_vendita", "Vendita beni (alimentari e non) tramite distributori automatici", "47.11.02",
             "Vending", "47.99; 47.11.02", "distributori automatici; vending"),
        voce("vending_macchine", "Commercio, manutenzione e riparazione di distributori automatici", "33.12", "Vending",
             "33.12; 46.66; 46.50.3",
             "manutenzione di distributori; riparazione di distributori; installazione di distributori"),
        voce("immobili", "Compravendita, locazione, costruzione e ristrutturazione immobili", "68.10", "Immobiliare",
             "68; 41.2; 41.0", "immobil; compravendita di fabbricati; locazione di fabbricati"),
        voce("musica_produzione", "Produzione, registrazione ed edizione musicale (etichetta discografica)", "59.20",
             "Musica", "59.20", "edizione musical; produzione musical; registrazione musical; discografic"),
        voce("musica_management", "Management artisti, organizzazione concerti ed eventi", "90.01", "Musica",
             "90.0; 90.20; 90.39; 74.99.93; 82.30",
             "management di artisti; organizzazione di concerti; organizzazione di eventi; rappresentazioni "
             "artistiche"),
        voce("estetica_servizi", "Servizi estetici, cura del corpo, centri benessere e SPA", "96.22", "Estetica",
             "96.21; 96.22; 96.23; 96.02; 96.04",
             "estetic; bellezza; trattamenti; cura del corpo; centro benessere; centri benessere; parrucchier"),
        voce("tatuaggi", "Tatuaggi e piercing", "96.09", "Estetica", "96.09; 96.99.91", "tatuagg; piercing"),
        voce("cosmetici_vendita", "Vendita cosmetici e prodotti per la cura della persona", "47.75", "Estetica",
             "47.75", "cosmetic; profumeria"),
        voce("formazione", "Corsi di formazione, workshop e seminari", "85.59", "Formazione", "85.5; 85.6",
             "formazione; corsi di; workshop; seminari; docenza"),
    };
    return catalogo;
}

// Going through the catalogue rather than the marked ids gives catalogue order, drops unknown ids
// and ignores repeats. An empty list gives an empty result here, unlike in attivitaSelezionabili.
QList<AttivitaFatturabile> attivitaAmmesse(const QStringList& marcate)
{
    QList<AttivitaFatturabile> out;
    for (const AttivitaFatturabile& a : catalogoCompleto()) {
        if (marcate.contains(a.id))
            out << a;
    }
    return out;
}

// No marked activity means no restriction, the same rule that verifica applies. A list holding
// nothing but unknown ids is not empty and leaves no choice.
QList<AttivitaFatturabile> attivitaSelezionabili(const QStringList& marcate)
{
    return marcate.isEmpty() ? catalogoCompleto() : attivitaAmmesse(marcate);
}

std::optional<AttivitaFatturabile> attivitaById(const QString& id)
{
    for (const AttivitaFatturabile& a : catalogoCompleto()) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

// The default result has ok set and no message. With marked ids present, an id outside them is
// refused even if the catalogue does not know it; the message then leaves out the quoted name.
EsitoFatturabilita verifica(const QString& attivitaId, const QStringList& marcate)
{
    if (marcate.isEmpty() || marcate.contains(attivitaId))
        return {};
    QString msg = QStringLiteral("Non puoi emettere questa fattura: l'attività");
    if (const auto a = attivitaById(attivitaId))
        msg += QStringLiteral(" \"") + a->nome + u'"';
    msg += QStringLiteral(" non rientra nel tuo oggetto sociale. Per fatturarla devi prima ampliare l'oggetto "
                          "sociale e/o gli ATECO in Camera di Commercio (col tuo commercialista).");
    return {false, msg};
}

QString piatto(const QString& s)
{
    // The two strings are read in parallel by index: "è" is at position 4 and becomes the "e" at
    // position 4. They must keep the same length, or the lookup would run past the end of the
    // second.
    static const QString from = QStringLiteral("àáâäèéêëìíîïòóôöùúûüç");
    static const QString to = QStringLiteral("aaaaeeeeiiiioooouuuuc");
    // Lowering comes first because the table lists lower-case letters; "À" becomes "à" and then
    // "a".
    QString out = s.toLower();
    for (QChar& ch : out) {
        const qsizetype i = from.indexOf(ch);
        if (i >= 0)
            ch = to.at(i);
    }
    return out;
}

// Accents must be folded before the replacement, or "attività" would lose its last letter to a
// blank. "E-Commerce" becomes "e commerce", so catalogue keywords and received texts meet in one
// form.
QString testoPiatto(const QString& s)
{
    static const QRegularExpression altri(QStringLiteral("[^a-z0-9]+"));
    return piatto(s).replace(altri, QStringLiteral(" ")).trimmed();
}

// Codes have precedence over words for each activity, and an activity is added at most once, in
// catalogue order.
DeduzioneOggettoSociale deduci(const QStringList& campi, const QStringList& testiAteco, const QStringList& descrizioni)
{
    DeduzioneOggettoSociale d;
    d.campiRicevuti = campi;

    // Two digits, then up to three groups of one or two digits with an optional dot or hyphen
    // before each. It takes "62", "62.01", "6201" and "62.20.10" whole, also from the middle of a
    // longer text.
    static const QRegularExpression codice(QStringLiteral("\\d{2}(?:[.\\-]?\\d{1,2}){0,3}"));
    QStringList codici;
    for (const QString& testo : testiAteco) {
        auto it = codice.globalMatch(testo);
        while (it.hasNext()) {
            const QString written = it.next().captured(0);
            const QString digits = soloCifre(written);
            if (digits.size() < 2)
                continue;
            // Repeats are judged on digits here and on the written form below: "62.01" and "6201"
            // are one code to compare but two entries in codiciLetti.
            if (!codici.contains(digits))
                codici << digits;
            if (!d.codiciLetti.contains(written))
                d.codiciLetti << written;
        }
    }

    QStringList piatte;
    for (const QString& t : descrizioni)
        piatte << testoPiatto(t);
    // The flattened texts can't contain a semicolon, so this separator stops a keyword from
    // matching across two of them, such as "centro" ending one and "benessere" starting the next.
    const QString descrizione = piatte.join(QStringLiteral(" ; "));

    for (const AttivitaFatturabile& a : catalogoCompleto()) {
        bool perCodice = false;
        for (const QString& p : a.prefissi) {
            const QString pd = soloCifre(p);
            // Every code starts with an empty text, so an empty prefix would select the activity
            // for any code.
            if (pd.isEmpty())
                continue;
            for (const QString& c : codici) {
                // The received code must be as long as the prefix or longer: 62.01.00 gives
                // "620100" and fits "6201", while a bare "62" does not.
                if (c.startsWith(pd))
                    perCodice = true;
            }
        }
        if (perCodice) {
            d.ids << a.id;
            continue;
        }
        if (descrizione.isEmpty())
            continue;
        for (const QString& parola : a.parole) {
            const QString pp = testoPiatto(parola);
            // Keywords match anywhere in the text, so the stem "immobil" covers both "immobili"
            // and "immobiliare". The empty test is needed because any text contains the empty one.
            if (!pp.isEmpty() && descrizione.contains(pp)) {
                d.ids << a.id;
                // Set as soon as one activity comes from words, even if others came from codes.
                d.daDescrizione = true;
                break;
            }
        }
    }
    return d;
}

// Starts the walk with an empty path, so top-level keys get no leading dot, and at depth 0, from
// which the nesting limit counts.
DeduzioneOggettoSociale deduciDaVisura(const ValueMap& dati)
{
    Raccolta r;
    cammina(r, Value(dati), QString(), 0);
    return deduci(r.campi, r.ateco, r.descrizioni);
}

} // namespace OggettoSocialeService
