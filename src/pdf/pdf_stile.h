#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// How one run of text looks: sizes in points (the kit paints at 72 dpi).
struct PdfStile
{
    enum class Peso { Regular, Bold, Black };

    double corpo = 9;
    QColor colore = QColor(0x14, 0x12, 0x1f);
    Peso peso = Peso::Regular;
    double spaziatura = 0; // letter spacing, points
    double interlinea = 0; // line height as a multiple of the size; 0: the font's own

    PdfStile& size(double v) { corpo = v; return *this; }
    PdfStile& color(const QColor& c) { colore = c; return *this; }
    PdfStile& bold() { peso = Peso::Bold; return *this; }
    PdfStile& black() { peso = Peso::Black; return *this; }
    PdfStile& spacing(double v) { spaziatura = v; return *this; }
    PdfStile& lineHeight(double v) { interlinea = v; return *this; }
};

// The typefaces of one document: Poppins from a fonts folder, or the
// builder's default family when the base pair does not load.
class PdfCaratteri
{
public:
    // The builder's default fonts, nothing embedded of ours.
    PdfCaratteri() = default;
    // Poppins-Regular, -Bold and -Black from the folder; a missing Black falls back to the base.
    static PdfCaratteri poppins(const QString& cartellaFont);

    QFont font(const PdfStile& stile) const;
    bool haPoppins() const { return !m_base.isEmpty(); }
    bool haBlack() const { return m_black; }

private:
    QString m_base; // family; empty for the default
    bool m_black = false;
};
