/*
 * Drives a local backend process over HTTP and checks how invoice files left in a user's inbox
 * directory become entries of that user's register. A typical test creates a user with a tax
 * profile, writes files straight into the backend's data directory, calls the sync function, then
 * compares its counters and the stored documents with expected values. One process and one client
 * serve the whole run, so tests are kept apart by a fresh user each. Files must be written before
 * the sync call that is meant to find them.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

// The trailing slash matters: fixture names are appended to this path as they are.
const QString kFixtures = QStringLiteral(BRIVANA_SOURCE_DIR "/tests/core/readers/fixtures/fatture/");

// A fixture that can't be opened yields an empty array rather than a failure here, so a mistyped
// name shows up later as wrong counts in the test that used it.
QByteArray fixture(const QString& name)
{
    QFile f(kFixtures + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The plain fixture (Studio Rossi to 09876543210, number 12/2024) with a few texts replaced.
QByteArray variante(const QList<QPair<QByteArray, QByteArray>>& sostituzioni)
{
    // Replacements run in order, each on the result of the one before, and change every
    // occurrence. A text that is not found leaves the XML as it was without any warning, so the
    // search texts must match the fixture byte for byte, line breaks and indentation included.
    QByteArray xml = fixture(QStringLiteral("piana/input.xml"));
    for (const auto& [da, a] : sostituzioni)
        xml.replace(da, a);
    return xml;
}

// Spans from the VAT number to the customer's name, so replacing it swaps the customer's whole
// identification and not just a number. The newline and the eight spaces are part of the match.
const QByteArray kClienteIva = "<IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>09876543210</IdCodice></IdFiscaleIVA>\n"
                               "        <Anagrafica><Denominazione>Cliente Srl";

// Document fields arrive wrapped by type, as in {"stringValue": "12/2024"}. A missing field, or
// one of another type, gives an empty string.
QString testo(const ValueMap& fields, QStringView key)
{
    return fields.value(key).toMap().value(u"stringValue").toString();
}

} // namespace

class TestLocalBackendInbox : public QObject
{
    Q_OBJECT
private:
    // Declared before the client so that it is destroyed after it: members go in reverse order,
    // and the process outlives the object that talks to it.
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;

    // Signs up a new user and writes the profile that the sync matches invoices against. An empty
    // VAT number is stored as a typed null, while an empty tax code is stored as an empty string.
    // A refused write only prints the response body; the user is returned anyway.
    TestUser utenteConProfilo(const QString& piva, const QString& codiceFiscale)
    {
        TestUser u = m_http->newUser();
        const ValueMap profilo{{"pIva", piva.isEmpty() ? Typed::null() : Typed::str(piva)},
                               {"codiceFiscale", Typed::str(codiceFiscale)}};
        const HttpResult w = m_http->patchDoc(QStringLiteral("users/") + u.uid, {{"profilo", Typed::map(profilo)}},
                                              u.idToken);
        if (w.status != 200)
            qWarning().noquote() << w.body;
        return u;
    }

    // Writes the file where the backend looks for this user, under inbox/ and the uid, creating
    // the directory on first use. The file is closed when the function returns, so a sync called
    // afterwards sees all its bytes. A failed check here leaves only this helper; the calling test
    // goes on.
    void deposita(const TestUser& u, const QString& nome, const QByteArray& bytes)
    {
        const QDir inbox(m_backend.dataDir() + QStringLiteral("/inbox/") + u.uid);
        QVERIFY(inbox.mkpath(QStringLiteral(".")));
        QFile f(inbox.filePath(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Runs one sync as the given user and returns the "result" object of the reply. On a status
    // other than 200 the body is printed, since callers see only the map and not the status.
    ValueMap sincronizza(const TestUser& u)
    {
        const HttpResult r = m_http->call(QStringLiteral("fatturePassiveSync"), ValueMap(), u.idToken);
        if (r.status != 200)
            qWarning().noquote() << r.body;
        return r.json().value(u"result").toMap();
    }

private Q_SLOTS:
    // Qt Test runs this once before the tests. The client is built after the start because it
    // needs the base URL of the running process.
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
    }

    // Five files cover each outcome of one sync: two addressed to the user, one to somebody else,
    // two that can't be imported. The counters must add up: 2 + 1 + 2 = 5.
    void mieAltruiIlleggibili()
    {
        const TestUser io = utenteConProfilo(QStringLiteral("09876543210"), QStringLiteral("BNCLRA80A41F205X"));
        deposita(io, QStringLiteral("IT01234567890_00001.xml.p7m"), fixture(QStringLiteral("p7m_der/input.p7m")));
        // Addressed to the tax code alone.
        deposita(io, QStringLiteral("per_codice_fiscale.xml"),
                 variante({{kClienteIva, "<CodiceFiscale>bnclra80a41f205x</CodiceFiscale>\n"
                                         "        <Anagrafica><Denominazione>Cliente Srl"},
                           {"<Numero>12/2024</Numero>", "<Numero>13/2024</Numero>"}}));
        deposita(io, QStringLiteral("di_un_altro.xml"),
                 variante({{"<IdCodice>09876543210</IdCodice>", "<IdCodice>11111111111</IdCodice>"},
                           {"<Numero>12/2024</Numero>", "<Numero>14/2024</Numero>"}}));
        deposita(io, QStringLiteral("data_illeggibile.xml"), fixture(QStringLiteral("data_illeggibile/input.xml")));
        deposita(io, QStringLiteral("appunti.txt"), "non una fattura");

        const ValueMap esito = sincronizza(io);
        QCOMPARE(esito.value(u"ricevute"), Value(2));
        const ValueMap diagnostica = esito.value(u"diagnostica").toMap();
        QCOMPARE(diagnostica.value(u"ricevutiDaOpenapi"), Value(5));
        QCOMPARE(diagnostica.value(u"scartatiNonMiei"), Value(1));
        QCOMPARE(diagnostica.value(u"illeggibili"), Value(2));
        QStringList messaggi;
        for (const Value& m : diagnostica.value(u"messaggi").toList())
            messaggi << m.toString();
        // The whole list is compared, so both the wording and the order are fixed: appunti.txt
        // comes first although it was written last.
        QCOMPARE(messaggi, (QStringList{QStringLiteral("appunti.txt: non contiene una fattura elettronica leggibile."),
                                        QStringLiteral("data_illeggibile.xml: documento 1 con data illeggibile "
                                                       "(\"15/03/2024\"): non lo importo.")}));

        // The signed file: a received entry with its payload, the file itself as its original.
        const QString id = QStringLiteral("ric_01234567890_em_2024_12-2024");
        // The entries written are named, for the caller's copy of the register.
        QStringList scritti;
        const Value nominate = esito.value(u"scritti").toMap().value(u"fatture");
        for (const Value& v : nominate.toList())
            scritti << v.toString();
        // Only the two imported invoices are named. The check does not depend on their order.
        QCOMPARE(scritti.size(), 2);
        QVERIFY(scritti.contains(id));
        const HttpResult doc = m_http->getDoc(QStringLiteral("users/%1/fatture/%2").arg(io.uid, id), io.idToken);
        QCOMPARE(doc.status, 200);
        const ValueMap fields = doc.json().value(u"fields").toMap();
        QCOMPARE(fields.value(u"emessa").toMap().value(u"booleanValue"), Value(false));
        QCOMPARE(testo(fields, u"numero"), QStringLiteral("12/2024"));
        QCOMPARE(testo(fields, u"controparteNome"), QStringLiteral("Studio Rossi"));
        QCOMPARE(testo(fields, u"contropartePiva"), QStringLiteral("01234567890"));
        QCOMPARE(fields.value(u"imponibile").toMap().value(u"doubleValue").toDouble(), 1002.0);
        QCOMPARE(fields.value(u"iva").toMap().value(u"doubleValue").toDouble(), 220.0);
        // 1002.0 + 220.0 = 1222.0.
        QCOMPARE(fields.value(u"importo").toMap().value(u"doubleValue").toDouble(), 1222.0);
        // Dates at local midnight; the due date is the first instalment's.
        const auto giorno = [&](QStringView k) {
            // The conversion to local time must come before taking the date. At UTC+1, local
            // midnight of 15 March is 23:00 UTC on the 14th, which would otherwise read as the day
            // before.
            return QDateTime::fromString(fields.value(k).toMap().value(u"timestampValue").toString(), Qt::ISODateWithMs)
                .toLocalTime()
                .date();
        };
        QCOMPARE(giorno(u"data"), QDate(2024, 3, 15));
        QCOMPARE(giorno(u"scadenza"), QDate(2024, 4, 15));
        const ValueMap payload = fields.value(u"payload").toMap().value(u"mapValue").toMap().value(u"fields").toMap();
        QCOMPARE(testo(payload, u"tipoDocumento"), QStringLiteral("TD01"));
        QCOMPARE(payload.value(u"righe").toMap().value(u"arrayValue").toMap().value(u"values").toList().size(), 2);

        const HttpResult originale = m_http->call(QStringLiteral("fatturaOriginale"),
                                                  ValueMap{{"docId", id}, {"inArchivio", true}}, io.idToken);
        QCOMPARE(originale.status, 200);
        const ValueMap file = originale.json().value(u"result").toMap();
        QCOMPARE(file.value(u"contentType").toString(), QStringLiteral("application/pkcs7-mime"));
        // The original comes back byte for byte, still in its signature envelope, not as the XML
        // extracted from it.
        QCOMPARE(QByteArray::fromBase64(file.value(u"xmlBase64").toString().toLatin1()),
                 fixture(QStringLiteral("p7m_der/input.p7m")));

        QCOMPARE(m_http
                     ->getDoc(QStringLiteral("users/%1/fatture/ric_01234567890_em_2024_13-2024").arg(io.uid),
                              io.idToken)
                     .status,
                 200);
        // The invoice addressed to another customer was counted as discarded, and must leave no
        // entry behind.
        QCOMPARE(m_http
                     ->getDoc(QStringLiteral("users/%1/fatture/ric_01234567890_em_2024_14-2024").arg(io.uid),
                              io.idToken)
                     .status,
                 404);

        // Taken once: the same sync again, and a copy under another name, hand nothing.
        deposita(io, QStringLiteral("copia.p7m"), fixture(QStringLiteral("p7m_der/input.p7m")));
        const ValueMap ancora = sincronizza(io);
        QCOMPARE(ancora.value(u"ricevute"), Value(0));
        QCOMPARE(ancora.value(u"diagnostica").toMap().value(u"ricevutiDaOpenapi"), Value(0));
        QCOMPARE(ancora.value(u"diagnostica").toMap().value(u"scartatiNonMiei"), Value(0));
    }

    // A credit note received by a private person, by tax code: the register holds it negative.
    void fileGiaConsegnatiNonSiRileggono()
    {
        // Many files handed once; then each is changed under the same name, size and time.
        const TestUser u = utenteConProfilo(QStringLiteral("09876543210"), QString());
        const QDir inbox(m_backend.dataDir() + QStringLiteral("/inbox/") + u.uid);
        QVERIFY(inbox.mkpath(QStringLiteral(".")));
        const int quanti = 2000;
        for (int i = 0; i < quanti; ++i)
            deposita(u, QStringLiteral("scarto-%1.xml").arg(i, 4, 10, QLatin1Char('0')), QByteArray("non fattura A"));
        const ValueMap prima = sincronizza(u).value(u"diagnostica").toMap();
        // Equal contents are handed once: one unreadable file for all of them.
        QCOMPARE(prima.value(u"illeggibili"), Value(1));
        // Each file gets one of ten new contents, "non fattura 0" to "non fattura 9", all 13 bytes
        // long like "non fattura A". Were the files read again, the next sync would report
        // unreadable contents instead of 0.
        for (int i = 0; i < quanti; ++i) {
            QFile f(inbox.filePath(QStringLiteral("scarto-%1.xml").arg(i, 4, 10, QLatin1Char('0'))));
            // Taken before the write, which moves the modification time.
            const QDateTime quando = QFileInfo(f).lastModified();
            // ReadWrite keeps the existing content, and the write replaces it from the start with
            // the same number of bytes.
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write(QByteArray("non fattura ").append(QByteArray::number(i % 10)));
            // The data must reach the file before its time is put back; a buffered write at
            // closing would change the time again.
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(quando, QFileDevice::FileModificationTime));
        }
        // A new file is still read.
        deposita(u, QStringLiteral("nuova.xml"), variante({}));
        const ValueMap dopo = sincronizza(u);
        QCOMPARE(dopo.value(u"ricevute"), Value(1));
        QCOMPARE(dopo.value(u"diagnostica").toMap().value(u"illeggibili"), Value(0));
        QCOMPARE(sincronizza(u).value(u"diagnostica").toMap().value(u"ricevutiDaOpenapi"), Value(0));
    }

    // The profile has no VAT number, so the tax code alone makes the note the user's. The document
    // type, TD04, is part of the entry's id, and net, tax and total are all negative: -100 - 22 =
    // -122.
    void notaDiCreditoRicevuta()
    {
        const TestUser io = utenteConProfilo(QString(), QStringLiteral("BNCLRA85M41F205X"));
        deposita(io, QStringLiteral("nota.xml"), fixture(QStringLiteral("nota_credito/input.xml")));
        QCOMPARE(sincronizza(io).value(u"ricevute"), Value(1));
        const HttpResult doc = m_http->getDoc(
            QStringLiteral("users/%1/fatture/ric_01234567890_em_2024_TD04_NC-3").arg(io.uid), io.idToken);
        QCOMPARE(doc.status, 200);
        const ValueMap fields = doc.json().value(u"fields").toMap();
        QCOMPARE(fields.value(u"imponibile").toMap().value(u"doubleValue").toDouble(), -100.0);
        QCOMPARE(fields.value(u"iva").toMap().value(u"doubleValue").toDouble(), -22.0);
        QCOMPARE(fields.value(u"importo").toMap().value(u"doubleValue").toDouble(), -122.0);
    }

    // One invoice in three envelopes counts once, in one sync and in the next; the
    // register holds the document's own total (its fund contribution included).
    void unaFatturaInPiuBuste()
    {
        const TestUser io = utenteConProfilo(QStringLiteral("09876543210"), QString());
        deposita(io, QStringLiteral("fattura.xml"), fixture(QStringLiteral("piana/input.xml")));
        deposita(io, QStringLiteral("fattura.zip"), fixture(QStringLiteral("zip_p7m/input.zip")));
        deposita(io, QStringLiteral("fattura.xml.p7m"), fixture(QStringLiteral("p7m_base64_righe/input.p7m")));
        deposita(io, QStringLiteral("parcella.xml"), fixture(QStringLiteral("cassa_previdenziale/input.xml")));
        const ValueMap esito = sincronizza(io);
        QCOMPARE(esito.value(u"ricevute"), Value(2));
        // Files are counted before duplicates are merged: three envelopes of one invoice plus the
        // second invoice make 4 files handed over, but 2 entries.
        QCOMPARE(esito.value(u"diagnostica").toMap().value(u"ricevutiDaOpenapi"), Value(4));
        // A fourth envelope has different bytes, so it is the invoice inside, already in the
        // register, that keeps the count at 0.
        deposita(io, QStringLiteral("ancora.xml.p7m"), fixture(QStringLiteral("p7m_pem/input.p7m")));
        QCOMPARE(sincronizza(io).value(u"ricevute"), Value(0));
        const HttpResult doc =
            m_http->getDoc(QStringLiteral("users/%1/fatture/ric_01234567890_em_2024_TD06_31").arg(io.uid), io.idToken);
        QCOMPARE(doc.status, 200);
        const ValueMap fields = doc.json().value(u"fields").toMap();
        QCOMPARE(fields.value(u"imponibile").toMap().value(u"doubleValue").toDouble(), 15600.0);
        // The difference from the net amount, 19032 - 15600 = 3432, is 22% of 15600.
        QCOMPARE(fields.value(u"importo").toMap().value(u"doubleValue").toDouble(), 19032.0);
    }

    // The user is created without a profile. The invoice is readable, so it counts as not the
    // user's rather than as unreadable.
    void senzaProfiloNienteEMio()
    {
        const TestUser u = m_http->newUser();
        deposita(u, QStringLiteral("fattura.xml"), fixture(QStringLiteral("piana/input.xml")));
        const ValueMap esito = sincronizza(u);
        QCOMPARE(esito.value(u"ricevute"), Value(0));
        QCOMPARE(esito.value(u"diagnostica").toMap().value(u"scartatiNonMiei"), Value(1));
    }

    // Both users have the same VAT number, so the invoice would suit either; only the directory it
    // lies in decides. The user without files syncs first, which also shows that this sync takes
    // nothing from the other's inbox.
    void ogniUtenteLaSuaInbox()
    {
        const TestUser a = utenteConProfilo(QStringLiteral("09876543210"), QString());
        const TestUser b = utenteConProfilo(QStringLiteral("09876543210"), QString());
        deposita(a, QStringLiteral("fattura.xml"), fixture(QStringLiteral("piana/input.xml")));
        QCOMPARE(sincronizza(b).value(u"diagnostica").toMap().value(u"ricevutiDaOpenapi"), Value(0));
        QCOMPARE(sincronizza(a).value(u"ricevute"), Value(1));
        const HttpResult originale = m_http->call(QStringLiteral("fatturaOriginale"),
                                                  ValueMap{{"docId", "ric_01234567890_em_2024_12-2024"},
                                                           {"inArchivio", true}},
                                                  a.idToken);
        // The content type follows the kept file: plain XML here, application/pkcs7-mime for the
        // signed one in the first test.
        QCOMPARE(originale.json().value(u"result").toMap().value(u"contentType").toString(),
                 QStringLiteral("application/xml"));
    }

    // An entry of the register that carries a payload but no kept file answers the payload.
    void originaleDalPayload()
    {
        const TestUser u = m_http->newUser();
        const ValueMap riga{{"descrizione", Typed::str(QStringLiteral("Consulenza"))}, {"quantita", Typed::real(1)}};
        const ValueMap payload{{"numero", Typed::str(QStringLiteral("5"))},
                               {"righe", Typed::array(ValueList{Typed::map(riga)})}};
        const HttpResult w = m_http->patchDoc(QStringLiteral("users/%1/fatture/ric_x_em_2026_5").arg(u.uid),
                                              {{"emessa", Typed::boolean(false)}, {"payload", Typed::map(payload)}},
                                              u.idToken);
        QCOMPARE(w.status, 200);
        const HttpResult r = m_http->call(QStringLiteral("fatturaOriginale"),
                                          ValueMap{{"docId", "ric_x_em_2026_5"}, {"inArchivio", true}}, u.idToken);
        QCOMPARE(r.status, 200);
        const ValueMap letto = r.json().value(u"result").toMap().value(u"payload").toMap();
        QCOMPARE(letto.value(u"numero").toString(), QStringLiteral("5"));
        QCOMPARE(letto.value(u"righe").toList().value(0).toMap().value(u"descrizione").toString(),
                 QStringLiteral("Consulenza"));
    }
};

// Runs the tests with a core application and no GUI, so no display is needed. The .moc include
// that follows is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLocalBackendInbox)
#include "test_localbackend_inbox.moc"
