#include "core/readers/text_lines.h"

namespace TextLines {

QStringList split(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

namespace {
bool isSpace(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}
} // namespace

QString trim(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isSpace(text.at(b)))
        ++b;
    while (e > b && isSpace(text.at(e - 1)))
        --e;
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

bool isBlank(const QString& text)
{
    for (QChar c : text) {
        if (!isSpace(c))
            return false;
    }
    return true;
}

std::optional<QDate> dateRolled(int year, int month, int day)
{
    const QDate first(year, 1, 1);
    if (!first.isValid())
        return std::nullopt;
    const QDate d = first.addMonths(month - 1).addDays(qint64(day) - 1);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace TextLines
