/*
 * Builds the page around a state widget that shows waiting, an error with retry, or the PDF view,
 * and fills it from an asynchronous generation started at the end of the constructor. The bytes
 * the service returns are kept in memory and feed both the on-screen document and sharing, while
 * printing works from the loaded document. Print and share stay hidden until a generation
 * succeeds, so their buttons cannot be pressed before there is something to send. Totals carried
 * by the payload are laid out once, above the state widget, and do not depend on the PDF.
 */
#include "screens/fatture/anteprima_fattura_screen.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "core/fatture/dettaglio_fattura.h"
#include "screens/comuni/pdf_stampa.h"
#include "services/fatture/fattura_pdf_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_stato_pagina.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

AnteprimaFatturaScreen::AnteprimaFatturaScreen(PayloadFattura payload, const QString& titoloPagina, QString titoloPdf,
                                               QString stato, QWidget* parent)
    : QWidget(parent)
    , m_payload(std::move(payload))
    , m_titolo(titoloPagina)
    , m_titoloPdf(std::move(titoloPdf))
    , m_statoSdi(std::move(stato))
{
    setObjectName(QStringLiteral("anteprimaFattura"));
    auto* barra = new BvBarraTitolo(m_titolo);
    m_stampa = BvButtons::text(QStringLiteral("Stampa"));
    m_stampa->setObjectName(QStringLiteral("stampa"));
    m_stampa->setIcon(BvIcon("print").toQIcon(18, BvColors::pink));
    connect(m_stampa, &QPushButton::clicked, this, &AnteprimaFatturaScreen::stampa);
    m_condividi = BvButtons::text(QStringLiteral("Condividi"));
    m_condividi->setObjectName(QStringLiteral("condividi"));
    m_condividi->setIcon(BvIcon("share").toQIcon(18, BvColors::pink));
    connect(m_condividi, &QPushButton::clicked, this, &AnteprimaFatturaScreen::condividi);
    barra->addAzione(m_stampa);
    barra->addAzione(m_condividi);
    m_stampa->hide();
    m_condividi->hide();

    m_stato = new BvStatoPagina;
    // Retry runs the same coroutine again from the waiting state; the payload and titles it reads
    // are members, so nothing has to be passed back in.
    connect(m_stato, &BvStatoPagina::riprovaPremuto, this, [this] { genera(); });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    QWidget* corpo = m_stato;
    // A file read from SdI says its own totals: what they add to the rows, and any
    // difference from them, is told above the page drawn from the rows.
    if (const auto totali = DettaglioFattura::totaliDocumento(m_payload)) {
        QStringList parti{QStringLiteral("Totale del documento: ") + euro2(totali->value(u"totale").toDouble(0))};
        for (const DettaglioFattura::VoceTotale& voce : DettaglioFattura::vociTotaliDocumento(*totali))
            parti.append(voce.etichetta + QStringLiteral(": ") + voce.importo);
        QString testo = parti.join(QStringLiteral(" · "));
        if (const QString nota = DettaglioFattura::notaDifferenza(*totali); !nota.isEmpty())
            testo += u'\n' + nota;
        // Amber marks totals that carry a "differenza" entry; without one the line stays in the
        // dim text colour.
        m_totaliDocumento = new BvLabel(testo,
                                        {13, 600,
                                         totali->contains(u"differenza") ? BvColors::amber : BvColors::textDim()});
        m_totaliDocumento->setObjectName(QStringLiteral("totaliDocumento"));
        m_totaliDocumento->setWordWrap(true);
        m_totaliDocumento->setContentsMargins(16, 8, 16, 8);
        // The state widget moves into a wrapper with stretch 1, so the totals keep their own
        // height and the PDF takes the rest. Without totals the state widget is the body itself.
        corpo = new QWidget;
        auto* v = new QVBoxLayout(corpo);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addWidget(m_totaliDocumento);
        v->addWidget(m_stato, 1);
    }
    col->addWidget(bvPaginaConBarra(barra, corpo));
    // Must come last: a QCoro task starts running at once, so genera() touches the state widget
    // before this call returns.
    genera();
}

AnteprimaFatturaScreen::~AnteprimaFatturaScreen() = default;

QString AnteprimaFatturaScreen::nomeFile() const
{
    return FatturaPdfService::nomeFilePdf(m_titoloPdf, m_payload);
}

QCoro::Task<> AnteprimaFatturaScreen::genera()
{
    // The user may close the page while the PDF is being made, which destroys this object but not
    // the suspended coroutine. The guarded pointer turns null then, and both the error path and
    // the success path test it before touching a member.
    QPointer<AnteprimaFatturaScreen> self(this);
    m_stato->mostraAttesa();
    QByteArray pdf;
    try {
        pdf = co_await FatturaPdfService::instance().genera(m_payload, m_titoloPdf, true, m_statoSdi);
    } catch (const std::exception& e) {
        if (self)
            m_stato->mostraErrore(QStringLiteral("PDF non generato: ") + errorText(e));
        co_return;
    }
    if (!self)
        co_return;
    // Setting this is what lets condividi() act; until the first success the optional is empty and
    // sharing does nothing.
    m_pdf = pdf;
    // QPdfDocument reads from the device it is given without taking it over, so the buffer is a
    // member-held child of the page and must stay open as long as the document is in use.
    m_buffer = new QBuffer(this);
    m_buffer->setData(*m_pdf);
    m_buffer->open(QIODevice::ReadOnly);
    m_documento = new QPdfDocument(this);
    m_documento->load(m_buffer);
    m_vista = new QPdfView;
    m_vista->setObjectName(QStringLiteral("vistaPdf"));
    m_vista->setDocument(m_documento);
    m_vista->setPageMode(QPdfView::PageMode::MultiPage);
    m_vista->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_stato->setContenuto(m_vista);
    m_stato->mostraContenuto();
    m_stampa->show();
    m_condividi->show();
}

void AnteprimaFatturaScreen::stampa()
{
    // The invoice layout has its own margins: the page goes edge to edge.
    PdfStampa::stampa(this, m_documento, nomeFile(), QMarginsF(0, 0, 0, 0));
}

void AnteprimaFatturaScreen::condividi()
{
    if (m_pdf)
        PdfStampa::condividi(this, *m_pdf, nomeFile(), QStringLiteral("[fatture] anteprima"));
}
