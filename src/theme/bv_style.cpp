#include "theme/bv_style.h"

#include "theme/bv_colors.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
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

void BvStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (BvRotellaAllaPagina::riguarda(widget)) {
        // Focus by click or Tab only: the wheel passing over must not take it.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        widget->removeEventFilter(BvRotellaAllaPagina::instance());
        widget->installEventFilter(BvRotellaAllaPagina::instance());
    }
}

void BvStyle::unpolish(QWidget* widget)
{
    if (BvRotellaAllaPagina::riguarda(widget))
        widget->removeEventFilter(BvRotellaAllaPagina::instance());
    QProxyStyle::unpolish(widget);
}

BvRotellaAllaPagina* BvRotellaAllaPagina::instance()
{
    static BvRotellaAllaPagina* filtro = new BvRotellaAllaPagina(qApp);
    return filtro;
}

bool BvRotellaAllaPagina::riguarda(const QWidget* w)
{
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    return qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w);
}

bool BvRotellaAllaPagina::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()))
        return false;
    QAbstractScrollArea* pagina = nullptr;
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (auto* a = qobject_cast<QAbstractScrollArea*>(p)) {
            pagina = a;
            // The nearest area that can move takes it; one that cannot lets it go further out.
            if (a->verticalScrollBar()->maximum() > a->verticalScrollBar()->minimum())
                break;
        }
    }
    // With no page to scroll the wheel passing over changes nothing: only a focused control takes it.
    if (!pagina)
        return true;
    // Handed to the page as its own: a synthetic event would not travel up by itself.
    const auto* wheel = static_cast<QWheelEvent*>(event);
    QWidget* viewport = pagina->viewport();
    QWheelEvent perPagina(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                          wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                          wheel->phase(), wheel->inverted(), wheel->source());
    QCoreApplication::sendEvent(viewport, &perPagina);
    return true;
}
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

namespace {

// A light disc with the cross cut out of it, at 1x and 2x.
QIcon iconaCancella()
{
    QIcon icona;
    for (const qreal dpr : {1.0, 2.0}) {
        constexpr int lato = 16;
        QPixmap pm(int(lato * dpr), int(lato * dpr));
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(BvColors::textMut());
        p.drawEllipse(QRectF(1, 1, lato - 2, lato - 2));
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        p.end();
        icona.addPixmap(pm);
    }
    return icona;
}

} // namespace

QIcon BvStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    if (standardIcon == SP_LineEditClearButton) {
        if (m_cancella.isNull())
            m_cancella = iconaCancella();
        return m_cancella;
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

int BvStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                       QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return 0x2022; // •
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
