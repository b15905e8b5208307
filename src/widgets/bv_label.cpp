#include "widgets/bv_label.h"

#include "theme/brivana_theme.h"
#include "widgets/suggerimento_taglio.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace {
constexpr qreal kWrapHintWidth = 440;
}

BvLabel::BvLabel(const QString& text, const BvTextStyle& style, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setTextStyle(style);
}

void BvLabel::setTextStyle(const BvTextStyle& style)
{
    m_style = style;
    setFont(bvFont(style.size, style.weight, style.letterSpacing));
    updateGeometry();
    update();
}

void BvLabel::setColor(const QColor& color)
{
    m_style.color = color;
    update();
}

void BvLabel::setElided(bool elided)
{
    m_elided = elided;
    if (elided)
        setWordWrap(false);
    updateGeometry();
    update();
}

void BvLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

QString BvLabel::plain() const
{
    QString t = text();
    t.replace(u'\n', QChar::LineSeparator);
    return t;
}

BvLabel::Metrics BvLabel::metrics() const
{
    const QFontMetricsF fm(font());
    if (m_style.lineHeight <= 0)
        return {fm.height(), fm.ascent()};
    const qreal pitch = m_style.size * m_style.lineHeight;
    // The font's ascent and descent shrink or grow together to fill the line.
    return {pitch, fm.ascent() * pitch / (fm.ascent() + fm.descent())};
}

bool BvLabel::vale(const Misura& m, const QString& testo, const QFont& font, qreal larghezza)
{
    return m.larghezza == larghezza && m.testo == testo && m.font == font;
}

qreal BvLabel::naturalWidth() const
{
    const QString t = text();
    const QFont f = font();
    if (vale(m_naturale, t, f, 0))
        return m_naturale.valore;
    const QFontMetricsF fm(f);
    qreal w = 0;
    for (const QString& line : t.split(u'\n'))
        w = std::max(w, fm.horizontalAdvance(line));
    m_naturale = {t, f, 0, int(std::ceil(w))};
    return m_naturale.valore;
}

int BvLabel::lineCount(qreal width) const
{
    if (m_elided)
        return 1;
    if (!wordWrap())
        return int(text().count(u'\n')) + 1;
    const QString t = text();
    const QFont f = font();
    const qreal larghezza = std::max<qreal>(1, width);
    for (const Misura& m : m_righe)
        if (vale(m, t, f, larghezza))
            return m.valore;
    QTextLayout layout(plain(), f);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    int n = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(larghezza);
        ++n;
    }
    layout.endLayout();
    m_righe[m_prossimaRiga] = {t, f, larghezza, std::max(1, n)};
    m_prossimaRiga = 1 - m_prossimaRiga;
    return std::max(1, n);
}

QSize BvLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const qreal natural = naturalWidth();
    const qreal w = wordWrap() ? std::min(natural, kWrapHintWidth) : natural;
    const int h = int(std::ceil(lineCount(w) * metrics().pitch));
    return QSize(int(std::ceil(w)) + m.left() + m.right(), h + m.top() + m.bottom());
}

QSize BvLabel::minimumSizeHint() const
{
    if (!m_elided && !wordWrap())
        return sizeHint();
    const QMargins m = contentsMargins();
    const QFontMetricsF fm(font());
    const qreal w = std::min(naturalWidth(), std::ceil(fm.horizontalAdvance(QStringLiteral("Mm…"))));
    // One line: the height for the width actually given comes from heightForWidth.
    const int h = int(std::ceil(metrics().pitch));
    return QSize(int(w) + m.left() + m.right(), h + m.top() + m.bottom());
}

bool BvLabel::hasHeightForWidth() const
{
    return wordWrap() && !m_elided;
}

int BvLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const qreal inner = width - m.left() - m.right();
    return int(std::ceil(lineCount(inner) * metrics().pitch)) + m.top() + m.bottom();
}

QString BvLabel::shownText() const
{
    if (!m_elided)
        return text();
    const QString oneLine = text().split(u'\n').value(0);
    return QFontMetricsF(font()).elidedText(oneLine, Qt::ElideRight, contentsRect().width());
}

void BvLabel::paintEvent(QPaintEvent*)
{
    bvSuggerimentoSeTagliato(this, m_elided && shownText() != text(), text(), m_suggerimentoNostro);
    if (text().isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_style.color);
    p.setFont(font());
    const QRectF area = contentsRect();
    const Metrics mt = metrics();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());

    QString t = m_elided ? shownText() : plain();
    QTextLayout layout(t, font());
    QTextOption opt;
    opt.setWrapMode(wordWrap() && !m_elided ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        lines << line;
    }
    layout.endLayout();

    const qreal total = lines.size() * mt.pitch;
    qreal top = area.top();
    if (align & Qt::AlignVCenter)
        top += (area.height() - total) / 2;
    else if (align & Qt::AlignBottom)
        top += area.height() - total;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QTextLine& line = lines[i];
        const qreal w = line.naturalTextWidth();
        qreal x = area.left();
        if (align & Qt::AlignHCenter)
            x += (area.width() - w) / 2;
        else if (align & Qt::AlignRight)
            x += area.width() - w;
        const qreal baseline = top + i * mt.pitch + mt.ascent;
        line.setPosition(QPointF(0, 0));
        line.draw(&p, QPointF(x - line.x(), baseline - line.ascent()));
    }
}
