/*
 * Checks how a fiscal profile is read from a stored map, written back, and turned into an age, a
 * calculation input and the seller block of an invoice, then checks the texts and choices built
 * around pension funds. A slot whose name ends in _data fills a table, and Qt Test runs the slot
 * of the same name once per row, fetching the cells by column name. Slots share no mutable state:
 * they build their own profiles, some from one complete issuer that they then spoil or extend.
 * Expected texts are compared exactly, so a change of wording, number format or key order fails
 * here.
 */
#include "core/models/profilo_fiscale.h"
#include "core/models/record_type_error.h"
#include "core/models/voce_cassa.h"

#include <QTest>

// QTest::addColumn and QFETCH carry cells as metatypes, so Value must be declared before the class
// uses it. The enums are not declared here, which is why their columns hold int and are cast back.
Q_DECLARE_METATYPE(Value)

class TestProfiloFiscale : public QObject
{
    Q_OBJECT

private:
    // Passes the missing-data check although the VAT number holds only blanks, because the tax
    // code alone meets that requirement. The blanks around name, tax code and province let the
    // seller block tests see the trimming, while the stored-form test sees the same blanks kept.
    static ProfiloFiscale emittenteCompleto()
    {
        ProfiloFiscale p;
        p.ragioneSociale = QStringLiteral(" Studio Rossi ");
        p.codiceFiscale = QStringLiteral(" RSSMRA80A01F205X ");
        p.pIva = QStringLiteral("  ");
        p.indirizzo = QStringLiteral("Via Roma 1");
        p.cap = QStringLiteral("20100");
        p.comune = QStringLiteral("Milano");
        p.provincia = QStringLiteral(" mi ");
        return p;
    }

private Q_SLOTS:
    // Comparing with predefinito() alone would still pass if the reader and the default changed
    // together, so the values that matter are also pinned one by one.
    void emptyMapReadsAsDefaults()
    {
        const ProfiloFiscale p = ProfiloFiscale::fromMap({});
        QCOMPARE(p, ProfiloFiscale::predefinito());
        QCOMPARE(p.tipo, TipoSoggetto::forfettario);
        QCOMPARE(p.coeffKey, QStringLiteral("professionisti"));
        QCOMPARE(p.coefficiente, 0.78);
        QCOMPARE(p.cassa, CassaInps::gestioneSeparata);
        QVERIFY(!p.startup && !p.altraTutela && !p.riduzione35 && !p.ivaTrimestralePerOpzione);
        QCOMPARE(p.altriRedditi, 0.0);
        QVERIFY(!p.ragioneSociale && !p.pIva && !p.periodicitaIva && !p.dataNascita);
        QVERIFY(p.oggettoSociale.isEmpty());
    }

    // A key that holds null counts as an absent key, whatever kind the field has. Only a non-null
    // value of the wrong kind makes the read throw, as wrongTypeFailsTheWholeRead() shows.
    void nullValuesReadAsMissing()
    {
        const ValueMap m = {{"coefficiente", nullptr},
                            {"startup", nullptr},
                            {"pIva", nullptr},
                            {"oggettoSociale", nullptr},
                            {"periodicitaIva", nullptr}};
        QCOMPARE(ProfiloFiscale::fromMap(m), ProfiloFiscale::predefinito());
    }

    // These two keys are more lenient than the others: a value that is not a known name gives
    // forfettario or gestioneSeparata and does not throw.
    void regimeAndScheme_data()
    {
        QTest::addColumn<Value>("tipo");
        QTest::addColumn<Value>("cassa");
        QTest::addColumn<int>("tipoAtteso");
        QTest::addColumn<int>("cassaAttesa");
        // The stored word is "professionale" while the enumerator is cassaProfessionale, so the
        // names cannot be derived from the enum.
        QTest::newRow("names") << Value("societa") << Value("professionale") << int(TipoSoggetto::societa)
                               << int(CassaInps::cassaProfessionale);
        // Matching is case-sensitive: "SOCIETA" is as unknown as a made-up word and falls back.
        QTest::newRow("capitals are not names") << Value("SOCIETA") << Value("Artigiani")
                                                << int(TipoSoggetto::forfettario) << int(CassaInps::gestioneSeparata);
        // The two keys are judged separately: the unknown scheme falls back while the valid regime
        // beside it is kept.
        QTest::newRow("unknown scheme") << Value("ordinario") << Value("inps") << int(TipoSoggetto::ordinario)
                                        << int(CassaInps::gestioneSeparata);
        QTest::newRow("other kinds fall back")
            << Value(3) << Value(true) << int(TipoSoggetto::forfettario) << int(CassaInps::gestioneSeparata);
        QTest::newRow("commercianti") << Value() << Value("commercianti") << int(TipoSoggetto::forfettario)
                                      << int(CassaInps::commercianti);
    }
    void regimeAndScheme()
    {
        QFETCH(Value, tipo);
        QFETCH(Value, cassa);
        QFETCH(int, tipoAtteso);
        QFETCH(int, cassaAttesa);
        const ProfiloFiscale p = ProfiloFiscale::fromMap({{"tipoSoggetto", tipo}, {"cassa", cassa}});
        QCOMPARE(int(p.tipo), tipoAtteso);
        QCOMPARE(int(p.cassa), cassaAttesa);
    }

    // Both ids are trimmed, but only the fund id is also lower-cased: " ENPAM " becomes "enpam",
    // while " Meta " becomes "Meta". An id that is blank after trimming reads as no id.
    void fundAndRateIds()
    {
        ProfiloFiscale p = ProfiloFiscale::fromMap(
            {{"cassaProfessionaleId", " ENPAM "}, {"aliquotaCassaId", " Meta "}});
        QCOMPARE(p.cassaProfessionaleId, std::optional<QString>(QStringLiteral("enpam")));
        QCOMPARE(p.aliquotaCassaId, std::optional<QString>(QStringLiteral("Meta")));
        p = ProfiloFiscale::fromMap({{"cassaProfessionaleId", "   "}, {"aliquotaCassaId", ""}});
        QVERIFY(!p.cassaProfessionaleId);
        QVERIFY(!p.aliquotaCassaId);
    }

    void textsAreKeptAsStored()
    {
        // In the list, the empty entry is dropped, the number 7 becomes "7", and "a " keeps its
        // trailing blank. The name keeps its blanks too, since trimming is left to the seller
        // block.
        const ProfiloFiscale p = ProfiloFiscale::fromMap({{"ragioneSociale", " Rossi "},
                                                          {"oggettoSociale", ValueList{"a ", "", "b", 7}},
                                                          {"periodicitaIva", "Mensile"}});
        QCOMPARE(*p.ragioneSociale, QStringLiteral(" Rossi "));
        QCOMPARE(p.oggettoSociale, (QStringList{"a ", "b", "7"}));
        // "Mensile" with a capital is not a known period. As text of the right kind it gives no
        // value and does not throw, unlike a number under the same key.
        QVERIFY(!p.periodicitaIva);
        QCOMPARE(ProfiloFiscale::fromMap({{"periodicitaIva", "trimestrale"}}).periodicitaIva,
                 std::optional<PeriodicitaIva>(PeriodicitaIva::trimestrale));
    }

    // An invalid QDate in the expected column stands for "no birth date". Unreadable input gives
    // that result and leaves the rest of the read alone.
    void birthDate_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<QDate>("expected");
        const QDate d(1990, 5, 7);
        QTest::newRow("iso date") << Value("1990-05-07") << d;
        QTest::newRow("date-time with blanks") << Value("  1990-05-07T10:00:00 ") << d;
        QTest::newRow("date-time with a blank") << Value("1990-05-07 10:00:00") << d;
        // Noon leaves twelve hours on either side, so a moderate time zone shift cannot move the
        // timestamp to another day.
        QTest::newRow("timestamp") << Value(RestTimestamp::fromDateTime(QDateTime(d, QTime(12, 0)))) << d;
        // The local calendar day must be taken as it stands: five hours west of UTC, 23:30 on 7
        // May is already 04:30 on 8 May in UTC.
        QTest::newRow("local date-time") << Value(QDateTime(d, QTime(23, 30))) << d;
        QTest::newRow("italian form") << Value("07/05/1990") << QDate();
        QTest::newRow("garbage") << Value("ieri") << QDate();
        QTest::newRow("bool") << Value(true) << QDate();
    }
    void birthDate()
    {
        QFETCH(Value, stored);
        QFETCH(QDate, expected);
        const ProfiloFiscale p = ProfiloFiscale::fromMap({{"dataNascita", stored}});
        // value_or() turns a missing date into the invalid QDate of the table, so one comparison
        // serves both kinds of row.
        QCOMPARE(p.dataNascita.value_or(QDate()), expected);
        // Whatever form was read, the date is written back as a plain ISO day: "
        // 1990-05-07T10:00:00 " returns as "1990-05-07" and its time is gone. Without a date the
        // value is null.
        const Value written = p.toProfiloMap().value(u"dataNascita");
        QCOMPARE(written, expected.isValid() ? Value("1990-05-07") : Value());
    }

    // For these keys a non-null value of the wrong kind is an error and not a reason to use the
    // default, so text such as "0.78" is not converted to a number.
    void wrongTypeFailsTheWholeRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Value>("value");
        QTest::newRow("coefficiente as text") << "coefficiente" << Value("0.78");
        QTest::newRow("startup as text") << "startup" << Value("true");
        QTest::newRow("altriRedditi as bool") << "altriRedditi" << Value(false);
        // An eleven-digit number does not fit in 32 bits, hence the LL suffix. A number under a
        // text key is refused, although the same kind is converted inside the oggettoSociale list.
        QTest::newRow("pIva as number") << "pIva" << Value(12345678901LL);
        QTest::newRow("coeffKey as number") << "coeffKey" << Value(1);
        QTest::newRow("periodicitaIva as number") << "periodicitaIva" << Value(1);
        // An empty list is not treated as missing: its kind is still wrong for a text key.
        QTest::newRow("cassaProfessionaleId as list") << "cassaProfessionaleId" << Value(ValueList{});
        QTest::newRow("oggettoSociale as text") << "oggettoSociale" << Value("software_produzione");
    }
    void wrongTypeFailsTheWholeRead()
    {
        QFETCH(QString, key);
        QFETCH(Value, value);
        // The valid name next to the bad key shows that one bad value is enough: the exception
        // leaves the caller with no partly filled profile.
        ValueMap m = {{"ragioneSociale", "Rossi"}};
        m.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, ProfiloFiscale::fromMap(m));
    }

    // The key list is compared in order, and that order is not alphabetical, so ValueMap has to
    // keep insertion order and toMap() has to insert in this sequence. A new field needs a place
    // in the list below.
    void storedFormHasAll25KeysInOrder()
    {
        ProfiloFiscale p = emittenteCompleto();
        p.tipo = TipoSoggetto::ordinario;
        p.cassa = CassaInps::cassaProfessionale;
        p.cassaProfessionaleId = QStringLiteral("enpam");
        p.periodicitaIva = PeriodicitaIva::mensile;
        // A year below 1000 shows the zero padding: 985 must be written as "0985", keeping four
        // digits in the ISO form.
        p.dataNascita = QDate(985, 1, 2);
        p.oggettoSociale = {QStringLiteral("formazione")};
        // toMap() wraps the fields in a map with the single key "profilo", whereas fromMap() takes
        // the inner map, so the wrapper is removed before reading back.
        const ValueMap outer = p.toMap();
        QCOMPARE(outer.keys(), QStringList{"profilo"});
        const ValueMap m = outer.value(u"profilo").toMap();
        const QStringList expected = {"tipoSoggetto",
                                      "coeffKey",
                                      "coefficiente",
                                      "startup",
                                      "cassa",
                                      "cassaProfessionaleId",
                                      "dataNascita",
                                      "aliquotaCassaId",
                                      "altriRedditi",
                                      "altraTutela",
                                      "riduzione35",
                                      "formaSocietaria",
                                      "ragioneSociale",
                                      "periodicitaIva",
                                      "ivaTrimestralePerOpzione",
                                      "pIva",
                                      "codiceAteco",
                                      "codiceFiscale",
                                      "indirizzo",
                                      "cap",
                                      "comune",
                                      "provincia",
                                      "codiceDestinatario",
                                      "pec",
                                      "oggettoSociale"};
        QCOMPARE(m.keys(), expected);
        QCOMPARE(m.value(u"tipoSoggetto"), Value("ordinario"));
        QCOMPARE(m.value(u"cassa"), Value("professionale"));
        QCOMPARE(m.value(u"periodicitaIva"), Value("mensile"));
        QCOMPARE(m.value(u"dataNascita"), Value("0985-01-02"));
        // A field without a value still has its key, holding null. Together with the rule that
        // null reads as missing, this lets the profile survive the round trip below.
        QCOMPARE(m.value(u"pec"), Value());
        QCOMPARE(m.value(u"ragioneSociale"), Value(" Studio Rossi "));
        // Equality holds because the fund id is already trimmed and in lower case; " ENPAM " would
        // come back changed.
        QCOMPARE(ProfiloFiscale::fromMap(m), p);
    }

    // The birth date is 15 June 1990. On 14 June 2025 the birthday has not come yet, so 2025 -
    // 1990 = 35 drops to 34; a day later it is 35.
    void age_data()
    {
        QTest::addColumn<QDate>("oggi");
        QTest::addColumn<int>("eta");
        QTest::newRow("day before birthday") << QDate(2025, 6, 14) << 34;
        QTest::newRow("birthday") << QDate(2025, 6, 15) << 35;
        QTest::newRow("earlier month") << QDate(2025, 5, 30) << 34;
        QTest::newRow("later month") << QDate(2025, 7, 1) << 35;
        // The day asked for is one day before the birth. The -1 matches the value_or(-1) used in
        // the checks.
        QTest::newRow("birth in the future") << QDate(1990, 6, 14) << -1;
    }
    void age()
    {
        QFETCH(QDate, oggi);
        QFETCH(int, eta);
        ProfiloFiscale p;
        p.dataNascita = QDate(1990, 6, 15);
        // The day is passed in and not taken from the clock, so the expected ages stay true. The
        // direct call and the one through toCalcolo() must agree.
        QCOMPARE(p.eta(oggi).value_or(-1), eta);
        QCOMPARE(p.toCalcolo(oggi).eta().value_or(-1), eta);
        QVERIFY(!ProfiloFiscale().eta(oggi));
    }

    void calculationInput()
    {
        ProfiloFiscale p;
        p.coefficiente = 0.67;
        p.startup = true;
        p.cassa = CassaInps::cassaProfessionale;
        p.altraTutela = true;
        p.cassaProfessionaleId = QStringLiteral("enpam");
        p.aliquotaCassaId = QStringLiteral("meta");
        p.altriRedditi = 1200;
        p.dataNascita = QDate(1980, 1, 1);
        // The chosen day is the 46th birthday itself, so the age already counts in full: 2026 -
        // 1980 = 46.
        const ProfiloCalcolo c = p.toCalcolo(QDate(2026, 1, 1));
        QCOMPARE(c.coefficiente(), 0.67);
        QVERIFY(c.startup() && c.altraTutela() && !c.riduzione35());
        QCOMPARE(c.cassa(), CassaInps::cassaProfessionale);
        QCOMPARE(*c.cassaProfessionaleId(), QStringLiteral("enpam"));
        QCOMPARE(*c.aliquotaCassaId(), QStringLiteral("meta"));
        QCOMPARE(*c.eta(), 46);
        QCOMPARE(c.altriRedditi(), 1200.0);
        // The calculation input has its own default of 1.0, which is not the 0.78 that an empty
        // fiscal profile starts with.
        QCOMPARE(ProfiloCalcolo::predefinito().coefficiente(), 1.0);
    }

    // The missing items are the labels shown to the user, in a fixed order. One missing item is
    // enough for toCedente() to return nothing.
    void missingIssuerData()
    {
        QCOMPARE(emittenteCompleto().datiEmittenteMancanti(), QStringList());
        ProfiloFiscale p = emittenteCompleto();
        p.cap.reset();
        QCOMPARE(p.datiEmittenteMancanti(), QStringList{"CAP"});
        QVERIFY(!p.toCedente());
        QCOMPARE(ProfiloFiscale().datiEmittenteMancanti(),
                 (QStringList{"ragione sociale o nome", "partita IVA o codice fiscale", "indirizzo", "CAP", "comune",
                              "provincia"}));
        p = emittenteCompleto();
        // Text made only of blanks counts as missing, so the check looks at the trimmed text and
        // not just at whether the optional is set.
        p.comune = QStringLiteral("   ");
        QCOMPARE(p.datiEmittenteMancanti(), QStringList{"comune"});
    }

    // Only the forfettario regime gets RF19; the other two share RF01.
    void sellerBlock_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("regime");
        QTest::newRow("forfettario") << int(TipoSoggetto::forfettario) << "RF19";
        QTest::newRow("ordinario") << int(TipoSoggetto::ordinario) << "RF01";
        QTest::newRow("societa") << int(TipoSoggetto::societa) << "RF01";
    }
    void sellerBlock()
    {
        QFETCH(int, tipo);
        QFETCH(QString, regime);
        ProfiloFiscale p = emittenteCompleto();
        p.tipo = TipoSoggetto(tipo);
        // Dereferencing is allowed here because the complete issuer has no missing items, which is
        // the condition for toCedente() to return a map.
        const ValueMap c = *p.toCedente();
        // A blank VAT number leaves out the "piva" key altogether instead of writing null, unlike
        // the stored form of the profile.
        QCOMPARE(c.keys(), (QStringList{"codiceFiscale", "denominazione", "regimeFiscale", "indirizzo", "cap", "comune",
                                        "provincia", "nazione"}));
        QCOMPARE(c.value(u"codiceFiscale"), Value("RSSMRA80A01F205X"));
        QCOMPARE(c.value(u"denominazione"), Value("Studio Rossi"));
        QCOMPARE(c.value(u"regimeFiscale"), Value(regime));
        // The province is trimmed and put in capitals, " mi " giving "MI"; name and tax code are
        // only trimmed.
        QCOMPARE(c.value(u"provincia"), Value("MI"));
        QCOMPARE(c.value(u"nazione"), Value("IT"));
        p.pIva = QStringLiteral(" 01234567890 ");
        // Once there is a VAT number, its key comes before the tax code, so position matters as
        // well as presence.
        QCOMPARE(p.toCedente()->keys().first(), QStringLiteral("piva"));
        QCOMPARE(p.toCedente()->value(u"piva"), Value("01234567890"));
    }

    // Pension-scheme choices of the profile screens, with the built-in rates.
    void schemeChoices()
    {
        const RatesConfig& c = RatesConfig::builtIn();
        const QList<VoceCassa> voci = vociCassa(c);
        QCOMPARE(voci.size(), 4);
        QCOMPARE(voci[0].chiave, QStringLiteral("separata"));
        QCOMPARE(voci[0].etichetta, QStringLiteral("INPS Gestione Separata"));
        // A fund's entry comes after the INPS schemes, and its key is "prof:" followed by the fund
        // id.
        QCOMPARE(voci[3].chiave, QStringLiteral("prof:enpam"));
        QCOMPARE(voci[3].etichetta, CassaProfessionale::enpam().nome);
        QCOMPARE(voci[3].cassaProfessionaleId, std::optional<QString>(QStringLiteral("enpam")));

        // The id is trimmed and lower-cased before the lookup, so " ENPAM " finds the entry of
        // "enpam".
        QCOMPARE(voceCassaCorrente(c, CassaInps::cassaProfessionale, QStringLiteral(" ENPAM ")).chiave,
                 QStringLiteral("prof:enpam"));
        QCOMPARE(voceCassaCorrente(c, CassaInps::artigiani, std::nullopt).chiave, QStringLiteral("artigiani"));
        // The built-in rates do not know this fund, so the choice falls back to the first entry,
        // as it does when no fund id is given.
        QCOMPARE(voceCassaCorrente(c, CassaInps::cassaProfessionale, QStringLiteral("inarcassa")).chiave,
                 QStringLiteral("separata"));
        QCOMPARE(voceCassaCorrente(c, CassaInps::cassaProfessionale, std::nullopt).chiave, QStringLiteral("separata"));
    }

    // The limit counts the whole label and is inclusive. "Contributi previdenziali" has 24
    // characters, so it fits 24 but not 20, where plain "Contributi" takes its place; "Contributi
    // ENPAM" has 16 and fits both.
    void contributionsLabel_data()
    {
        QTest::addColumn<int>("cassa");
        QTest::addColumn<QString>("fondo");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("enpam") << int(CassaInps::cassaProfessionale) << "enpam" << 24 << "Contributi ENPAM";
        QTest::newRow("dashboard width") << int(CassaInps::cassaProfessionale) << "enpam" << 20 << "Contributi ENPAM";
        QTest::newRow("too long") << int(CassaInps::cassaProfessionale) << "enpam" << 10 << "Contributi";
        QTest::newRow("unknown fund") << int(CassaInps::cassaProfessionale) << "xyz" << 24
                                      << "Contributi previdenziali";
        QTest::newRow("unknown fund narrow") << int(CassaInps::cassaProfessionale) << "xyz" << 20 << "Contributi";
        QTest::newRow("artigiani") << int(CassaInps::artigiani) << "" << 24 << "Contributi INPS";
    }
    void contributionsLabel()
    {
        QFETCH(int, cassa);
        QFETCH(QString, fondo);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(etichettaContributi(RatesConfig::builtIn(), CassaInps(cassa), fondo, max), expected);
    }

    void shortNameSeparators()
    {
        // This is a copy of the built-in rates, so the funds added below do not reach the other
        // tests.
        RatesConfig c = RatesConfig::builtIn();
        CassaProfessionale f;
        // The short name ends at the comma. "Contributi Cassa Forense" has 24 characters, so the
        // default limit, used in the check below, must not fall under 24.
        f.nome = QStringLiteral("Cassa Forense, avvocati");
        c.casseProfessionali.insert(QStringLiteral("forense"), f);
        // The bracket is the first character, and cutting there would leave an empty name. The
        // uncut label is 32 characters long, so its check passes a limit of 40.
        f.nome = QStringLiteral("(Inarcassa) ingegneri");
        c.casseProfessionali.insert(QStringLiteral("inarcassa"), f);
        QCOMPARE(etichettaContributi(c, CassaInps::cassaProfessionale, QStringLiteral("forense")),
                 QStringLiteral("Contributi Cassa Forense"));
        // A separator at the very start does not cut the name away.
        QCOMPARE(etichettaContributi(c, CassaInps::cassaProfessionale, QStringLiteral("inarcassa"), 40),
                 QStringLiteral("Contributi (Inarcassa) ingegneri"));
    }

    void fundNotes()
    {
        const CassaProfessionale& enpam = CassaProfessionale::enpam();
        QCOMPARE(notaCassaProfessionale(enpam),
                 QStringLiteral("ENPAM — Quota B (medici e odontoiatri): 19,5% sul reddito fino a 150.000 €, 1% "
                                "sull'eccedenza. Sotto scegli l'aliquota che ti spetta. Nel forfettario la base è "
                                "il reddito del coefficiente, lo stesso che dichiari alla cassa (rigo LM34): resta "
                                "una stima, il conto definitivo lo fa la cassa."));
        // This fund has no list of rates, only a full and a reduced one, so the note points to the
        // coverage switch where the previous one points to the rate choice. A minimum adds its own
        // sentence.
        CassaProfessionale f;
        f.nome = QStringLiteral("Nuova");
        f.aliquotaPiena = 0.2607;
        f.aliquotaRidotta = 0.24;
        f.minimo = 5446.77;
        QCOMPARE(notaCassaProfessionale(f),
                 QStringLiteral("Nuova: 26,07% sul reddito. L'aliquota ridotta (24%) si attiva con l'interruttore "
                                "\"Pensionato o altra copertura\" qui sotto. Contributo minimo 5.446,77 €. Nel "
                                "forfettario la base è il reddito del coefficiente, lo stesso che dichiari alla "
                                "cassa (rigo LM34): resta una stima, il conto definitivo lo fa la cassa."));
        // Decimals appear only when needed, with a comma: 0.195 gives "19,5%" and 0.01 gives "1%".
        QCOMPARE(percentualeNota(0.195), QStringLiteral("19,5%"));
        QCOMPARE(percentualeNota(0.01), QStringLiteral("1%"));
    }

    void allowanceNotes()
    {
        const CassaProfessionale& enpam = CassaProfessionale::enpam();
        // Without a birth date the age bracket is unknown, so the note quotes both allowances and
        // says that the lower one is used.
        QCOMPARE(notaFranchigiaCassa(enpam, std::nullopt),
                 QStringLiteral("Serve per la franchigia già coperta dal contributo fisso di iscrizione: 5.446,77 € "
                                "sotto i 40 anni, 10.059,28 € sopra. Senza data uso la più bassa (5.446,77 €), che è "
                                "la stima più prudente."));
        // Exactly 40 already belongs to the upper bracket: 1986 to 2026 gives 40 and the 10.059,28
        // € allowance. The fixed day keeps the age from moving with the clock.
        QCOMPARE(notaFranchigiaCassa(enpam, QDate(1986, 1, 1), QDate(2026, 3, 1)),
                 QStringLiteral("Hai 40 anni, quindi dai 40 anni in su: i primi 10.059,28 € di reddito non "
                                "producono contributo, perché già coperti dal contributo fisso di iscrizione. Sotto "
                                "quella soglia non versi nulla."));
        QVERIFY(notaFranchigiaCassa(enpam, QDate(1990, 1, 1), QDate(2026, 3, 1))
                    .startsWith(QStringLiteral("Hai 36 anni, quindi sotto i 40 anni: i primi 5.446,77 €")));
    }

    void rateOptions()
    {
        const std::optional<CassaProfessionale> enpam = CassaProfessionale::enpam();
        QCOMPARE(vociAliquota(enpam).size(), 3);
        QVERIFY(vociAliquota(std::nullopt).isEmpty());
        CassaProfessionale una = *enpam;
        // With a single rate there is nothing to choose, so there are no options and no current
        // rate, even when an id is stored.
        una.aliquote = {enpam->aliquote.first()};
        QVERIFY(vociAliquota(una).isEmpty());
        QVERIFY(!aliquotaCorrente(una, QStringLiteral("intera"), false));

        QCOMPARE(aliquotaCorrente(enpam, QStringLiteral(" meta "), false), std::optional<QString>("meta"));
        // An id the fund does not list falls back on the coverage flag: true selects "meta", false
        // selects "intera". A listed id, as in the line above, wins over the flag.
        QCOMPARE(aliquotaCorrente(enpam, QStringLiteral("xyz"), true), std::optional<QString>("meta"));
        QCOMPARE(aliquotaCorrente(enpam, QStringLiteral("xyz"), false), std::optional<QString>("intera"));
        QCOMPARE(aliquotaCorrente(enpam, std::nullopt, false), std::optional<QString>("intera"));
    }
};

// This main creates no application object, so code under test must not need an event loop or
// QCoreApplication.
QTEST_APPLESS_MAIN(TestProfiloFiscale)
#include "test_profilo_fiscale.moc"
