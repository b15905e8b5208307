/*
 * Turns the turnover rows of the provinces into circles for a map. Each row's name is looked up in
 * a fixed table of coordinates, then radii are scaled to the largest turnover found, and last the
 * labels are given out. The scaling needs the whole list first, so it runs in a second pass over
 * the rows that matched.
 */
#include "core/situazione/coordinate_province.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

struct VoceProvinciaGeo
{
    const char* codice;
    double lat;
    double lon;
};

// Codes must stay in capitals, as bolleMappa() looks them up upper-cased. The order has no effect,
// since the entries end up in a hash.
constexpr VoceProvinciaGeo kProvinceGeo[] = {
    {"AG", 37.31, 13.58}, {"AL", 44.91, 8.61},  {"AN", 43.62, 13.52}, {"AO", 45.74, 7.32},  {"AR", 43.46, 11.88},
    {"AP", 42.85, 13.58}, {"AT", 44.90, 8.21},  {"AV", 40.91, 14.79}, {"BA", 41.12, 16.87}, {"BT", 41.32, 16.28},
    {"BL", 46.14, 12.22}, {"BN", 41.13, 14.78}, {"BG", 45.70, 9.67},  {"BI", 45.57, 8.05},  {"BO", 44.49, 11.34},
    {"BZ", 46.50, 11.35}, {"BS", 45.54, 10.22}, {"BR", 40.63, 17.94}, {"CA", 39.22, 9.12},  {"CL", 37.49, 14.06},
    {"CB", 41.56, 14.66}, {"CE", 41.07, 14.33}, {"CT", 37.50, 15.09}, {"CZ", 38.91, 16.59}, {"CH", 42.35, 14.17},
    {"CO", 45.81, 9.09},  {"CS", 39.30, 16.25}, {"CR", 45.13, 10.03}, {"KR", 39.08, 17.13}, {"CN", 44.38, 7.54},
    {"EN", 37.57, 14.28}, {"FM", 43.16, 13.72}, {"FE", 44.84, 11.62}, {"FI", 43.77, 11.25}, {"FG", 41.46, 15.55},
    {"FC", 44.22, 12.04}, {"FR", 41.64, 13.35}, {"GE", 44.41, 8.93},  {"GO", 45.94, 13.62}, {"GR", 42.76, 11.11},
    {"IM", 43.89, 8.03},  {"IS", 41.59, 14.23}, {"SP", 44.10, 9.82},  {"AQ", 42.35, 13.40}, {"LT", 41.47, 12.90},
    {"LE", 40.35, 18.17}, {"LC", 45.86, 9.40},  {"LI", 43.55, 10.31}, {"LO", 45.31, 9.50},  {"LU", 43.84, 10.50},
    {"MC", 43.30, 13.45}, {"MN", 45.16, 10.79}, {"MS", 44.04, 10.14}, {"MT", 40.67, 16.60}, {"ME", 38.19, 15.55},
    {"MI", 45.46, 9.19},  {"MO", 44.65, 10.93}, {"MB", 45.58, 9.27},  {"NA", 40.85, 14.27}, {"NO", 45.45, 8.62},
    {"NU", 40.32, 9.33},  {"OR", 39.90, 8.59},  {"PD", 45.41, 11.88}, {"PA", 38.12, 13.36}, {"PR", 44.80, 10.33},
    {"PV", 45.19, 9.16},  {"PG", 43.11, 12.39}, {"PU", 43.91, 12.91}, {"PE", 42.46, 14.21}, {"PC", 45.05, 9.69},
    {"PI", 43.72, 10.40}, {"PT", 43.93, 10.92}, {"PN", 45.96, 12.66}, {"PZ", 40.64, 15.80}, {"PO", 43.88, 11.10},
    {"RG", 36.93, 14.73}, {"RA", 44.42, 12.20}, {"RC", 38.11, 15.65}, {"RE", 44.70, 10.63}, {"RI", 42.40, 12.86},
    {"RN", 44.06, 12.57}, {"RM", 41.90, 12.50}, {"RO", 45.07, 11.79}, {"SA", 40.68, 14.77}, {"SS", 40.73, 8.56},
    {"SV", 44.31, 8.48},  {"SI", 43.32, 11.33}, {"SR", 37.08, 15.29}, {"SO", 46.17, 9.87},  {"SU", 39.17, 8.52},
    {"TA", 40.47, 17.24}, {"TE", 42.66, 13.70}, {"TR", 42.56, 12.65}, {"TO", 45.07, 7.69},  {"TP", 38.02, 12.51},
    {"TN", 46.07, 11.12}, {"TV", 45.67, 12.24}, {"TS", 45.65, 13.78}, {"UD", 46.06, 13.24}, {"VA", 45.82, 8.83},
    {"VE", 45.44, 12.32}, {"VB", 45.92, 8.55},  {"VC", 45.32, 8.42},  {"VR", 45.44, 10.99}, {"VV", 38.68, 16.10},
    {"VI", 45.55, 11.55}, {"VT", 42.42, 12.10},
};

constexpr int kEtichetteGeo = 6;

} // namespace

const QHash<QString, PosizioneGeo>& coordinateProvince()
{
    // Built once, on the first call; the reference handed out stays valid from then on.
    static const QHash<QString, PosizioneGeo> tabella = [] {
        QHash<QString, PosizioneGeo> t;
        for (const VoceProvinciaGeo& p : kProvinceGeo)
            t.insert(QString::fromLatin1(p.codice), PosizioneGeo{p.lat, p.lon});
        return t;
    }();
    return tabella;
}

QList<BollaMappa> bolleMappa(const QList<GeoRiga>& perProvincia)
{
    const QHash<QString, PosizioneGeo>& tabella = coordinateProvince();
    QList<BollaMappa> out;
    for (const GeoRiga& r : perProvincia) {
        // A row without a match, such as "N/D", gets no circle and does not count towards the
        // maximum either.
        const auto it = tabella.constFind(r.nome.toUpper());
        if (it != tabella.constEnd())
            out.append(BollaMappa{r.nome, r.fatturato, *it});
    }
    double m = 0;
    for (const BollaMappa& b : out)
        m = std::max(m, b.fatturato);
    // The square root makes the area of the part above 6 pixels follow the turnover: with a
    // maximum of 100, a row of 25 gets 0.5 * 26 + 6 = 19. A negative turnover is clamped to 0, as
    // its root would be NaN, and a maximum of 0 leaves every circle at 6 instead of dividing by
    // it.
    for (BollaMappa& b : out)
        b.raggio = (m > 0 ? std::sqrt(std::max(0.0, b.fatturato / m)) : 0.0) * 26 + 6;
    // Positions are sorted rather than the circles, so the result keeps the order of the rows. The
    // stable sort gives the label to the earlier row when two amounts are equal.
    std::vector<qsizetype> ordine(size_t(out.size()));
    std::iota(ordine.begin(), ordine.end(), 0);
    std::stable_sort(ordine.begin(), ordine.end(),
                     [&out](qsizetype a, qsizetype b) { return out.at(a).fatturato > out.at(b).fatturato; });
    for (size_t i = 0; i < ordine.size() && i < size_t(kEtichetteGeo); ++i)
        out[ordine[i]].etichetta = true;
    return out;
}
