// The bank-statement reader on a 20 MB statement (semicolons, a header, Windows
// line ends, the largest file it takes), written row by row to a temporary file
// and read as the reconciliation reads it: the file's bytes, then the movements.
// Prints MB/s (median of 5 readings) and the peak memory the reading adds, per
// byte of input (the process's peak resident size, reset before each reading).
#include "metro.h"
#include "core/readers/estratto_conto_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// A field of /proc/self/status, in bytes.
qint64 statusBytes(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The key must carry its colon: for "VmRSS:" a line "VmRSS:  5120 kB" leaves "5120 kB" after
    // the cut and trim, and the first word times 1024 gives 5242880. Without the colon the number
    // would not parse and the result would be 0.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// From here on the peak resident size counts only what follows.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 asks the kernel to bring the peak (VmHWM) down to the current resident size. A
    // false result makes main leave out the memory figure.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Returns the path, or an empty string when the file cannot be opened, which main takes as
// failure.
QString writeStatement(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The column titles are not the first line: bank, account and a blank line precede them.
    qint64 written = f.write("Banca di prova - estratto conto n. 12\r\nConto;IT60X0542811101000000123456\r\n\r\n"
                             "Data operazione;Data valuta;Descrizione;Importo;Divisa\r\n");
    static const char* const descrizioni[] = {"Bonifico a favore di Rossi & Figli fattura %1",
                                              "Pagamento POS supermercato %1",
                                              "Incasso fattura n. %1/2024 da Cliente Srl",
                                              "Addebito SDD utenze luce e gas rif. %1",
                                              "Commissioni tenuta conto, periodo %1"};
    // No bound here: the size check below ends the loop.
    for (int i = 0;; ++i) {
        // Row 2, for example, is "03/03/2024;03/03/2024;Incasso fattura n. 2/2024 da Cliente
        // Srl;-15.839,02;EUR". Days stop at 28, so each date exists in any month, and every third
        // row, from row 0, is a credit without the minus.
        const QString riga = QStringLiteral("%1/%2/2024;%1/%2/2024;%3;%4%5,%6;EUR\r\n")
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(descrizioni[i % 5]).arg(i))
                                 .arg(i % 3 == 0 ? "" : "-")
                                 .arg(QLocale(QLocale::Italian).toString(1 + (i * 7919) % 25000))
                                 .arg(i % 100, 2, 10, QLatin1Char('0'));
        const QByteArray bytes = riga.toUtf8();
        // Counted in UTF-8 bytes, and a row that would pass the limit is dropped whole, so the
        // file ends on a complete line.
        if (written + bytes.size() > size)
            break;
        written += f.write(bytes);
    }
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Removed with the statement when main returns, early returns included.
    QTemporaryDir dir;
    const QString path = writeStatement(dir.filePath(QStringLiteral("estratto.csv")), EstrattoContoReader::kMaxBytes);
    if (path.isEmpty()) {
        out << "[bench] cannot write the statement\n";
        return 1;
    }
    const qint64 size = QFileInfo(path).size();
    std::vector<double> ms;
    std::vector<double> perByte;
    qsizetype movimenti = 0;
    for (int run = 0; run < 5; ++run) {
        // Reset first, then take the baseline, both outside the timed part: the peak of an earlier
        // run would otherwise count in this one.
        const bool peak = resetPeak();
        const qint64 before = statusBytes("VmRSS:");
        QElapsedTimer t;
        t.start();
        {
            // This scope frees the bytes before the clock is read, so releasing them is timed too;
            // VmHWM still remembers the peak.
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return 1;
            // One byte past the limit, so that an oversized file would show as too long instead of
            // being cut to an acceptable length.
            const QByteArray bytes = f.read(EstrattoContoReader::kMaxBytes + 1);
            movimenti = EstrattoContoReader::instance().parseBytes(bytes).size();
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (peak)
            perByte.push_back(double(statusBytes("VmHWM:") - before) / double(size));
    }
    // Sorted for the median: of five samples, index 2.
    std::sort(ms.begin(), ms.end());
    std::sort(perByte.begin(), perByte.end());
    const double mb = double(size) / 1e6;
    out << QStringLiteral("estratto conto: %1 MB, %2 movimenti, %3 ms, %4 MB/s\n")
               .arg(mb, 0, 'f', 1)
               .arg(movimenti)
               .arg(ms[ms.size() / 2], 0, 'f', 1)
               .arg(mb / (ms[ms.size() / 2] / 1000), 0, 'f', 1);
    if (perByte.empty())
        out << "memoria di picco: /proc/self/clear_refs not writable here\n";
    else
        out << QStringLiteral("memoria di picco aggiunta dalla lettura: %1 byte per byte letto (goal: <= 4)\n")
                   .arg(perByte[perByte.size() / 2], 0, 'f', 2);
    return 0;
}
