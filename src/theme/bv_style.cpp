#include "theme/bv_style.h"

#include "theme/bv_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace {
constexpr int kPadH = 14;
constexpr int kPadV = 12;
constexpr qreal kRadius = 14;

bool framed(const QStyleOption* option)
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    return frame && frame->lineWidth > 0;
}
} // namespace

void bvPaintFieldFrame(QPainter& p, const QRectF& rect, bool focused, bool enabled)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal width = focused ? 1.6 : 1.0;
    const QRectF r = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setPen(QPen(focused ? QColor(BvColors::pink) : BvColors::glassBorder(), width));
    p.setBrush(bvAlpha(BvColors::white, enabled ? 0.06 : 0.03));
    p.drawRoundedRect(r, kRadius, kRadius);
    p.restore();
}

BvStyle::BvStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void BvStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    if (element == PE_PanelLineEdit && framed(option)) {
        const bool enabled = option->state & State_Enabled;
        bvPaintFieldFrame(*painter, option->rect, enabled && (option->state & State_HasFocus), enabled);
        return;
    }
    if (element == PE_FrameLineEdit)
        return; // the panel above already has its outline
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QRect BvStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_LineEditContents && framed(option))
        return option->rect.adjusted(kPadH, kPadV, -kPadH, -kPadV);
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize BvStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                const QWidget* widget) const
{
    if (type == CT_LineEdit && framed(option))
        return size + QSize(2 * kPadH, 2 * kPadV);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int BvStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                       QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return 0x2022; // •
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
