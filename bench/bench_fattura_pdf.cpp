// FatturaPdfService::genera, in process: a one-page invoice of 10 rows and a
// 300-row invoice over several pages, 50 runs each after a warm-up. Prints the
// median and mean of each in ms, and with --payload DIR writes the two payloads
// as JSON so another builder can lay out the same documents.
#include "metro.h"
#include "core/json.h"
#include "services/fatture/fattura_pdf_service.h"
#include "support/parti_di_prova.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// Kept at 1 or more by main, since misura takes the median from a list of this length.
int corse = 50;    // --corse N for a shorter run under a profiler
// 0 runs both invoices. The value is compared with 10 and 300, so another positive number measures
// nothing.
int soloRighe = 0; // --righe N: that invoice alone, for a profiler

// Everything derives from the row index, with no clock or random source, so the same row count
// gives the same document on each run and in the JSON handed to another builder.
PayloadFattura payloadDiProva(int righe)
{
    ValueList r;
    for (int i = 0; i < righe; ++i) {
        // Prices stay between 45 and 444 and wrap: row index 10 gives 45 + 370 = 415, row index 11
        // gives 45 + 407 % 400 = 52. Quantities cycle from 1 to 4.
        r.append(
            ValueMap{{"descrizione", QStringLiteral("Consulenza di progetto, fase %1: analisi e revisione").arg(i + 1)},
                     {"quantita", double(1 + i % 4)},
                     {"prezzoUnitario", 45.0 + (i * 37) % 400},
                     {"aliquota", 22.0}});
    }
    const ValueMap cedente = cedenteStudioLunari();
    const ValueMap cliente = clienteOfficineGallo();
    const ValueMap pagamento{{"modalita", "MP05"},
                             {"iban", "IT60X0542811101000000123456"},
                             {"beneficiario", "Studio Lunari"}};
    return PayloadFattura{{"numero", QStringLiteral("%1/A").arg(righe)},
                          {"data", "2025-03-07"},
                          {"cedente", cedente},
                          {"cessionario", cliente},
                          {"righe", r},
                          {"pagamento", pagamento}};
}

// Times are in milliseconds per call; byte is the size of the last PDF made.
struct Tempi
{
    double mediana = 0;
    double media = 0;
    qsizetype byte = 0;
};

Tempi misura(const PayloadFattura& payload)
{
    auto& service = FatturaPdfService::instance();
    QByteArray pdf;
    // Three untimed calls, so that costs paid only on first use stay out of the samples.
    for (int i = 0; i < 3; ++i)
        pdf = QCoro::waitFor(service.genera(payload, QStringLiteral("FATTURA")));
    std::vector<double> ms;
    for (int i = 0; i < corse; ++i) {
        QElapsedTimer t;
        t.start();
        // waitFor runs an event loop until the coroutine ends, so the sample covers the whole
        // call, waiting included, and not just its start.
        pdf = QCoro::waitFor(service.genera(payload, QStringLiteral("FATTURA")));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    Tempi out;
    // With an even count this is the upper of the two middle values: index 25 of 50.
    out.mediana = ms[ms.size() / 2];
    for (double v : ms)
        out.media += v / double(ms.size());
    out.byte = pdf.size();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QString cartellaPayload;
    const QStringList args = app.arguments();
    // A missing flag gives -1 and index 0 is the program itself, hence i > 0; the second test
    // skips a flag given last, with no value after it. The two options below follow the same rule.
    if (const qsizetype i = args.indexOf(QStringLiteral("--payload")); i > 0 && i + 1 < args.size())
        cartellaPayload = args[i + 1];
    // Text that is not a number converts to 0 and is raised to 1.
    if (const qsizetype i = args.indexOf(QStringLiteral("--corse")); i > 0 && i + 1 < args.size())
        corse = std::max(1, args[i + 1].toInt());
    if (const qsizetype i = args.indexOf(QStringLiteral("--righe")); i > 0 && i + 1 < args.size())
        soloRighe = args[i + 1].toInt();
    // Set before misura makes its first call to the service, so warm-up and samples share one data
    // folder.
    FatturaPdfService::setCartellaDati(QStringLiteral(BRIVANA_BIN_DIR "/data"));
    // Only a note: the run goes on, but its times then belong to a layout in another font.
    if (!QFile::exists(QStringLiteral(BRIVANA_BIN_DIR "/data/fonts/Poppins-Regular.ttf")))
        out << "note: Poppins missing in " BRIVANA_BIN_DIR "/data/fonts (run scripts/setup): system font used\n";
    for (const int righe : {10, 300}) {
        if (soloRighe > 0 && righe != soloRighe)
            continue;
        // Built once per size, outside the timed calls; the JSON below comes from this same
        // object.
        const PayloadFattura payload = payloadDiProva(righe);
        if (!cartellaPayload.isEmpty()) {
            QDir().mkpath(cartellaPayload);
            QFile f(QDir(cartellaPayload).filePath(QStringLiteral("fattura_%1.json").arg(righe)));
            if (f.open(QIODevice::WriteOnly))
                f.write(Json::write(payload));
        }
        const Tempi t = misura(payload);
        out << QStringLiteral("genera %1 righe: mediana %2 ms, media %3 ms su %4 corse (%5 byte)\n")
                   .arg(righe, 3)
                   .arg(t.mediana, 0, 'f', 2)
                   .arg(t.media, 0, 'f', 2)
                   .arg(corse)
                   .arg(t.byte);
        // The same median again in a fixed form for scripts, with three decimals: 12.3456 ms
        // prints as 12.35 above and 12.346 here.
        out << QStringLiteral("RESULT brivana %1 %2\n").arg(righe).arg(t.mediana, 0, 'f', 3);
    }
    return 0;
}
