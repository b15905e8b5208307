/*
 * Starts a local backend process and checks over HTTP how it validates, issues, renders and
 * returns Italian electronic invoices. The invoices are nested maps: a few builders make complete
 * ones, and small path-based edits turn them into the variants each data row needs. A row travels
 * as the payload of one backend call, and the answer is compared with exact messages or with the
 * XML fetched back. Tests that issue invoices do so from fresh accounts, because the backend
 * remembers what an account has already sent. The process and HTTP client are shared and must be
 * up before the first test.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

// QTest::addColumn and QFETCH carry the invoice maps inside QVariant, which needs the type
// declared. The macro has to stand at global scope and ahead of the first use, hence its place
// before the anonymous namespace.
Q_DECLARE_METATYPE(ValueMap)

namespace {

// A copy of `v` with the value at a dotted path ("cedente.piva", "righe.0.natura")
// set, or removed when `nuovo` is absent.
Value conValore(const Value& v, QStringList path, const std::optional<Value>& nuovo)
{
    // Takes the first step off the path and recurses with the rest, so the path must hold at least
    // one part. Since `path` is passed by value, the caller's list is untouched.
    const QString chiave = path.takeFirst();
    // The kind of the current value decides how the step is read: as an index in a list, otherwise
    // as a map key. For "righe.0.natura" the steps are map key, index 0, map key.
    if (v.isList()) {
        ValueList list = v.toList();
        // toInt() yields 0 for text that is not a number, and the index is not checked against the
        // size, so a path may only name rows that exist.
        const int i = chiave.toInt();
        if (path.isEmpty()) {
            if (nuovo)
                list[i] = *nuovo;
            else
                list.removeAt(i);
        } else {
            // The changed child is stored back into this level's copy. Each level does the same on
            // the way out, so the original invoice can be reused for the next row.
            list[i] = conValore(list[i], path, nuovo);
        }
        return list;
    }
    ValueMap map = v.toMap();
    if (path.isEmpty()) {
        if (nuovo)
            map.insert(chiave, *nuovo);
        else
            map.remove(chiave);
    } else {
        // A missing key goes down as a default Value, so a path may end in a key the map lacks, as
        // when "cessionario.pec" is added. The last step inserts or overwrites alike.
        map.insert(chiave, conValore(map.value(chiave), path, nuovo));
    }
    return map;
}

// Returns the edited copy, so calls can be nested or chained to change several fields: con(con(f,
// a, x), b, y). The root has to be a map, since the result is converted back to one.
ValueMap con(const ValueMap& m, const QString& path, const Value& v)
{
    return conValore(m, path.split(u'.'), v).toMap();
}

// Removes the key itself rather than blanking it, which is how the rows test a missing field as
// opposed to an empty one. The enclosing maps stay even if nothing is left in them.
ValueMap senza(const ValueMap& m, const QString& path)
{
    return conValore(m, path.split(u'.'), std::nullopt).toMap();
}

// Builds one invoice row. `prezzo` is the unit price before VAT and `aliquota` a percentage, so 22
// means 22 %.
ValueMap riga(const QString& descrizione, double quantita, double prezzo, double aliquota,
              const QString& natura = QString())
{
    ValueMap r{{"descrizione", descrizione},
               {"quantita", quantita},
               {"prezzoUnitario", prezzo},
               {"aliquota", aliquota}};
    // Without a nature the key is left out altogether, as on the taxed rows, where the backend
    // refuses a nature.
    if (!natura.isEmpty())
        r.insert(QStringLiteral("natura"), natura);
    return r;
}

// A flat-rate freelancer's invoice of 100 euro outside VAT with the stamp duty charged to the customer.
ValueMap forfettaria()
{
    // This is the base that the other builders edit, so a change here reaches nearly every test.
    // The single instalment must equal the rows plus VAT: 1 x 100 + 1 x 2 at 0 % gives 102.00. The
    // issuer has both a VAT number and a personal tax code, and the expected file name relies on
    // the latter.
    return ValueMap{
        {"progressivo", 7},
        {"numero", "7"},
        {"data", "2026-03-05"},
        {"tipoDocumento", "TD01"},
        {"divisa", "EUR"},
        {"cedente", ValueMap{{"piva", "12345678903"},
                             {"codiceFiscale", "RSSMRA85T10A562S"},
                             {"denominazione", "Mario Rossi"},
                             {"regimeFiscale", "RF19"},
                             {"indirizzo", "Via Roma 1"},
                             {"cap", "20121"},
                             {"comune", "Milano"},
                             {"provincia", "MI"},
                             {"nazione", "IT"}}},
        {"cessionario", ValueMap{{"denominazione", "Bianchi S.r.l."},
                                 {"piva", "01234567897"},
                                 {"indirizzo", "Corso Italia 10"},
                                 {"cap", "10121"},
                                 {"comune", "Torino"},
                                 {"provincia", "TO"},
                                 {"nazione", "IT"},
                                 {"codiceDestinatario", "M5UXCR1"}}},
        {"righe", ValueList{riga("Consulenza marzo", 1, 100, 0, "N2.2"),
                            riga("Rimborso imposta di bollo assolta virtualmente", 1, 2, 0, "N1")}},
        {"pagamento", ValueMap{{"modalita", "MP05"},
                               {"condizioni", "TP02"},
                               {"iban", "IT60X0542811101000000123456"},
                               {"beneficiario", "Mario Rossi"},
                               {"rate", ValueList{ValueMap{{"scadenza", "2026-04-04"}, {"importo", 102.0}}}}}},
        {"note", "Operazione in franchigia da IVA ai sensi dell'art. 1, commi 54-89, L. 190/2014"},
    };
}

// An ordinary-regime invoice at 22 % and 10 %, with texts XML must escape.
ValueMap ordinaria()
{
    // Leaves the issuer with a VAT number alone, and a recipient code of all zeros with a PEC
    // address for delivery, which the rendered document has to carry as PECDestinatario.
    ValueMap p = con(forfettaria(), QStringLiteral("cedente.regimeFiscale"), "RF01");
    p = senza(p, QStringLiteral("cedente.codiceFiscale"));
    p = con(p, QStringLiteral("cessionario.codiceDestinatario"), "0000000");
    p = con(p, QStringLiteral("cessionario.pec"), "fatture@pec.bianchi.it");
    // The prices have three decimals to exercise rounding: 3 x 0.335 is 1.005 and must become
    // 1.01, while 2 x 10.005 is exactly 20.01. The 22 % base is then 21.02, whose tax of 4.6244
    // becomes 4.62.
    p = con(p, QStringLiteral("righe"),
            ValueList{riga("Sviluppo <modulo> & \"test\"", 3, 0.335, 22), riga("Manuale", 2, 10.005, 22),
                      riga("Libro", 1, 15, 10)});
    // 1.01 + 20.01 at 22 % (4.62) and 15.00 at 10 % (1.50): 42.14
    p = con(p, QStringLiteral("pagamento.rate"), ValueList{ValueMap{{"scadenza", "2026-04-04"}, {"importo", 42.14}}});
    return senza(p, QStringLiteral("note"));
}

ValueMap notaDiCredito()
{
    // Reverses the flat-rate invoice by its number and date, 7 of 2026-03-05, while the rows are
    // those of the ordinary one. The number changes to 2 so that the note does not carry the
    // number it refers to.
    ValueMap p = con(ordinaria(), QStringLiteral("tipoDocumento"), "TD04");
    p = con(p, QStringLiteral("numero"), "2");
    // Replaces the whole payment map, so no instalments remain to be checked against the total.
    // With `senzaDatiPagamento` set, the rendered note is expected to have no payment block even
    // though `condizioni` is still filled in.
    p = con(p, QStringLiteral("pagamento"),
            ValueMap{{"modalita", "MP05"}, {"condizioni", "TP02"}, {"senzaDatiPagamento", true}});
    return con(p, QStringLiteral("fatturaCollegata"), ValueMap{{"numero", "7"}, {"data", "2026-03-05"}});
}

ValueMap clienteEstero()
{
    // The customer map is replaced as a whole so that no Italian field survives. The VAT id
    // includes its country prefix, which the document splits into IdPaese=DE and
    // IdCodice=123456789. The name and street use letters beyond ASCII but inside Latin-1, which
    // must pass.
    ValueMap p = con(forfettaria(), QStringLiteral("cessionario"),
                     ValueMap{{"denominazione", "Müller GmbH"},
                              {"piva", "DE123456789"},
                              {"indirizzo", "Hauptstraße 5"},
                              {"cap", "10115"},
                              {"comune", "Berlin"},
                              {"provincia", ""},
                              {"nazione", "DE"},
                              {"codiceDestinatario", "0000000"}});
    // Replacing the rows also drops the stamp duty row of the base invoice, so the total becomes 4
    // x 50 = 200.00 and the instalment has to follow it.
    p = con(p, QStringLiteral("righe"), ValueList{riga("Servizio di traduzione", 4, 50, 0, "N3.2")});
    return con(p, QStringLiteral("pagamento.rate.0.importo"), 200.0);
}

ValueMap inRate()
{
    // 1000 at 22 % totals 1220.00, which does not divide by three: two instalments of 406.67 and a
    // last one of 406.66 make up the exact sum. A row of the validation test takes one more cent
    // off the last to break it.
    ValueMap p = con(ordinaria(), QStringLiteral("righe"), ValueList{riga("Progetto", 1, 1000, 22)});
    return con(p, QStringLiteral("pagamento"),
               ValueMap{{"modalita", "MP05"},
                        {"condizioni", "TP01"},
                        {"iban", "IT60X0542811101000000123456"},
                        {"rate", ValueList{ValueMap{{"scadenza", "2026-04-30"}, {"importo", 406.67}},
                                           ValueMap{{"scadenza", "2026-05-31"}, {"importo", 406.67}},
                                           ValueMap{{"scadenza", "2026-06-30"}, {"importo", 406.66}}}}});
}

// Every element's text as "Parent/Element=text".
QStringList testiXml(const QByteArray& xml)
{
    // `pila` holds the names of the open elements, so the last two entries are the element being
    // closed and its parent. name() gives the local name, which keeps namespace prefixes out of
    // the result. On malformed XML the reader reports atEnd() and the texts found so far are
    // returned.
    QStringList out;
    QStringList pila;
    QXmlStreamReader r(xml);
    QString testo;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            pila << r.name().toString();
            testo.clear();
        } else if (r.isCharacters()) {
            // The reader may deliver one text in several pieces, so they are joined until the
            // element closes. Entities arrive already decoded, which lets the expected texts be
            // written as plain `<modulo> & "test"`.
            testo += r.text();
        } else if (r.isEndElement()) {
            // The root has no parent and is left out, as are elements holding only whitespace. The
            // trimmed copy serves for this check alone: the text itself is reported with its
            // spaces, so stray padding would make a comparison fail.
            if (pila.size() >= 2 && !testo.trimmed().isEmpty())
                out << pila[pila.size() - 2] + u'/' + pila.last() + u'=' + testo;
            // Clearing here as well as at each start tag keeps the indentation between children
            // from being credited to the parent that closes next.
            testo.clear();
            pila.removeLast();
        }
    }
    return out;
}

} // namespace

// Test slots ending in `_data` supply the rows for the slot of the same name, which runs once per
// row. The process is declared before the client, so on destruction the client goes first.
class TestLocalBackendFatture : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    // Created only after the backend has started, because the base URL is not known before.
    std::unique_ptr<BackendHttp> m_http;
    // The account shared by tests that leave nothing issued under it. A successful invoice_create
    // with it would make a later one of the same number, date and type a duplicate.
    TestUser m_user;
    // Numbers the records of the schema test so that each row writes to a document id of its own.
    int m_emesse = 0;

    // Both operations, invoice_validate and invoice_create, take the same envelope, so a test can
    // switch between them by name alone.
    HttpResult openapi(const QString& op, const ValueMap& fattura, const QString& token)
    {
        return m_http->call(QStringLiteral("fatturaOpenapi"),
                            ValueMap{{"op", op}, {"payload", ValueMap{{"fattura", fattura}}}}, token);
    }

    // Issues the invoice and records it the way the app does: the answer's data as rispostaSdi.
    QString emetti(const ValueMap& fattura, const QString& docId, const TestUser& user)
    {
        // QVERIFY returns without a value and cannot be used in a function returning QString. A
        // refusal is therefore logged with the backend's answer, and the empty id tells the
        // caller, which has to check it.
        const HttpResult r = openapi(QStringLiteral("invoice_create"), fattura, user.idToken);
        if (r.status != 200)
            qWarning().noquote() << r.body;
        const ValueMap data = r.json().value(u"result").toMap().value(u"data").toMap();
        const QString id = data.value(u"id").toString();
        registra(docId, id, user);
        return id;
    }

    // Writes the user's record of an issued invoice, which is where the backend finds the exchange
    // id when asked for the original. The user's own token is used, so the write goes through as
    // that user. An empty `sdiId` gives a record without `rispostaSdi`, as for an invoice that
    // never reached the exchange.
    void registra(const QString& docId, const QString& sdiId, const TestUser& user)
    {
        ValueMap fields{{"numero", Typed::str(QStringLiteral("1"))}};
        if (!sdiId.isEmpty())
            fields.insert(QStringLiteral("rispostaSdi"),
                          Typed::map(ValueMap{{"id", Typed::str(sdiId)}, {"sdi_status", Typed::str("Inviata")}}));
        const HttpResult w = m_http->patchDoc(QStringLiteral("users/%1/fatture_emesse/%2").arg(user.uid, docId), fields,
                                              user.idToken);
        // A failure here returns from this helper only: the test is marked as failed, but its
        // remaining lines still run.
        QVERIFY2(w.status == 200, w.body.constData());
    }

    HttpResult originale(const QString& docId, const TestUser& user)
    {
        return m_http->call(QStringLiteral("fatturaOriginale"), ValueMap{{"docId", docId}, {"inArchivio", false}},
                            user.idToken);
    }

private Q_SLOTS:
    // Runs once before all tests. If a check fails here, QtTest skips the test functions, so they
    // can take the client and the shared account for granted.
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
    }

    void valida_data()
    {
        // An empty `attesi` means the invoice is valid. Otherwise it lists every message in the
        // order the backend gives them, so an edit should break one rule only, or the row must
        // list the consequences too.
        QTest::addColumn<ValueMap>("fattura");
        QTest::addColumn<QStringList>("attesi");
        const ValueMap f = forfettaria();
        QTest::newRow("flat rate") << f << QStringList();
        // The code is in lower case on purpose: letter case must not make it invalid. The VAT
        // number is removed so that the tax code alone identifies the customer.
        QTest::newRow("customer with a tax code only")
            << con(senza(f, "cessionario.piva"), "cessionario.codiceFiscale", "rssmra85t10a562s") << QStringList();
        // In a homocode a digit gives way to a letter: here the final 2 of A562 becomes N, and the
        // check letter moves from S to H accordingly.
        QTest::newRow("customer tax code with homocode letters")
            << con(senza(f, "cessionario.piva"), "cessionario.codiceFiscale", "RSSMRA85T10A56NH") << QStringList();
        // A company's tax code has 11 digits and the same check digit as a VAT number. For
        // 0987654321 the digits in odd places add up to 20 and the doubled others, less 9 when
        // above 9, to 23. From 43 to the next ten is 7, so the later row ending in 0 is refused.
        QTest::newRow("customer company tax code")
            << con(f, "cessionario.codiceFiscale", "09876543217") << QStringList();
        QTest::newRow("foreign customer") << clienteEstero() << QStringList();
        QTest::newRow("instalments") << inRate() << QStringList();
        QTest::newRow("no issuer") << senza(f, "cedente") << QStringList{"Mancano i dati di chi emette la fattura."};
        // The first ten digits give 25 + 22 = 47, so the check digit has to be 3, as in the base
        // invoice, and 1 is wrong.
        QTest::newRow("issuer VAT check digit")
            << con(f, "cedente.piva", "12345678901")
            << QStringList{"Cedente: la partita IVA 12345678901 non è valida (cifra di controllo errata)."};
        QTest::newRow("issuer without VAT number")
            << senza(f, "cedente.piva") << QStringList{"Cedente: manca la partita IVA."};
        QTest::newRow("issuer regime") << con(f, "cedente.regimeFiscale", "RF03")
                                       << QStringList{"Cedente: il regime fiscale RF03 non esiste."};
        QTest::newRow("customer without identity")
            << senza(f, "cessionario.piva") << QStringList{"Cliente: servono la partita IVA o il codice fiscale."};
        QTest::newRow("customer tax code shape")
            << con(f, "cessionario.codiceFiscale", "RSSMRA85T10A562X")
            << QStringList{"Cliente: il codice fiscale RSSMRA85T10A562X non è valido."};
        QTest::newRow("customer company tax code, wrong check digit")
            << con(f, "cessionario.codiceFiscale", "09876543210")
            << QStringList{"Cliente: il codice fiscale 09876543210 non è valido."};
        QTest::newRow("customer tax code, bad month letter")
            << con(f, "cessionario.codiceFiscale", "RSSMRA85Z10A562S")
            << QStringList{"Cliente: il codice fiscale RSSMRA85Z10A562S non è valido."};
        QTest::newRow("customer VAT of ten digits")
            << con(f, "cessionario.piva", "0123456789")
            << QStringList{"Cliente: la partita IVA 0123456789 deve avere 11 cifre."};
        QTest::newRow("foreign customer without VAT id")
            << senza(clienteEstero(), "cessionario.piva")
            << QStringList{"Cliente: manca l'identificativo IVA del paese DE."};
        QTest::newRow("recipient code of six")
            << con(f, "cessionario.codiceDestinatario", "UFABCD")
            << QStringList{"Cliente: il codice destinatario UFABCD deve avere 7 lettere o cifre."};
        QTest::newRow("PEC with a blank")
            << con(ordinaria(), "cessionario.pec", "fatture@pec bianchi.it")
            << QStringList{"Cliente: la PEC fatture@pec bianchi.it non è un indirizzo valido."};
        QTest::newRow("PEC outside ASCII") << con(ordinaria(), "cessionario.pec", "fatturè@pec.it")
                                           << QStringList{"Cliente: la PEC fatturè@pec.it non è un indirizzo valido."};
        QTest::newRow("Italian postcode")
            << con(f, "cessionario.cap", "1012") << QStringList{"Cliente: il CAP 1012 deve avere 5 cifre."};
        // The instalment of 102.00 is still there, yet only the missing rows are reported: a
        // mismatch with the total must not be added.
        QTest::newRow("no rows") << con(f, "righe", ValueList())
                                 << QStringList{"La fattura deve avere almeno una riga."};
        QTest::newRow("zero rate without nature")
            << senza(f, "righe.0.natura") << QStringList{"Riga 1: IVA 0 senza la natura dell'operazione (es. N2.2)."};
        QTest::newRow("generic N2 refused")
            << con(f, "righe.0.natura", "N2") << QStringList{"Riga 1: la natura N2 non esiste."};
        // The wrong row still counts in the total. 22 % of the 2 euro row is 0.44, so the total
        // becomes 102.44 and the instalment no longer matches. Row messages come before payment
        // messages.
        QTest::newRow("nature on a taxed row")
            << con(f, "righe.1.aliquota", 22.0)
            << QStringList{"Riga 2: la natura N1 si indica solo con IVA 0.",
                           "Pagamento: le rate sommano 102.00 euro ma il totale della fattura è 102.44 euro."};
        // With an unreadable quantity there is no meaningful total, so no payment message is
        // expected beside this one.
        QTest::newRow("quantity not a number")
            << con(f, "righe.0.quantita", "due") << QStringList{"Riga 1: la quantità non è un numero."};
        // A negative number can still be summed: -100 + 2 = -98.00, hence the second message.
        QTest::newRow("negative quantity")
            << con(f, "righe.0.quantita", -1.0)
            << QStringList{"Riga 1: la quantità deve essere un numero non negativo.",
                           "Pagamento: le rate sommano 102.00 euro ma il totale della fattura è -98.00 euro."};
        // The euro sign lies outside Latin-1, unlike the ü and ß of the foreign customer. The
        // message names the row, the field and the character.
        QTest::newRow("text outside Latin-1")
            << con(f, "righe.0.descrizione", "Consulenza 100 €")
            << QStringList{"Riga 1, descrizione: contiene il carattere «€», che il formato FatturaPA non ammette."};
        // One character over the limit of 1000.
        QTest::newRow("description too long") << con(f, "righe.0.descrizione", QString(1001, u'a'))
                                              << QStringList{"Riga 1, descrizione: supera i 1000 caratteri ammessi."};
        // The text has the right shape but names no day of the calendar, so checking the pattern
        // alone would let it through.
        QTest::newRow("impossible date") << con(f, "data", "2026-02-30")
                                         << QStringList{"La data 2026-02-30 non è una data valida (AAAA-MM-GG)."};
        QTest::newRow("number without digits")
            << con(f, "numero", "A") << QStringList{"Il numero del documento deve contenere almeno una cifra."};
        QTest::newRow("credit note without the reversed invoice")
            << senza(notaDiCredito(), "fatturaCollegata")
            << QStringList{"Nota di credito: manca il numero della fattura che storna."};
        // 406.67 + 406.67 + 406.65 = 1219.99: a single cent of difference is enough to refuse the
        // invoice.
        QTest::newRow("instalments a cent short")
            << con(inRate(), "pagamento.rate.2.importo", 406.65)
            << QStringList{"Pagamento: le rate sommano 1219.99 euro ma il totale della fattura è 1220.00 euro."};
        // Only the last digit differs from the good IBAN, so length and shape are right and the
        // check digits alone reveal it.
        QTest::newRow("bad IBAN") << con(f, "pagamento.iban", "IT60X0542811101000000123457")
                                  << QStringList{"Pagamento: IBAN non valido (cifre di controllo errate)."};
    }

    void valida()
    {
        QFETCH(ValueMap, fattura);
        QFETCH(QStringList, attesi);
        const HttpResult r = openapi(QStringLiteral("invoice_validate"), fattura, m_user.idToken);
        // An invalid invoice is a normal answer to invoice_validate: the status stays 200 and the
        // problems are in the result.
        QCOMPARE(r.status, 200);
        const ValueMap result = r.json().value(u"result").toMap();
        QStringList errori;
        for (const Value& e : result.value(u"errors").toList())
            errori << e.toString();
        // Comparing whole lists also catches extra messages and a changed order, which looking for
        // single messages would miss.
        QCOMPARE(errori, attesi);
        QCOMPARE(result.value(u"valid"), Value(attesi.isEmpty()));
    }

    // Creation applies the validation itself and does not depend on an earlier invoice_validate
    // call. The text after the prefix is the one the validation gives for the same invoice.
    void creaRifiutaLaFatturaNonValida()
    {
        const HttpResult r = openapi(QStringLiteral("invoice_create"), senza(forfettaria(), "righe.0.natura"),
                                     m_user.idToken);
        QCOMPARE(r.errorStatus(), QStringLiteral("FAILED_PRECONDITION"));
        QCOMPARE(r.errorMessage(),
                 QStringLiteral("La fattura non è valida: Riga 1: IVA 0 senza la natura dell'operazione (es. N2.2)."));
    }

    void richiesteMalformate_data()
    {
        QTest::addColumn<ValueMap>("data");
        // The invoice in this row is a good one, so the operation name is the only reason for the
        // refusal.
        QTest::newRow("unknown operation")
            << ValueMap{{"op", "invoice_delete"}, {"payload", ValueMap{{"fattura", forfettaria()}}}};
        QTest::newRow("no invoice") << ValueMap{{"op", "invoice_validate"}, {"payload", ValueMap()}};
        QTest::newRow("invoice not a map")
            << ValueMap{{"op", "invoice_create"}, {"payload", ValueMap{{"fattura", "x"}}}};
    }

    // A request of the wrong form is an error of the call, with status 400, unlike a well-formed
    // invoice with wrong contents, which gets a list of messages.
    void richiesteMalformate()
    {
        QFETCH(ValueMap, data);
        const HttpResult r = m_http->call(QStringLiteral("fatturaOpenapi"), data, m_user.idToken);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
    }

    void documentoValidoPerLoSchema_data()
    {
        // Entries of `attesi` must match an element's text in full, while those of `assenti` are
        // prefixes that no element may start with. The order and the number of occurrences are not
        // checked.
        QTest::addColumn<ValueMap>("fattura");
        QTest::addColumn<QStringList>("attesi");
        QTest::addColumn<QStringList>("assenti");
        // The two rows share the 0 % rate but differ in nature, so a summary is expected for each,
        // N2.2 and N1.
        QTest::newRow("flat rate N2.2 with stamp duty")
            << forfettaria()
            << QStringList{"DatiTrasmissione/FormatoTrasmissione=FPR12",
                           "DatiTrasmissione/CodiceDestinatario=M5UXCR1",
                           "DatiAnagrafici/RegimeFiscale=RF19",
                           "DatiBollo/BolloVirtuale=SI",
                           "DatiBollo/ImportoBollo=2.00",
                           "DatiRiepilogo/Natura=N2.2",
                           "DatiRiepilogo/Natura=N1",
                           "DatiGeneraliDocumento/ImportoTotaleDocumento=102.00",
                           "DettaglioPagamento/ImportoPagamento=102.00",
                           "DettaglioPagamento/IBAN=IT60X0542811101000000123456"}
            << QStringList{"DatiGeneraliDocumento/TipoDocumento=TD04"};
        // The first two rows share the 22 % rate and form one summary: 1.01 + 20.01 = 21.02. Line
        // totals are rounded to cents, while the unit prices must keep their third decimal.
        QTest::newRow("ordinary, two rates") << ordinaria()
                                             << QStringList{"DettaglioLinee/Descrizione=Sviluppo <modulo> & \"test\"",
                                                            "DettaglioLinee/PrezzoUnitario=0.335",
                                                            "DettaglioLinee/PrezzoTotale=1.01",
                                                            "DettaglioLinee/PrezzoUnitario=10.005",
                                                            "DatiRiepilogo/ImponibileImporto=21.02",
                                                            "DatiRiepilogo/Imposta=4.62",
                                                            "DatiRiepilogo/AliquotaIVA=10.00",
                                                            "DatiRiepilogo/Imposta=1.50",
                                                            "DatiGeneraliDocumento/ImportoTotaleDocumento=42.14",
                                                            "DatiTrasmissione/PECDestinatario=fatture@pec.bianchi.it"}
                                             << QStringList{"DatiBollo/BolloVirtuale=SI"};
        QTest::newRow("TD04 credit note")
            << notaDiCredito()
            << QStringList{"DatiGeneraliDocumento/TipoDocumento=TD04", "DatiFattureCollegate/IdDocumento=7",
                           "DatiFattureCollegate/Data=2026-03-05"}
            << QStringList{"DatiPagamento/CondizioniPagamento=TP02"};
        // The recipient code sent is all zeros, but for a customer abroad the document must carry
        // seven X.
        QTest::newRow("foreign EU customer N3.2")
            << clienteEstero() << QStringList{"DatiTrasmissione/CodiceDestinatario=XXXXXXX",
                                              "IdFiscaleIVA/IdPaese=DE",
                                              "IdFiscaleIVA/IdCodice=123456789",
                                              "Anagrafica/Denominazione=Müller GmbH",
                                              "Sede/Nazione=DE",
                                              "DettaglioLinee/Natura=N3.2"}
            << QStringList{"DatiBollo/BolloVirtuale=SI", "DatiRiepilogo/Natura=N1"};
        // A note of 450 characters must be split into Causale elements of 200, 200 and 50, in
        // which the different letters show where each cut falls. The foreign postcode does not fit
        // the five digits of the CAP element and becomes 00000.
        QTest::newRow("notes over 200 characters and a postcode abroad")
            << con(con(clienteEstero(), "note", QString(QString(200, u'a') + QString(200, u'b') + QString(50, u'c'))),
                   "cessionario.cap", "1017 AB")
            << QStringList{"DatiGeneraliDocumento/Causale=" + QString(200, u'a'),
                           "DatiGeneraliDocumento/Causale=" + QString(200, u'b'),
                           "DatiGeneraliDocumento/Causale=" + QString(50, u'c'), "Sede/CAP=00000"}
            << QStringList();
        QTest::newRow("instalments") << inRate()
                                     << QStringList{"DatiPagamento/CondizioniPagamento=TP01",
                                                    "DettaglioPagamento/DataScadenzaPagamento=2026-04-30",
                                                    "DettaglioPagamento/DataScadenzaPagamento=2026-05-31",
                                                    "DettaglioPagamento/DataScadenzaPagamento=2026-06-30",
                                                    "DettaglioPagamento/ImportoPagamento=406.66"}
                                     << QStringList();
    }

    // The document the backend renders, fetched as the app fetches an original,
    // is valid against the published schema (offline).
    void documentoValidoPerLoSchema()
    {
        QFETCH(ValueMap, fattura);
        QFETCH(QStringList, attesi);
        QFETCH(QStringList, assenti);
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        // Without the tool the test fails instead of being skipped, so a machine lacking it cannot
        // pass unnoticed.
        QVERIFY2(!xmllint.isEmpty(), "xmllint is missing: scripts/setup installs libxml2-utils");

        // Rows share numbers and dates: each is sent by an account of its own.
        const TestUser emittente = m_http->newUser();
        const QString docId = QStringLiteral("fatture_2026_%1").arg(++m_emesse);
        const QString sdiId = emetti(fattura, docId, emittente);
        // An empty id means the invoice was refused, and the reason is in the warning logged by
        // emetti().
        QVERIFY(!sdiId.isEmpty());
        const HttpResult r = originale(docId, emittente);
        QCOMPARE(r.status, 200);
        const ValueMap result = r.json().value(u"result").toMap();
        QCOMPARE(result.value(u"contentType").toString(), QStringLiteral("application/xml"));
        // With this option a decoding error yields an empty array rather than a damaged document,
        // and the check on the XML declaration then fails.
        const QByteArray xml = QByteArray::fromBase64(result.value(u"xmlBase64").toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(xml.startsWith("<?xml"));

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("fattura.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml);
        // Closing flushes the buffered bytes, so that xmllint reads the complete document. The
        // temporary directory removes itself when the test returns.
        file.close();
        QProcess lint;
        // --nonet forbids network access, so the schema and all it includes must come from local
        // files. --noout keeps the document from being echoed.
        lint.start(xmllint, {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                             QStringLiteral(BRIVANA_SOURCE_DIR "/tests/localbackend/data/fatturapa/"
                                                               "Schema_del_file_xml_FatturaPA_v1.2.2.local.xsd"),
                             file.fileName()});
        // Also false when the process could not be started, not only after the 60 seconds.
        QVERIFY(lint.waitForFinished(60000));
        const QByteArray esito = lint.readAllStandardError();
        // The exit code means something only after a normal exit, so both are checked. On failure
        // the message shows the validator's output followed by the document.
        QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0,
                 QByteArray(esito + "\n" + xml).constData());

        // The schema proves only the form of the document. The values, such as amounts and codes,
        // are compared here.
        const QStringList testi = testiXml(xml);
        for (const QString& a : attesi)
            QVERIFY2(testi.contains(a), qPrintable(a));
        for (const QString& a : assenti)
            QVERIFY2(std::none_of(testi.begin(), testi.end(), [&](const QString& t) { return t.startsWith(a); }),
                     qPrintable(a));
    }

    void creaRispondeConLoStatoSdi()
    {
        // A new account is needed because this same invoice, sent twice by one account, would be
        // refused as a duplicate.
        const HttpResult r = openapi(QStringLiteral("invoice_create"), forfettaria(), m_http->newUser().idToken);
        QCOMPARE(r.status, 200);
        const ValueMap data = r.json().value(u"result").toMap().value(u"data").toMap();
        QCOMPARE(data.value(u"sdi_status").toString(), QStringLiteral("Inviata"));
        QVERIFY(!data.value(u"id").toString().isEmpty());
        // The name joins the country, the issuer's identifier and the id just returned. The issuer
        // has both numbers, and the personal tax code is used rather than the VAT number.
        QCOMPARE(data.value(u"nome_file").toString(),
                 QStringLiteral("ITRSSMRA85T10A562S_%1.xml").arg(data.value(u"id").toString()));
    }

    // Number, date and type together identify an invoice for its issuer: changing any one of them
    // is enough for the second to be accepted. An empty `campo` stands for an unchanged invoice.
    void laStessaFatturaNonPassaDueVolte_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valore");
        QTest::addColumn<bool>("rifiutata");
        QTest::newRow("the same again") << QString() << QString() << true;
        QTest::newRow("another number") << "numero"
                                        << "2" << false;
        QTest::newRow("another date") << "data"
                                      << "2026-03-11" << false;
        QTest::newRow("another type") << "tipoDocumento"
                                      << "TD06" << false;
    }
    void laStessaFatturaNonPassaDueVolte()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valore);
        QFETCH(bool, rifiutata);
        // Each row starts from a new account, so the first creation cannot collide with one made
        // by an earlier row.
        const TestUser u = m_http->newUser();
        QCOMPARE(openapi(QStringLiteral("invoice_create"), forfettaria(), u.idToken).status, 200);
        const ValueMap seconda = campo.isEmpty() ? forfettaria() : con(forfettaria(), campo, valore);
        const HttpResult r = openapi(QStringLiteral("invoice_create"), seconda, u.idToken);
        if (!rifiutata) {
            QCOMPARE(r.status, 200);
            return;
        }
        QCOMPARE(r.errorStatus(), QStringLiteral("FAILED_PRECONDITION"));
        // The message must contain both the exchange's error code and the word for duplicate. The
        // rest of its wording is left free.
        QVERIFY2(r.errorMessage().contains(u"00404") && r.errorMessage().contains(u"duplicata"),
                 qPrintable(r.errorMessage()));
        // Another account's exchange knows nothing of it.
        QCOMPARE(openapi(QStringLiteral("invoice_create"), forfettaria(), m_http->newUser().idToken).status, 200);
    }

    void originaleNonDisponibile_data()
    {
        // The ids refer to records that the test body creates before it asks for the original, so
        // the two must be changed together.
        QTest::addColumn<QString>("docId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("no such record") << "fatture_2026_999"
                                        << "NOT_FOUND"
                                        << "Non trovo questo documento tra le tue fatture.";
        QTest::newRow("record without SdI id") << "senza-sdi"
                                               << "NOT_FOUND"
                                               << "Questo documento non è passato dallo SdI: non ha un originale.";
        // The shared user has this record, but the exchange id inside belongs to someone else:
        // owning the record must not be enough to obtain the document.
        QTest::newRow("another user's SdI id") << "altrui"
                                               << "NOT_FOUND"
                                               << "L'originale di questo documento non è disponibile.";
        // The answer equals the one for a record that does not exist, so it does not reveal that
        // another user has it.
        QTest::newRow("another user's record") << "dell-altro"
                                               << "NOT_FOUND"
                                               << "Non trovo questo documento tra le tue fatture.";
        // An id with slashes is refused as an argument and not looked up, so it cannot be used to
        // address a different path.
        QTest::newRow("path instead of an id") << "../fatture_emesse/x"
                                               << "INVALID_ARGUMENT"
                                               << "Manca l'identificativo del documento.";
    }

    void originaleNonDisponibile()
    {
        QFETCH(QString, docId);
        QFETCH(QString, status);
        QFETCH(QString, messaggio);
        // The body runs for every row, so each time there is a new second account with its own
        // invoice, and the shared user's two records are written again under the same ids.
        const TestUser altro = m_http->newUser();
        const QString idAltrui = emetti(forfettaria(), QStringLiteral("dell-altro"), altro);
        QVERIFY(!idAltrui.isEmpty());
        registra(QStringLiteral("senza-sdi"), QString(), m_user);
        registra(QStringLiteral("altrui"), idAltrui, m_user);

        const HttpResult r = originale(docId, m_user);
        QCOMPARE(r.errorStatus(), status);
        QCOMPARE(r.errorMessage(), messaggio);
        // The owner still gets it.
        QCOMPARE(originale(QStringLiteral("dell-altro"), altro).status, 200);
    }

    // The shared user has received no invoices in these tests, so the sync must succeed with zero
    // counts rather than report an error.
    void passiveConInboxVuota()
    {
        const HttpResult r = m_http->call(QStringLiteral("fatturePassiveSync"), ValueMap(), m_user.idToken);
        QCOMPARE(r.status, 200);
        const ValueMap result = r.json().value(u"result").toMap();
        QCOMPARE(result.value(u"ricevute"), Value(0));
        const ValueMap diagnostica = result.value(u"diagnostica").toMap();
        QCOMPARE(diagnostica.value(u"ricevutiDaOpenapi"), Value(0));
        QCOMPARE(diagnostica.value(u"scartatiNonMiei"), Value(0));
    }

    void funzioniChiedonoLAccesso_data()
    {
        QTest::addColumn<QString>("funzione");
        QTest::newRow("fatturaOpenapi") << "fatturaOpenapi";
        QTest::newRow("fatturaOriginale") << "fatturaOriginale";
        QTest::newRow("fatturePassiveSync") << "fatturePassiveSync";
    }

    // The arguments are empty as well as the token. For fatturaOpenapi that leaves out the
    // invoice, so getting 401 and not 400 shows that access is checked before the arguments.
    void funzioniChiedonoLAccesso()
    {
        QFETCH(QString, funzione);
        const HttpResult r = m_http->call(funzione, ValueMap(), QString());
        QCOMPARE(r.status, 401);
        QCOMPARE(r.errorStatus(), QStringLiteral("UNAUTHENTICATED"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The class is defined in a
// source file, so the moc output has to be included after it for its slots to be known.
QTEST_GUILESS_MAIN(TestLocalBackendFatture)
#include "test_localbackend_fatture.moc"
