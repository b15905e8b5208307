/*
 * Provides the cost centres, both the fixed built-in catalogue and the custom ones kept as maps.
 * Built-in centres are created once in code and shared by reference, while custom ones are rebuilt
 * from their stored map and marked as custom on the way in and out. Lookup by id works on whatever
 * list the caller passes, so built-in and custom centres can be searched alike. The keywords are
 * just carried here as data; no text is compared with them.
 */
#include "core/contabilita/centro_costo.h"

namespace {

// Leaves personalizzato at its default of false, which is what tells a built-in centre from one
// read by fromMap. The texts go through fromUtf8, so accented letters in a name or keyword would
// survive as long as the source is UTF-8.
CentroCosto centroPredefinito(const char* id, const char* nome, std::initializer_list<const char*> parole)
{
    CentroCosto c;
    c.id = QString::fromUtf8(id);
    c.nome = QString::fromUtf8(nome);
    for (const char* p : parole)
        c.parole.append(QString::fromUtf8(p));
    return c;
}

// The position in this list is the order that predefiniti hands out, so inserting or moving an
// entry changes it for callers. The ids are what diId looks for: after renaming one, a reference
// that holds the old id finds nothing. Names can change without that effect. Keywords are written
// in lower case and without accents, as in "connettivita" and "caffe", and some are stems such as
// "carburant" or "spedizion" that leave the ending open; new ones should keep to that form. The
// last entry, "altro", has no keywords at all.
QList<CentroCosto> catalogoPredefinito()
{
    return {
        centroPredefinito("utenze_energia", "Utenze Energia",
                          {"enel", "e-distribuzione", "a2a", "hera", "iren", "edison", "sorgenia", "acea", "illumia",
                           "energia elettrica", "fornitura elettrica", "luce", "servizio elettrico"}),
        centroPredefinito("utenze_telefoniche", "Utenze Telefoniche",
                          {"tim", "telecom", "vodafone", "wind", "windtre", "iliad", "fastweb", "ho mobile",
                           "poste mobile", "linea telefonica", "fibra", "adsl", "connettivita", "telefonia"}),
        centroPredefinito("utenze_riscaldamento", "Utenze Riscaldamento",
                          {"gas naturale", "metano", "riscaldamento", "gasolio riscaldamento", "teleriscaldamento",
                           "caldaia", "pellet", "gpl"}),
        centroPredefinito("carburante", "Carburante",
                          {"carburant", "rifornimento", "benzina", "distributore", "q8", "tamoil", "esso", "ip", "agip",
                           "eni station", "api", "keropetrol", "pompa"}),
        centroPredefinito("servizi_aziendali", "Servizi Aziendali",
                          {"consulenza", "commercialista", "studio associato", "avvocato", "legale", "notaio",
                           "revisore", "paghe", "elaborazione dati", "servizi ammin", "camera di commercio",
                           "certificazione"}),
        centroPredefinito("marketing", "Marketing",
                          {"google ireland", "google ads", "meta platforms", "facebook", "tiktok", "linkedin",
                           "pubblicit", "advertising", "sponsorizzazione", "campagna", "volantin", "tipografia",
                           "stampa promo", "grafica"}),
        centroPredefinito("pasti_aziendali", "Pasti Aziendali",
                          {"ristorante", "trattoria", "pizzeria", "osteria", "bar", "caffe", "catering", "buoni pasto",
                           "ticket restaurant", "mensa", "gastronomia"}),
        centroPredefinito("leasing", "Leasing",
                          {"leasing", "noleggio lungo termine", "nlt", "ald automotive", "arval", "leasys", "ayvens",
                           "canone leasing"}),
        centroPredefinito("finanziamenti", "Finanziamenti",
                          {"finanziamento", "rata mutuo", "mutuo", "prestito", "findomestic", "agos", "compass",
                           "cofidis", "santander consumer", "interessi passivi"}),
        centroPredefinito("merci", "Merci e materiali",
                          {"fornitura merce", "materiale", "ricambi", "materie prime", "acquisto merce", "ingrosso",
                           "utensil"}),
        centroPredefinito("software", "Software e abbonamenti",
                          {"adobe", "microsoft", "google workspace", "aruba", "shopify", "apple", "dropbox", "zoom",
                           "canva", "openai", "abbonamento", "licenza software", "hosting", "dominio", "cloud"}),
        centroPredefinito("trasporti", "Trasporti e spedizioni",
                          {"dhl", "brt", "bartolini", "gls", "sda", "ups", "fedex", "tnt", "poste italiane",
                           "spedizion", "corriere", "trasporto merci", "logistica"}),
        centroPredefinito("viaggi", "Viaggi e trasferte",
                          {"hotel", "albergo", "trenitalia", "italo", "ryanair", "easyjet", "ita", "booking",
                           "autostrade", "telepass", "pedaggio", "taxi", "parcheggio"}),
        centroPredefinito("affitti", "Affitti e locazioni",
                          {"affitto", "locazione", "canone locazione", "immobiliare", "spese condominiali",
                           "condominio"}),
        centroPredefinito("assicurazioni", "Assicurazioni",
                          {"assicuraz", "polizza", "generali", "unipol", "allianz", "axa", "zurich", "reale mutua",
                           "groupama", "rc auto"}),
        centroPredefinito("manutenzioni", "Manutenzioni e riparazioni",
                          {"manutenzione", "riparazione", "assistenza tecnica", "officina", "tagliando", "gommista",
                           "idraulic", "elettricista", "imbianchino"}),
        centroPredefinito("ufficio", "Cancelleria e ufficio",
                          {"cancelleria", "toner", "cartucce", "carta a4", "ufficio", "stampante", "arredo ufficio"}),
        centroPredefinito("collaborazioni", "Compensi e collaborazioni",
                          {"prestazione occasionale", "collaborazione", "compenso", "ritenuta", "freelance",
                           "prestazione professionale"}),
        centroPredefinito("banca", "Banca e commissioni",
                          {"commissioni bancarie", "spese bancarie", "intesa", "unicredit", "bper", "banco bpm", "nexi",
                           "sumup", "satispay", "stripe", "paypal", "mypos", "pos"}),
        centroPredefinito("formazione", "Formazione",
                          {"corso", "formazione", "master", "seminario", "webinar", "aggiornamento professionale"}),
        centroPredefinito("altro", "Altro", {}),
    };
}

} // namespace

// A null id or name becomes an empty text instead of stopping the read. A centre read with an
// empty id can't be found through diId, which turns empty ids away.
CentroCosto CentroCosto::fromMap(const ValueMap& m)
{
    CentroCosto c;
    const Value id = m.value(u"id");
    const Value nome = m.value(u"nome");
    c.id = id.isNull() ? QString() : id.textForm();
    c.nome = nome.isNull() ? QString() : nome.textForm();
    // Keywords are taken in stored order and unchanged: blanks, capitals and repeats stay as they
    // were written.
    for (const Value& p : m.value(u"parole").toList())
        c.parole.append(p.textForm());
    // Set without looking at the map, so a stored "personalizzato" of false or a missing one makes
    // no difference.
    c.personalizzato = true;
    return c;
}

// The keys must stay the same as those read by fromMap, or saved centres would come back with
// empty fields.
ValueMap CentroCosto::toMap() const
{
    ValueMap m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("nome"), nome);
    m.insert(QStringLiteral("parole"), Value(parole));
    // Written as a constant, not from the member. A built-in centre passed through toMap and
    // fromMap therefore comes back as custom and no longer compares equal to the original, since
    // the comparison includes this flag.
    m.insert(QStringLiteral("personalizzato"), true);
    return m;
}

// Returns a copy, so changing the result leaves the list as it was. The comparison is exact,
// capitals included. If two centres share an id the earlier one wins, so the order in which a
// caller joins built-in and custom lists decides which is found.
std::optional<CentroCosto> CentroCosto::diId(const std::optional<QString>& id, const QList<CentroCosto>& centri)
{
    // Without the test for an empty id, a movement with no centre could be given a custom centre
    // that was read without an id.
    if (!id || id->isEmpty())
        return std::nullopt;
    for (const CentroCosto& c : centri) {
        if (c.id == *id)
            return c;
    }
    return std::nullopt;
}

const QList<CentroCosto>& CentroCosto::predefiniti()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls don't rebuild the list.
    static const QList<CentroCosto> lista = catalogoPredefinito();
    return lista;
}
