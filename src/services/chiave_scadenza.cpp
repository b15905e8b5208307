/*
 * Builds the text key by which two receivable items count as the same invoice, and finds earlier
 * items by it in a fixed-size hash table. A key reads year_type_number, such as 2024_TD01_12/A, or
 * id_ plus the id when there is no number. The caller takes the hashes from hashDi, then passes
 * each item with its hash to trova.
 */
#include "services/chiave_scadenza.h"

#include <QHashFunctions>

#include <bit>
#include <cstdlib>
#include <cstring>

namespace ChiaveScadenza {

namespace {

void aggiungi(Testo& out, QStringView parte)
{
    out.append(reinterpret_cast<const char16_t*>(parte.utf16()), parte.size());
}

quint32 hashTesto(const Testo& t)
{
    const size_t h = qHash(QStringView(t.data(), t.size()), 0);
    return quint32(h ^ (h >> 32));
}

} // namespace

void scrivi(const ScadenzaFattura& s, Testo& out)
{
    out.clear();
    // A missing or blank number leaves nothing to match on, so such an item equals only one with
    // the same id.
    const QStringView numero = s.numero ? QStringView(*s.numero).trimmed() : QStringView();
    if (numero.isEmpty()) {
        aggiungi(out, u"id_");
        aggiungi(out, s.id);
        return;
    }
    const int anno = s.data.date().year();
    char16_t cifre[16];
    int n = 0;
    // Digits fill the buffer from its end: 2024 lands in places 12 to 15 and is appended from
    // there. The n == 0 test makes year 0 still write one digit.
    for (qint64 y = std::abs(qint64(anno)); n == 0 || y > 0; y /= 10)
        cifre[15 - n++] = char16_t(u'0' + y % 10);
    if (anno < 0)
        cifre[15 - n++] = u'-';
    out.append(cifre + 16 - n, n);
    out.append(u'_');
    // The register keeps no document type: its credit notes are its negative amounts.
    if (s.inArchivio && s.totale < 0) {
        aggiungi(out, u"TD04");
    } else {
        // A plain ASCII type is upper-cased where it is; any other goes the full Unicode way.
        const QStringView tipo = QStringView(s.tipoDocumento).trimmed();
        const qsizetype inizio = out.size();
        bool ascii = true;
        for (qsizetype i = 0; ascii && i < tipo.size(); ++i) {
            const char16_t c = tipo[i].unicode();
            ascii = c < 0x80;
            out.append(c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c);
        }
        if (!ascii) {
            // Drops what the loop already appended, since full upper-casing may change the length,
            // as ß becomes SS.
            out.resize(inizio);
            aggiungi(out, tipo.toString().toUpper());
        }
        // A blank type counts as TD01, so it matches an item that states TD01.
        if (out.size() == inizio)
            aggiungi(out, u"TD01");
    }
    out.append(u'_');
    aggiungi(out, numero);
}

Posizioni::Posizioni(qsizetype quante)
{
    // At most half full: a probe ends after a slot or two.
    const std::size_t slot = std::bit_ceil(std::size_t(std::max<qsizetype>(quante, 4)) * 2);
    // The size is a power of two so that the mask can wrap the probe: 5 items ask for 10 slots and
    // get 16, mask 15. The table never grows, and trova stops only at a match or a free slot, so
    // distinct keys must stay within `quante`.
    m_slot.assign(slot, Slot{0, 0});
    m_maschera = slot - 1;
}

std::vector<quint32> Posizioni::hashDi(const QList<ScadenzaFattura>& voci)
{
    // The item itself is asked for first, its number once the item is in.
    static constexpr qsizetype kAvanti = 8;
    std::vector<quint32> out;
    out.reserve(size_t(voci.size()));
    for (qsizetype i = 0; i < voci.size(); ++i) {
        if (i + 2 * kAvanti < voci.size()) {
            const ScadenzaFattura& dopo = voci.at(i + 2 * kAvanti);
            __builtin_prefetch(&dopo.numero);
            __builtin_prefetch(&dopo.inArchivio);
        }
        if (i + kAvanti < voci.size()) {
            const std::optional<QString>& numero = voci.at(i + kAvanti).numero;
            if (numero)
                __builtin_prefetch(numero->constData());
        }
        scrivi(voci.at(i), m_chiave);
        out.push_back(hashTesto(m_chiave));
    }
    return out;
}

qsizetype Posizioni::trova(const ScadenzaFattura& s, quint32 hash, const QList<ScadenzaFattura>& voci,
                           qsizetype seNuova)
{
    for (std::size_t i = hash & m_maschera;; i = (i + 1) & m_maschera) {
        Slot& slot = m_slot[i];
        // Free is told by the position, as 0 is a valid hash; `seNuova` must therefore be at least
        // 1.
        if (slot.posizione == 0) {
            slot = Slot{hash, qint32(seNuova)};
            return 0;
        }
        if (slot.hash != hash)
            continue;
        scrivi(s, m_chiave);
        // The key is rebuilt from the item now in the list, so an item replaced there must keep
        // its key.
        scrivi(voci.at(slot.posizione - 1), m_altra);
        if (m_altra.size() == m_chiave.size()
            && std::memcmp(m_altra.data(), m_chiave.data(), size_t(m_chiave.size()) * sizeof(char16_t)) == 0)
            return slot.posizione;
    }
}

} // namespace ChiaveScadenza
