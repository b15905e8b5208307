#pragma once

#include "theme/bv_colors.h"

#include <QFont>
#include <QLabel>

// How a text of the kit is set: size in logical pixels, weight 100..900,
// line height as a multiple of the size (0: the font's own), letter spacing.
struct BvTextStyle
{
    qreal size = 14;
    int weight = 400;
    QColor color = BvColors::white;
    qreal lineHeight = 0;
    qreal letterSpacing = 0;
};

// The label of the kit. Always plain text, whatever it is given: texts that
// come from outside can never turn into markup. It draws its own lines so
// that line heights and the ellipsis of one-line texts come out as set.
class BvLabel : public QLabel
{
    Q_OBJECT
public:
    explicit BvLabel(const QString& text = {}, const BvTextStyle& style = {}, QWidget* parent = nullptr);

    void setTextStyle(const BvTextStyle& style);
    const BvTextStyle& textStyle() const { return m_style; }
    void setColor(const QColor& color);
    QColor color() const { return m_style.color; }
    // One line, cut with "…" when it does not fit.
    void setElided(bool elided);
    bool isElided() const { return m_elided; }
    // The text as drawn at the current width (with the ellipsis when cut).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Metrics
    {
        qreal pitch;
        qreal ascent;
    };
    Metrics metrics() const;
    QString plain() const;
    qreal naturalWidth() const;
    int lineCount(qreal width) const;

    // What the text measured at a width, for the text and font it was measured with: a
    // layout pass asks the same few widths again and again, and each is a text layout.
    struct Misura
    {
        QString testo;
        QFont font;
        qreal larghezza = -1;
        int valore = 0;
    };
    static bool vale(const Misura& m, const QString& testo, const QFont& font, qreal larghezza);

    BvTextStyle m_style;
    mutable Misura m_righe[2];
    mutable int m_prossimaRiga = 0;
    mutable Misura m_naturale;
    bool m_elided = false;
    bool m_suggerimentoNostro = false;
};
