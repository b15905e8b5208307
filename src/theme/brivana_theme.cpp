#include "theme/brivana_theme.h"

#include "theme/bv_colors.h"
#include "theme/bv_style.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QPalette darkPalette()
{
    const QColor white = BvColors::white;
    QPalette p;
    p.setColor(QPalette::Window, BvColors::bg);
    p.setColor(QPalette::WindowText, white);
    p.setColor(QPalette::Base, BvColors::surface);
    p.setColor(QPalette::AlternateBase, BvColors::surfaceHigh);
    p.setColor(QPalette::Text, white);
    p.setColor(QPalette::Button, BvColors::surfaceHigh);
    p.setColor(QPalette::ButtonText, white);
    p.setColor(QPalette::BrightText, BvColors::red);
    // Primary pink carries black content.
    p.setColor(QPalette::Highlight, BvColors::pink);
    p.setColor(QPalette::HighlightedText, BvColors::black);
    p.setColor(QPalette::ToolTipBase, BvColors::surfaceHigh);
    p.setColor(QPalette::ToolTipText, white);
    p.setColor(QPalette::PlaceholderText, BvColors::textMut());
    p.setColor(QPalette::Link, BvColors::pink);
    p.setColor(QPalette::LinkVisited, BvColors::violet);
    p.setColor(QPalette::Light, BvColors::surfaceHigh.lighter(130));
    p.setColor(QPalette::Midlight, BvColors::surfaceHigh);
    p.setColor(QPalette::Mid, BvColors::surface);
    p.setColor(QPalette::Dark, BvColors::bgDeep);
    p.setColor(QPalette::Shadow, BvColors::black);
    const QColor disabled = bvAlpha(white, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, bvAlpha(white, 0.12));
    return p;
}

QString styleSheet()
{
    const QString pink = BvColors::pink.name();
    const QString border = rgba(BvColors::glassBorder());
    const QString high = BvColors::surfaceHigh.name();
    QString s;
    // Buttons: filled is the default, the others by the bvStile property. Raised and
    // outlined ones are meant to span their column; the side padding only keeps a
    // narrower one from touching its text.
    s += QStringLiteral(
             "QPushButton { background: %1; color: white; border: none; border-radius: 22px;"
             " padding: 14px 20px; font-size: 14px; font-weight: 700; }"
             "QPushButton:hover { background: %2; }"
             "QPushButton:pressed { background: %3; }"
             "QPushButton:disabled { background: rgba(255,255,255,31); color: rgba(255,255,255,97); }"
             "QPushButton[bvStile=\"raised\"] { padding: 16px 16px; font-size: 15px; font-weight: 800; }"
             "QPushButton[bvStile=\"outlined\"] { background: transparent; color: %1; border: 2px solid %1;"
             " padding: 12px 16px; }"
             "QPushButton[bvStile=\"outlined\"]:hover { background: rgba(255,94,156,20); }"
             "QPushButton[bvStile=\"outlined\"]:disabled { color: rgba(255,255,255,97);"
             " border-color: rgba(255,255,255,31); background: transparent; }"
             "QPushButton[bvStile=\"testo\"] { background: transparent; color: %1; border-radius: 18px;"
             " padding: 9px 14px; font-weight: 600; }"
             "QPushButton[bvStile=\"testo\"]:hover { background: rgba(255,94,156,20); }"
             "QPushButton[bvStile=\"testo\"]:pressed { background: rgba(255,94,156,41); }"
             "QPushButton[bvStile=\"testo\"]:disabled { background: transparent; color: rgba(255,255,255,97); }"
             // Red even when disabled, as what it would destroy stays the same.
             "QPushButton[bvStile=\"testo\"][bvDistruttivo=\"true\"] { color: %4; }"
             "QPushButton[bvStile=\"testo\"][bvDistruttivo=\"true\"]:hover { background: %5; }")
             .arg(pink, BvColors::pink.lighter(112).name(), BvColors::pink.darker(112).name(), BvColors::red.name(),
                  rgba(bvAlpha(BvColors::red, 0.11)));
    // Fields other than QLineEdit (which the style draws) follow the same rules.
    s += QStringLiteral(
             "QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox[bvCampo=\"true\"] {"
             " background: rgba(255,255,255,15); color: white; border: 1px solid %1; border-radius: 14px;"
             " padding: 11px 13px; selection-background-color: %2; selection-color: black; }"
             "QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox[bvCampo=\"true\"]:focus {"
             " border: 2px solid %2; padding: 10px 12px; }"
             "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: 0px; border: none; }")
             .arg(border, pink);
    // Menus, drop-down lists and tool tips stand on the raised surface.
    s += QStringLiteral(
             "QMenu { background: %1; border: 1px solid %2; border-radius: 14px; padding: 6px; }"
             "QMenu::item { color: white; padding: 8px 18px; border-radius: 8px; }"
             "QMenu::item:selected { background: rgba(255,94,156,56); }"
             "QMenu::separator { height: 1px; background: %2; margin: 4px 8px; }"
             "QComboBox QAbstractItemView { background: %1; color: white; border: 1px solid %2;"
             " border-radius: 14px; padding: 6px; outline: 0; selection-background-color: rgba(255,94,156,56);"
             " selection-color: white; }"
             "QToolTip { background: %1; color: white; border: 1px solid %2; border-radius: 8px; padding: 5px 9px; }")
             .arg(high, border);
    // Thin glass scroll bars; scroll areas let the page's background through.
    s += QStringLiteral(
        "QAbstractScrollArea { background: transparent; border: none; }"
        // A scroll area fills its content with the window colour: let the page show through.
        "QAbstractScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }"
        "QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
        "QScrollBar::handle { background: rgba(255,255,255,46); border-radius: 3px; }"
        "QScrollBar::handle:hover { background: rgba(255,255,255,82); }"
        "QScrollBar::handle:vertical { min-height: 32px; margin: 0px 1px; }"
        "QScrollBar::handle:horizontal { min-width: 32px; margin: 1px 0px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
    return s;
}

} // namespace

QFont bvFont(qreal px, int weight, qreal letterSpacing)
{
    QFont f;
    f.setFamilies({QString::fromLatin1(kBvFontFamily)});
    // Sizes are logical pixels; Qt's points are 3/4 of a pixel at the logical 96 dpi.
    f.setPointSizeF(px * 0.75);
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

BvThemeData BvTheme::dark()
{
    BvThemeData t;
    t.palette = darkPalette();
    t.font = bvFont(14);
    t.styleSheet = styleSheet();
    return t;
}

void BvTheme::install(QApplication& app, const BvThemeData& theme)
{
    QApplication::setStyle(new BvStyle);
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
}

bool BvTheme::loadFonts(const QString& folder)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("Poppins-*.ttf"), QStringLiteral("MaterialIcons*.ttf")},
                                            QDir::Files);
    for (const QString& f : files) {
        // The application sets no italics and no weight under 400: each face
        // left out is one file less to parse before the first frame.
        if (f.contains(QLatin1String("Italic")) || f.contains(QLatin1String("Thin")) ||
            f.contains(QLatin1String("Light")))
            continue;
        if (QFontDatabase::addApplicationFont(dir.filePath(f)) < 0)
            qWarning().noquote() << "[tema] carattere non leggibile:" << f;
    }
    if (!poppinsAvailable()) {
        qInfo().noquote() << "[tema] Poppins non trovato: uso il carattere di sistema";
        return false;
    }
    return true;
}

bool BvTheme::poppinsAvailable()
{
    return QFontDatabase::hasFamily(QString::fromLatin1(kBvFontFamily));
}

bool BvTheme::installItalian(const QString& translationsFolder)
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_it"), translationsFolder) ||
        translator->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    delete translator;
    qInfo().noquote() << "[tema] traduzioni italiane di Qt non trovate";
    return false;
}
