#include "services/scadenzario/chiave_scadenza.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace ChiaveScadenza {

namespace {

// Mixes four characters a step: the keys are a few words long and come from the
// user's own documents, so a fast hash serves; whole keys are compared on a match.
quint32 hashTesto(const char16_t* p, qsizetype n)
{
    quint64 h = quint64(n) * 0x9E3779B97F4A7C15ull;
    for (; n >= 4; n -= 4, p += 4) {
        quint64 x;
        std::memcpy(&x, p, sizeof x);
        h = (h ^ x) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; n > 0; --n, ++p)
        h = (h ^ *p) * 0xC4CEB9FE1A85EC53ull;
    // The table takes the low bits: every bit of the key reaches them.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return quint32(h);
}

// `parti` one after the other, after what `out` holds.
template <typename Out> void unisci(Out& out, std::initializer_list<QStringView> parti)
{
    qsizetype n = 0;
    for (const QStringView p : parti)
        n += p.size();
    const auto prima = out.size();
    out.resize(prima + decltype(prima)(n));
    char16_t* scritto = out.data() + prima;
    for (const QStringView p : parti) {
        std::memcpy(scritto, p.utf16(), size_t(p.size()) * sizeof(char16_t));
        scritto += p.size();
    }
}

// The key of `s` after what `out` holds.
template <typename Out> void scriviIn(const ScadenzaFattura& s, Out& out)
{
    const QStringView numero = s.numero ? QStringView(*s.numero).trimmed() : QStringView();
    if (numero.isEmpty()) {
        unisci(out, {u"id_", s.id});
        return;
    }
    // The register keeps no document type: its credit notes are its negative amounts.
    // A plain ASCII type is upper-cased where it is; any other goes the full Unicode way.
    char16_t tipoAscii[16];
    QString tipoUnicode;
    QStringView tipo;
    if (s.inArchivio && s.totale < 0) {
        tipo = u"TD04";
    } else {
        const QStringView t = QStringView(s.tipoDocumento).trimmed();
        bool ascii = t.size() <= qsizetype(std::size(tipoAscii));
        for (qsizetype i = 0; ascii && i < t.size(); ++i) {
            const char16_t c = t[i].unicode();
            ascii = c < 0x80;
            tipoAscii[i] = c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
        }
        if (ascii) {
            tipo = QStringView(tipoAscii, t.size());
        } else {
            tipoUnicode = t.toString().toUpper();
            tipo = tipoUnicode;
        }
    }
    if (tipo.isEmpty())
        tipo = u"TD01";
    char16_t anno[16];
    int cifre = 0;
    const int annoData = s.data.isValid() ? s.data.giorno().anno() : QDate().year();
    for (qint64 y = std::abs(qint64(annoData)); cifre == 0 || y > 0; y /= 10)
        anno[15 - cifre++] = char16_t(u'0' + y % 10);
    if (annoData < 0)
        anno[15 - cifre++] = u'-';
    unisci(out, {QStringView(anno + 16 - cifre, cifre), u"_", tipo, u"_", numero});
}

} // namespace

void scrivi(const ScadenzaFattura& s, Testo& out)
{
    out.clear();
    scriviIn(s, out);
}

Posizioni::Posizioni(qsizetype quante)
{
    // At most half full: a probe ends after a slot or two.
    const std::size_t slot = std::bit_ceil(std::size_t(std::max<qsizetype>(quante, 4)) * 2);
    m_slot.assign(slot, Slot{0, 0});
    m_maschera = slot - 1;
    m_hash.reserve(size_t(quante));
    m_inizio.reserve(size_t(quante) + 1);
    m_inizio.push_back(0);
    m_testo.reserve(size_t(quante) * 16);
    m_chiaveIn.resize(size_t(quante) + 1);
}

void Posizioni::aggiungi(const QList<ScadenzaFattura>& voci)
{
    // The item itself is asked for first, its number once the item is in.
    static constexpr qsizetype kAvanti = 8;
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
        // Written straight into the shared text and hashed there.
        const std::size_t inizio = m_testo.size();
        scriviIn(voci.at(i), m_testo);
        m_hash.push_back(hashTesto(m_testo.data() + inizio, qsizetype(m_testo.size() - inizio)));
        m_inizio.push_back(quint32(m_testo.size()));
    }
}

QStringView Posizioni::testo(qsizetype chiave) const
{
    const quint32 inizio = m_inizio[size_t(chiave)];
    return QStringView(m_testo.data() + inizio, qsizetype(m_inizio[size_t(chiave) + 1] - inizio));
}

qsizetype Posizioni::trova(qsizetype chiave, qsizetype seNuova)
{
    const quint32 hash = m_hash[size_t(chiave)];
    for (std::size_t i = hash & m_maschera;; i = (i + 1) & m_maschera) {
        Slot& slot = m_slot[i];
        if (slot.posizione == 0) {
            slot = Slot{hash, qint32(seNuova)};
            m_chiaveIn[size_t(seNuova)] = qint32(chiave);
            return 0;
        }
        if (slot.hash == hash && testo(m_chiaveIn[size_t(slot.posizione)]) == testo(chiave))
            return slot.posizione;
    }
}

} // namespace ChiaveScadenza
