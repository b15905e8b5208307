#include "localbackend/functions/testo_pdf.h"

#include <QDebug>
#include <QProcess>

namespace TestoPdf {

std::optional<QString> estrai(const QByteArray& pdf)
{
    QProcess p;
    // The file goes in on standard input: no path or name of the caller reaches the command.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-q"), QStringLiteral("-"), QStringLiteral("-")});
    if (!p.waitForStarted(5000)) {
        qWarning().noquote() << "[pdf] pdftotext non avviato:" << p.errorString();
        return std::nullopt;
    }
    p.write(pdf);
    p.closeWriteChannel();
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        qWarning().noquote() << "[pdf] pdftotext interrotto dopo 20 s";
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qDebug().noquote() << "[pdf] file non leggibile come PDF, uscita" << p.exitCode();
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace TestoPdf
