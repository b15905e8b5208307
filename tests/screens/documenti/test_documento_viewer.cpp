// The archived-file viewer against the local backend's storage: a PDF in its
// page view, a PNG zoomable from 1 to 6 times, a missing file with "Riprova".
#include "support/screens_fixture.h"
#include "support/wait_for.h"

#include "platform/platform.h"
#include "platform/share.h"
#include "screens/documenti/documento_viewer_screen.h"
#include "screens/documenti/vista_immagine.h"
#include "services/documenti/archivio_file_service.h"
#include "widgets/bv_stato_pagina.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>

namespace {

// Builds a two-page A4 PDF in memory. pdfNellaVistaPagine depends on both the page count and the
// dark text on the first page.
QByteArray unPdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope matters: p is declared after writer, so it is destroyed first and ends
        // the painting, which completes the PDF in the buffer. Reading buffer.data() inside the
        // scope would give an unfinished file.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&writer);
        p.drawText(QRect(0, 0, 4000, 400), QStringLiteral("Modello F24 semplificato"));
        writer.newPage();
        p.drawText(QRect(0, 0, 4000, 400), QStringLiteral("Seconda pagina"));
    }
    return buffer.data();
}

QByteArray unPng()
{
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(QColor(0x2a, 0x1a, 0x55));
    QPainter p(&img);
    p.fillRect(QRect(50, 50, 200, 100), Qt::white);
    // Painting has to end before the image is encoded, since p would otherwise still be active on
    // img during the save.
    p.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return buffer.data();
}

// Uploads the bytes and waits for the archive path. An upload that yields no value comes back as
// an empty string, which pdfNellaVistaPagine checks before it builds a viewer.
QString carica(const QByteArray& bytes, const QString& ext, const QString& mime)
{
    return TestWait::waitFor(ArchivioFileService::instance().caricaF24(bytes, ext, mime)).value_or(QString());
}

using Stato = BvStatoPagina::Stato;

// Reads the shared file while it exists, as a share sheet would.
class LeggeCondiviso : public RecordingShare
{
public:
    // Reads the file before handing the call to the recorder, so the bytes are kept even if the
    // file is gone once the call returns. If the file can't be opened, contenuto stays empty and
    // the comparison with the original PDF fails.
    Esito shareFile(QWidget* parent, const QString& path, const QString& mimeType, const QString& subject) override
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            contenuto = file.readAll();
        return RecordingShare::shareFile(parent, path, mimeType, subject);
    }
    QByteArray contenuto;
};

} // namespace

// The test functions share one fixture: it is started once, then reset before every test function
// and every data row, so each test registers its own user and uploads its own file.
class TestDocumentoViewer : public QObject
{
    Q_OBJECT

    ScreensFixture f;

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so none of them runs against a
        // backend that did not start.
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init() { f.reset(); }

    void tipoDallEstensione_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("pdf");
        // The rows expect the type to come from the text after the last dot, whatever its case:
        // "F24_1.PDF" is a PDF, while "f24.pdf.png" and a file named just "pdf" are not.
        QTest::newRow("pdf") << "users/u/f24/f24_1_ab.pdf" << true;
        QTest::newRow("capital extension") << "users/u/f24/F24_1.PDF" << true;
        QTest::newRow("photo") << "users/u/f24/f24_1_ab.jpg" << false;
        QTest::newRow("pdf inside the name") << "users/u/f24/f24.pdf.png" << false;
        QTest::newRow("no dot") << "users/u/f24/pdf" << false;
    }
    void tipoDallEstensione()
    {
        QFETCH(QString, path);
        QFETCH(bool, pdf);
        QCOMPARE(DocumentoViewerScreen::isPdf(path), pdf);
    }

    void pdfNellaVistaPagine()
    {
        f.registra(false);
        const QByteArray pdf = unPdf();
        const QString path = carica(pdf, QStringLiteral("pdf"), QStringLiteral("application/pdf"));
        QVERIFY(!path.isEmpty());
        auto* viewer = new DocumentoViewerScreen(path, QStringLiteral("F24 del 16/06/2026"));
        // Checked before the viewer is shown, so waiting has to be its state from construction.
        QCOMPARE(viewer->statoPagina()->stato(), Stato::Attesa);
        f.mostra(viewer);
        QTRY_COMPARE_WITH_TIMEOUT(viewer->statoPagina()->stato(), Stato::Contenuto, 15000);
        QCOMPARE(*viewer->bytes(), pdf);
        QVERIFY(viewer->vistaPdf());
        // The page state and the PDF document's status are separate, so pages are counted and
        // rendered only once the document itself reports Ready.
        QTRY_COMPARE_WITH_TIMEOUT(viewer->documentoPdf()->status(), QPdfDocument::Status::Ready, 15000);
        QCOMPARE(viewer->documentoPdf()->pageCount(), 2);
        // The first page holds the text drawn on it.
        const QImage pagina = viewer->documentoPdf()->render(0, QSize(595, 842));
        bool inchiostro = false;
        // Looks for one dark pixel and stops both loops at the first. The alpha test is needed
        // because a fully transparent black pixel has a gray value of 0 and would count as ink on
        // an empty page.
        for (int y = 0; y < pagina.height() && !inchiostro; ++y)
            for (int x = 0; x < pagina.width() && !inchiostro; ++x)
                inchiostro = qAlpha(pagina.pixel(x, y)) > 0 && qGray(pagina.pixel(x, y)) < 128;
        QVERIFY(inchiostro);
        QVERIFY(viewer->pulsanteStampa()->isVisible());
        QVERIFY(viewer->pulsanteCondividi()->isVisible());
        QVERIFY(TestUi::testo(f.finestra(), QStringLiteral("F24 del 16/06/2026")));
        f.screenshot(QStringLiteral("documento_viewer_pdf"));

        // Shared as F24.pdf whatever it is called in the archive, with the bytes as they came.
        auto share = std::make_unique<LeggeCondiviso>();
        // Ownership moves to Platform on the next line, so this raw pointer is the way left to
        // read what was recorded.
        LeggeCondiviso* condivisi = share.get();
        Platform::install(std::move(share));
        TestUi::clic(viewer->pulsanteCondividi());
        QCOMPARE(condivisi->files.size(), 1);
        // The leading slash makes the whole file name count: a name such as "xF24.pdf" would not
        // pass.
        QVERIFY(condivisi->files.first().pathOrText.endsWith(QStringLiteral("/F24.pdf")));
        QCOMPARE(condivisi->files.first().mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(condivisi->contenuto, pdf);
    }

    void immagineZoomabile()
    {
        f.registra(false);
        const QString path = carica(unPng(), QStringLiteral("png"), QStringLiteral("image/png"));
        auto* viewer = new DocumentoViewerScreen(path, QStringLiteral("F24 del 16/06/2026"));
        f.mostra(viewer);
        QTRY_COMPARE_WITH_TIMEOUT(viewer->statoPagina()->stato(), Stato::Contenuto, 15000);
        VistaImmagine* vista = viewer->vistaImmagine();
        QVERIFY(vista);
        QVERIFY(!viewer->pulsanteStampa()->isVisible());
        QCOMPARE(vista->zoom(), 1.0);
        // m11 is the horizontal scale of the view at zoom 1. The later checks take it as the base,
        // so zoom() is a factor on this starting scale and not the scale itself.
        const double iniziale = vista->transform().m11();
        vista->setFocus();
        // Twenty presses must end at exactly 6.0, which shows that zooming stops at the upper
        // limit. The same number of minus presses must then come back to the starting scale.
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(vista, Qt::Key_Plus);
        QCOMPARE(vista->zoom(), 6.0);
        QCOMPARE(vista->transform().m11(), iniziale * 6.0);
        f.screenshot(QStringLiteral("documento_viewer_immagine_6x"));
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(vista, Qt::Key_Minus);
        QCOMPARE(vista->zoom(), 1.0);
        QCOMPARE(vista->transform().m11(), iniziale);
        // Calls the setter directly, so the lower limit has to hold there too: 0.1 becomes 1.0.
        vista->setZoom(0.1);
        QCOMPARE(vista->zoom(), 1.0);
    }

    void fileMancanteERiprova()
    {
        const QString uid = f.registra(false);
        // The path lies under the new user's own folder, but nothing was uploaded there.
        const QString path = QStringLiteral("users/%1/f24/f24_0_0000000000000000.pdf").arg(uid);
        auto* viewer = new DocumentoViewerScreen(path, QStringLiteral("F24 del 16/06/2026"));
        f.mostra(viewer);
        QTRY_COMPARE_WITH_TIMEOUT(viewer->statoPagina()->stato(), Stato::Errore, 15000);
        QCOMPARE(viewer->statoPagina()->testoErrore(), QStringLiteral("Il documento non è più in archivio."));
        QVERIFY(!viewer->pulsanteStampa()->isVisible());
        f.screenshot(QStringLiteral("documento_viewer_errore"));

        // The viewer already shows the error, so waiting for Errore again would pass at once.
        // Recording each page change proves that the retry went through Attesa first, even if only
        // briefly.
        QList<Stato> stati;
        connect(viewer->statoPagina(), &QStackedWidget::currentChanged, this,
                [&] { stati << viewer->statoPagina()->stato(); });
        TestUi::clic(viewer->statoPagina()->riprova());
        QTRY_COMPARE_WITH_TIMEOUT(stati.size(), 2, 15000);
        QCOMPARE(stati, (QList<Stato>{Stato::Attesa, Stato::Errore}));
        QCOMPARE(viewer->statoPagina()->testoErrore(), QStringLiteral("Il documento non è più in archivio."));
    }

    // Closed while downloading: the late answer finds nothing to fill.
    void chiusoDuranteIlDownload()
    {
        f.registra(false);
        const QString path = carica(unPng(), QStringLiteral("png"), QStringLiteral("image/png"));
        QPointer<DocumentoViewerScreen> viewer = new DocumentoViewerScreen(path, QStringLiteral("F24"));
        f.mostra(viewer);
        delete viewer.data();
        // A second download of the same path gives the first answer time to arrive after its
        // viewer is gone. It also shows that the file was there to be downloaded.
        const FileScaricato dopo = TestWait::waitFor(ArchivioFileService::instance().scaricaF24(path));
        QVERIFY(dopo.bytes);
        TestUi::settle();
    }
};

// Supplies main() with the application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestDocumentoViewer)
#include "test_documento_viewer.moc"
