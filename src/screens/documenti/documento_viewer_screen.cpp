#include "screens/documenti/documento_viewer_screen.h"

#include "screens/comuni/pdf_stampa.h"
#include "screens/documenti/vista_immagine.h"
#include "services/documenti/archivio_file_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_stato_pagina.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DocumentoViewerScreen::DocumentoViewerScreen(QString path, QString titolo, QWidget* parent)
    : QWidget(parent), m_path(std::move(path))
{
    setObjectName(QStringLiteral("documentoViewer"));
    m_barra = new BvBarraTitolo(titolo);
    m_stampa = BvButtons::text(QStringLiteral("Stampa"));
    m_stampa->setObjectName(QStringLiteral("stampa"));
    m_stampa->setIcon(BvIcon("print").toQIcon(18, BvColors::pink));
    connect(m_stampa, &QPushButton::clicked, this, &DocumentoViewerScreen::stampa);
    m_condividi = BvButtons::text(QStringLiteral("Condividi"));
    m_condividi->setObjectName(QStringLiteral("condividi"));
    m_condividi->setIcon(BvIcon("share").toQIcon(18, BvColors::pink));
    connect(m_condividi, &QPushButton::clicked, this, &DocumentoViewerScreen::condividi);
    m_barra->addAzione(m_stampa);
    m_barra->addAzione(m_condividi);

    m_stato = new BvStatoPagina;
    m_stato->riprova()->setIcon(BvIcon("refresh").toQIcon(18, BvColors::white));
    connect(m_stato, &BvStatoPagina::riprovaPremuto, this, [this] { carica(); });

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(bvPaginaConBarra(m_barra, m_stato));
    carica();
}

DocumentoViewerScreen::~DocumentoViewerScreen() = default;

bool DocumentoViewerScreen::isPdf(const QString& path)
{
    return path.toLower().endsWith(QLatin1String(".pdf"));
}

QCoro::Task<> DocumentoViewerScreen::carica()
{
    QPointer<DocumentoViewerScreen> self(this);
    m_bytes.reset();
    m_errore.reset();
    mostra();
    const QString path = m_path;
    const FileScaricato file = co_await ArchivioFileService::instance().scaricaF24(path);
    if (!self)
        co_return; // closed meanwhile: the bytes go with the screen
    m_bytes = file.bytes;
    m_errore = file.errore;
    if (!m_bytes && !m_errore)
        m_errore = QStringLiteral("Non riesco a scaricare il documento.");
    mostra();
}

void DocumentoViewerScreen::mostra()
{
    const bool pdfPronto = m_bytes && isPdf(m_path);
    m_stampa->setVisible(pdfPronto);
    m_condividi->setVisible(pdfPronto);
    if (m_errore) {
        m_stato->mostraErrore(*m_errore);
        return;
    }
    if (!m_bytes) {
        m_stato->mostraAttesa();
        return;
    }
    m_vistaPdf = nullptr;
    m_vistaImmagine = nullptr;
    m_stato->setContenuto(pdfPronto ? corpoPdf() : corpoImmagine());
    m_stato->mostraContenuto();
}

QWidget* DocumentoViewerScreen::corpoPdf()
{
    // The document reads from a buffer over the bytes as they came.
    if (m_documento)
        m_documento->deleteLater();
    if (m_buffer)
        m_buffer->deleteLater();
    m_buffer = new QBuffer(this);
    m_buffer->setData(*m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_documento = new QPdfDocument(this);
    m_documento->load(m_buffer);
    m_vistaPdf = new QPdfView;
    m_vistaPdf->setObjectName(QStringLiteral("vistaPdf"));
    m_vistaPdf->setDocument(m_documento);
    m_vistaPdf->setPageMode(QPdfView::PageMode::MultiPage);
    m_vistaPdf->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    return m_vistaPdf;
}

QWidget* DocumentoViewerScreen::corpoImmagine()
{
    const QImage immagine = QImage::fromData(*m_bytes);
    if (immagine.isNull()) {
        auto* testo = new BvLabel(QStringLiteral("Questo file non si può mostrare come immagine."),
                                  {14, 500, BvColors::textDim()});
        testo->setObjectName(QStringLiteral("immagineIlleggibile"));
        testo->setAlignment(Qt::AlignCenter);
        return testo;
    }
    m_vistaImmagine = new VistaImmagine(immagine);
    return m_vistaImmagine;
}

void DocumentoViewerScreen::stampa()
{
    // The page view prints on A4 with 2 cm margins.
    PdfStampa::stampa(this, m_documento, nomeFilePdf(), QMarginsF(20, 20, 20, 20));
}

void DocumentoViewerScreen::condividi()
{
    if (m_bytes && isPdf(m_path))
        PdfStampa::condividi(this, *m_bytes, nomeFilePdf(), QStringLiteral("[documenti] condivisione"));
}
