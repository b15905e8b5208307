/*
 * Builds the seed of a company whose year has a chosen number of invoices, by scaling the demo
 * generator, and can save it to a file. The count sets the sizes and scales the balance sheets,
 * the generator writes its documents into the seed after the account and settings, and the
 * finished text is returned whole.
 */
#include "localbackend/seed/anno_azienda.h"

#include "localbackend/seed/anno_demo.h"
#include "localbackend/seed/demo_account.h"
#include "localbackend/seed/seed_scrittura.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

// What grows with the invoices, at the demo company's proportions: a client for every five
// invoices (a few thousand at most), a longer price list, and the suppliers' invoices and
// hand-typed movements repeated once for each demo-sized year.
AnnoDemo::Quantita quantita(int fatture)
{
    // For 30000 invoices, 6000 clients are cut to 5000 and 600 products to 200. The defaults serve
    // as lower bounds, so they must not exceed those limits.
    AnnoDemo::Quantita q;
    q.emesse = fatture;
    q.clienti = std::clamp(fatture / 5, q.clienti, 5000);
    q.prodotti = std::clamp(fatture / 50, q.prodotti, 200);
    // Rounded to the nearest whole year: 1.4 demo years give one repetition, 1.6 give two.
    q.ripetizioni = std::max(1, int(std::lround(fatture / double(AnnoAzienda::kMinimo))));
    return q;
}

} // namespace

QByteArray AnnoAzienda::seme(int fatture)
{
    if (fatture < kMinimo)
        throw std::invalid_argument(QStringLiteral("a company year needs at least %1 invoices, not %2")
                                        .arg(kMinimo)
                                        .arg(fatture)
                                        .toStdString());
    SeedScrittura seed;
    const QString uid = QString::fromLatin1(kLocalId);
    seed.account({QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString::fromLatin1(kNome), uid});
    const RatesConfig rates = seed.documentiConfig(SeedScrittura::leggiConfig(QStringLiteral(BRIVANA_SEED_CONFIG)));
    AnnoDemo anno(uid, DemoAccount::profiloSocieta(), DemoAccount::kSemeSocieta, quantita(fatture));
    // Must come before scrivi(), which writes the balance sheets and bases the taxes on them.
    anno.conBilanci(DemoAccount::bilanciSocieta(double(fatture) / kMinimo));
    anno.scrivi(seed, rates);
    return seed.testo();
}

bool AnnoAzienda::scrivi(int fatture, const QString& file, QString* errore)
{
    const auto fallito = [errore](const QString& perche) {
        if (errore)
            *errore = perche;
        return false;
    };
    // The text is complete before the file is opened, so a failed generation leaves an existing
    // file untouched.
    QByteArray testo;
    try {
        testo = seme(fatture);
    } catch (const std::exception& e) {
        return fallito(QString::fromUtf8(e.what()));
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(testo) != testo.size())
        return fallito(QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
    return true;
}
