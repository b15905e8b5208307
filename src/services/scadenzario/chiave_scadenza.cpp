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
    const std::optional<QString>& testoNumero = s.numero();
    const QStringView numero = testoNumero ? QStringView(*testoNumero).trimmed() : QStringView();
    if (numero.isEmpty()) {
        unisci(out, {u"id_", s.id()});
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
        const QStringView t = QStringView(s.tipoDocumento()).trimmed();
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

Chiavi::Chiavi(const QList<ScadenzaFattura>& voci)
{
    m_hash.reserve(size_t(voci.size()));
    m_inizio.reserve(size_t(voci.size()) + 1);
    m_inizio.push_back(0);
    m_testo.reserve(size_t(voci.size()) * 16);
    for (const ScadenzaFattura& s : voci) {
        // Written straight into the shared text and hashed there.
        const std::size_t inizio = m_testo.size();
        scriviIn(s, m_testo);
        m_hash.push_back(hashTesto(m_testo.data() + inizio, qsizetype(m_testo.size() - inizio)));
        m_inizio.push_back(quint32(m_testo.size()));
    }
}

QStringView Chiavi::testo(qsizetype i) const
{
    const quint32 inizio = m_inizio[size_t(i)];
    return QStringView(m_testo.data() + inizio, qsizetype(m_inizio[size_t(i) + 1] - inizio));
}

Posizioni::Posizioni(qsizetype quante)
{
    // At most half full: a probe ends after a slot or two.
    const std::size_t slot = std::bit_ceil(std::size_t(std::max<qsizetype>(quante, 4)) * 2);
    m_slot.assign(slot, Slot{0, 0});
    m_maschera = slot - 1;
    m_chiaveIn.resize(size_t(quante) + 1);
}

qsizetype Posizioni::trova(const Chiavi& chiavi, qsizetype i, qsizetype seNuova)
{
    const quint32 hash = chiavi.hash(i);
    for (std::size_t k = hash & m_maschera;; k = (k + 1) & m_maschera) {
        Slot& slot = m_slot[k];
        if (slot.posizione == 0) {
            slot = Slot{hash, qint32(seNuova)};
            m_chiaveIn[size_t(seNuova)] = Chiave{&chiavi, qint32(i)};
            return 0;
        }
        if (slot.hash == hash) {
            const Chiave& c = m_chiaveIn[size_t(slot.posizione)];
            if (c.chiavi->testo(c.indice) == chiavi.testo(i))
                return slot.posizione;
        }
    }
}

} // namespace ChiaveScadenza
