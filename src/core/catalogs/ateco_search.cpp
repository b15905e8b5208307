/*
 * Holds a fixed catalogue of trades and finds entries in it in two ways. cercaAteco() serves free
 * text: it compares what was typed with labels, codes and keywords and gives up to ten entries.
 * voceByAteco() serves a stored code: it looks for the same digits first and then for ever shorter
 * shared beginnings, and gives one entry or none. Both walk the one list that catalogoAteco()
 * builds, from the top down, so the order of the rows decides which results come first and which
 * entry wins a tie.
 */
#include "core/catalogs/ateco_search.h"

#include "core/rules/cifre.h"

namespace {

// Builds one catalogue row from plain literals. Label and keywords are read as UTF-8 because they
// can hold accented letters, as "caffè" does; the code, the coefficient key and the fund id are
// read as Latin-1 and must stay plain ASCII. Nothing is checked here, so a misspelt key goes into
// the catalogue as written.
AtecoVoce v(const char* etichetta, const char* codice, const char* coeffKey, CassaInps cassa, const char* parole,
            const char* fondo = nullptr)
{
    AtecoVoce e;
    e.etichetta = QString::fromUtf8(etichetta);
    e.codice = QString::fromLatin1(codice);
    e.coeffKey = QString::fromLatin1(coeffKey);
    e.cassa = cassa;
    // "nail; unghie" splits into "nail" and " unghie", and the trim removes the space that would
    // spoil the comparison. Empty pieces are not dropped, so a row must not end with ";" or hold
    // two in a row: an empty keyword is contained in any text and would make its entry match every
    // search. Keywords must be written in lower case, because cercaAteco() lowers the typed text
    // but not them.
    for (const QString& p : QString::fromUtf8(parole).split(u';'))
        e.parole << p.trimmed();
    // Without a fund the id keeps its initial value. In the catalogue the fund is given exactly on
    // the rows whose cassa is cassaProfessionale, and a new row should keep the two together.
    if (fondo)
        e.cassaProfessionaleId = QString::fromLatin1(fondo);
    return e;
}

} // namespace

const QList<AtecoVoce>& catalogoAteco()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The order of the rows matters to both searches. Two codes appear twice:
    // 86.90.30 for the psychologist and the nutritionist, 86.90.29 for the speech therapist and
    // the nurse. A lookup by code gives the upper row of each pair, so moving rows can change the
    // label, keywords and other data a stored code leads to. A new row is best placed with this in
    // mind, not simply at the end.
    static const QList<AtecoVoce> catalogo = {
        v("Estetista / centro estetico", "96.22.09", "altre_attivita", CassaInps::artigiani,
          "estetista; estetica; centro estetico; bellezza; beauty; trattamenti; benessere"),
        v("Onicotecnica / nail artist", "96.02.02", "altre_attivita", CassaInps::artigiani,
          "nail; unghie; onicotecnica; ricostruzione unghie"),
        v("Parrucchiere / barbiere", "96.02.01", "altre_attivita", CassaInps::artigiani,
          "parrucchiere; parrucchiera; barbiere; capelli; hair"),
        v("Truccatore / make-up artist", "96.02.03", "altre_attivita", CassaInps::gestioneSeparata,
          "truccatore; makeup; make-up; mua"),
        v("Tatuatore / piercing", "96.09.05", "altre_attivita", CassaInps::artigiani,
          "tatuatore; tattoo; tatuaggi; piercing"),
        v("Massaggiatore / operatore benessere", "96.04.20", "altre_attivita", CassaInps::artigiani,
          "massaggiatore; massaggi; benessere; spa; olistico"),
        v("Personal trainer / istruttore fitness", "85.51.00", "altre_attivita", CassaInps::gestioneSeparata,
          "personal trainer; istruttore; palestra; fitness; pilates; yoga"),
        v("Impresa di pulizie", "81.21.00", "altre_attivita", CassaInps::artigiani,
          "pulizie; impresa di pulizie; sanificazione; colf"),
        v("Giardiniere", "81.30.00", "altre_attivita", CassaInps::artigiani,
          "giardiniere; giardinaggio; verde; manutenzione verde"),
        v("Disinfestazione", "81.29.10", "altre_attivita", CassaInps::artigiani, "disinfestazione; derattizzazione"),
        v("Autotrasportatore merci", "49.41.00", "altre_attivita", CassaInps::artigiani,
          "autotrasporto; trasporti; camionista; padroncino"),
        v("Corriere / rider / consegne", "53.20.00", "altre_attivita", CassaInps::artigiani,
          "corriere; consegne; rider; fattorino; delivery"),
        v("Tassista / NCC", "49.32.10", "altre_attivita", CassaInps::artigiani,
          "taxi; tassista; ncc; autista; noleggio con conducente"),
        v("Traslochi", "49.42.00", "altre_attivita", CassaInps::artigiani, "traslochi; trasloco; facchinaggio"),
        v("Sarto / sartoria", "95.29.01", "altre_attivita", CassaInps::artigiani,
          "sarto; sarta; sartoria; riparazioni abiti; cucito"),
        v("Calzolaio", "95.23.00", "altre_attivita", CassaInps::artigiani, "calzolaio; riparazione scarpe"),
        v("Falegname", "16.29.20", "altre_attivita", CassaInps::artigiani, "falegname; falegnameria; mobili su misura"),
        v("Fabbro", "25.62.00", "altre_attivita", CassaInps::artigiani, "fabbro; carpenteria metallica"),
        v("Meccanico / autofficina", "45.20.10", "altre_attivita", CassaInps::artigiani,
          "meccanico; officina; autoriparazioni; gommista; carrozziere; elettrauto"),
        v("Programmatore / sviluppatore", "62.01.00", "altre_attivita", CassaInps::gestioneSeparata,
          "programmatore; sviluppatore; developer; software; informatico; app"),
        v("Consulente informatico / IT", "62.02.00", "altre_attivita", CassaInps::gestioneSeparata,
          "consulente informatico; it; sistemista; cybersecurity"),
        v("Social media manager / digital ads", "73.11.02", "altre_attivita", CassaInps::gestioneSeparata,
          "social media; social; ads; advertising; digital marketing; seo"),
        v("Copywriter / content creator", "90.03.09", "altre_attivita", CassaInps::gestioneSeparata,
          "copywriter; content; creator; blogger; youtuber; influencer; tiktoker"),
        v("Videomaker / montaggio video", "59.11.00", "altre_attivita", CassaInps::gestioneSeparata,
          "videomaker; video; riprese; montaggio; filmmaker"),
        v("Grafico / web designer", "74.10.21", "professionisti", CassaInps::gestioneSeparata,
          "grafico; graphic; designer; web design; ux; ui; logo"),
        v("Fotografo", "74.20.19", "professionisti", CassaInps::gestioneSeparata,
          "fotografo; foto; fotografia; wedding photographer"),
        v("Traduttore / interprete", "74.30.00", "professionisti", CassaInps::gestioneSeparata,
          "traduttore; traduzioni; interprete; lingue"),
        v("Consulente aziendale / marketing", "70.22.09", "professionisti", CassaInps::gestioneSeparata,
          "consulente; consulenza; marketing; business; coach; formatore aziendale"),
        v("Architetto", "71.11.00", "professionisti", CassaInps::gestioneSeparata,
          "architetto; progettista; interior design"),
        v("Ingegnere", "71.12.10", "professionisti", CassaInps::gestioneSeparata, "ingegnere; ingegneria"),
        v("Geometra", "71.12.30", "professionisti", CassaInps::gestioneSeparata, "geometra"),
        v("Avvocato", "69.10.10", "professionisti", CassaInps::gestioneSeparata, "avvocato; legale; studio legale"),
        v("Commercialista / consulente fiscale", "69.20.11", "professionisti", CassaInps::gestioneSeparata,
          "commercialista; fiscale; contabile; tributarista; consulente del lavoro"),
        v("Psicologo / psicoterapeuta", "86.90.30", "professionisti", CassaInps::gestioneSeparata,
          "psicologo; psicologa; psicoterapeuta; psicoterapia"),
        v("Fisioterapista / osteopata", "86.90.21", "professionisti", CassaInps::gestioneSeparata,
          "fisioterapista; osteopata; riabilitazione"),
        v("Nutrizionista / dietista", "86.90.30", "professionisti", CassaInps::gestioneSeparata,
          "nutrizionista; dietista; biologo nutrizionista"),
        v("Logopedista", "86.90.29", "professionisti", CassaInps::gestioneSeparata, "logopedista; logopedia"),
        v("Infermiere libero professionista", "86.90.29", "professionisti", CassaInps::gestioneSeparata,
          "infermiere; infermiera; oss; assistenza domiciliare"),
        v("Veterinario", "75.00.00", "professionisti", CassaInps::gestioneSeparata, "veterinario; veterinaria"),
        v("Dentista / odontoiatra", "86.23.00", "professionisti", CassaInps::cassaProfessionale,
          "dentista; odontoiatra", "enpam"),
        v("Medico chirurgo / specialista", "86.22.09", "professionisti", CassaInps::cassaProfessionale,
          "medico; medico chirurgo; specialista; dottore; ambulatorio; enpam", "enpam"),
        v("Odontotecnico", "32.50.20", "altre_attivita", CassaInps::artigiani, "odontotecnico; protesi dentarie"),
        v("Insegnante / ripetizioni / corsi", "85.59.90", "professionisti", CassaInps::gestioneSeparata,
          "insegnante; docente; ripetizioni; tutor; corsi; formazione; lezioni"),
        v("Idraulico / termoidraulico", "43.22.01", "costruzioni_immobiliare", CassaInps::artigiani,
          "idraulico; impianti idraulici; termoidraulico; caldaie"),
        v("Elettricista", "43.21.01", "costruzioni_immobiliare", CassaInps::artigiani,
          "elettricista; impianti elettrici; antennista; domotica"),
        v("Climatizzazione / condizionatori", "43.22.03", "costruzioni_immobiliare", CassaInps::artigiani,
          "climatizzazione; condizionatori; condizionamento; aria condizionata"),
        v("Muratore / impresa edile", "43.99.09", "costruzioni_immobiliare", CassaInps::artigiani,
          "muratore; edile; edilizia; costruzioni; ristrutturazioni; cantiere"),
        v("Imbianchino / pittore edile", "43.34.00", "costruzioni_immobiliare", CassaInps::artigiani,
          "imbianchino; pittore; tinteggiatura; verniciatura"),
        v("Piastrellista / posatore pavimenti", "43.33.00", "costruzioni_immobiliare", CassaInps::artigiani,
          "piastrellista; pavimenti; posatore; rivestimenti"),
        v("Cartongessista", "43.39.09", "costruzioni_immobiliare", CassaInps::artigiani,
          "cartongesso; cartongessista; controsoffitti"),
        v("Serramentista / infissi", "43.32.01", "costruzioni_immobiliare", CassaInps::artigiani,
          "serramentista; infissi; serramenti; finestre; porte"),
        v("Agente immobiliare", "68.31.00", "costruzioni_immobiliare", CassaInps::commercianti,
          "agente immobiliare; immobiliare; agenzia immobiliare"),
        v("Negozio / commercio al dettaglio", "47.19.10", "commercio_ristorazione", CassaInps::commercianti,
          "negozio; commercio; dettaglio; vendita; shop; boutique; abbigliamento"),
        v("E-commerce / vendita online", "47.91.10", "commercio_ristorazione", CassaInps::commercianti,
          "e-commerce; ecommerce; vendita online; dropshipping; amazon; shopify"),
        v("Ristorante / trattoria / pizzeria", "56.10.11", "commercio_ristorazione", CassaInps::commercianti,
          "ristorante; trattoria; pizzeria; ristorazione; cucina; osteria"),
        v("Bar / caffetteria / pub", "56.30.00", "commercio_ristorazione", CassaInps::commercianti,
          "bar; caffetteria; pub; birreria; caffè"),
        v("Gelateria / pasticceria", "56.10.30", "commercio_ristorazione", CassaInps::commercianti,
          "gelateria; pasticceria; gelato; dolci"),
        v("Catering / banqueting", "56.21.00", "commercio_ristorazione", CassaInps::commercianti,
          "catering; banqueting; rinfreschi"),
        v("Panificio / forno", "10.71.10", "commercio_ristorazione", CassaInps::commercianti,
          "panificio; forno; pane; panettiere"),
        v("B&B / affittacamere / casa vacanze", "55.20.51", "commercio_ristorazione", CassaInps::commercianti,
          "b&b; bed and breakfast; affittacamere; casa vacanze; airbnb; affitti brevi"),
        v("Hotel / albergo", "55.10.00", "commercio_ristorazione", CassaInps::commercianti,
          "hotel; albergo; struttura ricettiva"),
        v("Fioraio", "47.76.10", "commercio_ristorazione", CassaInps::commercianti, "fioraio; fiori; fiorista"),
        v("Ambulante (non alimentare)", "47.82.01", "ambulante_altri", CassaInps::commercianti,
          "ambulante; mercato; bancarella; mercatino"),
        v("Ambulante alimentare", "47.81.01", "commercio_ristorazione", CassaInps::commercianti,
          "ambulante alimentare; food truck; street food"),
        v("Agente / rappresentante di commercio", "46.19.02", "intermediari", CassaInps::commercianti,
          "agente di commercio; rappresentante; procacciatore; agente; enasarco"),
    };
    return catalogo;
}

// Gives copies of the matching entries in catalogue order, without ranking: a match on the label
// does not come before a match on a keyword.
QList<AtecoVoce> cercaAteco(const QString& testo)
{
    const QString q = testo.trimmed().toLower();
    // Counted after the trim, so blanks alone give nothing. An empty text would be contained in
    // every label, and a single letter in very many of them.
    if (q.size() < 2)
        return {};
    QList<AtecoVoce> out;
    for (const AtecoVoce& e : catalogoAteco()) {
        // The label is lowered here to meet the lowered query. The code is compared with its
        // points: "96.02" finds 96.02.02, 96.02.01 and 96.02.03, in that catalogue order, while
        // the same digits typed without points do not match a code here.
        bool match = e.etichetta.toLower().contains(q) || e.codice.contains(q);
        for (const QString& p : e.parole) {
            // Checked before each keyword, so an entry already found by label or code skips its
            // keywords, and the first keyword that fits ends the loop. An entry is therefore added
            // once, however many of its texts match.
            if (match)
                break;
            // Both ways: a typed sentence that holds a keyword finds the entry too.
            match = p.contains(q) || q.contains(p);
        }
        if (match) {
            out << e;
            // Tested right after adding, so the list stops at ten entries; matches further down
            // the catalogue are left out.
            if (out.size() == 10)
                break;
        }
    }
    return out;
}

// Finds the entry for a stored code, or the nearest one by leading digits. The entry can therefore
// carry a different codice from the one asked for; a caller that needs the exact code must compare
// it or keep its own.
std::optional<AtecoVoce> voceByAteco(const std::optional<QString>& codice)
{
    if (!codice)
        return std::nullopt;
    const QString digits = soloCifre(*codice);
    // Two digits are the shortest beginning tried below, so anything shorter could not be matched
    // in a meaningful way.
    if (digits.size() < 2)
        return std::nullopt;
    // The whole catalogue is searched for an equal code before any beginning is tried; otherwise a
    // row higher up that merely starts alike would win over the exact one. Both sides go through
    // soloCifre(), so the points do not affect the comparison.
    for (const AtecoVoce& e : catalogoAteco()) {
        if (soloCifre(e.codice) == digits)
            return e;
    }
    // Longest beginning first, so the closest group wins. 62.01.09 has no row of its own, but its
    // first four digits, 6201, lead to 62.01.00. For 47.99.00 the beginning 4799 finds nothing,
    // and 479 then leads to 47.91.10.
    for (int n : {4, 3, 2}) {
        // A short code skips the lengths it cannot fill: with three digits the search starts at 3.
        // Without this, left(4) would return the same three digits and repeat the search for them.
        if (digits.size() < n)
            continue;
        const QString prefix = digits.left(n);
        for (const AtecoVoce& e : catalogoAteco()) {
            // Several rows can share a beginning, and the first in the catalogue is taken: with
            // only the digits 47 to go on, the answer is the retail shop, 47.19.10, which stands
            // above the other rows of that division.
            if (soloCifre(e.codice).startsWith(prefix))
                return e;
        }
    }
    // Reached when not even the first two digits occur in the catalogue; no default trade is
    // assumed.
    return std::nullopt;
}
