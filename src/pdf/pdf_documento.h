#pragma once

#include "pdf/pdf_blocchi.h"
#include "pdf/pdf_tabella.h"

#include <QByteArray>
#include <QPageSize>
#include <QStringList>

#include <functional>

// One document: pages of a size and margins, a body that flows over as many
// pages as it needs, a header and a footer per page. Everything is laid out
// first, so the footer knows the page count, and then painted.
//
// The body never runs under the footer: a block that does not fit what is
// left of a page moves to the next one whole when a page can hold it, else it
// is cut at a line or row boundary; a table that goes on opens the new page
// with its header row.
class PdfDocumento
{
public:
    using Testata = std::function<PdfBloccoPtr(int pagina)>;           // from 0
    using Piede = std::function<PdfBloccoPtr(int pagina, int pagine)>; // from 0
    using Sfondo = std::function<void(QPainter&, int pagina, const QSizeF& foglio)>;

    // A heading stays with what follows it; a total stays with what precedes it
    // (the space between them, if any, does not part them).
    enum class Legame { Nessuno, ConSeguente, ConPrecedente };

    explicit PdfDocumento(PdfCaratteri caratteri, QPageSize::PageSizeId formato = QPageSize::A4);

    void margini(const QMarginsF& m) { m_margini = m; }
    void testata(Testata t) { m_testata = std::move(t); }
    void piede(Piede p) { m_piede = std::move(p); }
    void sfondo(Sfondo s) { m_sfondo = std::move(s); }
    void titolo(const QString& t) { m_titolo = t; }
    // Who the document is by, in its information dictionary; none when empty.
    void autore(const QString& a) { m_autore = a; }

    void aggiungi(PdfBloccoPtr b, Legame legame = Legame::Nessuno);
    // The rows of a table go into the body one by one, each bound to its header.
    void aggiungi(const PdfTabella& t);

    double larghezzaUtile() const;
    const PdfCaratteri& caratteri() const { return m_caratteri; }
    QByteArray genera();
    // What the last genera() painted outside its page's printable area (none in a sound layout).
    const QStringList& sconfinamenti() const { return m_verifica.fuori; }

private:
    struct Pezzo
    {
        PdfBloccoPtr blocco;
        PdfBloccoPtr intestazione; // repeated at the top of a page this piece opens
        Legame legame = Legame::Nessuno;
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
    QString m_autore;
    QList<Pezzo> m_pezzi;
    PdfVerifica m_verifica;
};

// The line a page after the first opens with: which document it belongs to at
// the left, its date at the right, a rule under both.
PdfBloccoPtr pdfRigaContinuazione(const QString& documento, const QString& data, const PdfStile& stile,
                                  const QColor& regola, double sotto);
// "n/N" at the right, on documents of more than one page.
PdfBloccoPtr pdfNumeroPagina(int pagina, int pagine, const PdfStile& stile);
