#pragma once

#include "pdf/pdf_blocchi.h"

// A table with relative column widths: a header row repeated on every page
// it continues on, body rows kept whole unless one is taller than a page.
class PdfTabella
{
public:
    struct Stile
    {
        QMarginsF cella = QMarginsF(0, 0, 0, 0);
        double regolaIntestazione = 0; // rule under the header row
        QColor coloreIntestazione = Qt::black;
        double regolaRiga = 0; // rule under each body row
        QColor coloreRiga = Qt::black;
        double griglia = 0; // lines around and between all cells
        QColor coloreGriglia = Qt::black;
        QColor fondoIntestazione = Qt::transparent;
    };

    PdfTabella(QList<double> pesi, Stile stile) : m_pesi(std::move(pesi)), m_stile(stile) {}
    void intestazione(QList<PdfBloccoPtr> celle) { m_intestazione = riga(std::move(celle), true); }
    void aggiungi(QList<PdfBloccoPtr> celle) { m_righe.append(riga(std::move(celle), false)); }

    PdfBloccoPtr intestazione() const { return m_intestazione; }
    const QList<PdfBloccoPtr>& righe() const { return m_righe; }

private:
    PdfBloccoPtr riga(QList<PdfBloccoPtr> celle, bool intest) const;
    QList<double> m_pesi;
    Stile m_stile;
    PdfBloccoPtr m_intestazione;
    QList<PdfBloccoPtr> m_righe;
};
