#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The kit lays text out at ten device units per point, so a size of 8.8
// stays 8.8 (a writer at 72 dpi rounds font pixel sizes to whole points).
inline constexpr double kPdfUnitaPerPunto = 10;

// How one run of text looks: sizes in points.
struct PdfStile
{
    enum class Peso { Regular, Bold, Black };

    double corpo = 9;
    QColor colore = QColor(0x14, 0x12, 0x1f);
    Peso peso = Peso::Regular;
    double spaziatura = 0; // letter spacing, points
    double interlinea = 0; // line height as a multiple of the size; 0: the font's own

    PdfStile& size(double v)
    {
        corpo = v;
        return *this;
    }
    PdfStile& color(const QColor& c)
    {
        colore = c;
        return *this;
    }
    PdfStile& bold()
    {
        peso = Peso::Bold;
        return *this;
    }
    PdfStile& black()
    {
        peso = Peso::Black;
        return *this;
    }
    PdfStile& spacing(double v)
    {
        spaziatura = v;
        return *this;
    }
    PdfStile& lineHeight(double v)
    {
        interlinea = v;
        return *this;
    }
};

// Where the application's own files live (fonts/, icon/): data/ beside the
// program unless the application or a test says otherwise.
namespace PdfRisorse {
void impostaCartellaDati(const QString& cartella);
QString cartellaDati();
} // namespace PdfRisorse

// The typefaces of one document: Poppins from a fonts folder, with the bundled
// DejaVu Sans for the glyphs Poppins lacks. Only these families are named, so
// a document looks the same whatever the machine has installed.
class PdfCaratteri
{
public:
    PdfCaratteri() = default;
    // Poppins-Regular, -Bold and -Black and the fallback from the folder; a missing Black falls back to the base.
    static PdfCaratteri poppins(const QString& cartellaFont);
    // The same from the application's data folder.
    static PdfCaratteri predefiniti();

    // A font for the kit's layout device (sizes and spacing at kPdfUnitaPerPunto).
    QFont font(const PdfStile& stile) const;
    bool haPoppins() const { return !m_base.isEmpty(); }
    bool haBlack() const { return m_black; }

private:
    QString m_base;    // family; empty when Poppins did not load
    QString m_riserva; // fallback family; empty when it did not load
    bool m_black = false;
};
