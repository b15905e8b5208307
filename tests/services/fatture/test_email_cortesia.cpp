// The courtesy copy over the local backend: the .eml in the outbox, refused
// addresses that send nothing, the two roads and the proposed address.
#include "support/backend_fixture.h"
#include "config/impostazioni_documenti.h"
#include "core/json.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "services/anagrafica/clienti_service.h"
#include "services/accesso/auth_service.h"
#include "services/comuni/anno_tenuto.h"
#include "services/fatture/email_cortesia_service.h"
#include "services/fatture/fattura_pdf_service.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Two values matter to the slots below: the slash in the number, which cannot stay in a file name,
// and the PEC, the only e-mail address the customer has here.
PayloadFattura ecTestPayload()
{
    return {{"numero", "12/A"},
            {"data", "2026-01-15"},
            {"cedente",
             ValueMap{{"denominazione", "Studio Lunari"}, {"piva", "01234567890"}, {"regimeFiscale", "RF19"}}},
            {"cessionario", ValueMap{{"denominazione", "Officine Gallo Srl"},
                                     {"piva", "09876543210"},
                                     {"pec", "gallo@pec.officinegallo.it"}}},
            {"righe",
             ValueList{ValueMap{{"descrizione", "Consulenza"}, {"prezzoUnitario", 500.0}, {"aliquota", 0.0}}}}};
}

// Sorted by name and limited to .eml files, so anything else in the folder does not disturb the
// counts.
QStringList ecTestEml(const QString& outbox)
{
    return QDir(outbox).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
}

// What Python's e-mail package reads in the message.
ValueMap ecTestLeggiEml(const QString& path)
{
    // The file is parsed twice. The default parser leaves From undecoded for decode_header, while
    // the modern policy gives split addresses, decoded headers and the list of attachments.
    // json.dumps escapes everything outside ASCII, so accents survive whatever encoding the
    // console has. Five characters of each attachment are enough to recognise a PDF.
    const QString script = QStringLiteral(
        "import email, json, sys\n"
        "from email import policy\n"
        "from email.header import decode_header, make_header\n"
        "raw = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)\n"
        "att = [p for p in m.iter_attachments()]\n"
        "body = m.get_body(preferencelist=('plain',))\n"
        "f = m['From'].addresses[0]\n"
        "hs = {k: str(v) for k, v in m.items()}\n"
        "print(json.dumps({'headers': hs, 'fromRfc2047': str(make_header(decode_header(raw['From']))),\n"
        " 'from': str(m['From']), 'to': str(m['To']), 'subject': str(m['Subject']),\n"
        " 'fromName': f.display_name, 'fromAddr': f.addr_spec,\n"
        " 'text': body.get_content() if body else '', 'defects': len(m.defects),\n"
        " 'attachments': [{'type': a.get_content_type(), 'name': a.get_filename(),\n"
        "   'head': a.get_content()[:5].decode('latin-1')} for a in att]}))\n");
    // Needs python3 on the path. Only standard output is parsed: the traceback of a failing script
    // goes to standard error and does not reach the JSON.
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    p.waitForFinished(30000);
    return Json::parseObject(p.readAllStandardOutput());
}

} // namespace

// Sends and saves courtesy copies through the service, then judges them by their traces: the files
// in the outbox, the questions put to the scripted dialogs, the returned text. Outbox, settings
// and dialogs are shared by the whole program, so init puts them back before every slot and data
// row.
class TestEmailCortesia : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Borrowed: Platform owns the object, and each init replaces it, so a pointer kept from an
    // earlier slot must not be used.
    ScriptedFileDialogs* m_dialoghi = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        if (!f.start())
            QFAIL(qPrintable(f.error));
        // The copy carries a PDF made by this service, so the folder is set before anything is
        // sent.
        FatturaPdfService::setCartellaDati(QStringLiteral(BRIVANA_BIN_DIR "/data"));
    }
    void init()
    {
        f.reset();
        auto d = std::make_unique<ScriptedFileDialogs>();
        // Taken before the move, which leaves d empty.
        m_dialoghi = d.get();
        Platform::install(std::move(d));
        // The settings outlive a slot, and roadFollowsTheAllowList changes them. Without this line
        // its user would remain on the list for the slots after it.
        ImpostazioniDocumenti::setCurrent(ImpostazioniDocumenti::defaults());
        // The slots expect exactly one message or none, so a file left by an earlier one would
        // spoil the count.
        for (const QString& e : ecTestEml(f.backend.outboxDir()))
            QFile::remove(QDir(f.backend.outboxDir()).filePath(e));
    }
    void cleanupTestCase() { f.stop(); }

    void messageLandsInTheOutboxAsMime()
    {
        f.signUp();
        // The blanks around the address are deliberate: both the outcome and the To header must
        // show it trimmed.
        const QString esito = TestWait::waitFor(
            EmailCortesiaService::instance().invia(ecTestPayload(), QStringLiteral("FATTURA"),
                                                   QStringLiteral("  amministrazione@officinegallo.it "), true,
                                                   QStringLiteral("CONSEGNATA"), true, QString()));
        QCOMPARE(esito, QStringLiteral("Email inviata a amministrazione@officinegallo.it ✓"));
        const QStringList eml = ecTestEml(f.backend.outboxDir());
        QCOMPARE(eml.size(), 1);
        const ValueMap m = ecTestLeggiEml(QDir(f.backend.outboxDir()).filePath(eml.first()));
        QCOMPARE(m.value(u"to").toString(), QStringLiteral("amministrazione@officinegallo.it"));
        // The issuer gives only the display name. The address is the application's own sender,
        // whoever issues the invoice.
        QCOMPARE(m.value(u"from").toString(), QStringLiteral("Studio Lunari <noreply@brivana.local>"));
        // The title arrives in capitals and is written in the subject with only its first letter
        // large.
        QCOMPARE(m.value(u"subject").toString(), QStringLiteral("Fattura n. 12/A — Studio Lunari"));
        QCOMPARE(m.value(u"defects").toInt(), 0);
        QVERIFY(m.value(u"text").toString().contains(QStringLiteral("Gentile Officine Gallo Srl")));
        const ValueList allegati = m.value(u"attachments").toList();
        // The PDF is the sole attachment. The text is read as the body and does not count as one.
        QCOMPARE(allegati.size(), 1);
        const ValueMap a = allegati.first().toMap();
        QCOMPARE(a.value(u"type").toString(), QStringLiteral("application/pdf"));
        // The slash of 12/A turns into an underscore, while the subject keeps it.
        QCOMPARE(a.value(u"name").toString(), QStringLiteral("FATTURA_12_A.pdf"));
        QCOMPARE(a.value(u"head").toString(), QStringLiteral("%PDF-"));
    }

    void refusedAddressesSendNothing_data()
    {
        QTest::addColumn<QString>("indirizzo");
        QTest::addColumn<QString>("motivo");
        // The reason expected on every row but the accented one. That row takes its text from
        // erroreAlCampo, so the field and the sending must explain the refusal in the same words.
        const QString valido = QStringLiteral("Inserisci un indirizzo email valido.");
        QTest::newRow("empty") << "" << valido;
        QTest::newRow("at sign alone") << "@" << valido;
        QTest::newRow("no local part") << "@officinegallo.it" << valido;
        QTest::newRow("undotted domain") << "mario@localhost" << valido;
        QTest::newRow("empty label") << "mario@officinegallo..it" << valido;
        QTest::newRow("two at signs") << "mario@@officinegallo.it" << valido;
        QTest::newRow("inner blank") << "mario rossi@officinegallo.it" << valido;
        // A copy goes to one recipient, so two good addresses joined by a comma or a semicolon are
        // refused as a whole.
        QTest::newRow("comma list") << "a@officinegallo.it,b@officinegallo.it" << valido;
        QTest::newRow("semicolon list") << "a@officinegallo.it;b@officinegallo.it" << valido;
        // The line break would start a header of its own if it reached the message, so the address
        // is refused and not cleaned up.
        QTest::newRow("header injection") << "a@officinegallo.it\r\nBcc: x@altrove.it" << valido;
        // This form and the three after it belong to the full address grammar, yet the service
        // accepts only a plain name@domain.
        QTest::newRow("comment") << "boss@alfabeta.it(cc)" << valido;
        QTest::newRow("group") << "lista:a@alfabeta.it" << valido;
        QTest::newRow("route") << "@relay.it:a@alfabeta.it" << valido;
        QTest::newRow("domain literal") << "a@[10.0.0.1]" << valido;
        // No relay on the way is assumed to take SMTPUTF8: an accented local part is said by name.
        QTest::newRow("accented local part")
            << "mariò@example.it" << *EmailCortesiaService::erroreAlCampo(QStringLiteral("mariò@example.it"));
    }

    // Each row gives a sender, title, number and address, then what a reader must see. In the row
    // with control characters a CR LF pair becomes a single blank and so does the tab, while the
    // bell and the escape vanish, leaving 12/A. The title is lowered after its first letter, so
    // X-Spam comes out as x-spam.
    void headersFollowTheMailRules_data()
    {
        QTest::addColumn<QString>("mittente");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("indirizzo");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("inTesto");
        QTest::addColumn<QString>("nomeLetto"); // the sender's name as a reader shows it
        QTest::addColumn<QString>("oggetto");   // the whole subject as a reader shows it
        // Longer than a header line may be, so it has to be split over several encoded words. The
        // emoji at the end takes four bytes in UTF-8 and has to come back whole.
        const QString lungo = QStringLiteral("Società Cooperativa Agricola Caffè Nicolò & Figli — Produzione, "
                                             "Torrefazione e Distribuzione Ùnica s.c.a r.l. 🍋");
        QTest::newRow("long accented sender")
            << lungo << "FATTURA"
            << "12/A"
            << "a@officinegallo.it"
            << "a@officinegallo.it"
            << "la fattura elettronica le arriva" << lungo << QStringLiteral("Fattura n. 12/A — ") + lungo;
        // With no name the From header holds the address alone, and the subject stops after the
        // number with no dash left hanging.
        QTest::newRow("empty sender name") << ""
                                           << "FATTURA"
                                           << "12/A"
                                           << "a@officinegallo.it"
                                           << "a@officinegallo.it"
                                           << "Cordiali"
                                           << ""
                                           << "Fattura n. 12/A";
        // Only the domain has an ASCII form: it is converted to its xn-- spelling, and the part
        // before the at sign stays as typed.
        QTest::newRow("international domain") << "Studio Lunari"
                                              << "FATTURA"
                                              << "12/A"
                                              << "mario@caffè-nicolò.it"
                                              << "mario@xn--caff-nicol-26a0k.it"
                                              << "Gentile"
                                              << "Studio Lunari"
                                              << "Fattura n. 12/A — Studio Lunari";
        // The title changes the body as well as the subject: the text has to speak of a credit
        // note.
        QTest::newRow("credit note") << "Studio Lunari"
                                     << "NOTA DI CREDITO"
                                     << "12/A"
                                     << "a@officinegallo.it"
                                     << "a@officinegallo.it"
                                     << "la nota di credito elettronica le arriva"
                                     << "Studio Lunari"
                                     << "Nota di credito n. 12/A — Studio Lunari";
        // Line breaks become blanks, every other control character goes.
        QTest::newRow("control characters")
            << QStringLiteral("Studio\r\nBcc: x@altrove.it\tLunari") << QStringLiteral("FATTURA\r\nX-Spam: 1")
            << QString::fromUtf16(u"12/A\u0007\u001b") << "a@officinegallo.it"
            << "a@officinegallo.it"
            << "Gentile"
            << "Studio Bcc: x@altrove.it Lunari"
            << "Fattura x-spam: 1 n. 12/A — Studio Bcc: x@altrove.it Lunari";
        // Plain ASCII with no blank to fold at: 89 characters exceed the 78 of a line, so the word
        // must be cut into encoded words although its letters need no encoding.
        const QString parola = QString(89, QLatin1Char('x'));
        QTest::newRow("89-character word")
            << QStringLiteral("Studio ") + parola << "FATTURA"
            << "12/A"
            << "a@officinegallo.it"
            << "a@officinegallo.it"
            << "Gentile" << QStringLiteral("Studio ") + parola << QStringLiteral("Fattura n. 12/A — Studio ") + parola;
        // A name that already looks like an encoded word must be shown letter by letter. Sent as
        // it stands, a reader would decode it and show something else.
        QTest::newRow("name typed as an encoded word") << "=?UTF-8?B?SGFja2Vk?="
                                                       << "FATTURA"
                                                       << "12/A"
                                                       << "a@officinegallo.it"
                                                       << "a@officinegallo.it"
                                                       << "Gentile"
                                                       << "=?UTF-8?B?SGFja2Vk?="
                                                       << "Fattura n. 12/A — =?UTF-8?B?SGFja2Vk?=";
    }
    void headersFollowTheMailRules()
    {
        QFETCH(QString, mittente);
        QFETCH(QString, titolo);
        QFETCH(QString, numero);
        QFETCH(QString, indirizzo);
        QFETCH(QString, to);
        QFETCH(QString, inTesto);
        QFETCH(QString, nomeLetto);
        QFETCH(QString, oggetto);
        f.signUp();
        PayloadFattura p = ecTestPayload();
        // The issuer is taken out as a map of its own, so the changed one has to be put back into
        // the payload.
        ValueMap cedente = p.value(u"cedente").toMap();
        cedente.insert(QStringLiteral("denominazione"), mittente);
        p.insert(QStringLiteral("cedente"), cedente);
        p.insert(QStringLiteral("numero"), numero);
        const QString esito = TestWait::waitFor(
            EmailCortesiaService::instance().invia(p, titolo, indirizzo, true, QString(), true, QString()));
        // Only the beginning is compared, since the rest of the outcome names the address, which
        // varies by row.
        QVERIFY2(esito.startsWith(QStringLiteral("Email inviata")), qPrintable(esito));
        const QStringList eml = ecTestEml(f.backend.outboxDir());
        QCOMPARE(eml.size(), 1);
        const QString path = QDir(f.backend.outboxDir()).filePath(eml.first());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray grezzo = file.readAll();
        // Everything before the first empty line. The limits checked below are for headers, and
        // the body is left out of them.
        const QByteArray intestazioni = grezzo.left(grezzo.indexOf("\r\n\r\n"));
        static const QRegularExpression parolaCodificata(QStringLiteral("=\\?[^?]+\\?[BbQq]\\?[^?]*\\?="));
        for (const QByteArray& riga : intestazioni.split('\n')) {
            // Splitting at the line feed leaves the carriage return behind. It is dropped before
            // measuring, because the limit of 78 does not count the line ending.
            const QString r = QString::fromUtf8(riga).chopped(riga.endsWith('\r') ? 1 : 0);
            QVERIFY2(r.size() <= 78, qPrintable(r));
            // Every byte must be printable ASCII or the carriage return, so a tab used to fold a
            // line fails as well. The cast is needed because char may be signed and a byte above
            // 0x7F would then be negative.
            for (char c : riga)
                QVERIFY2(uchar(c) < 0x80 && (uchar(c) >= 0x20 || c == '\r'), qPrintable(r));
            for (auto it = parolaCodificata.globalMatch(r); it.hasNext();) {
                const QString w = it.next().captured();
                // An encoded word may take at most 75 characters with its delimiters. The check
                // after this one refuses a word that closes right after its encoding mark, which
                // would carry no text at all.
                QVERIFY2(w.size() <= 75, qPrintable(w));
                // Two literals, or the compiler reads a trigraph in them.
                QVERIFY2(!w.endsWith(QLatin1String("?"
                                                   "?=")),
                         qPrintable(w));
            }
        }
        const ValueMap m = ecTestLeggiEml(path);
        QCOMPARE(m.value(u"defects").toInt(), 0);
        // Every header as the standard parser decodes it: no control character survives.
        const ValueMap tutte = m.value(u"headers").toMap();
        // Guards the loop below: with no headers read it would have nothing to check and would
        // pass.
        QVERIFY(tutte.size() >= 6);
        for (const auto& [nome, valore] : tutte)
            for (const QChar c : valore.toString())
                QVERIFY2(c.category() != QChar::Other_Control,
                         qPrintable(nome + QStringLiteral(": ") + valore.toString()));
        // Decoded as RFC 2047 says, the blanks between adjacent encoded words dropped (the policy
        // parser keeps them inside a display name, so a long word split over two would read parted).
        QCOMPARE(m.value(u"fromRfc2047").toString(), nomeLetto.isEmpty()
                                                         ? QStringLiteral("<noreply@brivana.local>")
                                                         : nomeLetto + QStringLiteral(" <noreply@brivana.local>"));
        // Sixty x's in a row single out the 89-character word, whose display name this parser
        // shows with a blank at the cut. That row is covered by the RFC 2047 comparison above.
        if (!nomeLetto.contains(QString(60, QLatin1Char('x'))))
            QCOMPARE(m.value(u"fromName").toString(), nomeLetto);
        QCOMPARE(m.value(u"fromAddr").toString(), QStringLiteral("noreply@brivana.local"));
        QCOMPARE(m.value(u"to").toString(), to);
        QCOMPARE(m.value(u"subject").toString(), oggetto);
        const QString testo = m.value(u"text").toString();
        QVERIFY2(testo.contains(inTesto), qPrintable(testo));
        // Holds for the title with the line break too: it is not exactly FATTURA, so the text may
        // not use the wording of the invoice.
        if (titolo != QLatin1String("FATTURA"))
            QVERIFY(!testo.contains(QStringLiteral("la fattura elettronica")));
    }

    void refusedAddressesSendNothing()
    {
        QFETCH(QString, indirizzo);
        f.signUp();
        // A refusal comes back as the returned text. An exception here would fail the slot.
        const QString esito = TestWait::waitFor(
            EmailCortesiaService::instance().invia(ecTestPayload(), QStringLiteral("FATTURA"), indirizzo, true,
                                                   QString(), true, QString()));
        QFETCH(QString, motivo);
        QCOMPARE(esito, motivo);
        // The backend refuses it on its own too.
        bool rifiutato = false;
        // Calls the PDF service directly, past the address check of EmailCortesiaService, so the
        // address reaches the server. The word looked for in the message shows that the refusal is
        // about the recipient and not some other failure.
        try {
            TestWait::waitFor(FatturaPdfService::instance().inviaEmail(ecTestPayload(), QStringLiteral("FATTURA"),
                                                                       indirizzo, true, QString(), true, QString()));
        } catch (const BrivanaError& e) {
            rifiutato = e.message().contains(QStringLiteral("destinatario"));
        }
        QVERIFY(rifiutato);
        // Checked after both attempts, so neither of them may have left a message.
        QVERIFY(ecTestEml(f.backend.outboxDir()).isEmpty());
    }

    void roadFollowsTheAllowList()
    {
        QVERIFY(!EmailCortesiaService::stradaEmail()); // signed out
        const QString uid = f.signUp();
        // Being signed in is not enough: the user is not yet on the list.
        QVERIFY(!EmailCortesiaService::stradaEmail());
        // A changed copy has no effect until setCurrent installs it. The list holds user ids, so
        // the id returned by the sign-up is what opens the e-mail road.
        ImpostazioniDocumenti i = ImpostazioniDocumenti::defaults();
        i.emailAbilitati.append(uid);
        ImpostazioniDocumenti::setCurrent(i);
        QVERIFY(EmailCortesiaService::stradaEmail());
    }

    void saveRoadWritesTheFile_data()
    {
        QTest::addColumn<QString>("scelto");
        QTest::addColumn<QString>("atteso");
        const QString dir = QStringLiteral(BRIVANA_BUILD_DIR "/pdf-output/");
        // The extension is recognised whatever its case, or the result would be salvata.PDF.pdf.
        QTest::newRow("upper-case extension kept") << dir + "salvata.PDF" << dir + "salvata.PDF";
        QTest::newRow("extension added") << dir + "salvata" << dir + "salvata.pdf";
        // An empty choice stands for a closed dialog and an empty expectation for no file to look
        // for.
        QTest::newRow("cancelled") << ""
                                   << "";
    }
    void saveRoadWritesTheFile()
    {
        QFETCH(QString, scelto);
        QFETCH(QString, atteso);
        QDir().mkpath(QStringLiteral(BRIVANA_BUILD_DIR "/pdf-output"));
        // Removes what an earlier run left, so a file found later was written by this one. The
        // cancelled row passes an empty name, which removes nothing.
        QFile::remove(atteso);
        // The answer must be queued before salva opens the dialog. An empty optional is how the
        // scripted dialog reports a cancel.
        m_dialoghi->saveAnswers.append(scelto.isEmpty() ? std::nullopt : std::optional<QString>(scelto));
        const auto messaggio = TestWait::waitFor(
            EmailCortesiaService::instance().salva(ecTestPayload(), QStringLiteral("FATTURA"), true, QString(), true));
        // A saved file and a cancelled dialog both give no message.
        QCOMPARE(messaggio, std::optional<QString>());
        // One entry means that the dialog was opened once, as init gives each row new dialogs with
        // empty lists. The suggested name has an underscore where the title keeps the slash.
        QCOMPARE(m_dialoghi->suggestedNames, QStringList{"FATTURA_12_A.pdf"});
        QCOMPARE(m_dialoghi->askedTitles, QStringList{"Salva FATTURA 12/A"});
        if (!atteso.isEmpty()) {
            QFile file(atteso);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.read(5) == "%PDF-");
        }
    }

    // Asks for the same payload three times while the registry changes: no matching customer, a
    // matching one, then a registry that cannot be read.
    void proposedAddress()
    {
        f.signUp();
        // No registry match: the customer's PEC.
        IndirizzoProposto p = TestWait::waitFor(EmailCortesiaService::instance().indirizzoProposto(ecTestPayload()));
        QCOMPARE(p.indirizzo, QStringLiteral("gallo@pec.officinegallo.it"));
        QVERIFY(!p.errore);
        // Same name and VAT number as the customer of the payload but another PEC, so the address
        // returned tells which of the two sources was used.
        ClienteAnagrafica c;
        c.denominazione = QStringLiteral("Officine Gallo Srl");
        c.piva = QStringLiteral("09876543210");
        c.pec = QStringLiteral("officinegallo@legalmail.it");
        TestWait::waitFor(ClientiService::instance().salvaCliente(c));
        p = TestWait::waitFor(EmailCortesiaService::instance().indirizzoProposto(ecTestPayload()));
        QCOMPARE(p.indirizzo, QStringLiteral("officinegallo@legalmail.it"));
        // The saved address counts as a PEC through its provider's domain, as none of its labels
        // is pec.
        QVERIFY(EmailCortesiaService::indirizzoPec(p.indirizzo));
        // A lookup the server refuses is reported, not thrown: the registry held read afresh.
        AnnoTenuto::instance().rileggi(QStringLiteral("clienti_anagrafica"));
        const RecordingProxy::Reply guasto{500, R"({"error":{"code":500,"message":"guasto","status":"INTERNAL"}})"};
        // Both ways of reading the collection are made to fail, the query by POST and the plain
        // GET, so the slot does not depend on which one the service takes.
        f.proxy->script("POST", ":runQuery", guasto);
        f.proxy->script("GET", "clienti_anagrafica", guasto);
        p = TestWait::waitFor(EmailCortesiaService::instance().indirizzoProposto(ecTestPayload()));
        QVERIFY(p.errore);
        // The proposal falls back on the PEC inside the payload, not on the registry address found
        // a moment ago, and the error is set beside it.
        QCOMPARE(p.indirizzo, QStringLiteral("gallo@pec.officinegallo.it"));
    }

    void pecAddresses_data()
    {
        QTest::addColumn<QString>("indirizzo");
        QTest::addColumn<bool>("pec");
        // A domain counts when one of its labels is exactly pec, in capitals or not. The letters
        // inside specchi do not make a label.
        QTest::newRow("label in capitals") << "a@PEC.studio.it" << true;
        QTest::newRow("whole domain pec") << "a@pec" << true;
        QTest::newRow("letters inside a word") << "a@specchi.it" << false;
        // A known provider matches at a dot: studio.legalmail.it belongs to it, while
        // xlegalmail.it is another domain that merely ends in the same letters.
        QTest::newRow("provider subdomain") << "a@studio.legalmail.it" << true;
        QTest::newRow("provider name without dot") << "a@xlegalmail.it" << false;
        // The last part alone would pass as a PEC domain, but a second at sign makes the whole
        // address invalid.
        QTest::newRow("two at signs") << "a@b@pec.it" << false;
        QTest::newRow("ends with at") << "a@" << false;
        // Blanks at the ends are ignored, as they are when a copy is sent.
        QTest::newRow("blanks around") << "  a@arubapec.it  " << true;
        QTest::newRow("ordinary") << "a@gmail.com" << false;
    }
    void pecAddresses()
    {
        QFETCH(QString, indirizzo);
        QFETCH(bool, pec);
        // A static check on the text alone: the slot neither signs up nor sends a request.
        QCOMPARE(EmailCortesiaService::indirizzoPec(indirizzo), pec);
    }
};

QTEST_MAIN(TestEmailCortesia)
#include "test_email_cortesia.moc"
