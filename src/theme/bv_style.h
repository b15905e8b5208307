#pragma once

#include <QIcon>
#include <QProxyStyle>

// Fusion, with the input fields of the theme drawn exactly: a 1-px hairline
// that turns into a 1.6-px pink outline on focus, over a faint white fill.
class BvStyle : public QProxyStyle
{
    Q_OBJECT
public:
    BvStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    // The fields' clear button is drawn here: the base style would look it up in the
    // system's icon themes on disk and load an image file, at the first field of a session.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    // Drop-downs, spin boxes (dates too) and sliders get the kit's wheel filter.
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

private:
    mutable QIcon m_cancella;
};

// Inside a scrolling page the wheel over a value control that has no focus
// scrolls the page and leaves the value alone; once focused, the control
// takes the wheel as usual. Installed by BvStyle on every such control.
class BvRotellaAllaPagina : public QObject
{
public:
    static BvRotellaAllaPagina* instance();
    // Whether `w` is a control the filter belongs on (a scroll bar is not).
    static bool riguarda(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

// Paints the field frame of the theme into `rect` (used by the style and by
// composite fields that draw their own frame).
void bvPaintFieldFrame(QPainter& painter, const QRectF& rect, bool focused, bool enabled);
