/*
 * Resolves the fonts of a document, from the data folder down to a QFont for one text style.
 * predefiniti asks PdfRisorse for the folder, poppins registers the files and records which
 * families can be used, and font turns a PdfStile into a QFont from that record. Registration goes
 * through a cache shared by the whole process, so a custom data folder must be set before the
 * first predefiniti call that should use it.
 */
#include "pdf/pdf_stile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>

namespace {

// Registered once per file per process: the database keeps it for the run.
QString pdfStileFamigliaDi(const QString& path)
{
    static QMutex mutex;
    static QHash<QString, QString> famiglie;
    // The lock covers both lookup and registration, so two threads cannot register the same file
    // twice.
    QMutexLocker lock(&mutex);
    const auto it = famiglie.constFind(path);
    if (it != famiglie.constEnd())
        return *it;
    QString famiglia;
    if (QFileInfo(path).isFile()) {
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList nomi = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!nomi.isEmpty())
            famiglia = nomi.first();
    }
    if (famiglia.isEmpty())
        qDebug().noquote() << "[pdf] carattere non caricato:" << path;
    // Failures are stored too, as an empty name: a missing file is logged once and not tried again
    // during the run.
    famiglie.insert(path, famiglia);
    return famiglia;
}

QString& pdfRisorseCartella()
{
    static QString c;
    return c;
}

} // namespace

namespace PdfRisorse {

void impostaCartellaDati(const QString& cartella)
{
    pdfRisorseCartella() = cartella;
}

QString cartellaDati()
{
    // An empty folder counts as not set, so passing an empty string to impostaCartellaDati brings
    // the default back.
    if (!pdfRisorseCartella().isEmpty())
        return pdfRisorseCartella();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
}

} // namespace PdfRisorse

PdfCaratteri PdfCaratteri::poppins(const QString& cartellaFont)
{
    PdfCaratteri c;
    const QDir dir(cartellaFont);
    const QString riserva = pdfStileFamigliaDi(dir.filePath(QStringLiteral("DejaVuSans.ttf")));
    // font picks bold by weight within one family name, so the fallback counts only when both its
    // files report the same family.
    if (!riserva.isEmpty() && pdfStileFamigliaDi(dir.filePath(QStringLiteral("DejaVuSans-Bold.ttf"))) == riserva)
        c.m_riserva = riserva;
    const QString regular = pdfStileFamigliaDi(dir.filePath(QStringLiteral("Poppins-Regular.ttf")));
    const QString bold = pdfStileFamigliaDi(dir.filePath(QStringLiteral("Poppins-Bold.ttf")));
    // The early return leaves m_base empty and m_black false but keeps any fallback found above.
    if (regular.isEmpty() || bold.isEmpty() || regular != bold)
        return c;
    c.m_base = regular;
    c.m_black = pdfStileFamigliaDi(dir.filePath(QStringLiteral("Poppins-Black.ttf"))) == regular;
    return c;
}

PdfCaratteri PdfCaratteri::predefiniti()
{
    return poppins(QDir(PdfRisorse::cartellaDati()).filePath(QStringLiteral("fonts")));
}

QFont PdfCaratteri::font(const PdfStile& stile) const
{
    QFont f;
    QStringList famiglie;
    if (!m_base.isEmpty())
        famiglie.append(m_base);
    // Order matters: the fallback comes second, so it serves only glyphs the base family lacks.
    if (!m_riserva.isEmpty())
        famiglie.append(m_riserva);
    if (!famiglie.isEmpty())
        f.setFamilies(famiglie);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(stile.corpo);
    f.setKerning(true);
    switch (stile.peso) {
    case PdfStile::Peso::Regular:
        f.setWeight(QFont::Normal);
        break;
    case PdfStile::Peso::Bold:
        f.setWeight(QFont::Bold);
        break;
    case PdfStile::Peso::Black:
        // Without the Black face this weight becomes Normal, not Bold.
        f.setWeight(m_black ? QFont::Black : QFont::Normal);
        break;
    }
    if (stile.spaziatura != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, stile.spaziatura);
    return f;
}
