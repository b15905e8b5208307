// Request times against the real local backend on loopback: an ordinary
// document read and write, an update of 100 fields by a mask of 100 paths
// with the server's growth, a body of 200,000 keys refused by the key cap with
// the time a second client waits meanwhile, and the refusal of an endless header
// and of an oversized Content-Length.
#include "metro.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTextStream>

#include <algorithm>

namespace {

// One backend serves all the measurements, which share the account, token and document address set
// up at the start of main. send and wait handle the ordinary requests, timed from a clock that the
// caller starts. refusal works on a raw socket instead, because it has to keep sending a request
// that never completes. For the limit cases the status is printed beside the time, so a quick
// answer of the wrong kind shows up.
QTextStream out(stdout);

// status stays 0 when no HTTP answer came, as the missing attribute converts to 0.
struct Timed
{
    int status = 0;
    QByteArray body;
    double ms = 0;
};

// Returns at once; the transfer advances only while an event loop runs, which wait provides. The
// reply has to be passed to wait, which also releases it. An empty token leaves the Authorization
// header out, as the sign-up needs.
QNetworkReply* send(QNetworkAccessManager& nam, const QUrl& url, const QByteArray& method, const QByteArray& body,
                    const QByteArray& token = {})
{
    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        r.setRawHeader("Authorization", "Bearer " + token);
    return nam.sendCustomRequest(r, method, body);
}

Timed wait(QNetworkReply* reply, const QElapsedTimer& since)
{
    // A reply may have finished while another call to wait ran its loop. Its finished signal is
    // then past, and a new loop waiting for it would never end.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The time is read here, so it runs up to the moment this call sees the reply finished.
    Timed t{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            since.nsecsElapsed() / 1e6};
    reply->deleteLater();
    return t;
}

// Takes the list by value, so sorting leaves the caller's order alone and first() still means the
// first request. An even count gives the upper middle value: index 100 of 200.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Milliseconds from the first byte sent to the answer's head, filler sent meanwhile.
double refusal(quint16 port, const QByteArray& head, int* status)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    s.waitForConnected(5000);
    QElapsedTimer t;
    t.start();
    const QByteArray filler(1 << 20, 'a');
    s.write(head);
    // The code starts at offset 9 of a status line such as "HTTP/1.1 400 Bad Request", hence
    // mid(9, 3) below. Without an answer the status becomes 0.
    QByteArray answer;
    while (s.state() == QAbstractSocket::ConnectedState && !answer.contains("\r\n\r\n")) {
        // Tops up only when less than 1 MiB is waiting, so the socket always has something to send
        // while its buffer stays below 2 MiB.
        if (s.bytesToWrite() < filler.size())
            s.write(filler);
        // No event loop runs here; this blocking wait drives the socket, and its 50 ms limit lets
        // the loop look for an answer even when the server has stopped reading.
        s.waitForBytesWritten(50);
        answer += s.readAll();
    }
    *status = answer.mid(9, 3).toInt();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    QCoreApplication app(argc, argv);
    LocalBackendProcess backend;
    const QUrl base = backend.start();
    if (base.isEmpty())
        qFatal("%s", qPrintable(backend.errorText()));
    const QString b = base.toString();
    QNetworkAccessManager nam;
    QElapsedTimer t;

    t.start();
    const Timed up = wait(send(nam, QUrl(b + "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=x"), "POST",
                               R"({"email":"bench@example.it","password":"segreta-1","returnSecureToken":true})"),
                          t);
    const ValueMap account = Json::parseObject(up.body);
    const QByteArray token = account.value(u"idToken").toString().toLatin1();
    const QString doc = b + "/v1/projects/demo-brivana/databases/(default)/documents/users/" +
                        account.value(u"localId").toString() + "/prove/d";
    QList<double> writes, reads;
    // Each round writes before it reads, so the read always finds the document.
    for (int i = 0; i < 200; ++i) {
        t.restart();
        writes << wait(send(nam, QUrl(doc), "PATCH",
                            R"({"fields":{"n":{"integerValue":")" + QByteArray::number(i) + R"("}}})", token),
                       t)
                      .ms;
        t.restart();
        reads << wait(send(nam, QUrl(doc), "GET", {}, token), t).ms;
    }
    out << "document write (PATCH): median " << median(writes) << " ms over 200\n";
    out << "document read (GET): median " << median(reads) << " ms over 200\n";

    // 100 fields under one map field, by an update mask of 100 paths, on a fresh document each time.
    QByteArray fields = R"({"fields":{"m":{"mapValue":{"fields":{)";
    QString mask;
    for (int i = 0; i < 100; ++i) {
        // Each field needs its path in the mask and the reverse: in the Firestore REST API a
        // masked path without a value in the body deletes that field.
        fields += (i ? "," : "") + QByteArray(R"("campo)") + QByteArray::number(i) + R"(":{"stringValue":"valore"})";
        mask += (i ? QStringLiteral("&") : QStringLiteral("?")) +
                QStringLiteral("updateMask.fieldPaths=m.campo%1").arg(i);
    }
    // Closes the five objects opened before the loop; each field closes its own.
    fields += "}}}}}";
    // VmHWM is the peak resident size that Linux keeps per process, in kB. It never falls on its
    // own, so the difference shows only growth beyond what the earlier requests had already
    // reached.
    const double rssBefore = backend.memoryKb("VmHWM:") / 1024.0;
    QList<double> masked;
    int maskedStatus = 0;
    for (int i = 0; i < 20; ++i) {
        t.restart();
        const Timed m = wait(send(nam, QUrl(doc + QString::number(i) + mask), "PATCH", fields, token), t);
        maskedStatus = m.status;
        masked << m.ms;
    }
    out << "100-path masked update: " << maskedStatus << ", first " << masked.first() << " ms, median "
        << median(masked) << " ms over 20; server peak grew " << backend.memoryKb("VmHWM:") / 1024.0 - rssBefore
        << " MB\n";

    QByteArray wide = R"({"email":"wide@example.it","password":"segreta-1")";
    for (int i = 0; i < 200000; ++i)
        wide += ",\"k" + QByteArray::number(i) + "\":0";
    wide += '}';
    // A second manager has its own connections, so the small read cannot queue behind the large
    // body on the client's side.
    QNetworkAccessManager other;
    t.restart();
    QNetworkReply* big = send(nam, QUrl(b + "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=x"), "POST", wide);
    QNetworkReply* small = send(other, QUrl(doc), "GET", {}, token);
    // The loop in this wait moves both transfers forward. Both times count from the same restart,
    // made after the large body was built.
    const Timed smallDone = wait(small, t);
    const Timed bigDone = wait(big, t);
    out << "200,000-key body (" << wide.size() / 1e6 << " MB): " << bigDone.status << " after " << bigDone.ms
        << " ms; a second client's read meanwhile: " << smallDone.status << " after " << smallDone.ms << " ms\n";

    int status = 0;
    // The head has no closing blank line, so the filler keeps extending the value of X-Long.
    const double header = refusal(backend.port(), "GET / HTTP/1.1\r\nX-Long: ", &status);
    out << "endless header: " << status << " after " << header << " ms\n";
    // Here the head is complete and the filler counts as body, so the refusal can rest on the
    // declared length alone.
    const double length = refusal(backend.port(), "POST /v1/x HTTP/1.1\r\nContent-Length: 300000000\r\n\r\n", &status);
    out << "Content-Length of 300 MB: " << status << " after " << length << " ms\n";
    backend.stop();
    return 0;
}
