#include "localbackend/functions/testo_pdf.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testopdf {

constexpr int kTempoMassimoMs = 20000;

// One poppler tool with the PDF on standard input, so no path or name of the
// caller reaches the command; its standard output, or nothing when it fails.
std::optional<QByteArray> esegui(const QString& programma, const QStringList& argomenti, const QByteArray& pdf)
{
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForStarted(5000)) {
        qWarning().noquote() << "[pdf]" << programma << "non avviato:" << p.errorString();
        return std::nullopt;
    }
    p.write(pdf);
    p.closeWriteChannel();
    if (!p.waitForFinished(kTempoMassimoMs)) {
        p.kill();
        p.waitForFinished(2000);
        qWarning().noquote() << "[pdf]" << programma << "interrotto dopo" << kTempoMassimoMs / 1000 << "s";
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qDebug().noquote() << "[pdf] file non leggibile come PDF per" << programma << "- uscita" << p.exitCode();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

} // namespace testopdf

namespace TestoPdf {

std::optional<QString> estrai(const QByteArray& pdf)
{
    const auto out = testopdf::esegui(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                       QStringLiteral("-q"), QStringLiteral("-"), QStringLiteral("-")},
                                      pdf);
    if (!out)
        return std::nullopt;
    return QString::fromUtf8(*out);
}

std::optional<QList<QByteArray>> pagine(const QByteArray& pdf, int maxPagine, int lato)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        qWarning().noquote() << "[pdf] cartella temporanea non creata:" << dir.errorString();
        return std::nullopt;
    }
    // -scale-to bounds every page whatever size the file declares.
    const auto out = testopdf::esegui(QStringLiteral("pdftoppm"),
                                      {QStringLiteral("-gray"), QStringLiteral("-q"), QStringLiteral("-f"),
                                       QStringLiteral("1"), QStringLiteral("-l"), QString::number(maxPagine),
                                       QStringLiteral("-scale-to"), QString::number(lato), QStringLiteral("-"),
                                       dir.filePath(QStringLiteral("p"))},
                                      pdf);
    if (!out)
        return std::nullopt;
    // Page numbers are zero-padded to one width, so the names sort in page order.
    const QStringList nomi = QDir(dir.path()).entryList({QStringLiteral("p-*.pgm")}, QDir::Files, QDir::Name);
    QList<QByteArray> immagini;
    for (const QString& nome : nomi) {
        QFile f(dir.filePath(nome));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        immagini.append(f.readAll());
    }
    return immagini;
}

} // namespace TestoPdf
