#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

// Everything that makes up the look: palette, default font and the style
// sheet of the standard controls. Built anew on every call of BvTheme::dark().
struct BvThemeData
{
    QPalette palette;
    QFont font;
    QString styleSheet;
};

// The application's one and only theme: dark violet, pink accent, glass.
class BvTheme
{
public:
    static BvThemeData dark();
    // Makes `theme` the look of every widget of `app` (style, palette, font, sheet).
    static void install(QApplication& app, const BvThemeData& theme);
    // Registers the Poppins faces and the icon font found in `folder`.
    // False when Poppins is not there: text then falls back to the system sans-serif.
    static bool loadFonts(const QString& folder);
    static bool poppinsAvailable();
    // Italian locale and Qt's Italian texts for the standard controls, read
    // from `translationsFolder` or else from Qt's own translations.
    static bool installItalian(const QString& translationsFolder);
};

// The family every text is set in.
inline constexpr char kBvFontFamily[] = "Poppins";

// "Poppins" at `px` logical pixels (fractions allowed) and `weight` on the 100..900 scale.
QFont bvFont(qreal px, int weight = 400, qreal letterSpacing = 0);
