#include "widgets/bv_occhiello.h"

#include <QLocale>

BvOcchiello::BvOcchiello(const QString& text, const QColor& color, QWidget* parent)
    : BvLabel(QString(), {10.5, 700, color, 0, 1.6}, parent)
{
    setText(text);
}

void BvOcchiello::setText(const QString& text)
{
    QLabel::setText(QLocale(QLocale::Italian, QLocale::Italy).toUpper(text));
}
