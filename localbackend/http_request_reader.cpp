/*
 * Turns a connection's byte stream into one ApiRequest at a time. feed() appends bytes and parse()
 * moves on from the phase the last call stopped in, so a request may arrive in pieces of any size;
 * parseHead() checks the request line and headers and fills m_request. Ready lasts until next()
 * drops the request and at once parses what came after it, while Refused is final. A caller that
 * reads no more than room() keeps the buffer bounded.
 */
#include "localbackend/http_request_reader.h"

#include <QUrl>

namespace {

bool isHttpToken(QByteArrayView s)
{
    if (s.isEmpty())
        return false;
    for (const char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

// Compares whole members without regard to case: "Upgrade, Close" holds "close", "closed" does
// not.
bool hasHttpToken(const QByteArray& list, const char* token)
{
    for (const QByteArray& part : list.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

HttpRequestReader::HttpRequestReader(qint64 maxBodyBytes) : m_maxBodyBytes(maxBodyBytes) {}

HttpRequestReader::State HttpRequestReader::feed(const QByteArray& bytes)
{
    // Bytes passed in now are not stored: the caller takes the request and calls next() before it
    // feeds more.
    if (m_state != State::NeedMore)
        return m_state;
    m_buffer.append(bytes);
    return parse();
}

qsizetype HttpRequestReader::room() const
{
    if (m_state != State::NeedMore)
        return 0;
    // The four bytes past the limit let an oversized head show itself: with the buffer at exactly
    // maxHeaderBytes, parse() still wants more, and a room of 0 would stall the connection.
    if (m_phase == Phase::Head)
        return qMax<qsizetype>(1, maxHeaderBytes + 4 - m_buffer.size());
    // What the body still lacks: a head of 80 bytes, a length of 100 and 120 bytes buffered leave
    // 100 - (120 - 80) = 60.
    return qsizetype(m_contentLength) - (m_buffer.size() - m_bodyStart);
}

HttpRequestReader::State HttpRequestReader::next()
{
    if (m_state != State::Ready)
        return m_state;
    // Must come before m_bodyStart and m_contentLength are reset, as they say where the next
    // request begins.
    m_buffer.remove(0, m_bodyStart + qsizetype(m_contentLength));
    // Replaced whole, so that an authorization or origin header does not carry over into a request
    // without one.
    m_request = ApiRequest();
    m_scanFrom = 0;
    m_bodyStart = 0;
    m_contentLength = 0;
    m_phase = Phase::Head;
    m_state = State::NeedMore;
    m_keepAlive = true;
    m_expectContinue = false;
    return parse();
}

HttpRequestReader::State HttpRequestReader::parse()
{
    if (m_phase == Phase::Head) {
        // Leading empty lines between requests are allowed and skipped.
        qsizetype skip = 0;
        while (skip + 1 < m_buffer.size() && m_buffer[skip] == '\r' && m_buffer[skip + 1] == '\n')
            skip += 2;
        if (skip > 0) {
            m_buffer.remove(0, skip);
            m_scanFrom = 0;
        }
        // The terminator may be split between two feeds: after 50 bytes ending in CR LF CR the
        // search resumes at 47 and finds it once the LF comes.
        const qsizetype end = m_buffer.indexOf("\r\n\r\n", qMax<qsizetype>(0, m_scanFrom - 3));
        if (end < 0) {
            m_scanFrom = m_buffer.size();
            if (m_buffer.size() > maxHeaderBytes)
                return refuse(431, QStringLiteral("Request header fields too large."));
            return m_state = State::NeedMore;
        }
        // A head that arrives whole passes by the check above. The blank line counts: an end of
        // 65532 passes, 65533 is refused.
        if (end + 4 > maxHeaderBytes)
            return refuse(431, QStringLiteral("Request header fields too large."));
        if (parseHead(end) == State::Refused)
            return m_state;
        m_bodyStart = end + 4;
        m_phase = Phase::Body;
    }
    if (m_phase == Phase::Body) {
        if (m_buffer.size() - m_bodyStart < m_contentLength)
            return m_state = State::NeedMore;
        m_request.body = m_buffer.mid(m_bodyStart, qsizetype(m_contentLength));
        m_phase = Phase::Done;
    }
    return m_state = State::Ready;
}

HttpRequestReader::State HttpRequestReader::parseHead(qsizetype headEnd)
{
    // Up to the first CRLF of the terminator, so that every line ends in CR LF.
    QList<QByteArray> lines = QByteArray::fromRawData(m_buffer.constData(), headEnd + 2).split('\n');
    lines.removeLast();
    if (!lines.first().endsWith('\r'))
        return refuse(400, QStringLiteral("Malformed request line."));
    const QByteArray requestLine = lines.first().chopped(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    // Exactly two single spaces, and a target that starts with a slash: an absolute URL or "*" is
    // refused.
    if (parts.size() != 3 || !isHttpToken(parts[0]) || !parts[1].startsWith('/'))
        return refuse(400, QStringLiteral("Malformed request line."));
    const QByteArray& version = parts[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return refuse(505, QStringLiteral("HTTP version not supported."));
    m_keepAlive = version == "HTTP/1.1";

    bool haveLength = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (!line.endsWith('\r'))
            return refuse(400, QStringLiteral("Malformed header line."));
        line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // No folded lines and no space before the colon: both are old ways of smuggling.
        if (colon <= 0 || !isHttpToken(QByteArrayView(line).first(colon)))
            return refuse(400, QStringLiteral("Malformed header line."));
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            // Eighteen digits always fit a qint64, so toLongLong() cannot overflow; signs and
            // lists such as "5, 5" fail the digit test.
            bool ok = value.size() <= 18 && !value.isEmpty();
            for (const char c : value)
                ok = ok && c >= '0' && c <= '9';
            const qint64 length = ok ? value.toLongLong() : -1;
            // A repeated Content-Length passes only when it gives the same number, so the body's
            // end is never in doubt.
            if (!ok || (haveLength && length != m_contentLength))
                return refuse(400, QStringLiteral("Malformed Content-Length."));
            if (length > m_maxBodyBytes)
                return refuse(400,
                              QStringLiteral("Request payload size exceeds the limit: %1 bytes.").arg(m_maxBodyBytes));
            m_contentLength = length;
            haveLength = true;
        } else if (name == "transfer-encoding") {
            // Chunked bodies are not decoded; let through, their chunks would be read as the next
            // request.
            return refuse(411, QStringLiteral("A request body needs a Content-Length."));
        } else if (name == "connection") {
            if (hasHttpToken(value, "close"))
                m_keepAlive = false;
            else if (hasHttpToken(value, "keep-alive"))
                m_keepAlive = true;
        } else if (name == "expect") {
            if (value.compare("100-continue", Qt::CaseInsensitive) != 0)
                return refuse(417, QStringLiteral("Expectation failed."));
            m_expectContinue = true;
        } else if (name == "content-type") {
            m_request.contentType = value;
        } else if (name == "authorization") {
            m_request.authorization = value;
        } else if (name == "host") {
            m_request.host = value;
        } else if (name == "origin") {
            m_request.origin = value;
        }
    }

    m_request.method = parts[0];
    const QByteArray& target = parts[1];
    const qsizetype question = target.indexOf('?');
    QUrl url;
    // Path and query are set apart because a whole target starting with "//" would be parsed as a
    // host name.
    url.setPath(QString::fromUtf8(target.left(question < 0 ? target.size() : question)), QUrl::TolerantMode);
    if (question >= 0)
        url.setQuery(QString::fromUtf8(target.mid(question + 1)), QUrl::TolerantMode);
    m_request.encodedPath = url.path(QUrl::FullyEncoded);
    m_request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    // Means the head was accepted; parse() looks only for Refused and goes on to the body.
    return State::NeedMore;
}

// Keep-alive goes off as well, since after a refusal the start of a next request is not known.
HttpRequestReader::State HttpRequestReader::refuse(int status, const QString& message)
{
    m_refusalStatus = status;
    m_refusalMessage = message;
    m_keepAlive = false;
    return m_state = State::Refused;
}
