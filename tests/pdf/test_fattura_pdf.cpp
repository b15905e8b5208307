#include "core/models/record_type_error.h"
#include "pdf/estratto_cliente_pdf.h"
#include "pdf/fattura_pdf_layout.h"
#include "pdf/pdf_stile.h"
#include "support/parti_di_prova.h"
#include "support/pdf_lettura.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

ValueMap fpTestRiga(const QString& d, double q, double p, double al, const QString& natura = {})
{
    ValueMap r{{"descrizione", d}, {"quantita", q}, {"prezzoUnitario", p}, {"aliquota", al}};
    if (!natura.isEmpty())
        r.insert(QStringLiteral("natura"), natura);
    return r;
}

PayloadFattura fpTestPayload(const QString& regime, ValueList righe)
{
    return {{"numero", "12/A"},
            {"data", "2025-03-07"},
            {"cedente", cedenteStudioLunari(regime)},
            {"cessionario", clienteOfficineGallo()},
            {"righe", righe}};
}

QByteArray fpTestLogo()
{
    QImage img(360, 120, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x0e, 0x7c, 0x86));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(8, 10, 100, 100));
    p.setPen(QColor(0x14, 0x12, 0x1f));
    QFont f;
    f.setPixelSize(56);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(120, 0, 240, 120), Qt::AlignVCenter, QStringLiteral("Lunari"));
    p.end();
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

OpzioniFatturaPdf fpTestOpzioni(const QString& titolo = QStringLiteral("FATTURA"))
{
    OpzioniFatturaPdf o;
    o.titolo = titolo;
    o.cartellaDati = QStringLiteral(BRIVANA_BIN_DIR "/data");
    return o;
}

} // namespace

class TestFatturaPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PdfRisorse::impostaCartellaDati(QStringLiteral(BRIVANA_BIN_DIR "/data")); }
    void wordings_data();
    void wordings();
    void poppinsWeightsEmbedded();
    void authorInTheInformation_data();
    void authorInTheInformation();
    void longInvoiceFlowsOverPages();
    void wrongKindsFail_data();
    void wrongKindsFail();
    void renderedPages();
    void statementSlug_data();
    void statementSlug();
    void statementStates();
    void statementFlowsOverPages();
};

void TestFatturaPdf::wordings_data()
{
    QTest::addColumn<PayloadFattura>("payload");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<bool>("fiscale");
    QTest::addColumn<bool>("trasmessa");
    QTest::addColumn<QString>("stato");
    QTest::addColumn<QStringList>("presenti");
    QTest::addColumn<QStringList>("assenti");

    const QString rif = QStringLiteral("Operazione non soggetta a IVA ai sensi dell'art. 1, commi 54-89, L. 190/2014");
    const QString bollo = QStringLiteral(
        "Imposta di bollo di 2,00 euro assolta in modo virtuale ai sensi del DM 17 giugno 2014.");

    QTest::newRow("flat rate N2.2 with stamp duty")
        << fpTestPayload("RF19", {fpTestRiga("Consulenza", 1, 500, 0)}) << "FATTURA" << true << true << "CONSEGNATA"
        << QStringList{"Operazione non soggetta - N2.2",
                       "Operazione non soggetta (N2.2) — " + rif + ".",
                       bollo,
                       "RF19 - Forfettario",
                       "Regime fiscale: RF19 - Forfettario",
                       "Imponibile 500,00 €",
                       "P.IVA 01234567890 · C.F. LNRMRA80A01L219X",
                       "Copia di cortesia. La fattura elettronica originale è stata trasmessa al Sistema di Interscambio "
                       "(SdI) — stato: CONSEGNATA. Documento privo di valore fiscale ai fini della conservazione."}
        << QStringList{"Riaddebitata", "Operazione imponibile ai fini IVA", "IBAN"};

    QTest::newRow("stamp duty charged back")
        << fpTestPayload("RF19", {fpTestRiga("Consulenza", 1, 500, 0),
                                  fpTestRiga("Rimborso imposta di bollo assolta virtualmente", 1, 2, 0, "N1")})
        << "FATTURA" << true << false << ""
        << QStringList{bollo + " Riaddebitata al cliente nella riga di rimborso indicata sopra.",
                       "Operazione esclusa (N1).", "502,00 €"}
        << QStringList{"Copia di cortesia", "NON fiscale"};

    PayloadFattura stornato = fpTestPayload("RF01", {fpTestRiga("Servizio", 1, 100, 22)});
    stornato.insert("pagamento", ValueMap{{"modalita", "Stornato"}, {"iban", "IT60X0542811101000000123456"}});
    QTest::newRow("reversed payment") << stornato << "FATTURA" << true << true << ""
                                      << QStringList{"Pagamento: stornato (nessun pagamento monetario).",
                                                     "Operazione imponibile ai fini IVA — aliquota 22%."}
                                      << QStringList{"IBAN", "Causale", "stato:"};

    PayloadFattura rate = fpTestPayload("RF01",
                                        {fpTestRiga("Sviluppo", 2, 500, 22), fpTestRiga("Hosting", 1, 100, 10)});
    rate.insert("pagamento", ValueMap{{"modalita", "MP05"},
                                      {"iban", "it60 x054 2811101000000123456"},
                                      {"beneficiario", "Mario Lunari"},
                                      {"rate", ValueList{ValueMap{{"scadenza", "2025-04-15"}, {"importo", 610.0}},
                                                         ValueMap{{"scadenza", "2025-05-15"}, {"importo", 610.0}}}}});
    QTest::newRow("instalments") << rate << "FATTURA" << true << true << ""
                                 << QStringList{"Modalità Bonifico bancario",
                                                "IBAN IT60 X054 2811 1010 0000 0123 456",
                                                "Intestato a Mario Lunari",
                                                "Causale Fattura n. 12/A",
                                                "Pagamento in 2 rate",
                                                "Rata 1 15/04/2025 — 610,00 €",
                                                "Rata 2 15/05/2025 — 610,00 €",
                                                "IVA 10%, 22%",
                                                "aliquota 10%, 22%."}
                                 << QStringList{"Scadenza"};

    PayloadFattura unica = fpTestPayload("RF01", {fpTestRiga("Sviluppo", 1.5, 10, 22)});
    unica.insert("pagamento", ValueMap{{"modalita", "MP02"},
                                       {"rate", ValueList{ValueMap{{"scadenza", "2025-04-30"}, {"importo", 18.3}}}}});
    QTest::newRow("one instalment") << unica << "FATTURA" << true << true << ""
                                    << QStringList{"Scadenza 30/04/2025", "MP02", "1,50", "10,00 €", "15,00 €", "22%"}
                                    << QStringList{"Pagamento in", "Rata 1"};

    PayloadFattura piano = fpTestPayload("RF01", {fpTestRiga("Progetto", 1, 5000, 22)});
    piano.insert("note",
                 "PIANO DEI PAGAMENTI\n- Acconto: alla firma = 1.500,00 €\n- Saldo: alla consegna 3.500,00 €\n\n"
                 "Grazie per la fiducia.\nGARANZIA: 12 mesi");
    QTest::newRow("payment plan in the note")
        << piano << "PREVENTIVO" << false << false << ""
        << QStringList{"2 tappe, legate all'avanzamento del lavoro",
                       "5.000,00 € + IVA",
                       "1.500,00 €",
                       "+ IVA · 1.830,00 € IVA incl.",
                       "+ IVA · 4.270,00 € IVA incl.",
                       "alla firma",
                       "alla consegna",
                       "Grazie per la fiducia.",
                       "GARANZIA: 12 mesi",
                       "Documento NON fiscale (PREVENTIVO). Non trasmesso al Sistema di Interscambio. Non costituisce "
                       "fattura ai fini IVA. In caso di accettazione/pagamento verrà emessa regolare fattura elettronica."}
        << QStringList{"Acconto: alla firma", "Copia di cortesia"};

    PayloadFattura nc = fpTestPayload("RF01",
                                      {fpTestRiga("Storno servizio", 1, 100, 22), fpTestRiga("Omaggio", 1, 0, 22)});
    nc.insert("numero", "3");
    nc.insert("tipoDocumento", "TD04");
    nc.insert("pagamento", ValueMap{{"iban", "IT60X0542811101000000123456"}});
    QTest::newRow("credit note") << nc << "NOTA DI CREDITO" << true << true << ""
                                 << QStringList{"\u2212100,00 €", "\u221222,00 €", "\u2212122,00 €", "0,00 €",
                                                "La nota di credito elettronica originale è stata trasmessa"}
                                 << QStringList{"\u22120,00", "La fattura elettronica", "Causale", "COME PAGARE"};

    PayloadFattura estero = fpTestPayload("RF01", {fpTestRiga("Traduzione", 1, 300, 0, "n3.2")});
    estero.insert("cessionario", ValueMap{{"denominazione", "Berliner Verlag GmbH"},
                                          {"indirizzo", "Alexanderplatz 1"},
                                          {"cap", "10178"},
                                          {"comune", "Berlin"},
                                          {"nazione", "DE"},
                                          {"piva", "DE123456789"},
                                          {"codiceDestinatario", "XXXXXXX"}});
    QTest::newRow("foreign customer") << estero << "FATTURA" << true << true << ""
                                      << QStringList{"Berliner Verlag GmbH",
                                                     "10178 Berlin",
                                                     "P.IVA DE123456789",
                                                     "Codice destinatario: XXXXXXX",
                                                     "Operazione non imponibile - N3.2",
                                                     "Operazione non imponibile (N3.2)."}
                                      << QStringList{"Berlin (", "Imposta di bollo"};

    // A credit note is owed to the customer: no box asks them to pay.
    PayloadFattura ncRate = fpTestPayload("RF01", {fpTestRiga("Storno parziale", 1, 300, 22)});
    ncRate.insert("tipoDocumento", "TD04");
    ncRate.insert("pagamento", ValueMap{{"modalita", "MP05"},
                                        {"iban", "IT60X0542811101000000123456"},
                                        {"beneficiario", "Mario Lunari"},
                                        {"rate", ValueList{ValueMap{{"scadenza", "2025-04-06"}, {"importo", 366.0}}}}});
    QTest::newRow("credit note without a payment box")
        << ncRate << "NOTA DI CREDITO" << true << true << ""
        << QStringList{"−366,00 €", "Copia di cortesia. La nota di credito elettronica"}
        << QStringList{"COME PAGARE", "IT60", "Mario Lunari", "Causale"};

    // The whole note is the plan: no notes heading stands over nothing.
    PayloadFattura soloPiano = fpTestPayload("RF01", {fpTestRiga("Sviluppo", 1, 5000, 22)});
    soloPiano.insert("note",
                     "PIANO DEI PAGAMENTI\n- Acconto: alla firma = 1.500,00 €\n- Saldo: alla consegna 3.500,00 €\n\n");
    QTest::newRow("note that is only the plan")
        << soloPiano << "FATTURA" << true << false << ""
        << QStringList{"PIANO DEI PAGAMENTI", "1.500,00 €", "3.500,00 €"} << QStringList{"NOTE", "Acconto:"};
    PayloadFattura pianoEAltro = soloPiano;
    pianoEAltro.insert("note", "PIANO DEI PAGAMENTI\n- Acconto: alla firma = 1.500,00 €\n- Saldo: alla consegna "
                               "3.500,00 €\n\nConsegna entro marzo.");
    QTest::newRow("plan and a line of note")
        << pianoEAltro << "FATTURA" << true << false << ""
        << QStringList{"PIANO DEI PAGAMENTI", "NOTE", "Consegna entro marzo."} << QStringList{"Acconto:"};

    QTest::newRow("empty payload") << PayloadFattura() << "PROFORMA" << false << true << ""
                                   << QStringList{"0,00 €", "1/1", "Documento NON fiscale (PROFORMA)"}
                                   << QStringList{"N. ", "Operazione", "Imposta"};
}

void TestFatturaPdf::wordings()
{
    QFETCH(PayloadFattura, payload);
    QFETCH(QString, titolo);
    QFETCH(bool, fiscale);
    QFETCH(bool, trasmessa);
    QFETCH(QString, stato);
    QFETCH(QStringList, presenti);
    QFETCH(QStringList, assenti);
    OpzioniFatturaPdf o = fpTestOpzioni(titolo);
    o.fiscale = fiscale;
    o.trasmessa = trasmessa;
    o.stato = stato;
    QString nome = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString path = PdfLettura::salva(impaginaFattura(payload, o), QStringLiteral("wording_") + nome + ".pdf");
    const QString testo = PdfLettura::testo(path);
    QVERIFY2(!testo.isEmpty(), qPrintable(path));
    // A cell wrapped over lines reads whole in reading order, a label and its
    // amount far apart on one baseline in layout order: either will do.
    const QString impaginato = PdfLettura::testoImpaginato(path);
    // A sentence may wrap after a slash, where the text layer has no blank.
    auto compatto = [](QString s) { return s.remove(QLatin1Char(' ')); };
    for (const QString& p : presenti)
        QVERIFY2(compatto(testo).contains(compatto(p)) || compatto(impaginato).contains(compatto(p)),
                 qPrintable(QStringLiteral("missing «%1» in: %2").arg(p, testo)));
    for (const QString& a : assenti)
        QVERIFY2(!testo.contains(a), qPrintable(QStringLiteral("unexpected «%1» in: %2").arg(a, testo)));
}

void TestFatturaPdf::poppinsWeightsEmbedded()
{
    const QString path = PdfLettura::salva(impaginaFattura(fpTestPayload("RF01", {fpTestRiga("Sviluppo", 1, 100, 22)}),
                                                           fpTestOpzioni()),
                                           "fonts.pdf");
    const QStringList fonts = PdfLettura::fonts(path);
    for (const char* atteso : {"Poppins-Regular", "Poppins-Bold", "Poppins-Black"})
        QVERIFY2(fonts.contains(QLatin1String(atteso)), qPrintable(fonts.join(", ")));
}

void TestFatturaPdf::authorInTheInformation_data()
{
    QTest::addColumn<QString>("denominazione");
    QTest::addColumn<QString>("autore");
    QTest::newRow("issuer") << "Società Lunari & C. Srl"
                            << "Società Lunari & C. Srl";
    QTest::newRow("issuer without a name") << ""
                                           << "Solvintera";
}

// Read as a viewer's document properties show it, beside the title.
void TestFatturaPdf::authorInTheInformation()
{
    QFETCH(QString, denominazione);
    QFETCH(QString, autore);
    PayloadFattura p = fpTestPayload("RF01", {fpTestRiga("Sviluppo", 1, 100, 22)});
    ValueMap cedente = p.value(u"cedente").toMap();
    cedente.insert(QStringLiteral("denominazione"), denominazione);
    p.insert(QStringLiteral("cedente"), cedente);
    const QString path =
        PdfLettura::salva(impaginaFattura(p, fpTestOpzioni()),
                          QStringLiteral("author_%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    QVERIFY(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QString errori = QString::fromUtf8(info.readAllStandardError());
    QVERIFY2(errori.trimmed().isEmpty(), qPrintable(errori));
    QVERIFY2(out.contains(QRegularExpression(QStringLiteral("^Author:\\s+") + QRegularExpression::escape(autore) + "$",
                                             QRegularExpression::MultilineOption)),
             qPrintable(out));
    QVERIFY2(out.contains(
                 QRegularExpression(QStringLiteral("^Title:\\s+FATTURA 12/A$"), QRegularExpression::MultilineOption)),
             qPrintable(out));
    QVERIFY2(out.contains(QRegularExpression(QStringLiteral("^Pages:\\s+1$"), QRegularExpression::MultilineOption)),
             qPrintable(out));
    // Still one sound file to a strict reader: every page renders.
    QVERIFY(PdfLettura::renderPng(path));
}

void TestFatturaPdf::longInvoiceFlowsOverPages()
{
    ValueList righe;
    for (int i = 1; i <= 300; ++i)
        righe.append(fpTestRiga(QStringLiteral("Voce %1").arg(i, 3, 10, QLatin1Char('0')), 1, i, 22));
    const QString path = PdfLettura::salva(impaginaFattura(fpTestPayload("RF01", righe), fpTestOpzioni()), "long.pdf");
    const QStringList pagine = PdfLettura::pagine(path);
    QVERIFY2(pagine.size() >= 5, qPrintable(QString::number(pagine.size())));
    static const QRegularExpression voce(QStringLiteral("Voce (\\d{3})"));
    QList<int> viste;
    for (qsizetype n = 0; n < pagine.size(); ++n) {
        const QString fine = QStringLiteral("%1/%2").arg(n + 1).arg(pagine.size());
        QVERIFY2(pagine[n].endsWith(fine), qPrintable(pagine[n].right(80)));
        if (n + 1 < pagine.size())
            QVERIFY2(pagine[n + 1].contains(QStringLiteral("PREZZO")) ||
                         pagine[n + 1].contains(QStringLiteral("P R E Z Z O")),
                     "header row repeated");
        for (auto it = voce.globalMatch(pagine[n]); it.hasNext();)
            viste.append(it.next().captured(1).toInt());
    }
    QList<int> attese;
    for (int i = 1; i <= 300; ++i)
        attese.append(i);
    QCOMPARE(viste, attese);
}

void TestFatturaPdf::wrongKindsFail_data()
{
    QTest::addColumn<PayloadFattura>("payload");
    QTest::newRow("issuer not a map") << PayloadFattura{{"cedente", "Studio"}};
    QTest::newRow("rows not a list") << PayloadFattura{{"righe", "x"}};
    QTest::newRow("price not a number") << PayloadFattura{{"righe", ValueList{ValueMap{{"prezzoUnitario", "10"}}}}};
    QTest::newRow("instalment not a map") << PayloadFattura{{"pagamento", ValueMap{{"rate", ValueList{"2025-01-01"}}}}};
    QTest::newRow("instalment amount a text")
        << PayloadFattura{{"pagamento", ValueMap{{"rate", ValueList{ValueMap{{"importo", "10"}}}}}}};
}

void TestFatturaPdf::wrongKindsFail()
{
    QFETCH(PayloadFattura, payload);
    QVERIFY_THROWS_EXCEPTION(RecordTypeError, impaginaFattura(payload, fpTestOpzioni()));
}

void TestFatturaPdf::renderedPages()
{
    PayloadFattura forf = fpTestPayload("RF19",
                                        {fpTestRiga("Progettazione grafica del marchio", 1, 850, 0),
                                         fpTestRiga("Rimborso imposta di bollo assolta virtualmente", 1, 2, 0, "N1")});
    forf.insert("pagamento", ValueMap{{"modalita", "MP05"},
                                      {"iban", "IT60X0542811101000000123456"},
                                      {"beneficiario", "Mario Lunari"},
                                      {"rate", ValueList{ValueMap{{"scadenza", "2025-04-06"}, {"importo", 852.0}}}}});
    forf.insert("note", "Grazie per la collaborazione.\n- Consegna dei file sorgente entro 5 giorni");
    OpzioniFatturaPdf o = fpTestOpzioni();
    o.stato = QStringLiteral("CONSEGNATA");

    PayloadFattura ord = fpTestPayload("RF01", {});
    ValueList righe;
    righe.append(ValueMap{{"codice", "SV-01"},
                          {"descrizione", "Sviluppo applicazione, prima fase"},
                          {"quantita", 40.0},
                          {"prezzoUnitario", 55.0},
                          {"aliquota", 22.0}});
    righe.append(ValueMap{{"codice", "HS-12"},
                          {"descrizione", "Hosting annuale"},
                          {"quantita", 1.0},
                          {"prezzoUnitario", 240.0},
                          {"aliquota", 22.0}});
    ord.insert("righe", righe);
    ord.insert("note", "PIANO DEI PAGAMENTI\n- Acconto: alla firma = 1.100,00 €\n- Saldo: al rilascio 1.340,00 €");
    ord.insert("pagamento", ValueMap{{"modalita", "MP05"}, {"iban", "IT60X0542811101000000123456"}});
    OpzioniFatturaPdf conLogo = fpTestOpzioni();
    conLogo.logo = LogoAziendale{fpTestLogo(), false, 360, 120};

    PayloadFattura nc = fpTestPayload("RF01", {fpTestRiga("Storno parziale fattura 12/A", 1, 300, 22)});
    nc.insert("tipoDocumento", "TD04");
    nc.insert("pagamento", ValueMap{{"modalita", "stornato"}});

    for (const auto& [nome, payload, opzioni] :
         {std::tuple{QStringLiteral("render_forfettario.pdf"), forf, o},
          std::tuple{QStringLiteral("render_ordinaria_logo.pdf"), ord, conLogo},
          std::tuple{QStringLiteral("render_nota_credito.pdf"), nc, fpTestOpzioni("NOTA DI CREDITO")}}) {
        const QString path = PdfLettura::salva(impaginaFattura(payload, opzioni), nome);
        QVERIFY(PdfLettura::renderPng(path));
    }
}

void TestFatturaPdf::statementSlug_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("slug");
    QTest::newRow("blanks, dots and ampersand") << "Rossi & Figli S.r.l."
                                                << "Rossi_Figli_S_r_l";
    QTest::newRow("accented letter") << "Caffè Nicolò"
                                     << "Caff_Nicol";
    QTest::newRow("edges") << " (Bar) "
                           << "Bar";
    QTest::newRow("only others") << "&&& ..."
                                 << "";
    QTest::newRow("slash") << "Studio 12/A"
                           << "Studio_12_A";
}

void TestFatturaPdf::statementSlug()
{
    QFETCH(QString, nome);
    QFETCH(QString, slug);
    QCOMPARE(slugEstratto(nome), slug);
}

namespace {

ScadenzaFattura ecTestFattura(const QString& numero, QDate data, QDate scadenza, double totale, bool pagata = false)
{
    ScadenzaFattura f;
    if (!numero.isEmpty())
        f.setNumero(numero);
    f.data = QDateTime(data, QTime(9, 0));
    f.hasData = data.isValid();
    f.scadenza = QDateTime(scadenza.isValid() ? scadenza : data, QTime(9, 0));
    f.hasScadenza = scadenza.isValid();
    f.totale = totale;
    f.hasTotale = true;
    f.pagata = pagata;
    return f;
}

} // namespace

void TestFatturaPdf::statementStates()
{
    const QDate oggi(2026, 3, 10);
    QCOMPARE(statoLabelEstratto(ecTestFattura("1", QDate(2026, 1, 5), QDate(2026, 2, 5), 100, true), oggi),
             QStringLiteral("Incassata"));
    QCOMPARE(statoLabelEstratto(ecTestFattura("2", QDate(2026, 1, 5), QDate(2026, 2, 5), 100), oggi),
             QStringLiteral("Scaduta"));
    QCOMPARE(statoLabelEstratto(ecTestFattura("3", QDate(2026, 3, 1), oggi, 100), oggi),
             QStringLiteral("Da incassare"));
    // Reversed in full by a credit note, paid flag or not: never "Incassata".
    for (const bool pagata : {false, true}) {
        ScadenzaFattura stornata = ecTestFattura("4", QDate(2026, 1, 5), QDate(2026, 2, 5), 100, pagata);
        stornata.stornoNoteCredito = 100;
        stornata.notaStorno = QStringLiteral("2");
        QCOMPARE(statoLabelEstratto(stornata, oggi), QStringLiteral("Stornata"));
    }
}

void TestFatturaPdf::statementFlowsOverPages()
{
    DatiEstrattoCliente d;
    d.nome = QStringLiteral("Officine Gallo Srl");
    d.piva = QStringLiteral("09876543210");
    d.oggi = QDate(2026, 3, 10);
    for (int i = 75; i >= 1; --i)
        d.fatture.append(ecTestFattura(QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0')),
                                       QDate(2025, 1, 1).addDays(i * 4), QDate(2025, 2, 1).addDays(i * 4), 100 + i,
                                       i % 3 == 0));
    d.fatture.append(ecTestFattura(QString(), QDate(), QDate(), 50));
    d.daIncassare = 5000;
    d.incassato = 2500.5;
    const QString path = PdfLettura::salva(impaginaEstrattoCliente(d), "render_estratto.pdf");
    const QStringList pagine = PdfLettura::pagine(path);
    // Only the bundled fonts are on this test's machine, so the count holds on every machine.
    QCOMPARE(pagine.size(), 4);
    for (qsizetype n = 0; n < pagine.size(); ++n) {
        const QString& p = pagine[n];
        QVERIFY(
            p.startsWith(QStringLiteral("Estratto conto Officine Gallo Srl P.IVA 09876543210 Generato il 10/03/2026")));
        QVERIFY(p.contains(QStringLiteral("N. Data Importo Stato")));
        QVERIFY2(p.endsWith(QStringLiteral(" %1/%2").arg(n + 1).arg(pagine.size())), qPrintable(p.right(40)));
    }
    for (const QString& f : PdfLettura::fonts(path))
        QVERIFY2(f.startsWith(QLatin1String("Poppins-")) || f.startsWith(QLatin1String("DejaVuSans")), qPrintable(f));
    const QString tutto = pagine.join(' ');
    for (const char* atteso : {"Ti deve ancora", "Già incassato", "5.000,00 €", "2.500,50 €", " 76 "})
        QVERIFY2(tutto.contains(QString::fromUtf8(atteso)), atteso);
    QVERIFY(tutto.contains(QStringLiteral("— — 50,00 €")));
    QVERIFY(!tutto.contains(QStringLiteral("1970")));
    QVERIFY(pagine.last().endsWith(QStringLiteral("Non è una fattura né un sollecito formale. 4/4")));
    static const QRegularExpression numero(QStringLiteral("F(\\d{3})"));
    QList<int> visti;
    for (auto it = numero.globalMatch(tutto); it.hasNext();)
        visti.append(it.next().captured(1).toInt());
    QCOMPARE(visti.size(), 75);
    QCOMPARE(visti.first(), 75);
    QCOMPARE(visti.last(), 1);
    QVERIFY(PdfLettura::renderPng(path, true));
}

QTEST_MAIN(TestFatturaPdf)
#include "test_fattura_pdf.moc"
