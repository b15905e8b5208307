/*
 * Reduces a text to its ASCII digits, in their order.
 */
#include "core/rules/cifre.h"

QString soloCifre(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out += c;
    }
    return out;
}
