#include "support/pdf_lettura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

QString pdfLetturaEsegui(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfLetturaStringi(QString s)
{
    // Ligatures (ﬃ) read back as their letters.
    s = s.normalized(QString::NormalizationForm_KC);
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    static const QRegularExpression spazi(QStringLiteral("\\s+"));
    return s.replace(spazi, QStringLiteral(" ")).trimmed();
}

} // namespace

namespace PdfLettura {

QString salva(const QByteArray& pdf, const QString& nome)
{
    const QString dir = QStringLiteral(BRIVANA_BUILD_DIR "/pdf-output");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + nome;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(pdf);
    return path;
}

QStringList pagine(const QString& path)
{
    const QString grezzo = pdfLetturaEsegui(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QStringList out = grezzo.split(QChar(0x0C));
    if (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    for (QString& p : out)
        p = pdfLetturaStringi(p);
    return out;
}

QString testo(const QString& path)
{
    return pagine(path).join(QLatin1Char(' '));
}

QStringList fonts(const QString& path)
{
    QStringList out;
    const QStringList righe = pdfLetturaEsegui(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < righe.size(); ++i) {
        const QString nome = righe[i].section(QLatin1Char(' '), 0, 0);
        if (!nome.isEmpty())
            out.append(nome.contains(QLatin1Char('+')) ? nome.section(QLatin1Char('+'), 1) : nome);
    }
    return out;
}

bool renderPng(const QString& path, bool tutte)
{
    const QFileInfo fi(path);
    const QString base = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName();
    QStringList args{QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110")};
    if (!tutte)
        args << QStringLiteral("-singlefile");
    args << path << base;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

} // namespace PdfLettura
