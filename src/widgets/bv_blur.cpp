#include "widgets/bv_blur.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Columns blurred together: sixteen pixels are one cache line of a row.
constexpr int kBanda = 16;

// Box sizes whose three passes approximate a Gaussian of `sigma`.
void boxSizes(double sigma, int sizes[3])
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4));
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
}

// A window's four channel sums, each divided down to its mean as a multiply and a shift:
// with m = ⌊2^40/d⌋ + 1 the quotient is exact for n·d < 2^40, n ≤ 255·d, so d < 65,000.
struct SommeIntere
{
    struct Quoziente
    {
        explicit Quoziente(int d) : d(quint32(d)), m(d < kMassimo ? (quint64(1) << 40) / quint64(d) + 1 : 0) {}
        quint32 operator()(quint32 n) const { return m ? quint32((quint64(n) * m) >> 40) : n / d; }
        static constexpr int kMassimo = 65000;
        quint32 d;
        quint64 m;
    };

    quint32 c[4] = {0, 0, 0, 0};

    void aggiungi(quint32 px)
    {
        c[0] += px & 0xff;
        c[1] += (px >> 8) & 0xff;
        c[2] += (px >> 16) & 0xff;
        c[3] += px >> 24;
    }
    // Out and in at once: each sum stays a window's, never below zero.
    void scambia(quint32 esce, quint32 entra)
    {
        c[0] = c[0] + (entra & 0xff) - (esce & 0xff);
        c[1] = c[1] + ((entra >> 8) & 0xff) - ((esce >> 8) & 0xff);
        c[2] = c[2] + ((entra >> 16) & 0xff) - ((esce >> 16) & 0xff);
        c[3] = c[3] + (entra >> 24) - (esce >> 24);
    }
    quint32 media(const Quoziente& q) const { return q(c[0]) | (q(c[1]) << 8) | (q(c[2]) << 16) | (q(c[3]) << 24); }
};

#ifdef __SSE2__
// The four sums in one register, divided by a float reciprocal nudged up by 2^-20: for every
// n ≤ 255·d with d up to 2049 the truncated product is ⌊n/d⌋ (checked over every n).
struct SommeSse
{
    static constexpr int kMassimo = 2049;
    struct Quoziente
    {
        explicit Quoziente(int d) : inverso(_mm_set1_ps(float((1.0 + 0x1p-20) / d))) {}
        __m128 inverso;
    };

    __m128i s = _mm_setzero_si128();

    static __m128i canali(quint32 px)
    {
        const __m128i zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(px)), zero), zero);
    }
    void aggiungi(quint32 px) { s = _mm_add_epi32(s, canali(px)); }
    void scambia(quint32 esce, quint32 entra) { s = _mm_sub_epi32(_mm_add_epi32(s, canali(entra)), canali(esce)); }
    quint32 media(const Quoziente& q) const
    {
        const __m128i m = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s), q.inverso));
        const __m128i p = _mm_packs_epi32(m, m);
        return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(p, p)));
    }
};
#endif

// One running-sum box pass along a row; past the ends the end pixels repeat.
template <class Somme>
void boxRiga(const quint32* src, quint32* dst, int count, int radius, const typename Somme::Quoziente& q)
{
    const int ultimo = count - 1;
    auto at = [&](int i) { return src[std::clamp(i, 0, ultimo)]; };
    Somme s;
    for (int i = -radius; i <= radius; ++i)
        s.aggiungi(at(i));
    // Only the two ends need the clamp: in the middle both pixels are inside the row.
    const int inizio = std::min(radius, count);
    const int fine = std::max(inizio, count - radius - 1);
    int i = 0;
    for (; i < inizio; ++i) {
        dst[i] = s.media(q);
        s.scambia(at(i - radius), at(i + radius + 1));
    }
    for (; i < fine; ++i) {
        dst[i] = s.media(q);
        s.scambia(src[i - radius], src[i + radius + 1]);
    }
    for (; i < count; ++i) {
        dst[i] = s.media(q);
        s.scambia(at(i - radius), at(i + radius + 1));
    }
}

// The same pass down a band of adjacent columns at once, so that each row it reads
// is a run of neighbouring pixels rather than one pixel per cache line.
template <class Somme>
void boxColonne(const quint32* src, quint32* dst, int rows, int stride, int band, int radius,
                const typename Somme::Quoziente& q)
{
    Somme s[kBanda];
    const int ultima = rows - 1;
    auto riga = [&](int y) { return src + qsizetype(std::clamp(y, 0, ultima)) * stride; };
    for (int y = -radius; y <= radius; ++y) {
        const quint32* r = riga(y);
        for (int b = 0; b < band; ++b)
            s[b].aggiungi(r[b]);
    }
    for (int y = 0; y < rows; ++y) {
        quint32* out = dst + qsizetype(y) * stride;
        const quint32* esce = riga(y - radius);
        const quint32* entra = riga(y + radius + 1);
        for (int b = 0; b < band; ++b) {
            out[b] = s[b].media(q);
            s[b].scambia(esce[b], entra[b]);
        }
    }
}

template <class Somme> void passo(quint32* data, quint32* tmp, int w, int h, int stride, int radius)
{
    const typename Somme::Quoziente q(2 * radius + 1);
    for (int y = 0; y < h; ++y)
        boxRiga<Somme>(data + qsizetype(y) * stride, tmp + qsizetype(y) * stride, w, radius, q);
    for (int x = 0; x < w; x += kBanda)
        boxColonne<Somme>(tmp + x, data + x, h, stride, std::min(kBanda, w - x), radius, q);
}

} // namespace

void bvBlur(QImage& image, double sigma)
{
    if (sigma <= 0.3 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    auto* data = reinterpret_cast<quint32*>(image.bits());
    std::vector<quint32> tmp(size_t(stride) * h);
    int sizes[3];
    boxSizes(sigma, sizes);
    for (int pass = 0; pass < 3; ++pass) {
        const int r = (sizes[pass] - 1) / 2;
        if (r <= 0)
            continue;
#ifdef __SSE2__
        if (2 * r + 1 <= SommeSse::kMassimo) {
            passo<SommeSse>(data, tmp.data(), w, h, stride, r);
            continue;
        }
#endif
        passo<SommeIntere>(data, tmp.data(), w, h, stride, r);
    }
}
