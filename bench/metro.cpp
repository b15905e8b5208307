/*
 * Hashes one fixed buffer three times on the calling thread and keeps the middle time, for the
 * rest of the process, in the line that is printed.
 */
#include "metro.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace BancoMetro {

double sha256Ms()
{
    // Filled once, so the timing is the hashing alone.
    QByteArray dati(64 * 1024 * 1024, Qt::Uninitialized);
    // Writing every byte also brings the buffer's pages into memory before the first timed run.
    for (qsizetype i = 0; i < dati.size(); ++i)
        dati[i] = char((i * 131 + 7) & 0xff);
    std::array<double, 3> tempi{};
    for (double& t : tempi) {
        QElapsedTimer orologio;
        orologio.start();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int lunghezza = 0;
        EVP_Digest(dati.constData(), size_t(dati.size()), digest, &lunghezza, EVP_sha256(), nullptr);
        t = orologio.nsecsElapsed() / 1e6;
    }
    std::sort(tempi.begin(), tempi.end());
    // The middle of three: 180, 190 and 400 give 190, so one disturbed run does not move the
    // figure.
    return tempi[1];
}

QString riga()
{
    static const double ms = sha256Ms();
    return QStringLiteral("metro: SHA-256 di 64 MB in %1 ms (mediana di 3)").arg(ms, 0, 'f', 1);
}

void stampa()
{
    std::printf("%s\n", qPrintable(riga()));
    std::fflush(stdout);
}

} // namespace BancoMetro
