/*
 * Writes each message as a JSON file of its own into one folder and throws when that fails, so a
 * returned path means the file was written.
 */
#include "localbackend/outbox.h"

#include "core/errors.h"
#include "core/json.h"
#include "localbackend/crypto.h"
#include "localbackend/private_files.h"
#include "localbackend/rfc3339.h"

#include <QDateTime>
#include <QDir>

Outbox::Outbox(QString dir) : m_dir(std::move(dir))
{
    PrivateFiles::ensureDir(m_dir);
}

QString Outbox::write(const QString& requestType, const QString& to, const QString& subject, const QString& text,
                      const QString& link)
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const ValueMap message{{"requestType", requestType},
                           {"to", to},
                           {"subject", subject},
                           {"text", text},
                           {"link", link},
                           {"createdAt", Rfc3339::format(nowMs * 1000)}};
    // The leading milliseconds let the names sort by time, and the random end keeps apart two
    // messages of the same type and millisecond.
    const QString file = QStringLiteral("%1/%2-%3-%4.json").arg(m_dir).arg(nowMs).arg(requestType, Crypto::randomId(6));
    // The folder may have been removed since the constructor ran, so it is made again if needed.
    if (!PrivateFiles::ensureDir(m_dir) || !PrivateFiles::write(file, Json::write(message) + '\n'))
        throw BrivanaError(QStringLiteral("cannot write to the outbox: ") + file);
    return file;
}
