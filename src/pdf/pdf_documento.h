#pragma once

#include "pdf/pdf_blocchi.h"
#include "pdf/pdf_tabella.h"

#include <QByteArray>
#include <QPageSize>

#include <functional>

// One document: pages of a size and margins, a body that flows over as many
// pages as it needs, a header and a footer per page. Everything is laid out
// first, so the footer knows the page count, and then painted.
class PdfDocumento
{
public:
    using Testata = std::function<PdfBloccoPtr(int pagina)>;            // from 0
    using Piede = std::function<PdfBloccoPtr(int pagina, int pagine)>;  // from 0
    using Sfondo = std::function<void(QPainter&, int pagina, const QSizeF& foglio)>;

    explicit PdfDocumento(PdfCaratteri caratteri, QPageSize::PageSizeId formato = QPageSize::A4);

    void margini(const QMarginsF& m) { m_margini = m; }
    void testata(Testata t) { m_testata = std::move(t); }
    void piede(Piede p) { m_piede = std::move(p); }
    void sfondo(Sfondo s) { m_sfondo = std::move(s); }
    void titolo(const QString& t) { m_titolo = t; }

    void aggiungi(PdfBloccoPtr b);
    // The rows of a table go into the body one by one, each bound to its header.
    void aggiungi(const PdfTabella& t);

    double larghezzaUtile() const;
    QByteArray genera();

private:
    struct Pezzo
    {
        PdfBloccoPtr blocco;
        PdfBloccoPtr intestazione; // repeated at the top of a page this piece opens
        bool primoDellaTabella = false;
    };
    struct Posto
    {
        int pagina;
        PdfBloccoPtr blocco;
        QRectF area;
    };

    PdfCaratteri m_caratteri;
    QPageSize m_formato;
    QMarginsF m_margini = QMarginsF(40, 40, 40, 40);
    Testata m_testata;
    Piede m_piede;
    Sfondo m_sfondo;
    QString m_titolo;
    QList<Pezzo> m_pezzi;
};
