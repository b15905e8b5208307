#pragma once

#include "core/models/payload_fattura.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class BvLabel;
class BvStatoPagina;
class QBuffer;
class QPdfDocument;
class QPdfView;
class QPushButton;

// The print preview of one invoice: its PDF built when the page opens, shown
// page by page, with print and share under "<TITLE>_<numero>.pdf".
class AnteprimaFatturaScreen : public QWidget
{
    Q_OBJECT
public:
    AnteprimaFatturaScreen(PayloadFattura payload, const QString& titoloPagina, QString titoloPdf, QString stato,
                           QWidget* parent = nullptr);
    ~AnteprimaFatturaScreen() override;

    QString titolo() const { return m_titolo; }
    QString nomeFile() const;
    const std::optional<QByteArray>& pdf() const { return m_pdf; }
    QPdfDocument* documentoPdf() const { return m_documento; }
    QPushButton* pulsanteCondividi() const { return m_condividi; }
    // The document's own totals and any difference from its rows; null when the payload has none.
    BvLabel* totaliDocumento() const { return m_totaliDocumento; }

    void stampa();
    void condividi();

private:
    QCoro::Task<> genera();

    PayloadFattura m_payload;
    QString m_titolo;
    QString m_titoloPdf;
    QString m_statoSdi;
    std::optional<QByteArray> m_pdf;
    BvStatoPagina* m_stato;
    QPushButton* m_stampa;
    QPushButton* m_condividi;
    QBuffer* m_buffer = nullptr;
    QPdfDocument* m_documento = nullptr;
    QPdfView* m_vista = nullptr;
    BvLabel* m_totaliDocumento = nullptr;
};
