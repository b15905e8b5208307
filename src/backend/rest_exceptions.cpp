/*
 * Keeps the status as a number beside the text too.
 */
#include "backend/rest_exceptions.h"

RestFirestoreException::RestFirestoreException(int status, const QByteArray& body)
    : BrivanaError(QString::number(status) + u' ' + QString::fromUtf8(body)), m_status(status)
{}
