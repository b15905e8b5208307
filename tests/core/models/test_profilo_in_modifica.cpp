/*
 * Checks the editable state behind two screens, the welcome wizard (benvenuto) and the profile
 * page (profilo). The tests set fields or call the choosing methods, then ask which blocks and
 * switches are visible, which notes and titles are shown, and what profile costruisci() yields.
 * Visibility depends on the screen, the regime, the pension scheme and, for funds, on whether the
 * rates know the fund. The state may hold values that the current regime does not use; they are
 * filtered when the profile is built, not when they are entered.
 */
#include "core/models/profilo_in_modifica.h"
#include "core/models/voce_cassa.h"

#include <QTest>

using Modulo = ProfiloInModifica::Modulo;
// With these declarations the tables can hold the enums themselves, and QFETCH returns them
// without casts.
Q_DECLARE_METATYPE(TipoSoggetto)
Q_DECLARE_METATYPE(CassaInps)
Q_DECLARE_METATYPE(Modulo)
Q_DECLARE_METATYPE(PeriodicitaIva)

namespace {

// A reference to the shared built-in rates, so the fund, group and scheme lookups in these tests
// use the same data.
const RatesConfig& rates()
{
    return RatesConfig::builtIn();
}

// The built-in rates know one fund, with rate options and a youth allowance.
ProfiloInModifica conFondo(Modulo m, const QString& fondo)
{
    // The fields are set directly and not through scegliCassa(), which would look the choice up in
    // the rates and clear the chosen rate.
    ProfiloInModifica s(m);
    s.cassa = CassaInps::cassaProfessionale;
    s.fondoId = fondo;
    return s;
}

} // namespace

class TestProfiloInModifica : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A letter in the expected text means the block is shown, and a missing letter means it must
    // be hidden. Each row therefore checks all six blocks: "SI" also demands that a company has no
    // pension, flat rate, ordinary or invoice name block.
    void blocksFollowTheRegime_data()
    {
        QTest::addColumn<TipoSoggetto>("tipo");
        QTest::addColumn<QString>("attesi"); // F flat rate, S company, C pension, I VAT, O ordinary, N invoice name
        QTest::newRow("forfettario") << TipoSoggetto::forfettario << "FCN";
        QTest::newRow("ordinario") << TipoSoggetto::ordinario << "CION";
        QTest::newRow("societa") << TipoSoggetto::societa << "SI";
    }

    void blocksFollowTheRegime()
    {
        QFETCH(TipoSoggetto, tipo);
        QFETCH(QString, attesi);
        ProfiloInModifica s;
        s.tipo = tipo;
        QCOMPARE(s.bloccoForfettario(), attesi.contains(u'F'));
        QCOMPARE(s.bloccoSocieta(), attesi.contains(u'S'));
        QCOMPARE(s.bloccoCassa(), attesi.contains(u'C'));
        QCOMPARE(s.bloccoIva(), attesi.contains(u'I'));
        QCOMPARE(s.bloccoOrdinario(), attesi.contains(u'O'));
        QCOMPARE(s.bloccoNomeFattura(), attesi.contains(u'N'));
    }

    // The wizard row has the same regime and period as the first profile row, yet shows none of
    // the four parts. On the profile page a monthly period removes only the VAT option, and a
    // company loses only the other income block.
    void profileOnlyParts_data()
    {
        QTest::addColumn<Modulo>("modulo");
        QTest::addColumn<TipoSoggetto>("tipo");
        QTest::addColumn<PeriodicitaIva>("periodo");
        QTest::addColumn<QString>("attesi"); // R other income, O VAT option, N VAT note, P VAT number field
        const auto t = PeriodicitaIva::trimestrale;
        QTest::newRow("wizard, ordinary") << Modulo::benvenuto << TipoSoggetto::ordinario << t << "";
        QTest::newRow("profile, ordinary quarterly") << Modulo::profilo << TipoSoggetto::ordinario << t << "RONP";
        QTest::newRow("profile, ordinary monthly")
            << Modulo::profilo << TipoSoggetto::ordinario << PeriodicitaIva::mensile << "RNP";
        QTest::newRow("profile, company") << Modulo::profilo << TipoSoggetto::societa << t << "ONP";
    }

    void profileOnlyParts()
    {
        QFETCH(Modulo, modulo);
        QFETCH(TipoSoggetto, tipo);
        QFETCH(PeriodicitaIva, periodo);
        QFETCH(QString, attesi);
        ProfiloInModifica s(modulo);
        s.tipo = tipo;
        s.periodicita = periodo;
        QCOMPARE(s.bloccoAltriRedditi(), attesi.contains(u'R'));
        QCOMPARE(s.interruttoreOpzione(), attesi.contains(u'O'));
        QCOMPARE(s.notaIva(), attesi.contains(u'N'));
        QCOMPARE(s.campoPartitaIva(), attesi.contains(u'P'));
    }

    // On the profile page, a known fund with rate options replaces the coverage switch with a rate
    // choice and asks for the birth date. In the wizard the same fund keeps the plain switch.
    // Artisans and traders get the 35% reduction instead.
    void pensionSwitches_data()
    {
        QTest::addColumn<Modulo>("modulo");
        QTest::addColumn<CassaInps>("cassa");
        QTest::addColumn<QString>("fondo");
        QTest::addColumn<QString>("attesi"); // T coverage switch, R 35% reduction, A rate choice, D birth date
        QTest::addColumn<QString>("titolo");
        const QString t24 = QStringLiteral("Pensionato o altra copertura (24%)");
        const QString tRid = QStringLiteral("Pensionato o altra copertura (aliquota ridotta)");
        QTest::newRow("wizard, separate scheme") << Modulo::benvenuto << CassaInps::gestioneSeparata << ""
                                                 << "T" << t24;
        QTest::newRow("wizard, known fund") << Modulo::benvenuto << CassaInps::cassaProfessionale << "enpam"
                                            << "T" << tRid;
        // A fund the rates do not know is treated like the separate scheme, so the title returns
        // to the 24% wording.
        QTest::newRow("wizard, unknown fund") << Modulo::benvenuto << CassaInps::cassaProfessionale << "ignota"
                                              << "T" << t24;
        QTest::newRow("wizard, artisans") << Modulo::benvenuto << CassaInps::artigiani << ""
                                          << "R" << t24;
        QTest::newRow("profile, separate scheme") << Modulo::profilo << CassaInps::gestioneSeparata << ""
                                                  << "T" << t24;
        QTest::newRow("profile, fund with rates") << Modulo::profilo << CassaInps::cassaProfessionale << "enpam"
                                                  << "AD" << tRid;
        QTest::newRow("profile, unknown fund") << Modulo::profilo << CassaInps::cassaProfessionale << "ignota"
                                               << "T" << t24;
        QTest::newRow("profile, traders") << Modulo::profilo << CassaInps::commercianti << ""
                                          << "R" << t24;
    }

    void pensionSwitches()
    {
        QFETCH(Modulo, modulo);
        QFETCH(CassaInps, cassa);
        QFETCH(QString, fondo);
        QFETCH(QString, attesi);
        QFETCH(QString, titolo);
        ProfiloInModifica s(modulo);
        s.cassa = cassa;
        // Rows without a fund leave fondoId unset, which is not the same as an id holding empty
        // text.
        if (!fondo.isEmpty())
            s.fondoId = fondo;
        QCOMPARE(s.interruttoreTutela(rates()), attesi.contains(u'T'));
        QCOMPARE(s.interruttoreRiduzione(rates()), attesi.contains(u'R'));
        QCOMPARE(s.sceltaAliquota(rates()), attesi.contains(u'A'));
        QCOMPARE(s.dataNascitaRichiesta(rates()), attesi.contains(u'D'));
        QCOMPARE(s.titoloTutela(rates()), titolo);
    }

    void choosingARateSetsTheCoverage()
    {
        ProfiloInModifica s = conFondo(Modulo::profilo, QStringLiteral("enpam"));
        const auto fondo = s.fondo(rates());
        QVERIFY(fondo);
        // Picking a rate also sets the coverage flag from daRichiedere, so the two cannot disagree
        // after a choice.
        for (const AliquotaCassa& a : fondo->aliquote) {
            s.scegliAliquota(fondo, a.id);
            QCOMPARE(*s.aliquotaId, a.id);
            QCOMPARE(s.altraTutela, a.daRichiedere);
        }
        // An id that the fund does not list turns the coverage flag off.
        s.scegliAliquota(fondo, QStringLiteral("nessuna"));
        QVERIFY(!s.altraTutela);
        // A new scheme drops the fund's rate.
        s.scegliCassa(rates(), QStringLiteral("artigiani"));
        QCOMPARE(s.cassa, CassaInps::artigiani);
        QVERIFY(!s.fondoId && !s.aliquotaId);
        // An unknown key selects the first entry of the list and does not leave the previous
        // scheme in place.
        s.scegliCassa(rates(), QStringLiteral("sconosciuta"));
        QCOMPARE(s.cassa, vociCassa(rates()).first().cassa);
    }

    void aProfessionSetsItsGroupAndCaption()
    {
        ProfiloInModifica s(Modulo::benvenuto);
        // The regime is moved to ordinario so that the check below can tell whether choosing a
        // profession touches it. The old rate id has to disappear, because it belonged to the
        // earlier fund.
        s.tipo = TipoSoggetto::ordinario;
        s.aliquotaId = QStringLiteral("vecchia");
        const AtecoVoce medico{QStringLiteral("Medico"),
                               QStringLiteral("86.21.00"),
                               QStringLiteral("professionisti"),
                               CassaInps::cassaProfessionale,
                               {},
                               QStringLiteral("enpam")};
        s.scegliVoce(medico);
        QCOMPARE(s.tipo, TipoSoggetto::ordinario); // untouched
        QCOMPARE(s.coeffKey, QStringLiteral("professionisti"));
        QCOMPARE(*s.fondoId, QStringLiteral("enpam"));
        QVERIFY(!s.aliquotaId);
        QCOMPARE(*s.codiceAteco, QStringLiteral("86.21.00"));
        QCOMPARE(*s.testoImpostato(), QStringLiteral("Impostato per \"Medico · ATECO 86.21.00\""));
        // The wizard shows only code and coefficient, 0.78 written as 78%; the profile page adds
        // the name of the fund or scheme.
        QCOMPARE(s.sottotitoloVoce(medico, rates()), QStringLiteral("ATECO 86.21.00 · coeff. 78%"));
        QCOMPARE(ProfiloInModifica(Modulo::profilo).sottotitoloVoce(medico, rates()),
                 QStringLiteral("ATECO 86.21.00 · coeff. 78% · ") +
                     rates().cassaProfessionale(QStringLiteral("enpam"))->nome);
        // An unknown group shows 0% and is no error. The scheme decides the last part: the copy
        // still carries the fund id, but with artigiani the subtitle ends in "Artigiani".
        AtecoVoce ignota = medico;
        ignota.coeffKey = QStringLiteral("sconosciuto");
        ignota.cassa = CassaInps::artigiani;
        QCOMPARE(ProfiloInModifica(Modulo::profilo).sottotitoloVoce(ignota, rates()),
                 QStringLiteral("ATECO 86.21.00 · coeff. 0% · Artigiani"));
    }

    // The wording differs by screen in more than the final sentence: the wizard texts use straight
    // apostrophes, the profile texts typographic ones. Making them uniform would break these exact
    // comparisons.
    void notesAsEachScreenWordsThem()
    {
        const ProfiloInModifica benvenuto(Modulo::benvenuto);
        const ProfiloInModifica profilo(Modulo::profilo);
        QCOMPARE(benvenuto.notaOrdinario(), QStringLiteral("Regime ordinario: stimo IRPEF a scaglioni + addizionali + "
                                                           "contributi sull'utile. L'IVA è a parte."));
        QCOMPARE(profilo.notaOrdinario(), QStringLiteral("Regime ordinario: stimo IRPEF a scaglioni + addizionali + "
                                                         "contributi sull’utile. L’IVA è a parte. Inserisci ricavi e "
                                                         "costi nel Salvadanaio."));
        QCOMPARE(benvenuto.notaSocieta(),
                 QStringLiteral("Le società di capitali non vanno in forfettario: Brivana stima "
                                "IRES 24% + IRAP ~3,9% sull'utile."));
        QCOMPARE(profilo.notaSocieta(), QStringLiteral("Le società di capitali non vanno in forfettario: Brivana stima "
                                                       "IRES 24% + IRAP ~3,9% sull’utile. Inserisci ricavi e costi nel "
                                                       "Salvadanaio."));
    }

    void buildingKeepsOnlyWhatTheRegimeUses()
    {
        ProfiloInModifica s = conFondo(Modulo::profilo, QStringLiteral("enpam"));
        s.tipo = TipoSoggetto::forfettario;
        s.aliquotaId = QStringLiteral("ridotta");
        s.formaSocietaria = QStringLiteral("SNC");
        s.periodicita = PeriodicitaIva::trimestrale;
        s.perOpzione = true;
        // Italian number text: the currency sign is skipped, the dot groups thousands and the
        // comma starts the decimals, so this reads as 52000.5.
        s.altriRedditi = QStringLiteral("€ 52.000,50");
        s.ragioneSociale = QStringLiteral("  ");
        s.pIva = QStringLiteral(" 12345678903 ");
        s.provincia = QStringLiteral("mi");
        // The coefficient comes from the caller, since the state itself holds only the group key.
        // With the flat rate, the fund and its rate are kept, while company form, VAT period,
        // quarterly option and other income are left out.
        ProfiloFiscale p = s.costruisci(0.78);
        QCOMPARE(p.coefficiente, 0.78);
        QCOMPARE(*p.cassaProfessionaleId, QStringLiteral("enpam"));
        QCOMPARE(*p.aliquotaCassaId, QStringLiteral("ridotta"));
        QVERIFY(!p.formaSocietaria && !p.periodicitaIva && !p.ivaTrimestralePerOpzione);
        QCOMPARE(p.altriRedditi, 0.0);
        QVERIFY(!p.ragioneSociale);
        QCOMPARE(*p.pIva, QStringLiteral("12345678903"));
        QCOMPARE(*p.provincia, QStringLiteral("mi")); // trimmed only

        // The build above did not alter the state, so a change of regime brings back the income
        // and VAT period entered earlier. The new scheme is not a fund, so both fund ids are now
        // left out.
        s.tipo = TipoSoggetto::ordinario;
        s.cassa = CassaInps::gestioneSeparata;
        p = s.costruisci(0.78);
        QVERIFY(!p.cassaProfessionaleId && !p.aliquotaCassaId);
        QCOMPARE(p.altriRedditi, 52000.5);
        QCOMPARE(*p.periodicitaIva, PeriodicitaIva::trimestrale);
        QVERIFY(p.ivaTrimestralePerOpzione);
        s.tipo = TipoSoggetto::societa;
        // The company profile is a temporary, so p still holds the ordinary one for the round trip
        // that follows.
        QCOMPARE(*s.costruisci(0.78).formaSocietaria, QStringLiteral("SNC"));

        // Loading and building again gives the same profile.
        QCOMPARE(ProfiloInModifica::da(p).costruisci(p.coefficiente), p);
        QVERIFY(s.coefficiente(rates()).has_value());
        // An unknown group gives no coefficient here, whereas sottotitoloVoce() shows it as 0%, so
        // callers must test the result before they build.
        s.coeffKey = QStringLiteral("sconosciuto");
        QVERIFY(!s.coefficiente(rates()));
    }

    void missingItemsAndMalformedIdentifiers()
    {
        ProfiloInModifica s;
        QCOMPARE(s.mancanti(), (QStringList{"ragione sociale o nome", "partita IVA o codice fiscale", "indirizzo",
                                            "CAP", "comune", "provincia"}));
        s.codiceFiscale = QStringLiteral("RSSMRA80A01H501U");
        QVERIFY(!s.mancanti().contains(QStringLiteral("partita IVA o codice fiscale")));
        // A VAT number that is not filled in is no format error: absence is reported by
        // mancanti(), malformed text by erroreIdentificativi().
        QVERIFY(!s.erroreIdentificativi());
        // The last digit is a check digit. For 1234567890 the odd places add up to 25 and the
        // doubled even places, less 9 when above 9, to 22; 47 needs 3 to reach 50, so an ending of
        // 1 is wrong and 3 is right.
        s.pIva = QStringLiteral("12345678901");
        QVERIFY(s.erroreIdentificativi()->contains(QStringLiteral("Partita IVA non valida")));
        // The VAT number is made valid first, so that the message can only be about the tax code,
        // which has 8 characters instead of 16.
        s.pIva = QStringLiteral("12345678903");
        s.codiceFiscale = QStringLiteral("RSSMRA80");
        QVERIFY(s.erroreIdentificativi()->startsWith(QStringLiteral("Codice fiscale non valido")));
    }
};

QTEST_APPLESS_MAIN(TestProfiloInModifica)
#include "test_profilo_in_modifica.moc"
