#pragma once

#include <QAbstractHttpServer>

class Backend;

// The HTTP side: turns each request into an ApiRequest for the Backend and
// writes its reply. One thread, so requests never interleave in the store.
class HttpFrontEnd : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit HttpFrontEnd(Backend& backend, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Backend& m_backend;
};
