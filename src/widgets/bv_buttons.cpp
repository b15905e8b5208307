/*
 * Creates push buttons whose look is selected through the dynamic properties bvStile and
 * bvDistruttivo. Each factory goes through make for the text, parent and hand cursor; raised then
 * adds a shadow and destructive a second property.
 */
#include "widgets/bv_buttons.h"

#include "theme/bv_colors.h"
#include "widgets/bv_shadow.h"

#include <QPushButton>

namespace {
QPushButton* make(const QString& text, const char* style, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    // With a null style, as filled passes, bvStile stays unset and selectors that ask for it do
    // not match.
    if (style)
        b->setProperty("bvStile", QString::fromLatin1(style));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace

namespace BvButtons {

QPushButton* raised(const QString& text, QWidget* parent)
{
    auto* b = make(text, "raised", parent);
    // Elevation 10 in pink at 0.55.
    BvShadow::cast(b, 22, {{bvAlpha(BvColors::pink, 0.55), {0, 5}, 10, 0}});
    return b;
}

QPushButton* filled(const QString& text, QWidget* parent)
{
    return make(text, nullptr, parent);
}

QPushButton* outlined(const QString& text, QWidget* parent)
{
    return make(text, "outlined", parent);
}

QPushButton* text(const QString& text, QWidget* parent)
{
    return make(text, "testo", parent);
}

QPushButton* destructive(const QString& text, QWidget* parent)
{
    auto* b = make(text, "testo", parent);
    // Added beside the "testo" style, so selectors for that style match this button too.
    b->setProperty("bvDistruttivo", true);
    return b;
}

} // namespace BvButtons
