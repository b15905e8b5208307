/*
 * Writes a PDF to disk and reads it back by running poppler's command-line tools and parsing what
 * they print. Text goes through one clean-up step, so comparisons do not depend on ligatures or
 * the kind of blank; parole() also keeps the box of each word, from which Pagina::righe() rebuilds
 * the lines. The readers share no state and work on a path such as salva() returns. When a tool
 * fails they give an empty result, not an error.
 */
#include "support/pdf_lettura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QString pdfLetturaEsegui(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.start(programma, argomenti);
    // A tool that is missing, takes over 60 seconds or exits with a code other than 0 gives an
    // empty string.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfLetturaStringi(QString s)
{
    // Ligatures (ﬃ) read back as their letters.
    s = s.normalized(QString::NormalizationForm_KC);
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    // Line breaks and tabs count as blanks too, so a name broken over two lines reads as one
    // phrase.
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
    // pdftotext ends each page with a form feed, so two pages split into three parts, the last of
    // them blank; it is dropped to leave one item a page.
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
    // The first two lines are the column titles and a row of dashes, so the fonts begin at index
    // 2.
    for (qsizetype i = 2; i < righe.size(); ++i) {
        const QString nome = righe[i].section(QLatin1Char(' '), 0, 0);
        // An embedded subset has a tag before its name: ABCDEF+DejaVuSans is listed as DejaVuSans.
        if (!nome.isEmpty())
            out.append(nome.contains(QLatin1Char('+')) ? nome.section(QLatin1Char('+'), 1) : nome);
    }
    return out;
}

QString testoImpaginato(const QString& path)
{
    return pdfLetturaStringi(
        pdfLetturaEsegui(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
}

QList<QList<Parola>> Pagina::righe() const
{
    QList<Parola> ordinate = parole;
    std::sort(ordinate.begin(), ordinate.end(),
              [](const Parola& a, const Parola& b) { return a.box.bottom() < b.box.bottom(); });
    QList<QList<Parola>> out;
    for (const Parola& p : ordinate) {
        // Compared with the line's first word, so small steps cannot add up: with bottoms at 100,
        // 101.2 and 101.8 the first two share a line and the third starts a new one.
        if (!out.isEmpty() && std::abs(out.last().first().box.bottom() - p.box.bottom()) < 1.5)
            out.last().append(p);
        else
            out.append({p});
    }
    for (QList<Parola>& r : out)
        std::sort(r.begin(), r.end(), [](const Parola& a, const Parola& b) { return a.box.left() < b.box.left(); });
    return out;
}

QList<Pagina> parole(const QString& path)
{
    const QString html = pdfLetturaEsegui(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression pagina(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression parola(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<Pagina> out;
    qsizetype da = 0;
    for (;;) {
        const QRegularExpressionMatch m = pagina.match(html, da);
        if (!m.hasMatch())
            break;
        const qsizetype fine = html.indexOf(QStringLiteral("</page>"), m.capturedEnd());
        Pagina pg;
        pg.foglio = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        // Without a closing tag the rest of the text counts as this page, and the loop ends after
        // it.
        const QString corpo = html.mid(m.capturedEnd(), fine < 0 ? -1 : fine - m.capturedEnd());
        for (auto it = parola.globalMatch(corpo); it.hasNext();) {
            const QRegularExpressionMatch w = it.next();
            QString t = w.captured(5);
            // The ampersand is restored last; done first, it would turn &amp;lt; into &lt; and
            // then into a bracket that the PDF does not show.
            t.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            pg.parole.append(
                {pdfLetturaStringi(t), QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                              QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()))});
        }
        out.append(pg);
        if (fine < 0)
            break;
        da = fine;
    }
    return out;
}

bool renderPng(const QString& path, bool tutte)
{
    const QFileInfo fi(path);
    // pdftoppm adds the ending itself: conto.pdf gives conto.png with -singlefile, and names with
    // a page number without it.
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
