#pragma once

#include "widgets/bv_label.h"

// The small upper-case kicker above titles and figures.
class BvOcchiello : public BvLabel
{
    Q_OBJECT
public:
    explicit BvOcchiello(const QString& text, const QColor& color = BvColors::textMut(), QWidget* parent = nullptr);
    // Replaces the text, again in capitals.
    void setText(const QString& text);
};
