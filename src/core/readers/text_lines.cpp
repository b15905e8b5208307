/*
 * Cuts text into lines, whole into a list or through a cursor that decodes one line per call, and
 * adds trimming and date arithmetic. In the cursor, lineEnd finds where the current line stops,
 * then advance steps over the break and records its kind. The slice must be taken before advance,
 * which moves the position.
 */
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
    // The tail is added even when empty: "a\n" gives "a" and "", and an empty text gives one empty
    // line.
    lines.append(text.mid(start));
    return lines;
}

qsizetype Reader::lineEnd(qsizetype from) const
{
    if (m_onBytes) {
        const char* p = m_bytes.data();
        // Searching before decoding works for UTF-8 because the bytes of a multibyte character are
        // all 0x80 or more.
        for (qsizetype i = from; i < m_size; ++i) {
            if (p[i] == '\n' || p[i] == '\r')
                return i;
        }
        return m_size;
    }
    const char16_t* p = m_text.utf16();
    for (qsizetype i = from; i < m_size; ++i) {
        if (p[i] == u'\n' || p[i] == u'\r')
            return i;
    }
    return m_size;
}

void Reader::advance(qsizetype end)
{
    // Only a line without a break finishes the reading. After "a\n" the position equals the size
    // but m_done stays false, so an empty line follows, as in split.
    if (end >= m_size) {
        m_at = m_size;
        m_done = true;
        m_lastEnd = End::None;
        return;
    }
    if (unit(end) == u'\n')
        m_lastEnd = End::Lf;
    else
        m_lastEnd = (end + 1 < m_size && unit(end + 1) == u'\n') ? End::CrLf : End::Cr;
    m_at = end + (m_lastEnd == End::CrLf ? 2 : 1);
}

qsizetype Reader::peekSize() const
{
    return m_done ? -1 : lineEnd(m_at) - m_at;
}

void Reader::skip()
{
    if (!m_done)
        advance(lineEnd(m_at));
}

bool Reader::next(QString& line)
{
    if (m_done)
        return false;
    const qsizetype end = lineEnd(m_at);
    if (!m_onBytes)
        line = m_text.sliced(m_at, end - m_at).toString();
    else if (m_encoding == Bytes::Latin1)
        line = QString::fromLatin1(m_bytes.sliced(m_at, end - m_at));
    else
        line = QString::fromUtf8(m_bytes.sliced(m_at, end - m_at));
    advance(end);
    return true;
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
    // Counting months from the 1st keeps addMonths from clamping the day: 2023, 2, 31 reaches 1
    // February, then 30 days later 3 March.
    const QDate d = first.addMonths(month - 1).addDays(qint64(day) - 1);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace TextLines
