/*
 * Runs a table of addresses through two predicates, urlWebSicuro and urlAutorizzazioneSicuro, each
 * given the same QUrl. The first is expected to accept http and https addresses that have a host,
 * and to refuse other schemes, relative addresses and empty input. The second is expected to
 * accept https, and plain http only when the host is the local machine. No row expects the second
 * to accept what the first refuses.
 */
#include "core/rules/url_sicuro.h"

#include <QTest>

class TestUrlSicuro : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void regole_data()
    {
        QTest::addColumn<QString>("indirizzo");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("autorizzazione");

        QTest::newRow("https") << "https://secure.example.com/oauth?x=1" << true << true;
        QTest::newRow("https maiuscolo") << "HTTPS://example.com/" << true << true;
        QTest::newRow("http remoto") << "http://example.com/" << true << false;
        QTest::newRow("http localhost") << "http://localhost:8123/fic?t=a" << true << true;
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:8123/fic" << true << true;
        QTest::newRow("http 127.1.2.3") << "http://127.1.2.3/" << true << true;
        QTest::newRow("http ::1") << "http://[::1]:9000/" << true << true;
        // The host merely begins with a loopback address and is an ordinary remote name, so
        // comparing prefixes of the text would wrongly pass it.
        QTest::newRow("http 127 come sottodominio") << "http://127.0.0.1.evil.com/" << true << false;
        QTest::newRow("http localhost come sottodominio") << "http://localhost.evil.com/" << true << false;
        QTest::newRow("http 128.0.0.1") << "http://128.0.0.1/" << true << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
        QTest::newRow("file") << "file:///etc/passwd" << false << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false << false;
        QTest::newRow("mailto") << "mailto:a@b.it" << false << false;
        QTest::newRow("schema proprio") << "brivana://apri" << false << false;
        // The scheme is right but three slashes leave the host empty, so checking the scheme alone
        // is not enough.
        QTest::newRow("senza host") << "https:///percorso" << false << false;
        QTest::newRow("relativo") << "/oauth/start" << false << false;
        QTest::newRow("vuoto") << "" << false << false;
    }

    void regole()
    {
        QFETCH(QString, indirizzo);
        QFETCH(bool, web);
        QFETCH(bool, autorizzazione);
        const QUrl url(indirizzo);
        QCOMPARE(urlWebSicuro(url), web);
        QCOMPARE(urlAutorizzazioneSicuro(url), autorizzazione);
    }
};

QTEST_GUILESS_MAIN(TestUrlSicuro)
#include "test_url_sicuro.moc"
