#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class BvBarraTitolo;
class BvStatoPagina;
class QBuffer;
class QPdfDocument;
class QPdfView;
class QPushButton;
class VistaImmagine;

// One file of the user's archive (an imported F24's PDF or photo): downloaded
// each time the screen opens and kept only while it is open; a PDF in a page
// view with print and share, an image zoomable from 1 to 6 times. A failed
// download shows its message with "Riprova".
class DocumentoViewerScreen : public QWidget
{
    Q_OBJECT
public:
    // `path`: the object path ArchivioFileService::caricaF24 gave; `titolo`: the title bar's text.
    DocumentoViewerScreen(QString path, QString titolo, QWidget* parent = nullptr);
    ~DocumentoViewerScreen() override;

    // Decided by the path's extension alone, in any case.
    static bool isPdf(const QString& path);
    // The name a PDF is printed and shared under, whatever it is called in the archive.
    static QString nomeFilePdf() { return QStringLiteral("F24.pdf"); }

    QCoro::Task<> carica();
    void stampa();
    void condividi();

    const QString& path() const { return m_path; }
    const std::optional<QByteArray>& bytes() const { return m_bytes; }
    const std::optional<QString>& errore() const { return m_errore; }
    BvStatoPagina* statoPagina() const { return m_stato; }
    QPdfView* vistaPdf() const { return m_vistaPdf; }
    QPdfDocument* documentoPdf() const { return m_documento; }
    VistaImmagine* vistaImmagine() const { return m_vistaImmagine; }
    QPushButton* pulsanteStampa() const { return m_stampa; }
    QPushButton* pulsanteCondividi() const { return m_condividi; }

private:
    void mostra();
    QWidget* corpoPdf();
    QWidget* corpoImmagine();

    QString m_path;
    std::optional<QByteArray> m_bytes;
    std::optional<QString> m_errore;
    BvBarraTitolo* m_barra;
    BvStatoPagina* m_stato;
    QPushButton* m_stampa;
    QPushButton* m_condividi;
    QBuffer* m_buffer = nullptr;
    QPdfDocument* m_documento = nullptr;
    QPdfView* m_vistaPdf = nullptr;
    VistaImmagine* m_vistaImmagine = nullptr;
};
