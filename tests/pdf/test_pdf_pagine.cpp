// How documents fill their pages, read back word by word with poppler: nothing
// lost or under the footer, headings kept with what follows, totals with what
// precedes, headers, continuation lines and page numbers where a reader needs them.
#include "core/euro_format.h"
#include "core/money.h"
#include "pdf/fattura_pdf_layout.h"
#include "pdf/pdf_documento.h"
#include "pdf/prospetto_f24_pdf.h"
#include "pdf/riepilogo_commercialista_pdf.h"
#include "support/pdf_lettura.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using PdfLettura::Pagina;
using PdfLettura::Parola;
using Riga = QList<Parola>;

namespace {

// Words come out in the order the line holds them, one blank between; an empty line gives an empty
// string. A word that itself contains a no-break blank keeps it, which is why ppTestoPiano exists.
QString ppTesto(const Riga& r)
{
    QStringList s;
    for (const Parola& p : r)
        s.append(p.testo);
    return s.join(QLatin1Char(' '));
}

// Quantity is 1, so `prezzo` is also the row's taxable amount. With the 22 percent rate a price of
// 100 should total 122, and the expected totals further down rest on that.
ValueMap ppRiga(const QString& d, double prezzo)
{
    return {{"descrizione", d}, {"quantita", 1.0}, {"prezzoUnitario", prezzo}, {"aliquota", 22.0}};
}

// The base invoice the tests start from. Its number and date come back in the checks as "FATTURA
// N. 12/A" and "07/03/2025", so change them together. The letter in "12/A" matters too: ppNumero
// takes any word made of digits, a slash and digits for the page mark. An empty `note` leaves the
// key out instead of inserting an empty text.
PayloadFattura ppPayload(ValueList righe, const QString& note = {})
{
    PayloadFattura p{{"numero", "12/A"},
                     {"data", "2025-03-07"},
                     {"cedente", ValueMap{{"denominazione", "Studio Lunari"},
                                          {"indirizzo", "Via Po 12"},
                                          {"cap", "10123"},
                                          {"comune", "Torino"},
                                          {"piva", "01234567890"},
                                          {"regimeFiscale", "RF01"}}},
                     {"cessionario", ValueMap{{"denominazione", "Officine Gallo Srl"}, {"piva", "09876543210"}}},
                     {"righe", righe},
                     {"pagamento", ValueMap{{"modalita", "MP05"}, {"iban", "IT60X0542811101000000123456"}}}};
    if (!note.isEmpty())
        p.insert(QStringLiteral("note"), note);
    return p;
}

// The title is part of the continuation line the tests look for, and the data folder is the one
// under the build's binary directory, so the tests need that folder in place.
OpzioniFatturaPdf ppOpzioni()
{
    OpzioniFatturaPdf o;
    o.titolo = QStringLiteral("FATTURA");
    o.cartellaDati = QStringLiteral(BRIVANA_BIN_DIR "/data");
    return o;
}

// The page's "n/N" mark: the word of that form lowest on the page.
const Parola* ppNumero(const Pagina& p)
{
    // Anchored at both ends, so "2/3" matches while "07/03/2025", "12/A" and "2025/FE/000123456"
    // do not.
    static const QRegularExpression re(QStringLiteral("^\\d+/\\d+$"));
    // The result points into `p.parole`: the page has to outlive it. It is null when no word has
    // the form, and callers must be ready for that.
    const Parola* out = nullptr;
    for (const Parola& w : p.parole)
        if (re.match(w.testo).hasMatch() && (!out || w.box.bottom() > out->box.bottom()))
            out = &w;
    return out;
}

// Lines above the footer, top to bottom; `piede` is where the footer's text starts.
QList<Riga> ppCorpo(const Pagina& p, double piede)
{
    // A line is judged by its first word alone, with half a point of tolerance: with the footer at
    // 800, a line ending at 799.4 is body and one ending at 799.5 is not.
    QList<Riga> out;
    for (const Riga& r : p.righe())
        if (r.first().box.bottom() < piede - 0.5)
            out.append(r);
    return out;
}

// What every document's pages must show: words inside the page's margins and
// above its footer, "n/N" on each page of many, the continuation line on every
// page after the first, and no heading ending a page.
void ppVerificaPagine(const QList<Pagina>& pagine, double margine, const QStringList& continua,
                      const QStringList& titoli, double piedeSenzaNumero)
{
    // A failed QVERIFY or QCOMPARE returns from this helper only, not from the test that called
    // it. Callers must therefore ask QTest::currentTestFailed() before they go on to use the
    // pages.
    QVERIFY(!pagine.isEmpty());
    for (qsizetype n = 0; n < pagine.size(); ++n) {
        const Pagina& pg = pagine[n];
        const Parola* numero = ppNumero(pg);
        // A single page may go without a mark here; if it has one, the mark still sets where the
        // footer starts.
        if (pagine.size() > 1) {
            QVERIFY2(numero, qPrintable(QStringLiteral("page %1 has no n/N").arg(n + 1)));
            QCOMPARE(numero->testo, QStringLiteral("%1/%2").arg(n + 1).arg(pagine.size()));
        }
        // A caller passing 0 for `piedeSenzaNumero` in effect demands a mark even on a single
        // page: without one no line lies above -0.5, `corpo` comes out empty and the check on it
        // below fails.
        const double piede = numero ? numero->box.top() : piedeSenzaNumero;
        // One point of slack on either side: with a margin of 40, a word may start at 39 but not
        // at 38.9. Vertically this loop looks at the sheet's lower edge alone; the footer's limit
        // is checked separately below.
        for (const Parola& w : pg.parole) {
            QVERIFY2(w.box.left() >= margine - 1 && w.box.right() <= pg.foglio.width() - margine + 1,
                     qPrintable(QStringLiteral("«%1» outside the margins on page %2").arg(w.testo).arg(n + 1)));
            QVERIFY2(w.box.bottom() <= pg.foglio.height(), qPrintable(w.testo));
        }
        // With the footer at 800, a word must end above 799.5 or start at 797.5 or lower. The 2.5
        // points let footer words with a slightly taller box than the mark's start a little above
        // it; a body word crossing that band fits neither case.
        const QList<Riga> corpo = ppCorpo(pg, piede);
        // Between the body and the footer's text there is only the footer's own gap.
        for (const Parola& w : pg.parole)
            QVERIFY2(w.box.bottom() < piede - 0.5 || w.box.top() >= piede - 2.5,
                     qPrintable(QStringLiteral("«%1» runs into the footer on page %2").arg(w.testo).arg(n + 1)));
        QVERIFY(!corpo.isEmpty());
        // Every string of `continua` must be on the page's very first line, not merely somewhere
        // on the page.
        if (n > 0) {
            const QString prima = ppTesto(corpo.first());
            for (const QString& c : continua)
                QVERIFY2(prima.contains(c),
                         qPrintable(QStringLiteral("page %1 opens with «%2»").arg(n + 1).arg(prima)));
        }
        // The last page is exempt, having no next page to push a heading to. The comparison is on
        // the whole line, so body text that merely contains a heading's words does not count.
        if (n + 1 < pagine.size()) {
            const QString ultima = ppTesto(corpo.last());
            for (const QString& t : titoli)
                QVERIFY2(ultima != t, qPrintable(QStringLiteral("heading «%1» ends page %2").arg(t).arg(n + 1)));
        }
    }
}

QStringList ppTutte(const QList<Pagina>& pagine)
{
    // Pages in order, then the lines as righe() gives them, then the words of each line. The order
    // checks built on this list depend on that sequence.
    QStringList out;
    for (const Pagina& p : pagine)
        for (const Riga& r : p.righe())
            for (const Parola& w : r)
                out.append(w.testo);
    return out;
}

// The words of `attese` as the pages show them, in reading order: each once, in its order, when nothing is lost.
QStringList ppViste(const QList<Pagina>& pagine, const QStringList& attese)
{
    // Repeats are kept on purpose. Comparing the result with `attese` then fails for a lost word,
    // a word printed twice and a pair that changed places. Words must match whole: "Nota01," would
    // not count as "Nota01".
    QStringList out;
    for (const QString& w : ppTutte(pagine))
        if (attese.contains(w))
            out.append(w);
    return out;
}

// One flat colour over the whole image, so that a search by brightness finds the logo's outer
// edges and nothing inside it confuses the measure.
QByteArray ppLogo(QSize px, const QColor& colore)
{
    QImage img(px, QImage::Format_ARGB32);
    img.fill(colore);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

// First page at 72 dpi: one pixel a point.
QImage ppPrimaPagina(const QString& path)
{
    // Dropping the four characters of ".pdf" turns "logo_x.pdf" into "logo_x_72". With -singlefile
    // pdftoppm adds ".png" and no page number, which gives the name read back at the end.
    const QString base = path.chopped(4) + QStringLiteral("_72");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                         QStringLiteral("-singlefile"), path, base});
    // The image is loaded right after this, so the converter must have finished writing. When
    // nothing can be loaded the returned QImage is null, and the caller checks for it.
    p.waitForFinished(60000);
    return QImage(base + QStringLiteral(".png"));
}

// Amount, date and description all follow from `i`, so no two collections are alike: 1 gives 101
// on 2 January 2026, 60 gives 160 on 2 March. The padded number makes "Incasso001" a single word
// that can be searched for.
Incasso ppIncasso(int i)
{
    Incasso x;
    x.importo = 100 + i;
    x.fonte = FonteIncasso::bonifico;
    x.data = QDateTime(QDate(2026, 1, 1).addDays(i), QTime(9, 0));
    x.descrizione = QStringLiteral("Incasso%1").arg(i, 3, 10, QLatin1Char('0'));
    return x;
}

// The line's words joined by one blank each, no-break blanks too, so an amount reads "1.234,56 €".
QString ppTestoPiano(const Riga& r)
{
    return ppTesto(r).replace(QChar(0x00a0), QLatin1Char(' '));
}

// How many times `importo` stands whole on one line, never run into a longer figure.
int ppInteri(const QList<Pagina>& pagine, const QString& importo)
{
    int n = 0;
    for (const Pagina& p : pagine)
        for (const Riga& r : p.righe()) {
            // Splitting again after the no-break blanks are gone makes the count independent of
            // whether poppler returned "1.234,56 €" as one word or two. Skipping empty parts also
            // keeps back() below from being called on an empty string.
            const QStringList t = ppTestoPiano(r).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The parts of the amount must stand side by side. "1.234,56 €" gives two parts that
            // must follow each other on the line, and a part before them ending in a digit, as in
            // "12 1.234,56 €", rules the match out. An amount broken over two lines is not found
            // at all, which is the failure the callers look for.
            const QStringList a = importo.split(QLatin1Char(' '));
            for (qsizetype i = 0; i + a.size() <= t.size(); ++i)
                if (t.mid(i, a.size()) == a && (i == 0 || !t[i - 1].back().isDigit()))
                    ++n;
        }
    return n;
}

} // namespace

// Apart from the font check, each test lays out a document, saves it through PdfLettura::salva and
// judges the saved file, by its words or by its pixels, not the layout's own figures. Qt Test runs
// a `_data` slot before the test of the same name, once per test, and then the test once for each
// row it added.
class TestPdfPagine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyBundledFontsInstalled();
    void invoiceFlow_data();
    void invoiceFlow();
    void headerBandFits_data();
    void headerBandFits();
    void logoAtBandLeftEdge_data();
    void logoAtBandLeftEdge();
    void exactTypeSizes();
    void summariesFlow_data();
    void summariesFlow();
    void blockTallerThanPageStaysInside();
    void planAmountsStayWhole_data();
    void planAmountsStayWhole();
    void bannerNeverAlone();
    void longIssuerClearsTheIcon();
};

void TestPdfPagine::onlyBundledFontsInstalled()
{
    // The suite runs with a font configuration that holds only data/fonts (set by CTest).
    if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        QSKIP("run through ctest, which points fontconfig at the bundled fonts only");
    // DejaVu Sans Mono stands in for the system's fonts: finding it means font lookup reaches past
    // the bundled folder. Word widths, and with them every line and page break tested below, would
    // then depend on the machine.
    const QStringList famiglie = QFontDatabase::families();
    QVERIFY2(!famiglie.contains(QStringLiteral("DejaVu Sans Mono")), qPrintable(famiglie.join(", ")));
}

void TestPdfPagine::invoiceFlow_data()
{
    QTest::addColumn<PayloadFattura>("payload");
    QTest::addColumn<QStringList>("parole"); // each once, in this order
    QTest::addColumn<QStringList>("titoli");

    // Every twelfth line gets a chapter heading before it: "CAPITOLO 1" comes before Nota12 and
    // "CAPITOLO 7" before Nota84. The headings go into `titoli`, so none of them may end a page,
    // while `attese` holds just the numbered words. The later rows reuse `titoli`; headings absent
    // from their invoice simply match no line.
    QStringList note, attese;
    QStringList titoli{QStringLiteral("DETTAGLIO"), QStringLiteral("NOTE")};
    for (int i = 1; i <= 90; ++i) {
        if (i % 12 == 0) {
            note.append(QStringLiteral("CAPITOLO %1").arg(i / 12));
            titoli.append(QStringLiteral("CAPITOLO %1").arg(i / 12));
        }
        note.append(QStringLiteral("Nota%1 riga di prova delle condizioni").arg(i, 2, 10, QLatin1Char('0')));
        attese.append(QStringLiteral("Nota%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    QTest::newRow("90 note lines") << ppPayload({ppRiga("Sviluppo", 100)}, note.join('\n')) << attese << titoli;

    // 334 words of 8 characters and 333 blanks make 3005 characters in a single table row. The
    // short rows before and after it show that the text around a very tall row keeps its place.
    QStringList parole;
    for (int i = 1; i <= 334; ++i)
        parole.append(QStringLiteral("voce%1").arg(i, 4, 10, QLatin1Char('0')));
    QTest::newRow("3000-character description")
        << ppPayload({ppRiga("Avvio", 10), ppRiga(parole.join(' '), 50), ppRiga("Chiusura", 10)})
        << (QStringList{"Avvio"} + parole + QStringList{"Chiusura"}) << titoli;

    // Zero-padded names keep every row a distinct word, and the price equals the row's number. The
    // brief note gives the NOTE heading something to stay with.
    for (int n : {17, 19, 21, 23, 40}) {
        ValueList righe;
        QStringList voci;
        for (int i = 1; i <= n; ++i) {
            righe.append(ppRiga(QStringLiteral("Riga%1 di lavoro").arg(i, 2, 10, QLatin1Char('0')), i));
            voci.append(QStringLiteral("Riga%1").arg(i, 2, 10, QLatin1Char('0')));
        }
        QTest::addRow("%d rows", n) << ppPayload(righe, QStringLiteral("Grazie.")) << voci << titoli;
    }
}

void TestPdfPagine::invoiceFlow()
{
    QFETCH(PayloadFattura, payload);
    QFETCH(QStringList, parole);
    QFETCH(QStringList, titoli);
    // The row's name becomes part of the file name, so each case leaves its own PDF: "90 note
    // lines" is saved as flow_90_note_lines.pdf.
    const QString nome = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString path = PdfLettura::salva(impaginaFattura(payload, ppOpzioni()),
                                           QStringLiteral("flow_") + nome + ".pdf");
    const QList<Pagina> pagine = PdfLettura::parole(path);
    ppVerificaPagine(pagine, 40, {QStringLiteral("FATTURA N. 12/A"), QStringLiteral("07/03/2025")}, titoli, 0);
    // The loop below dereferences ppNumero() on every page after the first, which holds only once
    // the check above has found a mark there.
    if (QTest::currentTestFailed())
        return;

    // Equality, not mere presence: a row's first word repeated on the page where the row continues
    // would fail here as surely as a missing one.
    QCOMPARE(ppViste(pagine, parole), parole);

    // A page that goes on with the table opens with its header row; the totals never stand alone.
    for (qsizetype n = 1; n < pagine.size(); ++n) {
        const QList<Riga> corpo = ppCorpo(pagine[n], ppNumero(pagine[n])->box.top());
        bool righeTabella = false;
        for (const Riga& r : corpo)
            for (const Parola& w : r)
                righeTabella = righeTabella || (parole.contains(w.testo) && !w.testo.startsWith(QLatin1String("Nota")));
        if (righeTabella)
            QVERIFY2(ppTesto(corpo.value(1)).startsWith(QStringLiteral("DESCRIZIONE")),
                     qPrintable(ppTesto(corpo.value(1))));
        for (qsizetype i = 0; i < corpo.size(); ++i)
            if (ppTesto(corpo[i]).startsWith(QStringLiteral("Imponibile")))
                QVERIFY2(i >= 3, "the totals open a page without a row of the table");
    }
}

void TestPdfPagine::headerBandFits_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("titolo");
    const QString lungo = QStringLiteral(
        "Studio Associato di Architettura e Ingegneria Lunari Bianchi Ferraresi & Partner Srl Roma");
    // The length is part of the case: shortening the name in an edit fails here instead of quietly
    // making the test easier.
    QCOMPARE(lungo.size(), 89);
    QTest::newRow("long name and number") << lungo << "2025/FE/000123456"
                                          << "FATTURA";
    QTest::newRow("long name, short number") << lungo << "7"
                                             << "FATTURA";
    QTest::newRow("credit note, long number") << "Studio Lunari"
                                              << "2025/NC/000123456"
                                              << "NOTA DI CREDITO";
    // Sixty letters without a blank give the layout no place to break the line between words.
    QTest::newRow("one long word") << QString(60, QLatin1Char('W')) << "2025/FE/000123456"
                                   << "FATTURA";
}

void TestPdfPagine::headerBandFits()
{
    QFETCH(QString, nome);
    QFETCH(QString, numero);
    QFETCH(QString, titolo);
    // The price is chosen for a wide total: 1234567.89 x 1.22 = 1506172.8258, shown as
    // 1.506.172,83, which is looked for in the band below.
    PayloadFattura p = ppPayload({ppRiga("Sviluppo", 1234567.89)});
    p.insert("numero", numero);
    // toMap() returns a copy, so the changed map has to be inserted again for the new name to
    // reach the payload.
    ValueMap cedente = p.value(u"cedente").toMap();
    cedente.insert(QStringLiteral("denominazione"), nome);
    p.insert("cedente", cedente);
    // This replaces the whole payment entry, method and IBAN included. The one instalment supplies
    // the due date expected in the band as 30/04/2025.
    p.insert("pagamento", ValueMap{{"rate", ValueList{ValueMap{{"scadenza", "2025-04-30"}, {"importo", 10.0}}}}});
    OpzioniFatturaPdf o = ppOpzioni();
    o.titolo = titolo;
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString path = PdfLettura::salva(impaginaFattura(p, o), QStringLiteral("band_") + tag + ".pdf");
    const QList<Pagina> pagine = PdfLettura::parole(path);
    QVERIFY(!pagine.isEmpty());
    // A word belongs to the band if it starts above 150 points, wherever it ends. That way text
    // sticking out at the bottom is collected too, and the 150.5 limit below catches it.
    QList<Parola> banda;
    for (const Parola& w : pagine.first().parole)
        if (w.box.top() < 150)
            banda.append(w);
    for (qsizetype i = 0; i < banda.size(); ++i) {
        QVERIFY2(banda[i].box.bottom() <= 150.5, qPrintable(banda[i].testo + " leaves the band"));
        QVERIFY2(banda[i].box.left() >= 39 && banda[i].box.right() <= pagine.first().foglio.width() - 39,
                 qPrintable(banda[i].testo));
        // Each pair is compared once. Both boxes are shrunk by 0.3 points on every side, so
        // neighbours that touch, or overlap by up to 0.6, pass; a real overlap must exceed that
        // both across and down.
        for (qsizetype j = i + 1; j < banda.size(); ++j)
            QVERIFY2(
                !banda[i].box.adjusted(0.3, 0.3, -0.3, -0.3).intersects(banda[j].box.adjusted(0.3, 0.3, -0.3, -0.3)),
                qPrintable(QStringLiteral("«%1» over «%2»").arg(banda[i].testo, banda[j].testo)));
    }
    QStringList inBanda;
    for (const Parola& w : banda)
        inBanda.append(w.testo);
    // The list is searched for whole words, so an invoice number broken over two lines counts as
    // missing even if all its characters are there.
    for (const QString& atteso :
         {QStringLiteral("DATA"), QStringLiteral("07/03/2025"), QStringLiteral("SCADENZA"),
          QStringLiteral("30/04/2025"), QStringLiteral("TOTALE"), QStringLiteral("1.506.172,83"), numero})
        QVERIFY2(inBanda.contains(atteso), qPrintable(atteso + " missing from the band: " + inBanda.join(' ')));
    // The issuer's card under the band holds every word of the name.
    const QStringList tutte = ppTutte(pagine);
    // The name is split at blanks, so the sixty-letter one is a single item: it must be read back
    // in one piece, not cut into two lines.
    for (const QString& w : nome.split(QLatin1Char(' ')))
        QVERIFY2(tutte.contains(w), qPrintable(w));
}

void TestPdfPagine::logoAtBandLeftEdge_data()
{
    QTest::addColumn<QSize>("pixel");
    QTest::addColumn<bool>("chiaro");
    // The small logo is expected at its size for 150 pixels per inch: 60 x 72 / 150 = 28.8 points.
    // On its plate the dark logo's white area is 22 points wider in all than the logo, 160 instead
    // of 138.
    QTest::addColumn<double>("larghezza"); // points, as drawn
    QTest::newRow("light logo") << QSize(360, 120) << true << 138.0;
    QTest::newRow("small light logo, 150 ppi") << QSize(60, 20) << true << 28.8;
    QTest::newRow("dark logo on its plate") << QSize(360, 120) << false << 138.0 + 22;
}

void TestPdfPagine::logoAtBandLeftEdge()
{
    QFETCH(QSize, pixel);
    QFETCH(bool, chiaro);
    QFETCH(double, larghezza);
    OpzioniFatturaPdf o = ppOpzioni();
    o.logo = LogoAziendale{ppLogo(pixel, chiaro ? Qt::white : QColor(0x20, 0x20, 0x20)), chiaro, pixel.width(),
                           pixel.height()};
    // Blanks become underscores here and the comma goes where the name is used, so the second row
    // is saved as logo_small_light_logo_150_ppi.pdf.
    QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString path = PdfLettura::salva(impaginaFattura(ppPayload({ppRiga("Sviluppo", 100)}), o),
                                           QStringLiteral("logo_") + tag.remove(QLatin1Char(',')) + ".pdf");
    const QImage img = ppPrimaPagina(path);
    QVERIFY(!img.isNull());
    // The white of the logo (or of its plate) in the band's left half, above the dates.
    int sinistra = img.width(), destra = -1;
    // Only the leftmost and rightmost bright pixels count, so a dark logo in the middle of its
    // white plate does not disturb the measure. If nothing is brighter than 230, `sinistra` keeps
    // the image's width and `destra` stays -1, and the checks below fail.
    for (int y = 30; y < 84; ++y)
        for (int x = 0; x < img.width() / 2; ++x)
            if (qGray(img.pixel(x, y)) > 230) {
                sinistra = std::min(sinistra, x);
                destra = std::max(destra, x);
            }
    // 40 is the page margin, with one pixel allowed for smoothing at the edge.
    QVERIFY2(std::abs(sinistra - 40) <= 1, qPrintable(QString::number(sinistra)));
    // `destra` is the last bright pixel, not the one after it, hence the +1: a logo from 40 to 177
    // is 177 + 1 - 40 = 138 wide.
    QVERIFY2(std::abs(destra + 1 - sinistra - larghezza) <= 2, qPrintable(QString::number(destra + 1 - sinistra)));
}

void TestPdfPagine::exactTypeSizes()
{
    // Poppins boxes are a fixed multiple of the size: table cells at 8.8 against the footer at 6.5.
    const QString path = PdfLettura::salva(impaginaFattura(ppPayload({ppRiga("Consulenza", 100)}), ppOpzioni()),
                                           QStringLiteral("sizes.pdf"));
    const QList<Pagina> pagine = PdfLettura::parole(path);
    QVERIFY(!pagine.isEmpty());
    // Starting from 0 turns a word that was not found into a clear failure below, before the
    // division.
    double cella = 0, piede = 0;
    for (const Parola& w : pagine.first().parole) {
        if (w.testo == QLatin1String("Consulenza"))
            cella = w.box.height();
        if (w.testo == QLatin1String("Inviata"))
            piede = w.box.height();
    }
    QVERIFY(cella > 0 && piede > 0);
    // 8.8 / 6.5 is 1.3538. The tolerance is tight enough to notice a rounded size: cells at 9
    // would give 1.3846 and fail. Using the ratio means the font's own box factor need not be
    // known.
    QVERIFY2(std::abs(cella / piede - 8.8 / 6.5) < 0.004, qPrintable(QString::number(cella / piede, 'f', 4)));
}

void TestPdfPagine::summariesFlow_data()
{
    // Two kinds of document share one test: `f24` picks which, and `righe` is the number of rows
    // in its main table.
    QTest::addColumn<bool>("f24");
    QTest::addColumn<int>("righe");
    for (int n : {14, 16, 17, 25, 44, 47, 48, 53, 56, 60})
        QTest::addRow("accountant's summary, %d collections", n) << false << n;
    for (int n : {3, 38, 41, 44, 90})
        QTest::addRow("F24 summary, %d rows", n) << true << n;
}

void TestPdfPagine::summariesFlow()
{
    QFETCH(bool, f24);
    QFETCH(int, righe);
    // The date is handed to both documents and not taken from the clock, so the continuation line
    // can be checked for 20/11/2026 on any day.
    const QDate oggi(2026, 11, 20);
    QByteArray pdf;
    QStringList parole;
    QStringList titoli, totali;
    QString continua;
    if (f24) {
        QList<F24Riga> r;
        // One payment every three days from 16 January. Even the last of 90 rows, 267 days later,
        // falls on 10 October, inside the year of the document.
        for (int i = 0; i < righe; ++i) {
            r.append({QDateTime(QDate(2026, 1, 16).addDays(i * 3), QTime(0, 0)),
                      QStringLiteral("Versamento%1 IVA").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("6001"),
                      100.0 + i, 0});
            parole.append(QStringLiteral("Versamento%1").arg(i, 3, 10, QLatin1Char('0')));
        }
        pdf = impaginaProspettoF24(2026, QStringLiteral("Studio Rossi"), QStringLiteral("01234567890"), r, oggi);
        totali = {QStringLiteral("TOTALE")};
        continua = QStringLiteral("Prospetto versamenti 2026");
    } else {
        DatiRiepilogo d;
        d.anno = 2026;
        d.nome = QStringLiteral("Studio Rossi");
        d.rigaAnagrafica = QStringLiteral("P.IVA 01234567890 · Forfettario");
        d.oggi = oggi;
        // Collections go in from the highest number down, so their dates run backwards, and
        // `parole` records the same order: the page must show the latest one first.
        for (int i = righe; i >= 1; --i) {
            d.incassi.append(ppIncasso(i));
            parole.append(QStringLiteral("Incasso%1").arg(i, 3, 10, QLatin1Char('0')));
        }
        // The figures agree with each other: 2600 of contributions and 370 of tax make the total
        // of 2970.
        EsitoFiscale e;
        e.redditoLordo = 10000;
        e.inps = 2600;
        e.imposta = 370;
        e.totale = 2970;
        d.stima = e;
        d.etichettaContributi = QStringLiteral("Contributi INPS gestione separata");
        // These words are added after all the collections, so the comparison below also demands
        // that the payments table follows the collections table. Within it the order is January to
        // June.
        for (int i = 1; i <= 6; ++i) {
            Versamento v;
            v.importo = 200;
            v.data = QDateTime(QDate(2026, i, 10), QTime(9, 0));
            v.nota = QStringLiteral("Accantonamento%1").arg(i);
            d.versamenti.append(v);
            parole.append(QStringLiteral("Accantonamento%1").arg(i));
        }
        pdf = impaginaRiepilogoCommercialista(d);
        // The F24 document leaves `titoli` empty, so the check for headings at a page's end has
        // nothing to compare there.
        titoli = {QStringLiteral("Incassi 2026"), QStringLiteral("Stima imposte forfettario"),
                  QStringLiteral("Versamenti al fondo tasse 2026")};
        totali = {QStringLiteral("TOTALE INCASSI"), QStringLiteral("TOTALE ACCANTONATO")};
        continua = QStringLiteral("Riepilogo per il commercialista — 2026");
    }
    // The apostrophe and comma are dropped before blanks become underscores: "accountant's
    // summary, 14 collections" is saved as accountants_summary_14_collections.pdf.
    QString tag = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char('\'')).remove(QLatin1Char(','));
    const QString path = PdfLettura::salva(pdf, tag.replace(QLatin1Char(' '), QLatin1Char('_')) + ".pdf");
    const QList<Pagina> pagine = PdfLettura::parole(path);
    // 841.9 is the height of A4 in points. On a page without an "n/N" mark the footer is taken to
    // start at 841.9 - 24 - 16 = 801.9; where there is a mark, its own position is used.
    ppVerificaPagine(pagine, 32, {continua, QStringLiteral("20/11/2026")}, titoli, 841.9 - 24 - 16);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ppViste(pagine, parole), parole);

    for (qsizetype n = 0; n < pagine.size(); ++n) {
        const Parola* numero = ppNumero(pagine[n]);
        // Without a mark the limit lies far below any sheet, so every line of the page counts as
        // body.
        const QList<Riga> corpo = ppCorpo(pagine[n], numero ? numero->box.top() : 1e9);
        QStringList linee;
        for (const Riga& r : corpo)
            linee.append(ppTesto(r));
        // The line just above a total must carry a euro sign, as a row with an amount does, and
        // must not contain "Importo", which marks the table's header. A total directly under the
        // header, or first on its page, therefore fails.
        for (qsizetype i = 0; i < linee.size(); ++i) {
            // A total follows a row of its own table, on its page.
            for (const QString& t : totali)
                if (linee[i].startsWith(t))
                    QVERIFY2(i > 0 && linee[i - 1].contains(QStringLiteral("€")) &&
                                 !linee[i - 1].contains(QStringLiteral("Importo")),
                             qPrintable(QStringLiteral("«%1» without a row before it on page %2").arg(t).arg(n + 1)));
        }
        // The estimate is never split.
        const QString tutto = linee.join(QLatin1Char('\n'));
        // The page that has the estimate's heading must also have all four of its entries. If the
        // block broke across pages, the entries carried over would be missing from this page's
        // text.
        if (tutto.contains(QStringLiteral("Stima imposte forfettario")))
            for (const char* voce :
                 {"Reddito imponibile lordo", "Contributi INPS", "Imposta sostitutiva", "Totale da versare (stima)"})
                QVERIFY2(tutto.contains(QString::fromUtf8(voce)), voce);
    }
}

void TestPdfPagine::blockTallerThanPageStaysInside()
{
    // A fixed-height column cannot be cut: what would fall under the footer is left out and reported.
    PdfDocumento doc(PdfCaratteri::poppins(QStringLiteral(BRIVANA_BIN_DIR "/data/fonts")));
    doc.margini(QMarginsF(40, 40, 40, 40));
    // The page mark is the text allowed low on the sheet; the check at the end recognises it by
    // its slash.
    doc.piede([](int pagina, int pagine) { return pdfNumeroPagina(pagina, pagine, PdfStile().size(8)); });
    auto col = std::make_shared<PdfColonna>();
    for (int i = 1; i <= 120; ++i)
        col->aggiungi(PdfTesto::di(QStringLiteral("Linea%1").arg(i), PdfStile().size(10)));
    // 2000 points is more than twice the height of an A4 sheet, so no page can take the column
    // whole, wherever it starts.
    col->fissaAltezza(2000);
    doc.aggiungi(PdfTesto::di(QStringLiteral("Prima"), PdfStile().size(10)));
    doc.aggiungi(col);
    const QString path = PdfLettura::salva(doc.genera(), QStringLiteral("kit_tall_block.pdf"));
    // Overflows come to light while pages are being laid out, so this is asked after genera() has
    // run, which happens in the salva() call above.
    QVERIFY(!doc.sconfinamenti().isEmpty());
    const QList<Pagina> pagine = PdfLettura::parole(path);
    QCOMPARE(pagine.size(), 2);
    // Two pages are expected: the column is not spread over as many sheets as its height would
    // need. No line may end lower than the bottom margin and 16 points of footer allow: on a sheet
    // 841.9 high, at 786.4 with the half point of tolerance.
    for (const Pagina& p : pagine)
        for (const Parola& w : p.parole)
            QVERIFY2(w.box.bottom() <= p.foglio.height() - 40 - 16 + 0.5 || w.testo.contains(QLatin1Char('/')),
                     qPrintable(w.testo));
}

void TestPdfPagine::planAmountsStayWhole_data()
{
    QTest::addColumn<int>("tappe");
    for (int n = 1; n <= 12; ++n)
        QTest::addRow("%d instalments", n) << n;
}

// However many steps the note's plan and the instalments hold, every figure reads whole on one line.
void TestPdfPagine::planAmountsStayWhole()
{
    // The note is written as a user's payment plan, one step a line, and the instalments are given
    // apart from it. Three lists collect what should be readable: the steps as typed, the same
    // with 22 percent added, and the instalments.
    QFETCH(int, tappe);
    QStringList note{QStringLiteral("PIANO DEI PAGAMENTI")};
    ValueList rate;
    QStringList importi, ivati, rateAttese;
    double somma = 0;
    for (int i = 1; i <= tappe; ++i) {
        // Uneven amounts give every figure its own cents. Step 1 is 12500 + 1111.11 = 13611.11,
        // and with tax 16605.5542, rounded to 16.605,55 €.
        const double importo = 12500 + 1111.11 * i;
        // The invoice's single row is priced at this sum, so the plan's steps add up to the
        // taxable amount.
        somma += importo;
        // As a user types it: a plain blank before the euro sign.
        importi.append(euro2(importo).replace(QChar(0x00a0), QLatin1Char(' ')));
        note.append(QStringLiteral("- Fase %1: consegna della fase %1 = %2").arg(i).arg(importi.last()));
        ivati.append(euro2(Money::roundCents(importo * 1.22)).replace(QChar(0x00a0), QLatin1Char(' ')));
        // Amounts of their own, starting at 9877.54, so an instalment cannot be mistaken for a
        // step. Counting months from 31 March lets Qt fall back to a month's last day: the first
        // due date is 30 April.
        const double rata = 9876.54 + i;
        rate.append(ValueMap{{"scadenza", QDate(2025, 3, 31).addMonths(i).toString(Qt::ISODate)}, {"importo", rata}});
        rateAttese.append(euro2(rata).replace(QChar(0x00a0), QLatin1Char(' ')));
    }
    PayloadFattura p = ppPayload({ppRiga("Sviluppo", somma)}, note.join('\n'));
    // Inserting under an existing key replaces the base payment entry, so method and IBAN are
    // repeated here beside the instalments.
    p.insert(QStringLiteral("pagamento"),
             ValueMap{{"modalita", "MP05"}, {"iban", "IT60X0542811101000000123456"}, {"rate", rate}});
    const QString path = PdfLettura::salva(impaginaFattura(p, ppOpzioni()),
                                           QStringLiteral("plan_%1.pdf").arg(tappe, 2, 10, QLatin1Char('0')));
    const QList<Pagina> pagine = PdfLettura::parole(path);
    ppVerificaPagine(pagine, 40, {QStringLiteral("FATTURA N. 12/A")}, {QStringLiteral("DETTAGLIO")}, 0);
    if (QTest::currentTestFailed())
        return;
    // One step is no plan: its line stays in the notes, whole all the same.
    for (const QString& a : importi)
        QVERIFY2(ppInteri(pagine, a) >= 1, qPrintable(a));
    // The amounts with tax are looked for from two steps up, since with one step no plan is drawn
    // that would show them.
    if (tappe >= 2)
        for (const QString& a : ivati)
            QVERIFY2(ppInteri(pagine, a) >= 1, qPrintable(a));
    // Likewise, a lone instalment's amount is not looked for.
    if (tappe >= 2)
        for (const QString& a : rateAttese)
            QVERIFY2(ppInteri(pagine, a) >= 1, qPrintable(a));
    // No figure of the plan is cut short at a line's end.
    static const QRegularExpression mozzo(QStringLiteral("\\d,\\d$|^\\d{0,2}\\s*€$"));
    // The pattern catches both halves of a broken amount: "13.611,1" ends after one decimal, and
    // "1 €" starts with what was left over. A whole "13.611,11 €" matches neither part. A bare "€"
    // would match as well, but it is let through because poppler may return the sign as a word of
    // its own.
    for (const Pagina& pg : pagine)
        for (const Riga& r : pg.righe())
            for (const Parola& w : r)
                QVERIFY2(!mozzo.match(QString(w.testo).replace(QChar(0x00a0), QLatin1Char(' '))).hasMatch() ||
                             w.testo == QStringLiteral("€"),
                         qPrintable(ppTestoPiano(r)));
}

// 1 to 45 rows under notes of 0 to 10 lines: the closing banner never stands alone on a page.
void TestPdfPagine::bannerNeverAlone()
{
    // Failures are gathered instead of stopping at the first, so one run names every combination
    // of rows and note lines that goes wrong.
    QStringList soli;
    int documenti = 0;
    for (int righe = 1; righe <= 45; ++righe) {
        ValueList r;
        for (int i = 1; i <= righe; ++i)
            r.append(ppRiga(QStringLiteral("Riga%1 di lavoro").arg(i, 2, 10, QLatin1Char('0')), 10 * i));
        // With 0 lines the joined note is empty and ppPayload leaves the key out, which also
        // covers invoices without notes.
        for (int linee = 0; linee <= 10; ++linee) {
            QStringList note;
            for (int i = 1; i <= linee; ++i)
                note.append(QStringLiteral("Nota%1 condizioni di fornitura e consegna").arg(i));
            OpzioniFatturaPdf o = ppOpzioni();
            o.stato = QStringLiteral("CONSEGNATA");
            // Every combination overwrites the same file; it is read back before the next one is
            // written.
            const QString path = PdfLettura::salva(impaginaFattura(ppPayload(r, note.join('\n')), o),
                                                   QStringLiteral("banner.pdf"));
            ++documenti;
            const QList<Pagina> pagine = PdfLettura::parole(path);
            for (qsizetype n = 0; n < pagine.size(); ++n) {
                const Parola* numero = ppNumero(pagine[n]);
                const QList<Riga> corpo = ppCorpo(pagine[n], numero ? numero->box.top() : pagine[n].foglio.height());
                qsizetype banner = -1;
                for (qsizetype i = 0; i < corpo.size() && banner < 0; ++i)
                    if (ppTesto(corpo[i]).startsWith(QStringLiteral("Copia di cortesia")))
                        banner = i;
                // Above the banner: more than the page's continuation line.
                if (banner >= 0 && banner < (n > 0 ? 2 : 1))
                    soli.append(QStringLiteral("%1 rows, %2 note lines: page %3").arg(righe).arg(linee).arg(n + 1));
            }
        }
    }
    // 45 row counts times 11 note lengths is 495 documents. The count shows that the loops really
    // ran, since an empty `soli` alone would also result from no document at all.
    QCOMPARE(documenti, 45 * 11);
    QVERIFY2(soli.isEmpty(), qPrintable(soli.join(QStringLiteral("; "))));
}

// An issuer line long enough to fill the footer wraps short of the icon before "Inviata da".
void TestPdfPagine::longIssuerClearsTheIcon()
{
    PayloadFattura p = ppPayload({ppRiga("Sviluppo", 100)});
    // As in headerBandFits, the map is a copy: both changes are made on it before it goes back
    // into the payload.
    ValueMap cedente = p.value(u"cedente").toMap();
    cedente.insert(QStringLiteral("denominazione"),
                   QStringLiteral("Consorzio Interprovinciale per la Valorizzazione dei Prodotti Agroalimentari "
                                  "Tipici del Piemonte Orientale e delle Valli Alpine Società Cooperativa"));
    cedente.insert(QStringLiteral("indirizzo"), QStringLiteral("Strada Provinciale 142 della Valle Ossolana km 12"));
    p.insert(QStringLiteral("cedente"), cedente);
    const QString path = PdfLettura::salva(impaginaFattura(p, ppOpzioni()), QStringLiteral("footer_long_issuer.pdf"));
    const QList<Pagina> pagine = PdfLettura::parole(path);
    QCOMPARE(pagine.size(), 1);
    // The pointer stays valid because `pagine` is const and lives to the end of the test.
    const Parola* inviata = nullptr;
    for (const Parola& w : pagine[0].parole)
        if (w.testo == QStringLiteral("Inviata"))
            inviata = &w;
    QVERIFY(inviata);
    const Parola* numero = ppNumero(pagine[0]);
    QVERIFY(numero);
    // Counts the words actually tested, so that the loop cannot pass by skipping everything.
    int accanto = 0;
    for (const Parola& w : pagine[0].parole) {
        // Keeps the words left of "Inviata" that start no more than 12 points above the page mark,
        // which leaves room for a footer line just above the mark's own. The rest of the page has
        // no bearing on the icon.
        if (w.box.top() < numero->box.top() - 12 || w.box.left() >= inviata->box.left())
            continue;
        // The limits add up to 18 points: with "Inviata" starting at 400, a word must end at 382
        // or before, the last 6 points being the clear room.
        ++accanto;
        // 9 points of icon and 3 after it, and clear room before it.
        QVERIFY2(w.box.right() <= inviata->box.left() - 9 - 3 - 6,
                 qPrintable(QStringLiteral("«%1» ends at %2, «Inviata» starts at %3")
                                .arg(w.testo)
                                .arg(w.box.right())
                                .arg(inviata->box.left())));
    }
    // The long name and address must really have reached the footer's left side; a handful of
    // words there would mean the case is not being exercised.
    QVERIFY(accanto > 10);
}

// The macro supplies main() with the Qt application object that fonts and painting need. The class
// with Q_OBJECT is declared in a .cpp, so the code moc generates for it has to be included after
// it, or the program would not link.
QTEST_MAIN(TestPdfPagine)
#include "test_pdf_pagine.moc"
