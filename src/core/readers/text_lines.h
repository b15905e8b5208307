#pragma once

#include <QDate>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QStringList>

#include <optional>

// Small text helpers the readers share.
namespace TextLines {

// Lines split at LF, CR LF or a lone CR.
QStringList split(const QString& text);

// The same lines one at a time, over a text or over the bytes of a UTF-8 or
// Latin-1 file (each line decoded on its own), so a long file is never split
// whole. A copy goes on from where the original stood.
class Reader
{
public:
    enum class Bytes { Utf8, Latin1 };
    explicit Reader(QStringView text) : m_text(text), m_size(text.size()) {}
    Reader(QByteArrayView bytes, Bytes encoding)
        : m_bytes(bytes), m_size(bytes.size()), m_encoding(encoding), m_onBytes(true)
    {}

    // The next line; false past the end (a text gives one line even when empty).
    bool next(QString& line);
    // The next line's length in units, without reading it: -1 past the end.
    qsizetype peekSize() const;
    // Skips the next line unread.
    void skip();
    // Where the reading stands, in units of the text or bytes.
    qsizetype position() const { return m_at; }
    qsizetype size() const { return m_size; }
    // How the line last read ended.
    enum class End { None, Lf, CrLf, Cr };
    End lastEnd() const { return m_lastEnd; }

private:
    qsizetype lineEnd(qsizetype from) const;
    char16_t unit(qsizetype i) const { return m_onBytes ? char16_t(uchar(m_bytes[i])) : m_text[i].unicode(); }
    void advance(qsizetype end);

    QStringView m_text;
    QByteArrayView m_bytes;
    qsizetype m_size = 0;
    qsizetype m_at = 0;
    bool m_done = false;
    End m_lastEnd = End::None;
    Bytes m_encoding = Bytes::Utf8;
    bool m_onBytes = false;
};
// trimmed() that also takes a byte-order mark for whitespace.
QString trim(const QString& text);
bool isBlank(const QString& text);
// A date by calendar arithmetic, so a 31st of February rolls into March and a
// 13th month into the next year; nothing when the year cannot be a date.
std::optional<QDate> dateRolled(int year, int month, int day);

} // namespace TextLines
