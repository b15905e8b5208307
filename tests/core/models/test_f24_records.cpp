/*
 * Checks how tax form and saving records are read from stored maps, written back and interpreted.
 * Maps go in through `fromMap` or `fromDoc`, which must tolerate missing, null or wrongly typed
 * values, and come out through `toMap`, whose keys are compared as ordered lists. Other slots
 * check what is derived from the fields: the category and label of a tax line, the days left, the
 * overdue state and the destination of a saving. A date that cannot be read becomes a shared
 * placeholder plus a flag, and the date rules depend on that flag. The time zone is set once
 * before the tests, since dates are built in local time.
 */
#include "core/models/data_ignota.h"
#include "core/models/f24_pagamento.h"
#include "core/models/f24_result.h"
#include "core/models/versamento.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Takes a plain literal and decodes it as UTF-8; section and amount may be left out when a test
// does not look at them.
TributoF24 tributo(const char* codice, std::optional<QString> sezione = std::nullopt, double importo = 0)
{
    TributoF24 t;
    t.codice = QString::fromUtf8(codice);
    t.sezione = std::move(sezione);
    t.importo = importo;
    return t;
}

} // namespace

class TestF24Records : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once before the others, so every date below is built in the same
    // zone.
    void initTestCase()
    {
        // Day counts must hold across the change to summer time.
        qputenv("TZ", "Europe/Rome");
        // The C library reads `TZ` again only on this call, so it must follow the change of the
        // variable.
        tzset();
    }

    void category_data()
    {
        QTest::addColumn<QString>("codice");
        QTest::addColumn<std::optional<QString>>("sezione");
        QTest::addColumn<QString>("categoria");
        const std::optional<QString> nessuna;
        // Without a section the code alone decides: the 60xx codes here are VAT, 1792 is a tax,
        // and a code of letters or an empty one counts as a contribution.
        QTest::newRow("VAT code") << "6099" << nessuna << "iva";
        QTest::newRow("tax code") << "1792" << nessuna << "imposta";
        QTest::newRow("letters") << "CXX" << nessuna << "inps";
        QTest::newRow("empty code") << "" << nessuna << "inps";
        // A dash says nothing about the kind of tax, so the section has to decide; letters or an
        // empty code with no section would give "inps".
        QTest::newRow("hand-entered line") << "—" << std::optional<QString>("Erario") << "imposta";
        // From here the section competes with the code. A section naming contributions, VAT or a
        // tax wins, as with 6001 under "Imposta di bollo", which is not VAT.
        QTest::newRow("INPS section wins over a VAT code")
            << "6099" << std::optional<QString>("Sezione INPS") << "inps";
        QTest::newRow("pension section") << "1790" << std::optional<QString>("Altri enti previdenziali") << "inps";
        QTest::newRow("VAT section") << "1792" << std::optional<QString>("IVA") << "iva";
        QTest::newRow("tax section") << "6001" << std::optional<QString>("Imposta di bollo") << "imposta";
        QTest::newRow("code with blanks") << " 6031 " << nessuna << "iva";
        // "Erario" is too general to decide: VAT and other taxes both appear there, so the code
        // keeps the last word, whatever the case of the section name.
        QTest::newRow("VAT code printed in the Erario section") << "6011" << std::optional<QString>("ERARIO") << "iva";
        QTest::newRow("tax code printed in the Erario section")
            << "4001" << std::optional<QString>("Erario") << "imposta";
        QTest::newRow("IRAP advance in the Regioni section")
            << "3812" << std::optional<QString>("Regioni") << "imposta";
    }

    void category()
    {
        QFETCH(QString, codice);
        QFETCH(std::optional<QString>, sezione);
        QFETCH(QString, categoria);
        TributoF24 t;
        t.codice = codice;
        t.sezione = sezione;
        QCOMPARE(t.categoria(), categoria);
    }

    void outOfCalendar_data()
    {
        QTest::addColumn<QString>("codice");
        QTest::addColumn<std::optional<QString>>("sezione");
        QTest::addColumn<std::optional<QString>>("etichetta");
        const std::optional<QString> nessuna;
        // A label is expected for lines recognised by code even when no section was read.
        QTest::newRow("chamber fee") << "3850" << nessuna << std::optional<QString>("diritto camerale");
        QTest::newRow("3801") << "3801" << nessuna << std::optional<QString>("addizionale regionale IRPEF");
        QTest::newRow("3805") << "3805" << nessuna << std::optional<QString>("addizionale regionale IRPEF");
        QTest::newRow("3844") << "3844" << nessuna << std::optional<QString>("addizionale comunale IRPEF");
        QTest::newRow("IMU code") << "3918" << nessuna << std::optional<QString>("IMU");
        // For a code with no label of its own the section serves as fallback and gives the generic
        // label.
        QTest::newRow("IMU section") << "1234" << std::optional<QString>("IMU e altri tributi locali")
                                     << std::optional<QString>("tributo locale");
        QTest::newRow("regions") << "9999" << std::optional<QString>("Regioni")
                                 << std::optional<QString>("tributo locale");
        QTest::newRow("income tax") << "1790" << std::optional<QString>("Erario") << nessuna;
        // IRAP codes also stand in the "Regioni" section, so they must be excluded before the
        // section fallback, or they would get the label of the 9999 row above.
        QTest::newRow("IRAP balance") << "3800" << std::optional<QString>("Regioni") << nessuna;
        QTest::newRow("IRAP second advance") << "3813" << std::optional<QString>("Regioni") << nessuna;
    }

    void outOfCalendar()
    {
        QFETCH(QString, codice);
        QFETCH(std::optional<QString>, sezione);
        QFETCH(std::optional<QString>, etichetta);
        TributoF24 t;
        t.codice = codice;
        t.sezione = sezione;
        QCOMPARE(t.etichettaFuoriCalendario(), etichetta);
    }

    void lineReadAndWritten()
    {
        // Code and year arrive as numbers and must become text. An explicit null, as for
        // `sezione`, and a missing key, as for `descrizione`, both read as no value.
        const TributoF24 t = TributoF24::fromMap(
            {{"codice", 1790}, {"anno", 2025}, {"sezione", nullptr}, {"importo", 12}});
        QCOMPARE(t.codice, QStringLiteral("1790"));
        QCOMPARE(t.anno, std::optional<QString>("2025"));
        QVERIFY(!t.sezione);
        QVERIFY(!t.descrizione);
        QCOMPARE(t.importo, 12.0);
        QCOMPARE(TributoF24::fromMap({}).codice, QString());
        const ValueMap m = t.toMap();
        // The list comparison fixes the key order too. Absent fields are still written, as null,
        // so the set of keys stays the same for each line.
        QCOMPARE(m.keys(), (QStringList{"codice", "descrizione", "sezione", "anno", "importo"}));
        QVERIFY(m.value(u"sezione").isNull());
        QCOMPARE(TributoF24::fromMap(m), t);
    }

    void formRead()
    {
        // The text entry among the lines is skipped without losing its neighbours: two of the
        // three entries remain, in their order.
        const ValueMap doc{{"data", "2026-03-16T10:00:00"},
                           {"totale", 300},
                           {"tributi", ValueList{Value(ValueMap{{"codice", "1790"}, {"importo", 200.5}}), Value("x"),
                                                 Value(ValueMap{{"codice", "1791"}, {"importo", 99.5}})}},
                           {"filePath", "users/u/f24/f24_1.pdf"}};
        const F24Pagamento f = F24Pagamento::fromDoc("abc", doc);
        QCOMPARE(f.id, QStringLiteral("abc"));
        QCOMPARE(f.data, QDateTime(QDate(2026, 3, 16), QTime(10, 0)));
        QVERIFY(f.dataNota);
        QCOMPARE(f.totale, 300.0);
        QCOMPARE(f.tributi.size(), 2);
        QVERIFY(f.pagato); // no `pagato` key
        QCOMPARE(f.filePath, std::optional<QString>("users/u/f24/f24_1.pdf"));
        QCOMPARE(f.descrizione(), QStringLiteral("1790 · 1791"));

        // An unpaid form without a date gets the placeholder, which lies in 1970. Without the
        // `dataNota` check it would look long overdue, so `scadutoAl` must answer false.
        const F24Pagamento vuoto = F24Pagamento::fromDoc("v", {{"pagato", false}});
        QVERIFY(!vuoto.pagato);
        QVERIFY(vuoto.tributi.isEmpty());
        QCOMPARE(vuoto.descrizione(), QStringLiteral("F24"));
        QCOMPARE(vuoto.data, F24Pagamento::dataIgnota());
        QCOMPARE(F24Pagamento::dataIgnota(), dataIgnota());
        QVERIFY(!vuoto.dataNota);
        QVERIFY(!vuoto.scadutoAl(QDate(2026, 3, 1)));
        QVERIFY(!vuoto.filePath);

        // Null and the text "false" both leave the form paid, like a missing key; a boolean false
        // makes it unpaid.
        QVERIFY(F24Pagamento::fromDoc("n", {{"pagato", nullptr}}).pagato);
        QVERIFY(F24Pagamento::fromDoc("s", {{"pagato", "false"}}).pagato);
        // The fallback "F24" is for a form without lines. One line with an empty code gives an
        // empty description instead.
        QCOMPARE(F24Pagamento::fromDoc("c", {{"tributi", ValueList{Value(ValueMap{{"codice", ""}})}}}).descrizione(),
                 QString());
    }

    void formWritten()
    {
        F24Pagamento f;
        f.data = QDateTime(QDate(2026, 6, 30), QTime(0, 0));
        f.totale = 150;
        f.tributi = {tributo("1792", QStringLiteral("Erario"), 150)};
        f.pagato = false;
        // An unpaid form repeats its date as `scadenza`. `createdAt` holds a marker for the
        // server's time rather than a local clock value, and no `filePath` key appears while the
        // path is unset.
        ValueMap m = f.toMap();
        QCOMPARE(m.keys(), (QStringList{"data", "totale", "tributi", "pagato", "scadenza", "createdAt"}));
        QCOMPARE(m.value(u"scadenza"), m.value(u"data"));
        QVERIFY(m.value(u"createdAt").isServerTime());
        QCOMPARE(F24Pagamento::fromDoc("x", m).tributi, f.tributi);

        // Once paid, the form has no deadline left, so `scadenza` must read as null.
        f.pagato = true;
        f.filePath = QStringLiteral("users/u/f24/f24_2.png");
        m = f.toMap();
        QVERIFY(m.value(u"scadenza").isNull());
        QCOMPARE(m.value(u"filePath").toString(), *f.filePath);
    }

    void overdueAndDaysLeft()
    {
        F24Pagamento f;
        f.pagato = false;
        // From 1 March to this moment only 743.5 hours pass, because the clock skips one in
        // between. Dividing by 24 and truncating would give 30, so the count must go by calendar
        // dates.
        f.data = QDateTime(QDate(2026, 4, 1), QTime(0, 30)); // after the change to summer time
        QCOMPARE(f.giorniAllaScadenza(QDate(2026, 3, 1)), 31);
        QCOMPARE(f.giorniAllaScadenza(QDate(2026, 4, 2)), -1);
        // The due day itself is still in time; the form is overdue from the next day, and only
        // while unpaid.
        QVERIFY(!f.scadutoAl(QDate(2026, 4, 1)));
        QVERIFY(f.scadutoAl(QDate(2026, 4, 2)));
        f.pagato = true;
        QVERIFY(!f.scadutoAl(QDate(2026, 4, 2)));
    }

    void reading()
    {
        // A total of 0 is treated as not read and replaced by the sum of the lines, 100 + 50; the
        // bare number 3 is not a line and is dropped. A date without a time becomes midnight.
        const F24Result somma = F24Result::fromMap(
            {{"totale", 0},
             {"tributi", ValueList{Value(ValueMap{{"importo", 100}}), Value(ValueMap{{"importo", 50}}), Value(3)}},
             {"dataVersamento", "2026-03-16"}});
        QCOMPARE(somma.tributi.size(), 2);
        QCOMPARE(somma.totale, std::optional<double>(150));
        QCOMPARE(somma.dataVersamento, std::optional<QDateTime>(QDateTime(QDate(2026, 3, 16), QTime(0, 0))));

        // With no lines there is nothing to sum, so the total stays absent instead of becoming 0,
        // and a date in words is dropped.
        const F24Result nulla = F24Result::fromMap({{"dataVersamento", "16 marzo"}});
        QVERIFY(nulla.tributi.isEmpty());
        QVERIFY(!nulla.totale);
        QVERIFY(!nulla.dataVersamento);
        // A total that was read wins even when the lines disagree: 80.5 stays, although they add
        // up to 100.
        QCOMPARE(
            F24Result::fromMap({{"totale", 80.5}, {"tributi", ValueList{Value(ValueMap{{"importo", 100}})}}}).totale,
            std::optional<double>(80.5));
    }

    void saving_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("letta");
        // The enum travels as an int, so it needs no meta type of its own.
        QTest::addColumn<int>("destinazione");
        QTest::newRow("imposte") << std::optional<QString>("imposte") << true << int(DestinazioneVersamento::imposte);
        QTest::newRow("contributi") << std::optional<QString>("contributi") << true
                                    << int(DestinazioneVersamento::contributi);
        QTest::newRow("generico") << std::optional<QString>("generico") << true
                                  << int(DestinazioneVersamento::generico);
        // Stored names match by exact case, so "Imposte" is not recognised. The 0 in this row and
        // the next is a filler, since `saving` ignores it when `letta` is false.
        QTest::newRow("unknown") << std::optional<QString>("Imposte") << false << 0;
        QTest::newRow("missing") << std::optional<QString>() << false << 0;
    }

    void saving()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, letta);
        QFETCH(int, destinazione);
        // A minute before the year ends, so that an error in converting to or from local time
        // would move the saving into another hour or even another year.
        ValueMap doc{{"importo", 250},
                     {"data", RestTimestamp::fromDateTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59)))}};
        if (stored)
            doc.insert("destinazione", *stored);
        const Versamento v = Versamento::fromDoc("s1", doc);
        QCOMPARE(v.id, std::optional<QString>("s1"));
        QCOMPARE(v.importo, 250.0);
        QCOMPARE(v.data, QDateTime(QDate(2026, 12, 31), QTime(23, 59)));
        QVERIFY(v.dataNota);
        // An unrecognised destination stays empty in the field; `destinazioneEffettiva` supplies
        // the generic one, so callers need not handle the gap.
        QCOMPARE(v.destinazione.has_value(), letta);
        if (letta)
            QCOMPARE(int(*v.destinazione), destinazione);
        else
            QCOMPARE(v.destinazioneEffettiva(), DestinazioneVersamento::generico);
    }

    void savingWithoutDateIsDateless()
    {
        // A missing date and an unreadable one must end the same way: placeholder plus cleared
        // flag, with the saving itself kept.
        for (const ValueMap& doc : {ValueMap{{"importo", 10}}, ValueMap{{"importo", 10}, {"data", "ieri"}}}) {
            const Versamento v = Versamento::fromDoc("s", doc);
            QVERIFY(!v.dataNota);
            QCOMPARE(v.data, dataIgnota());
            QCOMPARE(v.data.date().year(), 1970);
        }
        // An amount stored as text reads as 0 instead of raising an error.
        QCOMPARE(Versamento::fromDoc("s", {{"importo", "tanti"}}).importo, 0.0);
    }

    void savingWritten()
    {
        Versamento v;
        v.importo = 100;
        v.data = QDateTime(QDate(2026, 5, 4), QTime(9, 0));
        // The note is set but empty, and the destination is the generic one. Neither is written,
        // and nothing is lost, because a missing destination is taken as generic again when it is
        // read.
        v.nota = QString();
        v.destinazione = DestinazioneVersamento::generico;
        ValueMap m = v.toMap();
        QCOMPARE(m.keys(), (QStringList{"importo", "data", "creatoIl"}));
        QVERIFY(m.value(u"creatoIl").isServerTime());
        v.nota = QStringLiteral("da parte");
        v.destinazione = DestinazioneVersamento::contributi;
        m = v.toMap();
        QCOMPARE(m.value(u"nota").toString(), *v.nota);
        QCOMPARE(m.value(u"destinazione").toString(), QStringLiteral("contributi"));
        // Reading the written map back must restore date and destination, which ties `toMap` to
        // the names that `fromDoc` accepts.
        const Versamento letto = Versamento::fromDoc("x", m);
        QCOMPARE(letto.data, v.data);
        QCOMPARE(letto.destinazione, v.destinazione);
        QCOMPARE(DestinazioneVersamentoX::etichetta(DestinazioneVersamento::generico),
                 QStringLiteral("Non lo so / entrambe"));
        QCOMPARE(DestinazioneVersamentoX::etichetta(DestinazioneVersamento::imposte), QStringLiteral("Imposte"));
    }
};

QTEST_APPLESS_MAIN(TestF24Records)
#include "test_f24_records.moc"
