#pragma once

#include "pdf/pdf_stile.h"

#include <QBrush>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>

class QPaintDevice;
class QPainter;

// Text a block painted outside the rectangle it was allowed (the document
// sets the rectangle before each region it paints).
struct PdfVerifica
{
    QRectF limite;
    QStringList fuori;
};

// What every block of one document measures and paints against.
struct PdfContesto
{
    QPaintDevice* device = nullptr;
    PdfCaratteri caratteri;
    PdfVerifica* verifica = nullptr;
};

class PdfBlocco;
using PdfBloccoPtr = std::shared_ptr<PdfBlocco>;

// A block cut where a page ends: what goes on this page and what goes on.
struct PdfDivisione
{
    PdfBloccoPtr testa; // null: nothing of the block fits the space
    PdfBloccoPtr resto; // null: the whole block fits
};

// A piece of a page: measured for a width, then painted into a rectangle of
// that width and the measured height.
class PdfBlocco
{
public:
    virtual ~PdfBlocco() = default;
    virtual double altezza(double larghezza, const PdfContesto& ctx) = 0;
    virtual void disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx) = 0;
    // Widest natural width, for rows that size a child to its content.
    virtual double larghezzaNaturale(const PdfContesto& ctx) { return 0; }
    // Cut at a line or row boundary so the head is at most `spazio` tall;
    // a block that cannot be cut gives no head.
    virtual PdfDivisione dividi(double larghezza, double spazio, const PdfContesto& ctx) { return {}; }
    // The least of it that can open a page (its first line, for text).
    virtual double altezzaMinima(double larghezza, const PdfContesto& ctx) { return altezza(larghezza, ctx); }
};

struct PdfSpan
{
    QString testo;
    PdfStile stile;
};

// A paragraph of one or more runs, wrapped at word ends. `adatta` makes a
// text that does not fit its lines shrink down to a floor, then end in "…".
class PdfTesto : public PdfBlocco
{
public:
    PdfTesto(QList<PdfSpan> spans, Qt::Alignment allinea = Qt::AlignLeft);
    static PdfBloccoPtr di(const QString& testo, const PdfStile& stile, Qt::Alignment allinea = Qt::AlignLeft);
    PdfTesto& adatta(int maxRighe, double corpoMinimo);
    double altezza(double larghezza, const PdfContesto& ctx) override;
    void disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx) override;
    double larghezzaNaturale(const PdfContesto& ctx) override;
    PdfDivisione dividi(double larghezza, double spazio, const PdfContesto& ctx) override;
    double altezzaMinima(double larghezza, const PdfContesto& ctx) override;
    // Lines, once laid out for a width.
    int righe(double larghezza, const PdfContesto& ctx);

private:
    struct Impaginato;
    PdfTesto(std::shared_ptr<Impaginato> s, int da, int a);
    void impagina(double larghezza, const PdfContesto& ctx);
    int fine() const;

    std::shared_ptr<Impaginato> m_s;
    int m_da = 0;
    int m_a = -1; // one past the last line; -1: to the end
};

// Empty space; a flexible one takes what a fixed-height column leaves over.
class PdfSpazio : public PdfBlocco
{
public:
    explicit PdfSpazio(double altezza, bool flessibile = false) : m_altezza(altezza), m_flessibile(flessibile) {}
    double altezza(double, const PdfContesto&) override { return m_altezza; }
    void disegna(QPainter&, const QRectF&, const PdfContesto&) override {}
    bool flessibile() const { return m_flessibile; }

private:
    double m_altezza;
    bool m_flessibile;
};

// A horizontal rule across the width.
class PdfRiga : public PdfBlocco
{
public:
    PdfRiga(double spessore, const QColor& colore) : m_spessore(spessore), m_colore(colore) {}
    double altezza(double, const PdfContesto&) override { return m_spessore; }
    void disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx) override;

private:
    double m_spessore;
    QColor m_colore;
};

// A picture scaled to fit a box, keeping its proportions.
class PdfImmagine : public PdfBlocco
{
public:
    // Never drawn larger than its pixels allow at 150 per inch.
    PdfImmagine(QImage immagine, double maxLarghezza, double maxAltezza, Qt::Alignment allinea = Qt::AlignLeft);
    double altezza(double, const PdfContesto&) override;
    void disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx) override;
    double larghezzaNaturale(const PdfContesto&) override;

private:
    QSizeF misura() const;
    QImage m_immagine;
    double m_maxL, m_maxA;
    Qt::Alignment m_allinea;
};

// Free painting in a rectangle of a fixed height (strips, dots, circles).
class PdfDisegno : public PdfBlocco
{
public:
    using Pittore = std::function<void(QPainter&, const QRectF&)>;
    PdfDisegno(double altezza, Pittore pittore, double larghezza = 0)
        : m_altezza(altezza), m_larghezza(larghezza), m_pittore(std::move(pittore))
    {}
    double altezza(double, const PdfContesto&) override { return m_altezza; }
    void disegna(QPainter& p, const QRectF& area, const PdfContesto&) override;
    double larghezzaNaturale(const PdfContesto&) override { return m_larghezza; }

private:
    double m_altezza, m_larghezza;
    Pittore m_pittore;
};

// Children one under the other, full width.
class PdfColonna : public PdfBlocco
{
public:
    explicit PdfColonna(QList<PdfBloccoPtr> figli = {}, double spazio = 0) : m_figli(std::move(figli)), m_spazio(spazio)
    {}
    void aggiungi(PdfBloccoPtr b)
    {
        if (b)
            m_figli.append(std::move(b));
    }
    // A column of exactly this height: flexible spaces share what is left.
    void fissaAltezza(double h) { m_fissa = h; }
    double altezza(double larghezza, const PdfContesto& ctx) override;
    void disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx) override;
    double larghezzaNaturale(const PdfContesto& ctx) override;
    PdfDivisione dividi(double larghezza, double spazio, const PdfContesto& ctx) override;
    double altezzaMinima(double larghezza, const PdfContesto& ctx) override;
    bool vuota() const { return m_figli.isEmpty(); }

private:
    QList<PdfBloccoPtr> m_figli;
    double m_spazio;
    double m_fissa = -1;
};

// Children side by side. A child takes a fixed width, its natural width, or a
// share of what is left (its weight).
class PdfFila : public PdfBlocco
{
public:
    enum class Misura { Fissa, Naturale, Peso };
    struct Cella
    {
        PdfBloccoPtr blocco;
        Misura misura = Misura::Peso;
        double valore = 1; // width or weight; for a natural width, its ceiling (0: none)
    };
    explicit PdfFila(double spazio = 0, Qt::Alignment verticale = Qt::AlignTop)
        : m_spazio(spazio), m_verticale(verticale)
    {}
    PdfFila& peso(PdfBloccoPtr b, double w = 1)
    {
        m_celle.append({std::move(b), Misura::Peso, w});
        return *this;
    }
    PdfFila& fissa(PdfBloccoPtr b, double w)
    {
        m_celle.append({std::move(b), Misura::Fissa, w});
        return *this;
    }
    PdfFila& naturale(PdfBloccoPtr b, double massimo = 0)
    {
        m_celle.append({std::move(b), Misura::Naturale, massimo});
        return *this;
    }
    double altezza(double larghezza, const PdfContesto& ctx) override;
    void disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx) override;
    double larghezzaNaturale(const PdfContesto& ctx) override;
    PdfDivisione dividi(double larghezza, double spazio, const PdfContesto& ctx) override;
    double altezzaMinima(double larghezza, const PdfContesto& ctx) override;

private:
    QList<double> larghezze(double larghezza, const PdfContesto& ctx);
    // The tallest cell as `misura` measures it, each at its own width.
    double piuAlta(double larghezza, const PdfContesto& ctx, double (PdfBlocco::*misura)(double, const PdfContesto&));
    QList<Cella> m_celle;
    double m_spazio;
    Qt::Alignment m_verticale;
};

// A child inside padding, over a fill (colour or gradient) and a border.
class PdfRiquadro : public PdfBlocco
{
public:
    using Riempimento = std::function<QBrush(const QRectF&)>;
    PdfRiquadro(PdfBloccoPtr figlio, QMarginsF interno) : m_figlio(std::move(figlio)), m_interno(interno) {}
    PdfRiquadro& fondo(const QColor& c)
    {
        m_fondo = [c](const QRectF&) { return QBrush(c); };
        return *this;
    }
    PdfRiquadro& fondo(Riempimento r)
    {
        m_fondo = std::move(r);
        return *this;
    }
    PdfRiquadro& bordo(double spessore, const QColor& c)
    {
        m_bordo = QPen(c, spessore);
        return *this;
    }
    PdfRiquadro& raggio(double r)
    {
        m_raggio = r;
        return *this;
    }
    double altezza(double larghezza, const PdfContesto& ctx) override;
    void disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx) override;
    double larghezzaNaturale(const PdfContesto& ctx) override;
    PdfDivisione dividi(double larghezza, double spazio, const PdfContesto& ctx) override;
    double altezzaMinima(double larghezza, const PdfContesto& ctx) override;

private:
    PdfBloccoPtr m_figlio;
    QMarginsF m_interno;
    Riempimento m_fondo;
    QPen m_bordo = Qt::NoPen;
    double m_raggio = 0;
};

// Cells side by side cut at one height: each cell that does not fit is cut,
// the others go whole into the head; a cell with nothing left goes on empty.
// No head when a cell cannot be cut there.
struct PdfCelleDivise
{
    QList<PdfBloccoPtr> teste, resti;
};
std::optional<PdfCelleDivise> pdfDividiCelle(const QList<PdfBloccoPtr>& celle, const QList<double>& larghezze,
                                             double spazio, const PdfContesto& ctx);

// One line of text centred in a rectangle, for free painting (the painter is in points).
void pdfScriviCentrato(QPainter& p, const QRectF& r, const QString& testo, const QFont& font, const QColor& colore);

// A linear gradient over a rectangle, from one corner or side to another (0..1 of the rectangle).
QBrush pdfGradiente(const QRectF& r, QPointF da, QPointF a, const QList<std::pair<double, QColor>>& fermate);
