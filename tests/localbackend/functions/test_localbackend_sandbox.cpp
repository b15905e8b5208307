/*
 * Runs a real local backend and plays both sides of a signing or card payment: the signed-in user
 * who calls functions and reads documents, and the browser that opens the page link on a separate
 * sandbox port. A signing test usually writes a document, requests the signature, takes link and
 * code from the outbox, posts the answer to the page, then calls aggiornaStatoFirma and reads the
 * firma map back from the document. One backend, started in initTestCase, serves most tests, which
 * stay apart by creating their own users and finding messages by recipient. Two tests start their
 * own process, because a setting or an old database has to be in place before the start.
 */
#include "core/json.h"
#include "localbackend/backend_http.h"
#include "localbackend/database.h"
#include "support/local_backend_process.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkAccessManager>
#include <QTest>

#include <cctype>
#include <memory>

namespace {

// Only a header, a comment and an end marker, with no pages. The successful requests show that the
// backend accepts this much, and the row with other content in richiesteRifiutate shows that it
// does look at the bytes.
const QByteArray kPdf = "%PDF-1.4\n% prova\n%%EOF\n";

// A visit that gets no HTTP answer leaves status at 0, which matches no expected code, so a
// timeout or refused connection fails the test's comparison.
struct Pagina
{
    int status = 0;
    QString html;
};

// Unwraps a typed string field: {"stato": {"stringValue": "firmato"}} gives "firmato". Times are
// stored under timestampValue instead, so the tests check those with contains.
QString testo(const ValueMap& fields, QStringView key)
{
    return fields.value(key).toMap().value(u"stringValue").toString();
}

// A map field keeps its members two levels down: {"firma": {"mapValue": {"fields": {...}}}}. The
// members come back still typed, ready for testo.
ValueMap campiMappa(const ValueMap& fields, QStringView key)
{
    return fields.value(key).toMap().value(u"mapValue").toMap().value(u"fields").toMap();
}

// The six digits standing alone, not as a piece of a longer number.
bool contieneCodice(const QByteArray& testo, const QString& codice)
{
    // The code must not be empty, since an empty needle matches at any position; the caller checks
    // first that it has six characters.
    const QByteArray c = codice.toLatin1();
    // A hit inside a longer number is passed over and the search goes on: for 123456 in "91234567
    // 123456", the hit at index 1 touches other digits and the one at index 9 counts.
    for (qsizetype i = testo.indexOf(c); i >= 0; i = testo.indexOf(c, i + 1)) {
        // The cast matters because this also scans raw database bytes and UTF-8 text: std::isdigit
        // is undefined for a negative char. Testing i > 0 first keeps at() inside the array.
        const bool primaCifra = i > 0 && std::isdigit(static_cast<unsigned char>(testo.at(i - 1)));
        const qsizetype dopo = i + c.size();
        const bool dopoCifra = dopo < testo.size() && std::isdigit(static_cast<unsigned char>(testo.at(dopo)));
        if (!primaCifra && !dopoCifra)
            return true;
    }
    return false;
}

// Any six digits but these.
QString altroCodice(const QString& codice)
{
    // Adding one modulo a million gives a different code that still has six digits: 004217 becomes
    // 004218, and 999999 wraps to 000000. The padding keeps the leading zeros that toInt drops.
    return QStringLiteral("%1").arg((codice.toInt() + 1) % 1000000, 6, 10, QChar(u'0'));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot with a matching _data function once per row.
// Document ids such as prev7 can repeat from row to row because the path also holds the uid of a
// user created in that run.
class TestLocalBackendSandbox : public QObject
{
    Q_OBJECT
private:
    // Shared by the tests, so anything that changes how the backend starts needs a separate
    // LocalBackendProcess.
    LocalBackendProcess m_backend;
    // Null until initTestCase has started the backend, because its address is known only then. If
    // initTestCase fails, Qt Test runs no test function, so the slots use it without a check.
    std::unique_ptr<BackendHttp> m_http;
    // Used for page visits, which carry no id token: as in the signer's browser, the link and the
    // typed code are all the server gets.
    QNetworkAccessManager m_nam;

    // A browser's visit: GET the page, or POST its form with the button's value and the code typed.
    Pagina apri(const QString& url, const QString& azione = {}, const QString& codice = {})
    {
        // The braces keep this a variable; with parentheses the line would declare a function.
        QNetworkRequest request{QUrl(url)};
        // The loop below ends only on finished. The timeout aborts a stalled request, which also
        // emits finished, so a hung server cannot hang the test run.
        request.setTransferTimeout(30000);
        QNetworkReply* reply = nullptr;
        // Null, not empty, selects GET: the default argument is a null string, while an empty but
        // non-null azione would still be posted.
        if (azione.isNull()) {
            reply = m_nam.get(request);
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
            // Both values are percent-encoded, so a code typed as "123 456" travels as 123%20456.
            // The codice field is sent even when empty, as a browser does with a blank input.
            reply = m_nam.post(request, QByteArray("azione=") + QUrl::toPercentEncoding(azione) +
                                            "&codice=" + QUrl::toPercentEncoding(codice));
        }
        // A local event loop makes the asynchronous request look synchronous to the tests.
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Pagina p{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), {}};
        // Pages answered with 400 or 404 still have a body, and the tests read their notices. An
        // aborted reply is closed and cannot be read, so html stays empty.
        if (reply->isOpen())
            p.html = QString::fromUtf8(reply->readAll());
        reply->deleteLater();
        return p;
    }

    // The path names collection and id, such as documenti/prev1 or fatture_emesse/f0. The number
    // is 7 whatever the id, which is why pages and messages say "n. 7". A failed check here
    // returns from this helper only: the test is marked as failed, but its caller runs on.
    void scriviDocumento(const TestUser& u, const QString& percorso, const QString& cliente, double totale)
    {
        const HttpResult w = m_http->patchDoc(QStringLiteral("users/%1/%2").arg(u.uid, percorso),
                                              {{"tipo", Typed::str(QStringLiteral("preventivo"))},
                                               {"numero", Typed::str(QStringLiteral("7"))},
                                               {"clienteNome", Typed::str(cliente)},
                                               {"totale", Typed::real(totale)},
                                               {"stato", Typed::str(QStringLiteral("aperto"))}},
                                              u.idToken);
        QCOMPARE(w.status, 200);
    }

    // Builds a request the backend accepts. Email and phone are both sent and one may be empty;
    // the signer is reached at the one that is filled in.
    static ValueMap richiesta(const QString& documentoId, const QString& email,
                              const QString& livello = QStringLiteral("semplice"), const QByteArray& pdf = kPdf)
    {
        return ValueMap{{"documentoId", documentoId},
                        {"livello", livello},
                        {"titolo", QStringLiteral("PREVENTIVO")},
                        {"pdfBase64", QString::fromLatin1(pdf.toBase64())},
                        {"email", email},
                        {"cellulare", QString()},
                        {"nome", QStringLiteral("Mario Bianchi")},
                        {"cognome", QString()}};
    }

    // Reads the document through the API with the owner's token, so the tests see what the user
    // would see rather than the server's inner state.
    ValueMap firma(const TestUser& u, const QString& documentoId)
    {
        const HttpResult r = m_http->getDoc(QStringLiteral("users/%1/documenti/%2").arg(u.uid, documentoId), u.idToken);
        return campiMappa(r.json().value(u"fields").toMap(), u"firma");
    }

    // Asks the backend to check the request and returns its answer, where cambiato tells whether
    // this call found something new and stato gives the present state. An error is only logged;
    // the caller's comparison then fails with the reason already in the output.
    ValueMap aggiorna(const TestUser& u, const QString& documentoId)
    {
        const HttpResult r = m_http->call(QStringLiteral("aggiornaStatoFirma"), ValueMap{{"documentoId", documentoId}},
                                          u.idToken);
        if (r.status != 200)
            qWarning().noquote() << r.body;
        return r.json().value(u"result").toMap();
    }

    // The signing message the outbox holds for an address.
    ValueMap messaggioPer(const QString& destinatario)
    {
        // Returns the first match in file name order. When an address has received several
        // messages this may not be the latest, so tests that ask twice read the new link from the
        // document's firma map.
        const QDir outbox(m_backend.outboxDir());
        for (const QString& nome :
             outbox.entryList({QStringLiteral("*FIRMA_DOCUMENTO*.json")}, QDir::Files, QDir::Name)) {
            QFile f(outbox.filePath(nome));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const ValueMap m = Json::parseObject(f.readAll());
            // The recipient is compared exactly, which for a phone number includes its spaces.
            if (m.value(u"to").toString() == destinatario)
                return m;
        }
        // An empty map means no message went to the address; altroUtente relies on this.
        return {};
    }

    // The signer's answer on the page, with the code of the signer's message.
    Pagina rispondi(const QString& link, const QString& azione)
    {
        // The code is looked up by link, not by address, so two requests to the same signer keep
        // their own codes. It is still found once the link is used, which lets a test repeat an
        // answer.
        const QString codice = m_backend.codiceFirma(link);
        if (codice.isEmpty())
            qWarning().noquote() << "no signing code in the outbox for" << link;
        // Posted even when no code was found: the wrong status then fails the test, and the
        // warning above tells why.
        return apri(link, azione, codice);
    }

    // A quote of the user's with a pending request; gives the signing link from the outbox.
    QString preventivoInFirma(const TestUser& u, const QString& documentoId,
                              const QString& cliente = QStringLiteral("Rossi Srl"))
    {
        // The total of 122 is what the signing page must show as 122,00 €.
        scriviDocumento(u, QStringLiteral("documenti/") + documentoId, cliente, 122);
        const HttpResult r = m_http->call(QStringLiteral("richiediFirmaDocumento"), richiesta(documentoId, u.email),
                                          u.idToken);
        // A refused request is logged and not checked here, so a caller that needs the link has to
        // test it.
        if (r.status != 200)
            qWarning().noquote() << r.body;
        return messaggioPer(u.email).value(u"link").toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        QVERIFY(!m_backend.sandboxUrl().isEmpty());
        // Pages and API listen on different ports, which makes them different origins for a
        // browser.
        QVERIFY(m_backend.sandboxUrl().port() != m_backend.port());
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
    }

    void tokenSconosciuto_data()
    {
        QTest::addColumn<QString>("percorso");
        QTest::addColumn<bool>("post");
        // A made-up token of some length, next to a short one and a missing one: whatever its
        // shape, an unknown token must get the same answer.
        const QString falso = QStringLiteral("A").repeated(43);
        QTest::newRow("token mai dato") << QStringLiteral("/p/") + falso << false;
        QTest::newRow("token mai dato, POST") << QStringLiteral("/p/") + falso << true;
        QTest::newRow("troppo corto") << QStringLiteral("/p/abc") << false;
        QTest::newRow("senza token") << QStringLiteral("/p/") << false;
        QTest::newRow("radice") << QStringLiteral("/") << false;
        // A function's path posted to the sandbox port must find nothing: functions answer on the
        // API port only.
        QTest::newRow("percorso dell'API") << QStringLiteral("/demo-brivana/europe-west1/aggiornaStatoFirma") << true;
    }

    void tokenSconosciuto()
    {
        QFETCH(QString, percorso);
        QFETCH(bool, post);
        // The null string makes apri send a GET. The text checked below is the same for each row,
        // so a visitor cannot tell a malformed link from an unknown one.
        const Pagina p = apri(m_backend.sandboxUrl().toString() + percorso, post ? QStringLiteral("firma") : QString());
        QCOMPARE(p.status, 404);
        QVERIFY(p.html.contains(QStringLiteral("Questo link non è valido oppure è già stato usato.")));
    }

    void pagineNonIncorniciabili_data()
    {
        QTest::addColumn<QString>("pagina");
        // The plain literal fits the QString column because Qt Test turns a const char* into a
        // QString when it is streamed into a row.
        QTest::newRow("pagina di firma") << "firma";
        QTest::newRow("link sconosciuto") << "ignota";
    }
    void pagineNonIncorniciabili()
    {
        QFETCH(QString, pagina);
        const TestUser u = m_http->newUser();
        const QString url = pagina == u"firma" ? preventivoInFirma(u, QStringLiteral("cornice"))
                                               : m_backend.sandboxUrl().toString() + QStringLiteral("/p/ignota");
        QVERIFY(!url.isEmpty());
        // Sent by hand rather than through apri, whose result keeps no headers.
        QNetworkRequest request{QUrl(url)};
        QNetworkReply* reply = m_nam.get(request);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Inside another site's frame, a signer could press the button without seeing what it
        // confirms. Both headers tell browsers to refuse framing: X-Frame-Options is the older
        // form, frame-ancestors the one from Content-Security-Policy.
        QCOMPARE(reply->rawHeader("X-Frame-Options"), QByteArray("DENY"));
        QCOMPARE(reply->rawHeader("Content-Security-Policy"), QByteArray("frame-ancestors 'none'"));
        reply->deleteLater();
    }

    void linkScadutoNonVale()
    {
        // The child process takes its environment at start, so the variable has to be set before.
        // With a lifetime of 0 seconds, a page has expired by the time it is opened.
        qputenv("BRIVANA_PAGINE_DURATA_SECONDI", "0");
        LocalBackendProcess breve;
        const QUrl base = breve.start();
        // Cleared before the check below: a failing QVERIFY2 returns at once and would leave the
        // variable set for any backend started later.
        qunsetenv("BRIVANA_PAGINE_DURATA_SECONDI");
        QVERIFY2(!base.isEmpty(), qPrintable(breve.errorText()));
        // A client of its own, since m_http talks to the shared backend, where pages last longer.
        BackendHttp http(base);
        const TestUser u = http.newUser();
        QCOMPARE(http.patchDoc(QStringLiteral("users/%1/fatture_emesse/f1").arg(u.uid),
                               {{"numero", Typed::str(QStringLiteral("1"))}, {"totale", Typed::real(10)}}, u.idToken)
                     .status,
                 200);
        const HttpResult c = http.call(QStringLiteral("avviaPagamentoFatturaMypos"),
                                       ValueMap{{"fatturaId", QStringLiteral("f1")}}, u.idToken);
        const QString checkout = c.json().value(u"result").toMap().value(u"checkoutUrl").toString();
        // The link is still handed out. Checking that first shows that the 404 comes from opening
        // the page, not from a payment that was refused.
        QVERIFY2(!checkout.isEmpty(), c.body.constData());
        QCOMPARE(apri(checkout).status, 404);
    }

    // Request → message with the link → the signer's page → one confirm → the check reports it once.
    void firmaDalLinkDelMessaggio()
    {
        const TestUser u = m_http->newUser();
        const QString link = preventivoInFirma(u, QStringLiteral("prev1"));
        QVERIFY(link.startsWith(m_backend.sandboxUrl().toString() + QStringLiteral("/p/")));

        // The request alone already writes the firma map: waiting state, link, recipient and
        // level, but no signing time yet.
        ValueMap f = firma(u, QStringLiteral("prev1"));
        QCOMPARE(testo(f, u"stato"), QStringLiteral("in_attesa"));
        QCOMPARE(testo(f, u"link"), link);
        QCOMPARE(testo(f, u"destinatario"), u.email);
        QCOMPARE(testo(f, u"livello"), QStringLiteral("semplice"));
        // The time differs on each run, so only the presence of a timestamp is checked.
        QVERIFY(f.value(u"richiestaIl").toMap().contains(u"timestampValue"));
        QVERIFY(!f.contains(u"firmatoIl"));
        QVERIFY(messaggioPer(u.email).value(u"text").toString().contains(link));
        QCOMPARE(messaggioPer(u.email).value(u"subject").toString(),
                 QStringLiteral("Documento da firmare: Preventivo n. 7"));

        // Looking at the page, twice, changes nothing.
        for (int i = 0; i < 2; ++i) {
            // Mail programs and link previews may fetch a link before the signer does, so a GET
            // must neither answer nor use up the page.
            const Pagina p = apri(link);
            QCOMPARE(p.status, 200);
            QVERIFY(p.html.contains(QStringLiteral("PREVENTIVO n. 7")));
            QVERIFY(p.html.contains(QStringLiteral("Rossi Srl")));
            QVERIFY(p.html.contains(QStringLiteral("122,00 €")));
            QVERIFY(p.html.contains(QStringLiteral("<form method=\"post\">")));
            QVERIFY(p.html.contains(QStringLiteral("<input type=\"text\" id=\"campo-codice\" name=\"codice\"")));
        }
        // Nobody has answered yet, so the check has no change to report.
        QCOMPARE(aggiorna(u, QStringLiteral("prev1")).value(u"cambiato"), Value(false));

        const Pagina firmata = rispondi(link, QStringLiteral("firma"));
        QCOMPARE(firmata.status, 200);
        QVERIFY(firmata.html.contains(QStringLiteral("la firma è registrata")));
        // The accepted answer used up the page: another POST and a plain GET both give 404, even
        // with the right code. A refused answer gives 400 instead and leaves the page open.
        QCOMPARE(rispondi(link, QStringLiteral("firma")).status, 404);
        QCOMPARE(apri(link).status, 404);

        // The first check after the answer reports the change. The one further down returns
        // cambiato false, because the outcome has already been handed over.
        const ValueMap esito = aggiorna(u, QStringLiteral("prev1"));
        QCOMPARE(esito.value(u"cambiato"), Value(true));
        QCOMPARE(esito.value(u"stato").toString(), QStringLiteral("firmato"));
        f = firma(u, QStringLiteral("prev1"));
        QCOMPARE(testo(f, u"stato"), QStringLiteral("firmato"));
        QVERIFY(f.value(u"firmatoIl").toMap().contains(u"timestampValue"));
        QCOMPARE(aggiorna(u, QStringLiteral("prev1")).value(u"cambiato"), Value(false));

        // The owner finds a notice of it.
        const HttpResult n = m_http->runQuery(QStringLiteral("users/") + u.uid,
                                              ValueMap{{"from", ValueList{ValueMap{{"collectionId", "notifiche"}}}}},
                                              u.idToken);
        QCOMPARE(n.status, 200);
        // The body is searched as text, since only the presence of this kind of notice matters
        // here, not its layout.
        QVERIFY(QString::fromUtf8(n.body).contains(QStringLiteral("firma_completata")));

        // Signed stays signed: a new request would throw the signature away.
        const HttpResult di_nuovo = m_http->call(QStringLiteral("richiediFirmaDocumento"),
                                                 richiesta(QStringLiteral("prev1"), u.email), u.idToken);
        QCOMPARE(di_nuovo.errorStatus(), QStringLiteral("FAILED_PRECONDITION"));

        // The token is the key to the page: the server's log never holds it.
        const QString token = link.section(u'/', -1);
        // This line proves that the log was captured and that the visit was recorded; without it,
        // the next check would also pass on an empty log.
        QVERIFY(m_backend.serverLog().contains(QStringLiteral("[sandbox] POST page 200")));
        QVERIFY(!m_backend.serverLog().contains(token));
    }

    void rifiutoDelFirmatario()
    {
        const TestUser u = m_http->newUser();
        const QString link = preventivoInFirma(u, QStringLiteral("prev2"));
        // A refusal is a valid answer, hence 200. It ends the request as fallito, and no signing
        // time is written.
        QCOMPARE(rispondi(link, QStringLiteral("rifiuta")).status, 200);
        QCOMPARE(aggiorna(u, QStringLiteral("prev2")).value(u"stato").toString(), QStringLiteral("fallito"));
        const ValueMap f = firma(u, QStringLiteral("prev2"));
        QCOMPARE(testo(f, u"stato"), QStringLiteral("fallito"));
        QVERIFY(!f.contains(u"firmatoIl"));
    }

    void sceltaNonOffertaNonConsumaIlLink()
    {
        const TestUser u = m_http->newUser();
        const QString link = preventivoInFirma(u, QStringLiteral("prev3"));
        // rispondi sends the right code, so the 400 can only come from an action that this page
        // does not offer.
        QCOMPARE(rispondi(link, QStringLiteral("paga")).status, 400);
        QCOMPARE(apri(link).status, 200);
        QCOMPARE(aggiorna(u, QStringLiteral("prev3")).value(u"cambiato"), Value(false));
    }

    // A second request replaces the first: the old link shows no form and confirms nothing.
    void nuovaRichiestaSostituisceLaVecchia()
    {
        const TestUser u = m_http->newUser();
        const QString vecchio = preventivoInFirma(u, QStringLiteral("prev4"));
        QCOMPARE(m_http
                     ->call(QStringLiteral("richiediFirmaDocumento"), richiesta(QStringLiteral("prev4"), u.email),
                            u.idToken)
                     .status,
                 200);
        // Read from the document because the outbox now holds two messages for this address, and
        // messaggioPer may return the older one.
        const QString nuovo = testo(firma(u, QStringLiteral("prev4")), u"link");
        QVERIFY(nuovo != vecchio);
        const Pagina p = apri(vecchio);
        // A replaced request still has a page, which explains itself with status 200; a used or
        // unknown link gives 404.
        QCOMPARE(p.status, 200);
        QVERIFY(p.html.contains(QStringLiteral("non è più valida")));
        QVERIFY(!p.html.contains(QStringLiteral("<form")));
        // Sent with the old link's own right code, so the refusal is due to the replacement and
        // not to the code.
        QCOMPARE(rispondi(vecchio, QStringLiteral("firma")).status, 400);
        QCOMPARE(aggiorna(u, QStringLiteral("prev4")).value(u"cambiato"), Value(false));
        // The old message's code does not open the new link.
        QVERIFY(m_backend.codiceFirma(vecchio) != m_backend.codiceFirma(nuovo));
        // A code belongs to one request. This failed try does not close the new link, as the next
        // line shows.
        QCOMPARE(apri(nuovo, QStringLiteral("firma"), m_backend.codiceFirma(vecchio)).status, 400);
        QCOMPARE(rispondi(nuovo, QStringLiteral("firma")).status, 200);
        QCOMPARE(aggiorna(u, QStringLiteral("prev4")).value(u"stato").toString(), QStringLiteral("firmato"));
    }

    // What the requester holds, the link of its own document, gives no answer without the
    // signer's code: the page stays open and the request waits.
    void soloIlLinkNonBasta_data()
    {
        QTest::addColumn<QString>("azione");
        QTest::addColumn<bool>("codiceGiusto"); // else a wrong one, or none when `scritto` is empty
        QTest::addColumn<QString>("scritto");
        QTest::addColumn<QString>("avviso");
        const QString sbagliato = QStringLiteral("Il codice non è corretto.");
        const QString manca = QStringLiteral("Scrivi il codice che hai ricevuto con la richiesta di firma.");
        QTest::newRow("firma senza codice") << "firma" << false << QString() << manca;
        // Spaces alone count as no code, so the notice asks for one instead of calling it wrong.
        QTest::newRow("firma con spazi soli") << "firma" << false << QStringLiteral("   ") << manca;
        // The code does not exist yet when the rows are built, so "x" only marks the place: the
        // test swaps it for a code that differs from the real one.
        QTest::newRow("firma con codice sbagliato") << "firma" << false << QStringLiteral("x") << sbagliato;
        QTest::newRow("rifiuto senza codice") << "rifiuta" << false << QString() << manca;
        QTest::newRow("rifiuto con codice sbagliato") << "rifiuta" << false << QStringLiteral("x") << sbagliato;
    }

    void soloIlLinkNonBasta()
    {
        QFETCH(QString, azione);
        QFETCH(QString, scritto);
        QFETCH(QString, avviso);
        const TestUser u = m_http->newUser();
        preventivoInFirma(u, QStringLiteral("prev7"));
        // Taken from the user's own document, since that is where a requester would find it.
        const QString link = testo(firma(u, QStringLiteral("prev7")), u"link");
        const QString codice = m_backend.codiceFirma(link);
        QCOMPARE(codice.size(), 6);
        // If the real code is 482913, the "x" rows type 482914; the other rows send their text as
        // it stands.
        const QString provato = scritto == u"x" ? altroCodice(codice) : scritto;

        const Pagina p = apri(link, azione, provato);
        QCOMPARE(p.status, 400);
        QVERIFY2(p.html.contains(avviso), qPrintable(p.html));
        // The form is shown again, so the signer can correct the code on the spot.
        QVERIFY(p.html.contains(QStringLiteral("<form method=\"post\">")));
        const ValueMap esito = aggiorna(u, QStringLiteral("prev7"));
        QCOMPARE(esito.value(u"cambiato"), Value(false));
        QCOMPARE(esito.value(u"stato").toString(), QStringLiteral("in_attesa"));

        // The page was not spent: the signer still answers, spaces of a copy and all.
        QCOMPARE(apri(link, QStringLiteral("firma"), codice.left(3) + u' ' + codice.mid(3)).status, 200);
        QCOMPARE(aggiorna(u, QStringLiteral("prev7")).value(u"stato").toString(), QStringLiteral("firmato"));
    }

    // The code lives in the signer's message only: not in the requester's document, the
    // function's answer, the server's log or the database files.
    void codiceSoloNelMessaggio()
    {
        const TestUser u = m_http->newUser();
        scriviDocumento(u, QStringLiteral("documenti/prev8"), QStringLiteral("Rossi Srl"), 122);
        // Called directly rather than through preventivoInFirma, because the raw answer is
        // searched for the code below.
        const HttpResult r = m_http->call(QStringLiteral("richiediFirmaDocumento"),
                                          richiesta(QStringLiteral("prev8"), u.email), u.idToken);
        QCOMPARE(r.status, 200);
        const QString link = r.json().value(u"result").toMap().value(u"link").toString();
        const QString codice = m_backend.codiceFirma(link);
        QCOMPARE(codice.size(), 6);
        // Shows that the search does find the code where it belongs, which gives the negative
        // checks below their meaning.
        QVERIFY(contieneCodice(messaggioPer(u.email).value(u"text").toString().toUtf8(), codice));
        // Signing comes before the searches, so that traces left by the posted code, in the log or
        // the tables, would be found too.
        QCOMPARE(rispondi(link, QStringLiteral("firma")).status, 200);
        QCOMPARE(aggiorna(u, QStringLiteral("prev8")).value(u"stato").toString(), QStringLiteral("firmato"));

        QVERIFY(!contieneCodice(r.body, codice));
        const HttpResult doc = m_http->getDoc(QStringLiteral("users/%1/documenti/prev8").arg(u.uid), u.idToken);
        QCOMPARE(doc.status, 200);
        QVERIFY(!contieneCodice(doc.body, codice));
        QVERIFY(!contieneCodice(m_backend.serverLog().toUtf8(), codice));
        const QDir dati(m_backend.dataDir());
        // The pattern also takes in SQLite's side files, such as the write-ahead log, where recent
        // writes can sit before they reach the main file.
        const QStringList file = dati.entryList({QStringLiteral("backend.sqlite*")}, QDir::Files);
        // Without this, an empty list would skip the loop and the test would pass having read
        // nothing.
        QVERIFY(file.contains(QStringLiteral("backend.sqlite")));
        for (const QString& nome : file) {
            QFile f(dati.filePath(nome));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Looking for the digits standing alone keeps longer numbers in the files, such as
            // timestamps, from matching by chance.
            QVERIFY2(!contieneCodice(f.readAll(), codice), qPrintable(nome));
        }
    }

    // Five wrong codes block the request, the right one included; a new request starts afresh.
    void troppiTentativi()
    {
        const TestUser u = m_http->newUser();
        const QString link = preventivoInFirma(u, QStringLiteral("prev9"));
        const QString codice = m_backend.codiceFirma(link);
        QCOMPARE(codice.size(), 6);
        for (int i = 1; i <= 4; ++i) {
            const Pagina p = apri(link, QStringLiteral("firma"), altroCodice(codice));
            QCOMPARE(p.status, 400);
            QVERIFY(p.html.contains(QStringLiteral("Il codice non è corretto.")));
        }
        // The fifth wrong code comes with a refusal after four with a signature, which shows that
        // both actions share one count.
        const Pagina quinto = apri(link, QStringLiteral("rifiuta"), altroCodice(codice));
        QCOMPARE(quinto.status, 400);
        QVERIFY2(quinto.html.contains(QStringLiteral("Troppi tentativi: chiedi un nuovo link.")),
                 qPrintable(quinto.html));
        QVERIFY(!quinto.html.contains(QStringLiteral("<form")));

        // Opening a blocked page gives 200 with the notice and no form, while an answer posted to
        // it gives 400.
        const Pagina dopo = apri(link);
        QCOMPARE(dopo.status, 200);
        QVERIFY(dopo.html.contains(QStringLiteral("Troppi tentativi: chiedi un nuovo link.")));
        QVERIFY(!dopo.html.contains(QStringLiteral("<form")));
        QCOMPARE(apri(link, QStringLiteral("firma"), codice).status, 400);
        const ValueMap esito = aggiorna(u, QStringLiteral("prev9"));
        QCOMPARE(esito.value(u"cambiato"), Value(false));
        // Blocking is not an outcome: the request stays in_attesa, and this is what allows a new
        // one to be made.
        QCOMPARE(esito.value(u"stato").toString(), QStringLiteral("in_attesa"));

        const HttpResult nuova = m_http->call(QStringLiteral("richiediFirmaDocumento"),
                                              richiesta(QStringLiteral("prev9"), u.email), u.idToken);
        QCOMPARE(nuova.status, 200);
        // The new link comes from the document, and rispondi finds the code that goes with it.
        QCOMPARE(rispondi(testo(firma(u, QStringLiteral("prev9")), u"link"), QStringLiteral("firma")).status, 200);
        QCOMPARE(aggiorna(u, QStringLiteral("prev9")).value(u"stato").toString(), QStringLiteral("firmato"));
    }

    // Wrong codes count for the document across its requests: a fresh request
    // gives the signer a fresh count, but not the document.
    void codiciErratiContatiPerDocumento()
    {
        const TestUser u = m_http->newUser();
        const QString primo = preventivoInFirma(u, QStringLiteral("prev11"));
        const QString primoCodice = m_backend.codiceFirma(primo);
        // Five wrong codes block the first request; they also start the document's own count.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(apri(primo, QStringLiteral("firma"), altroCodice(primoCodice)).status, 400);
        QCOMPARE(m_http
                     ->call(QStringLiteral("richiediFirmaDocumento"), richiesta(QStringLiteral("prev11"), u.email),
                            u.idToken)
                     .status,
                 200);
        const QString secondo = testo(firma(u, QStringLiteral("prev11")), u"link");
        const QString codice = m_backend.codiceFirma(secondo);
        // Three more make 5 + 3 = 8 for the document. The second request alone has only three,
        // below its limit of five, so the block seen next must come from the document's count.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(apri(secondo, QStringLiteral("firma"), altroCodice(codice)).status, 400);
        const Pagina bloccata = apri(secondo);
        QVERIFY2(bloccata.html.contains(QStringLiteral("Troppi codici errati per questo documento")),
                 qPrintable(bloccata.html));
        QVERIFY(!bloccata.html.contains(QStringLiteral("<form")));
        // The right code no longer signs, and no new request opens the door again.
        QCOMPARE(apri(secondo, QStringLiteral("firma"), codice).status, 400);
        QCOMPARE(aggiorna(u, QStringLiteral("prev11")).value(u"stato").toString(), QStringLiteral("in_attesa"));
        // This is the third request for the document, and richiesteLimitatePerDocumento shows that
        // three are allowed. The refusal is therefore due to the wrong codes, as the message
        // confirms.
        const HttpResult terza = m_http->call(QStringLiteral("richiediFirmaDocumento"),
                                              richiesta(QStringLiteral("prev11"), u.email), u.idToken);
        QCOMPARE(terza.status, 429);
        QCOMPARE(terza.errorStatus(), QStringLiteral("RESOURCE_EXHAUSTED"));
        QCOMPARE(terza.errorMessage(),
                 QStringLiteral("Per questo documento sono stati scritti troppi codici di firma errati: per sicurezza "
                                "potrai chiedere di nuovo la firma tra 24 ore."));
        // Another document of the same user is not touched.
        QVERIFY(!preventivoInFirma(u, QStringLiteral("prev12")).isEmpty());
    }

    // A document goes out for signing a few times an hour: the signer's inbox does not fill.
    void richiesteLimitatePerDocumento()
    {
        const TestUser u = m_http->newUser();
        // An address used by this test alone, so that the count of messages below takes in no
        // others.
        const QString destinatario = QStringLiteral("firmatario.limitato@example.com");
        scriviDocumento(u, QStringLiteral("documenti/prev13"), QStringLiteral("Rossi Srl"), 122);
        const auto chiedi = [&] {
            return m_http->call(QStringLiteral("richiediFirmaDocumento"),
                                richiesta(QStringLiteral("prev13"), destinatario), u.idToken);
        };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(chiedi().status, 200);
        // Five further calls get the same refusal. The wait still reads 60 minutes, since the
        // accepted requests are only moments old.
        for (int i = 0; i < 5; ++i) {
            const HttpResult r = chiedi();
            QCOMPARE(r.status, 429);
            QCOMPARE(r.errorStatus(), QStringLiteral("RESOURCE_EXHAUSTED"));
            QCOMPARE(r.errorMessage(),
                     QStringLiteral("Hai già chiesto la firma di questo documento 3 volte nell'ultima "
                                    "ora: potrai chiederla di nuovo tra 60 minuti."));
        }
        int messaggi = 0;
        const QDir outbox(m_backend.outboxDir());
        for (const QString& nome : outbox.entryList({QStringLiteral("*FIRMA_DOCUMENTO*.json")}, QDir::Files)) {
            QFile f(outbox.filePath(nome));
            // Here an unreadable file fails the test, while messaggioPer skips it: a skipped file
            // would make the count wrong.
            QVERIFY(f.open(QIODevice::ReadOnly));
            messaggi += Json::parseObject(f.readAll()).value(u"to").toString() == destinatario ? 1 : 0;
        }
        // Eight calls, three messages: a refused request sends nothing.
        QCOMPARE(messaggi, 3);
        // The latest request still signs.
        QCOMPARE(rispondi(testo(firma(u, QStringLiteral("prev13")), u"link"), QStringLiteral("firma")).status, 200);
    }

    // A signer reached by phone gets the message, code included, at the number.
    void firmatarioAlCellulare()
    {
        const TestUser u = m_http->newUser();
        scriviDocumento(u, QStringLiteral("documenti/prev10"), QStringLiteral("Rossi Srl"), 122);
        // With the email empty, the phone number is the only way to reach the signer.
        ValueMap dati = richiesta(QStringLiteral("prev10"), QString());
        dati.insert(QStringLiteral("cellulare"), QStringLiteral("+39 333 1234567"));
        QCOMPARE(m_http->call(QStringLiteral("richiediFirmaDocumento"), dati, u.idToken).status, 200);
        // The outbox keeps the number as it was typed, spaces included, and messaggioPer needs
        // that same text.
        const QString link = messaggioPer(QStringLiteral("+39 333 1234567")).value(u"link").toString();
        QCOMPARE(link, testo(firma(u, QStringLiteral("prev10")), u"link"));
        QCOMPARE(rispondi(link, QStringLiteral("firma")).status, 200);
        QCOMPARE(aggiorna(u, QStringLiteral("prev10")).value(u"stato").toString(), QStringLiteral("firmato"));
    }

    // A data folder from before codes: its table gains the columns, and requests work.
    void tabellaSenzaCodice()
    {
        // Not started yet: its data folder is filled first, so that the backend finds an existing
        // database when it starts.
        LocalBackendProcess vecchio;
        {
            // The inner block closes this connection before the backend opens the same file.
            Database db(QDir(vecchio.dataDir()).filePath(QStringLiteral("backend.sqlite")));
            db.exec("CREATE TABLE firma_richieste (id TEXT PRIMARY KEY, uid TEXT NOT NULL, documento TEXT NOT NULL, "
                    "livello TEXT NOT NULL, destinatario TEXT NOT NULL, pdf BLOB NOT NULL, stato TEXT NOT NULL, "
                    "richiesta INTEGER NOT NULL, esito INTEGER)");
            // A waiting request is already stored, so the columns are added to a table with rows
            // in it, not to an empty one.
            db.exec("INSERT INTO firma_richieste VALUES ('r0', 'u0', 'd0', 'semplice', 'a@example.com', x'25', "
                    "'in_attesa', 1, NULL)");
        }
        const QUrl base = vecchio.start();
        QVERIFY2(!base.isEmpty(), qPrintable(vecchio.errorText()));
        BackendHttp http(base);
        const TestUser u = http.newUser();
        QCOMPARE(http.patchDoc(QStringLiteral("users/%1/documenti/d1").arg(u.uid),
                               {{"numero", Typed::str(QStringLiteral("7"))}, {"totale", Typed::real(10)}}, u.idToken)
                     .status,
                 200);
        const HttpResult r = http.call(QStringLiteral("richiediFirmaDocumento"),
                                       richiesta(QStringLiteral("d1"), u.email), u.idToken);
        QVERIFY2(r.status == 200, r.body.constData());
        const QString link = r.json().value(u"result").toMap().value(u"link").toString();
        // rispondi would look in the shared backend's outbox, so the code is asked of this
        // process. apri takes a whole address and works with either.
        QCOMPARE(apri(link, QStringLiteral("firma"), vecchio.codiceFirma(link)).status, 200);
    }

    void valoriMostratiComeTesto_data()
    {
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<QString>("atteso");
        // A value that would become an element if it were written into the page as it is.
        QTest::newRow("script") << QStringLiteral("<script>alert(1)</script>")
                                << QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;");
        // A value that would close a quoted attribute and add an element. It also holds an
        // ampersand and single quotes; each character must be escaped exactly once, so < becomes
        // &lt; and not &amp;lt;.
        QTest::newRow("attributo") << QStringLiteral("\"><img src=x onerror=alert(1)> & 'co'")
                                   << QStringLiteral("&quot;&gt;&lt;img src=x onerror=alert(1)&gt; &amp; &#39;co&#39;");
    }

    void valoriMostratiComeTesto()
    {
        QFETCH(QString, cliente);
        QFETCH(QString, atteso);
        const TestUser u = m_http->newUser();
        const QString link = preventivoInFirma(u, QStringLiteral("prev5"), cliente);
        scriviDocumento(u, QStringLiteral("fatture_emesse/fatture_2026_7"), cliente, 50);
        const HttpResult c = m_http->call(QStringLiteral("avviaPagamentoFatturaMypos"),
                                          ValueMap{{"fatturaId", QStringLiteral("fatture_2026_7")}}, u.idToken);
        const QString checkout = c.json().value(u"result").toMap().value(u"checkoutUrl").toString();
        // The same client name goes through the signing page and the card page. A missing link
        // would show up as status 0.
        for (const QString& url : {link, checkout}) {
            const Pagina p = apri(url);
            QCOMPARE(p.status, 200);
            QVERIFY2(p.html.contains(atteso), qPrintable(p.html));
            // Finding the escaped text is not enough: the page could show the name a second time
            // without escaping it.
            QVERIFY(!p.html.contains(cliente));
        }
    }

    void pagamentoConCarta()
    {
        const TestUser u = m_http->newUser();
        scriviDocumento(u, QStringLiteral("fatture_emesse/fatture_2026_12"), QStringLiteral("Verdi & Figli"), 1234.5);
        const HttpResult c = m_http->call(QStringLiteral("avviaPagamentoFatturaMypos"),
                                          ValueMap{{"fatturaId", QStringLiteral("fatture_2026_12")}}, u.idToken);
        QCOMPARE(c.status, 200);
        const QString checkout = c.json().value(u"result").toMap().value(u"checkoutUrl").toString();
        QVERIFY(checkout.startsWith(m_backend.sandboxUrl().toString() + QStringLiteral("/p/")));
        const Pagina p = apri(checkout);
        QCOMPARE(p.status, 200);
        // The number comes from the document's numero field, not from its id, which ends in 12.
        QVERIFY(p.html.contains(QStringLiteral("n. 7")));
        QVERIFY(p.html.contains(QStringLiteral("Verdi &amp; Figli")));
        // 1234.5 in Italian style: a dot for thousands, a comma and two decimals, the euro sign
        // last.
        QVERIFY(p.html.contains(QStringLiteral("1.234,50 €")));
        // Only shown: it offers nothing to confirm.
        QVERIFY(!p.html.contains(QStringLiteral("<form")));
        // Posting to a page without a form gets 400, as does an action that a signing page does
        // not offer.
        QCOMPARE(apri(checkout, QStringLiteral("paga")).status, 400);
    }

    void richiesteRifiutate_data()
    {
        QTest::addColumn<QString>("funzione");
        QTest::addColumn<QString>("documento"); // written for the caller first, when not empty
        QTest::addColumn<double>("totale");
        QTest::addColumn<Value>("dati");
        QTest::addColumn<QString>("stato");
        const ValueMap buona = richiesta(QStringLiteral("d1"), QStringLiteral("cliente@example.com"));
        // Copies the good request and replaces one field, so a row built this way fails for that
        // field alone.
        auto con = [&](const char* chiave, const Value& v) {
            ValueMap m = buona;
            m.insert(QString::fromLatin1(chiave), v);
            return Value(m);
        };
        const QString firma = QStringLiteral("richiediFirmaDocumento");
        const QString carta = QStringLiteral("avviaPagamentoFatturaMypos");
        const QString doc = QStringLiteral("documenti/d1");
        // The request itself is good, but no document is written for this row.
        QTest::newRow("firma: documento che non c'è") << firma << QString() << 1.0 << Value(buona) << "NOT_FOUND";
        QTest::newRow("firma: senza id") << firma << doc << 1.0 << con("documentoId", "") << "INVALID_ARGUMENT";
        // Ids end up inside a document path, where a slash would point to a deeper level.
        QTest::newRow("firma: id con barra") << firma << doc << 1.0 << con("documentoId", "d1/x") << "INVALID_ARGUMENT";
        QTest::newRow("firma: livello ignoto")
            << firma << doc << 1.0 << con("livello", "qualificata") << "INVALID_ARGUMENT";
        QTest::newRow("firma: né email né cellulare") << firma << doc << 1.0 << con("email", "") << "INVALID_ARGUMENT";
        // A line break in a mail address could begin another header, here a Bcc, so the address
        // must be refused and not passed on.
        QTest::newRow("firma: email sbagliata")
            << firma << doc << 1.0 << con("email", "a@b\r\nBcc: x@y.it") << "INVALID_ARGUMENT";
        QTest::newRow("firma: non un PDF") << firma << doc << 1.0 << con("pdfBase64", "aGVsbG8=") << "INVALID_ARGUMENT";
        // The document exists but was never sent for signing, so this is a matter of state and not
        // a missing document.
        QTest::newRow("stato: mai chiesta") << QStringLiteral("aggiornaStatoFirma") << doc << 1.0
                                            << Value(ValueMap{{"documentoId", "d1"}}) << "FAILED_PRECONDITION";
        QTest::newRow("carta: fattura che non c'è")
            << carta << QString() << 1.0 << Value(ValueMap{{"fatturaId", "fatture_2026_1"}}) << "NOT_FOUND";
        // A blank id is treated as missing, not as the id of an unknown invoice.
        QTest::newRow("carta: senza id") << carta << QString() << 1.0 << Value(ValueMap{{"fatturaId", " "}})
                                         << "INVALID_ARGUMENT";
        // A zero total gives FAILED_PRECONDITION, while a total above the limit in the next rows
        // gives INVALID_ARGUMENT.
        QTest::newRow("carta: importo zero") << carta << QStringLiteral("fatture_emesse/f0") << 0.0
                                             << Value(ValueMap{{"fatturaId", "f0"}}) << "FAILED_PRECONDITION";
        // One euro above a thousand million; a double holds this value exactly.
        QTest::newRow("carta: oltre un miliardo") << carta << QStringLiteral("fatture_emesse/f0") << 1e9 + 1
                                                  << Value(ValueMap{{"fatturaId", "f0"}}) << "INVALID_ARGUMENT";
        // Still a finite double, but close to the largest: multiplied by 100 it would become
        // infinite, so the limit has to hold for such values too.
        QTest::newRow("carta: 1e308") << carta << QStringLiteral("fatture_emesse/f0") << 1e308
                                      << Value(ValueMap{{"fatturaId", "f0"}}) << "INVALID_ARGUMENT";
    }

    void richiesteRifiutate()
    {
        QFETCH(QString, funzione);
        QFETCH(QString, documento);
        QFETCH(double, totale);
        QFETCH(Value, dati);
        QFETCH(QString, stato);
        const TestUser u = m_http->newUser();
        // Rows without a document path test what happens when the document is not there.
        if (!documento.isEmpty())
            scriviDocumento(u, documento, QStringLiteral("Rossi Srl"), totale);
        const HttpResult r = m_http->call(funzione, dati, u.idToken);
        QCOMPARE(r.errorStatus(), stato);
        // The caller must get some words along with the status; their exact text is left open
        // here.
        QVERIFY(!r.errorMessage().isEmpty());
    }

    // Another user knows the ids: they reach nothing of the owner's.
    void altroUtente()
    {
        const TestUser a = m_http->newUser();
        const TestUser b = m_http->newUser();
        preventivoInFirma(a, QStringLiteral("prev6"));
        scriviDocumento(a, QStringLiteral("fatture_emesse/fatture_2026_3"), QStringLiteral("Rossi Srl"), 80);
        // The whole map is kept, so the comparison at the end also notices a changed link,
        // recipient or time.
        const ValueMap prima = firma(a, QStringLiteral("prev6"));

        // The second user calls with a valid token and the owner's id. The answer is NOT_FOUND,
        // the same as for an id that does not exist, so it does not reveal that the owner has such
        // a document.
        QCOMPARE(m_http
                     ->call(QStringLiteral("richiediFirmaDocumento"), richiesta(QStringLiteral("prev6"), b.email),
                            b.idToken)
                     .errorStatus(),
                 QStringLiteral("NOT_FOUND"));
        QCOMPARE(m_http->call(QStringLiteral("aggiornaStatoFirma"), ValueMap{{"documentoId", "prev6"}}, b.idToken)
                     .errorStatus(),
                 QStringLiteral("NOT_FOUND"));
        QCOMPARE(m_http
                     ->call(QStringLiteral("avviaPagamentoFatturaMypos"), ValueMap{{"fatturaId", "fatture_2026_3"}},
                            b.idToken)
                     .errorStatus(),
                 QStringLiteral("NOT_FOUND"));
        QCOMPARE(firma(a, QStringLiteral("prev6")), prima);
        // The refusal came before any message was sent.
        QVERIFY(messaggioPer(b.email).isEmpty());
    }
};

// Creates a QCoreApplication, which the event loops and network calls need, without asking for a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestLocalBackendSandbox)
#include "test_localbackend_sandbox.moc"
