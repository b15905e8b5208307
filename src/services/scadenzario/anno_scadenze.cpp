/*
 * Turns a year's raw records into items with their keys and a walking order, then merges the two
 * sources into one list without duplicates. The extraction steps fill a VociEstratte, where voci
 * and chiavi share positions and ordine lists those positions in the order to visit. The merge
 * follows ordine, looks each key up in a position table, and deducts the credit notes last. It
 * only reads the extracted data, so the same extraction can serve many merges.
 */
#include "services/scadenzario/anno_scadenze.h"

#include "core/models/lettore_scadenze.h"
#include "services/comuni/registro_annuale.h"
#include "services/scadenzario/scadenzario_service.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kAreaAnnoScad = "[scadenzario]";

} // namespace

VociEstratte VociEstratte::inOrdine(QList<ScadenzaFattura> voci)
{
    VociEstratte out;
    // The keys are built from voci before it is moved away below.
    out.chiavi = ChiaveScadenza::Chiavi(voci);
    out.ordine.resize(size_t(voci.size()));
    for (qsizetype i = 0; i < voci.size(); ++i)
        out.ordine[size_t(i)] = qint32(i);
    out.voci = std::move(voci);
    return out;
}

// Sorts pairs of instant and position instead of the items, and changes only ordine, so keys and
// items stay aligned. Instants 10, 30, 20 give ordine 1, 2, 0; equal instants keep the order they
// were read in.
VociEstratte VociEstratte::piuRecenti(QList<ScadenzaFattura> voci)
{
    // Each date's instant taken once.
    std::vector<std::pair<qint64, qint32>> chiavi;
    chiavi.reserve(size_t(voci.size()));
    for (qsizetype i = 0; i < voci.size(); ++i)
        chiavi.emplace_back(voci.at(i).data.toMSecsSinceEpoch(), qint32(i));
    std::stable_sort(chiavi.begin(), chiavi.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    VociEstratte out = inOrdine(std::move(voci));
    for (std::size_t k = 0; k < chiavi.size(); ++k)
        out.ordine[k] = chiavi[k].second;
    return out;
}

namespace AnnoScadenze {

EmesseEstratte estraiEmesse(const QList<ValueMap>& emesse)
{
    LettoreScadenze lettore(emesse.size());
    ElencoAnno<ScadenzaFattura> lette = RegistroAnnuale::leggiRighe<ScadenzaFattura>(
        emesse, [&lettore](const QString& id, const ValueMap& r) { return lettore.emessa(id, r); }, kAreaAnnoScad,
        &ScadenzarioService::emissioneValida);
    // Split in the list read, not into a second one: a year's items are held once at a time.
    EmesseEstratte out;
    // Receivables are packed to the front in place. With receivable A, credit note N, receivable
    // B, A stays in slot 0, N moves to the notes, B moves to slot 1, and the resize cuts the list
    // to 2. The counter rises for each receivable, but one already in its slot is not moved onto
    // itself. Items of neither kind are dropped.
    qsizetype tenute = 0;
    for (qsizetype i = 0; i < lette.voci.size(); ++i) {
        ScadenzaFattura& s = lette.voci[i];
        if (s.isNotaCredito())
            out.note.voci.append(std::move(s));
        else if (ScadenzaFattura::daIncassare(s) && tenute++ != i)
            lette.voci[tenute - 1] = std::move(s);
    }
    lette.voci.resize(tenute);
    QList<ScadenzaFattura> daIncassare = std::move(lette.voci);
    out.daIncassare = VociEstratte::piuRecenti(std::move(daIncassare));
    out.daIncassare.scartati = lette.scartati;
    // Both parts carry the count of the one read they share, so a sum over sources must take only
    // one of them.
    out.note.scartati = lette.scartati;
    return out;
}

VociEstratte estraiRegistro(const QList<ValueMap>& registro)
{
    LettoreScadenze lettore(registro.size());
    ElencoAnno<ScadenzaFattura> lette = RegistroAnnuale::leggiRighe<ScadenzaFattura>(
        registro, [&lettore](const QString& id, const ValueMap& r) { return lettore.importata(id, r); }, kAreaAnnoScad);
    VociEstratte out = VociEstratte::inOrdine(std::move(lette.voci));
    out.scartati = lette.scartati;
    return out;
}

QList<ScadenzaFattura> unisci(const VociEstratte& registro, const VociEstratte& emesse)
{
    ChiaveScadenza::Posizioni posizioni(registro.voci.size() + emesse.voci.size());
    QList<ScadenzaFattura> out;
    out.reserve(registro.voci.size() + emesse.voci.size());
    // The register goes first, so that an issued item with the same key overwrites it; the other
    // order would let the register win.
    for (const VociEstratte* fonte : {&registro, &emesse}) {
        const std::vector<qint32>& ordine = fonte->ordine;
        // Each slot asked for a few turns ahead: a year's table is met in no order.
        constexpr std::size_t kAvanti = 8;
        for (std::size_t k = 0; k < ordine.size(); ++k) {
            if (k + kAvanti < ordine.size())
                posizioni.anticipa(fonte->chiavi, ordine[k + kAvanti]);
            const qint32 i = ordine[k];
            // Positions count from 1, so 0 can mean a key not met before. Register keys A, B then
            // issued keys B, C: A and B are appended at 1 and 2, the issued B replaces the entry
            // at index 1, and C is appended third.
            const qsizetype posizione = posizioni.trova(fonte->chiavi, i, out.size() + 1);
            if (posizione == 0)
                out.append(fonte->voci.at(i));
            else
                out[posizione - 1] = fonte->voci.at(i);
        }
    }
    return out;
}

Unite unisci(const EmesseEstratte& emesse, const VociEstratte& registro)
{
    Unite out;
    out.unite.voci = unisci(registro, emesse.daIncassare);
    // Applied after the merge, on copies of the items, so the extracted ones keep their full
    // amounts for the next merge.
    ScadenzaFattura::applicaNoteCredito(out.unite.voci, emesse.note.voci);
    out.unite.scartati = emesse.daIncassare.scartati + registro.scartati;
    out.note = emesse.note;
    return out;
}

} // namespace AnnoScadenze
