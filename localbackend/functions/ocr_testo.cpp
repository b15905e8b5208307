#include "localbackend/functions/ocr_testo.h"

#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/testo_pdf.h"

#include "core/readers/text_lines.h"

#include <QDebug>
#include <QElapsedTimer>

#include <memory>
#include <mutex>

#ifdef BRIVANA_HAS_TESSERACT
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#ifdef BRIVANA_HAS_OPENMP
#include <omp.h>
#endif
#endif

namespace ocrtesto {

using OcrTesto::Esito;
using OcrTesto::Lettura;

// Caps checked on the header, before a pixel is decoded.
constexpr qsizetype kMaxByte = 25 * 1024 * 1024;
constexpr int kMaxLato = 20000;
constexpr qint64 kMaxPixel = 40'000'000;
// An A4 page at 300 dpi: a longer side adds time, not letters.
constexpr int kLatoLettura = 3508;
constexpr int kMaxPagineScansione = 4;
constexpr int kTempoFotoMs = 30000;
constexpr int kTempoScansioneMs = 60000;
// A progressive JPEG is decoded once per scan: cameras write about ten, so a file
// with hundreds is made to keep the decoder busy (the limit TurboJPEG also uses).
constexpr qsizetype kMaxScansioniJpeg = 500;

Lettura esito(Esito e)
{
    return Lettura{e, QString()};
}

#ifdef BRIVANA_HAS_TESSERACT

struct PixDelete
{
    void operator()(PIX* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<PIX, PixDelete>;

// One engine for the process, loaded on first use: loading the Italian data
// costs more than reading a receipt.
class Motore
{
public:
    static Motore& istanza()
    {
        static Motore m;
        return m;
    }
    bool pronto() const { return m_pronto; }
    std::mutex& mutex() { return m_mutex; }
    tesseract::TessBaseAPI& api() { return m_api; }

private:
    Motore()
    {
        setMsgSeverity(L_SEVERITY_NONE);
        // Tesseract's own chatter (resolution guesses, empty pages) is no event of ours.
        m_api.SetVariable("debug_file", "/dev/null");
        m_pronto = m_api.Init(nullptr, "ita", tesseract::OEM_LSTM_ONLY) == 0;
        if (m_pronto) {
            // Rows stay rows: a total and its amount, a tax code and its year, read as one line.
            m_api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
            qInfo().noquote() << "[ocr] Tesseract" << tesseract::TessBaseAPI::Version() << "pronto (ita)";
        } else {
            qWarning().noquote() << "[ocr] Tesseract senza i dati italiani (tesseract-ocr-ita): foto non leggibili";
        }
    }
    ~Motore() { m_api.End(); }

    tesseract::TessBaseAPI m_api;
    std::mutex m_mutex;
    bool m_pronto = false;
};

// The scans of a JPEG, counted by walking its markers up to kMaxScansioniJpeg + 1;
// what does not walk is left to the decoder to refuse.
qsizetype scansioniJpeg(const QByteArray& b)
{
    const auto byte = [&b](qsizetype i) { return uchar(b.at(i)); };
    qsizetype n = 0;
    qsizetype i = 2; // after SOI
    while (i + 1 < b.size() && n <= kMaxScansioniJpeg) {
        if (byte(i) != 0xff)
            return n;
        const uchar m = byte(i + 1);
        if (m == 0xff) { // fill byte before a marker
            ++i;
            continue;
        }
        if (m == 0xd9) // EOI
            return n;
        if (m == 0x01 || (m >= 0xd0 && m <= 0xd7)) { // markers without a length
            i += 2;
            continue;
        }
        if (i + 3 >= b.size())
            return n;
        i += 2 + ((qsizetype(byte(i + 2)) << 8) | byte(i + 3));
        if (m != 0xda)
            continue;
        ++n;
        // Entropy-coded data runs to the first 0xFF that is neither a stuffed zero nor a restart.
        while (i + 1 < b.size()) {
            if (byte(i) == 0xff) {
                const uchar c = byte(i + 1);
                if (c != 0x00 && (c < 0xd0 || c > 0xd7))
                    break;
                i += 2;
                continue;
            }
            ++i;
        }
    }
    return n;
}

// Decodes a PNG, JPEG, WEBP (or, from our own renderer, PGM) image into 8-bit grey
// no larger than kLatoLettura; the caps are checked on the header first.
Esito decodifica(const QByteArray& bytes, bool ancheMappa, PixPtr& out)
{
    if (bytes.size() > kMaxByte)
        return Esito::troppoGrande;
    const auto* data = reinterpret_cast<const l_uint8*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    l_int32 formato = 0, w = 0, h = 0, bps = 0, spp = 0, mappa = 0;
    if (pixReadHeaderMem(data, size, &formato, &w, &h, &bps, &spp, &mappa) != 0 || w <= 0 || h <= 0)
        return Esito::illeggibile;
    if (w > kMaxLato || h > kMaxLato || qint64(w) * h > kMaxPixel)
        return Esito::troppoGrande;
    PixPtr pix;
    switch (formato) {
    case IFF_JFIF_JPEG: {
        if (scansioniJpeg(bytes) > kMaxScansioniJpeg)
            return Esito::illeggibile;
        // libjpeg scales by 1/2, 1/4, 1/8 while decoding: a large photo never sits whole in memory.
        int riduzione = 1;
        while (riduzione < 8 && std::max(w, h) / (riduzione * 2) >= kLatoLettura)
            riduzione *= 2;
        l_int32 avvisi = 0;
        pix.reset(pixReadMemJpeg(data, size, 0, riduzione, &avvisi, L_JPEG_READ_LUMINANCE));
        break;
    }
    case IFF_PNG:
        pix.reset(pixReadMemPng(data, size));
        break;
    case IFF_WEBP:
        pix.reset(pixReadMemWebP(data, size));
        break;
    case IFF_PNM:
        if (ancheMappa)
            pix.reset(pixReadMemPnm(data, size));
        break;
    default:
        break;
    }
    if (!pix)
        return Esito::illeggibile;
    if (pixGetSpp(pix.get()) == 4) {
        // A transparent background reads as black: lay the image on white paper first.
        pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
        if (!pix)
            return Esito::illeggibile;
    }
    PixPtr grigio(pixConvertTo8(pix.get(), 0));
    if (!grigio)
        return Esito::illeggibile;
    const int lato = std::max(pixGetWidth(grigio.get()), pixGetHeight(grigio.get()));
    if (lato > kLatoLettura) {
        const float f = float(kLatoLettura) / float(lato);
        grigio.reset(pixScale(grigio.get(), f, f));
        if (!grigio)
            return Esito::illeggibile;
    }
    out = std::move(grigio);
    return Esito::letto;
}

// The text of one decoded image, within `tempoMs`.
Lettura riconosci(PIX* pix, int tempoMs)
{
    Motore& m = Motore::istanza();
    std::lock_guard lock(m.mutex());
    tesseract::TessBaseAPI& api = m.api();
#ifdef BRIVANA_HAS_OPENMP
    // No parallel regions on this thread: Tesseract asks for its own team sizes, and on a
    // busy machine those spinning threads turn a read of 0.1 s into one of tens of seconds.
    omp_set_max_active_levels(0);
#endif
    api.SetImage(pix);
    api.SetSourceResolution(300);
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(std::max(1, tempoMs));
    const int rc = api.Recognize(&monitor);
    if (rc != 0 || monitor.deadline_exceeded()) {
        api.Clear();
        // What was read before the deadline is part of the page: never hand it on as the page.
        return esito(monitor.deadline_exceeded() ? Esito::tempoScaduto : Esito::illeggibile);
    }
    std::unique_ptr<char[]> testo(api.GetUTF8Text());
    api.Clear();
    return Lettura{Esito::letto, testo ? QString::fromUtf8(testo.get()) : QString()};
}

// Images decoded and read one after the other, all within `tempoMs`.
Lettura leggiImmagini(const QList<QByteArray>& immagini, bool daScansione, int tempoMs)
{
    if (!Motore::istanza().pronto())
        return esito(Esito::nonDisponibile);
    QElapsedTimer orologio;
    orologio.start();
    QStringList testi;
    for (const QByteArray& bytes : immagini) {
        PixPtr pix;
        if (const Esito e = decodifica(bytes, daScansione, pix); e != Esito::letto) {
            qInfo().noquote() << "[ocr] immagine rifiutata prima della lettura:" << OcrTesto::motivo(e);
            return esito(e);
        }
        const int w = pixGetWidth(pix.get());
        const int h = pixGetHeight(pix.get());
        const Lettura l = riconosci(pix.get(), tempoMs - int(orologio.elapsed()));
        if (l.esito != Esito::letto) {
            qInfo().noquote() << "[ocr] lettura interrotta dopo" << orologio.elapsed()
                              << "ms:" << OcrTesto::motivo(l.esito);
            return l;
        }
        qInfo().noquote() << "[ocr]" << (daScansione ? "pagina" : "foto") << w << "x" << h << "letta:" << l.testo.size()
                          << "caratteri in" << orologio.elapsed() << "ms";
        testi.append(l.testo);
    }
    const QString testo = testi.join(u'\n');
    if (TextLines::isBlank(testo))
        return esito(Esito::nessunTesto);
    return Lettura{Esito::letto, testo};
}

#else

Lettura leggiImmagini(const QList<QByteArray>&, bool, int)
{
    return esito(Esito::nonDisponibile);
}

#endif

} // namespace ocrtesto

namespace OcrTesto {

bool disponibile()
{
#ifdef BRIVANA_HAS_TESSERACT
    return ocrtesto::Motore::istanza().pronto();
#else
    return false;
#endif
}

Lettura daFoto(const QByteArray& bytes)
{
    return ocrtesto::leggiImmagini({bytes}, false, ocrtesto::kTempoFotoMs);
}

Lettura daFile(const QByteArray& bytes, const QString& mimeType)
{
    if (mimeType.startsWith(u"image/"))
        return daFoto(bytes);
    if (mimeType != u"application/pdf")
        return ocrtesto::esito(Esito::nessunTesto);
    const std::optional<QString> strato = TestoPdf::estrai(bytes);
    if (!strato)
        return ocrtesto::esito(Esito::pdfNonValido);
    if (!TextLines::isBlank(*strato))
        return Lettura{Esito::letto, *strato};
    // A scan: its pages as images, when they can be read here at all.
    if (!disponibile())
        return ocrtesto::esito(Esito::nonDisponibile);
    const auto pagine = TestoPdf::pagine(bytes, ocrtesto::kMaxPagineScansione, ocrtesto::kLatoLettura);
    if (!pagine || pagine->isEmpty())
        return ocrtesto::esito(Esito::nessunTesto);
    return ocrtesto::leggiImmagini(*pagine, true, ocrtesto::kTempoScansioneMs);
}

QString motivo(Esito esito)
{
    switch (esito) {
    case Esito::letto:
        return QStringLiteral("dal file non si ricava alcun dato");
    case Esito::nessunTesto:
        return QStringLiteral("nel file non si riconosce alcun testo");
    case Esito::pdfNonValido:
        return QStringLiteral("il file non è un PDF leggibile");
    case Esito::illeggibile:
        return QStringLiteral("l'immagine non si apre (usa una foto JPG, PNG o WEBP)");
    case Esito::troppoGrande:
        return QStringLiteral("l'immagine è troppo grande (al massimo 40 megapixel, 20000 pixel per lato e 25 MB)");
    case Esito::tempoScaduto:
        return QStringLiteral("il riconoscimento del testo ha superato il tempo massimo");
    case Esito::nonDisponibile:
        return QStringLiteral(
            "il riconoscimento del testo di foto e scansioni non è installato qui (serve un PDF con testo)");
    }
    return {};
}

void nonDisponibile(const Messaggio& messaggio, const QString& motivo)
{
    throw FunctionError(QStringLiteral("UNAVAILABLE"),
                        messaggio.inizio + QStringLiteral(": ") + motivo + QStringLiteral(". ") + messaggio.fine);
}

QString testoPerLettura(const QByteArray& bytes, const QString& mimeType, const Messaggio& messaggio)
{
    const Lettura l = daFile(bytes, mimeType);
    switch (l.esito) {
    case Esito::letto:
        return l.testo;
    case Esito::pdfNonValido:
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                            QStringLiteral("Il file inviato non è un PDF leggibile."));
    case Esito::troppoGrande:
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                            QStringLiteral("Il file inviato non si legge: ") + motivo(l.esito) + u'.');
    default:
        nonDisponibile(messaggio, motivo(l.esito));
    }
}

} // namespace OcrTesto
