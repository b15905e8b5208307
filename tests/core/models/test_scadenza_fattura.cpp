// Invoices seen from the payment side: the instalment walk, amounts paid,
// settled and partly paid, days and states against a given today, the
// partial-payment records and the detail map.
#include "core/estratto_cliente.h"
#include "core/euro_format.h"
#include "core/fatture/dettaglio_fattura.h"
#include "core/messaggi_pagamento.h"
#include "core/models/acconto.h"
#include "core/models/data_ignota.h"
#include "core/models/map_read.h"
#include "core/models/record_type_error.h"
#include "core/models/scadenza_fattura.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

namespace {

// The today handed to giorni, stato and the statement; with the real clock the expected days would
// drift. Seen from here, the first instalment of recordConRate is nine days past and the other two
// are still ahead.
const QDate kOggiScad(2026, 3, 10);

// A timestamp at 09:00 local time, far enough from midnight that the calendar day is the same in
// UTC under the one or two hours of offset set in initTestCase.
Value quandoScad(int anno, int mese, int giorno)
{
    return RestTimestamp::fromDateTime(QDateTime(QDate(anno, mese, giorno), QTime(9, 0)));
}

ValueMap accontoScad(const Value& data, double importo)
{
    return ValueMap{{"data", data}, {"importo", importo}};
}

// The payments fall on 1, 2, 3 February 2026 and so on, in the order given, so no two share a
// date. More than 28 amounts would run past the end of the month and give invalid dates.
ValueList accontiDaImporti(const QList<double>& importi)
{
    ValueList out;
    int giorno = 1;
    for (double x : importi)
        out.append(accontoScad(quandoScad(2026, 2, giorno++), x));
    return out;
}

// An issued document to Gamma srl (VAT 01234567890 unless given): an invoice, or a credit note
// whose `fatturaCollegata` names `collegata` with the date `dataCollegata` (none when invalid).
ValueMap documentoGamma(const QString& tipo, const QString& numero, const QDate& giorno, double totale,
                        const QString& collegata = {}, const QDate& dataCollegata = {},
                        const QString& piva = QStringLiteral("01234567890"))
{
    ValueMap payload;
    // The payload holds the day as ISO text, while the record around it has a date-time at 10:00
    // UTC. Both name the same local day, so it does not matter to the tests which one a reader
    // takes.
    payload.append(QStringLiteral("data"), giorno.toString(Qt::ISODate));
    payload.append(QStringLiteral("cessionario"), ValueMap{{"denominazione", "Gamma srl"}, {"piva", piva}});
    // One instalment for the whole total, 30 days after the document: 20 January gives 19
    // February. It is a plain QDateTime at UTC midnight, not a RestTimestamp, so readers must take
    // that form too.
    const ValueList rate{
        ValueMap{{"scadenza", QDateTime(giorno.addDays(30), QTime(0, 0), QTimeZone::utc())}, {"importo", totale}}};
    payload.append(QStringLiteral("pagamento"), ValueMap{{"modalita", "MP05"}, {"rate", rate}});
    // An invoice passes no collegata and gets no fatturaCollegata key at all, rather than an empty
    // one.
    if (!collegata.isEmpty()) {
        ValueMap c{{"numero", collegata}};
        if (dataCollegata.isValid())
            c.append(QStringLiteral("data"), dataCollegata.toString(Qt::ISODate));
        payload.append(QStringLiteral("fatturaCollegata"), c);
    }
    return ValueMap{{"numero", numero},           {"data", QDateTime(giorno, QTime(10, 0), QTimeZone::utc())},
                    {"clienteNome", "Gamma srl"}, {"totale", totale},
                    {"tipoDocumento", tipo},      {"payload", payload}};
}

// Three instalments of 100 on 1 March, 1 April and 1 May, stored out of order.
ValueMap recordConRate(const ValueList& acconti)
{
    // May is stored first: a walk that trusted the stored order would report 1 May for an invoice
    // with nothing paid, where the tests expect 1 March.
    const ValueList rate{ValueMap{{"scadenza", quandoScad(2026, 5, 1)}, {"importo", 100}},
                         ValueMap{{"scadenza", quandoScad(2026, 3, 1)}, {"importo", 100}},
                         ValueMap{{"scadenza", quandoScad(2026, 4, 1)}, {"importo", 100}}};
    return ValueMap{{"numero", "7"},
                    {"data", quandoScad(2026, 2, 1)},
                    {"clienteNome", "Beta srl"},
                    {"totale", 300},
                    {"tipoDocumento", "TD01"},
                    {"payload", ValueMap{{"pagamento", ValueMap{{"modalita", "MP05"}, {"rate", rate}}}}},
                    {"acconti", acconti}};
}

// An invoice of 100 due `giorni` days after kOggiScad.
ValueMap recordInScadenza(int giorni, const ValueList& acconti = {})
{
    // The due moment is 18:00, so the day count has to come from the calendar date: 10 March plus
    // 7 gives 17 March at 18:00, which must still count as 7 days.
    const QDate d = kOggiScad.addDays(giorni);
    const ValueList rate{ValueMap{{"scadenza", QDateTime(d, QTime(18, 0))}, {"importo", 100}}};
    return ValueMap{{"numero", "1"},
                    {"data", quandoScad(2026, 1, 5)},
                    {"totale", 100},
                    {"payload", ValueMap{{"pagamento", ValueMap{{"rate", rate}}}}},
                    {"acconti", acconti}};
}

// Every field the payment side reads, for the issued reader or the register's.
ValueMap recordCompletoScad(bool registro)
{
    // The payments are stored latest first, and their fields are in a different order from one to
    // the other, so the plain record is not already in a tidy layout before the variants disturb
    // it.
    const ValueList acconti{ValueMap{{"data", quandoScad(2026, 3, 2)}, {"importo", 40}, {"nota", "bonifico"}},
                            ValueMap{{"importo", 10}, {"data", quandoScad(2026, 2, 20)}}};
    // The dates come in two forms, timestamps and the ISO text of dataPagamento, and numero has
    // blanks around it, so one record goes through several reading paths.
    ValueMap m{{"numero", " 41 "},
               {"data", quandoScad(2026, 2, 1)},
               {"imponibile", 100},
               {"pagata", false},
               {"riaperta", true},
               {"dataPagamento", "2026-03-04"},
               {"sdiStatus", "consegnata"},
               {"acconti", acconti},
               {"contropartePiva", "01234567890"},
               {"centroCostoId", "cc1"}};
    // The register keeps flat fields: importo, iva and one scadenza. The issued form has totale,
    // imposta and instalments inside the payload. The figures agree, 100 + 22 = 122, and so do the
    // two instalments, 61 + 61.
    if (registro) {
        m.append(QStringLiteral("controparteNome"), "Delta spa");
        m.append(QStringLiteral("importo"), 122);
        m.append(QStringLiteral("iva"), 22);
        m.append(QStringLiteral("scadenza"), quandoScad(2026, 4, 1));
        m.append(QStringLiteral("emessa"), true);
        return m;
    }
    // The instalments are out of order as well. The payments, 40 + 10 = 50, do not cover the first
    // 61, so the due date read from this form is 1 March, while the register form above gives 1
    // April.
    const ValueList rate{ValueMap{{"importo", 61}, {"scadenza", quandoScad(2026, 4, 1)}},
                         ValueMap{{"scadenza", quandoScad(2026, 3, 1)}, {"importo", 61}}};
    m.append(QStringLiteral("clienteNome"), "Delta spa");
    m.append(QStringLiteral("totale"), 122);
    m.append(QStringLiteral("imposta"), 22);
    m.append(QStringLiteral("tipoDocumento"), "TD01");
    m.append(QStringLiteral("payload"), ValueMap{{"pagamento", ValueMap{{"modalita", "MP05"}, {"rate", rate}}}});
    return m;
}

// The same record stored another way: "inverso" lists every map's fields backwards,
// "ripetuti" repeats each field after itself with a value of another kind (the first
// one counts), "affollato" puts twenty unrelated fields before the others,
// "condivisi" names the fields with the process's shared texts, as a decoded reply does.
QString nomeScad(const QString& nome, const QString& come)
{
    // Uses contains() because the combined variant "condivisi ripetuti" must share the names too.
    return come.contains(u"condivisi") ? ValueKeys::intern(nome.toStdString()) : nome;
}

// Rebuilds a value from the inside out. Lists keep the order of their elements, since that order
// is content, and scalars come back as they are; the variant acts on maps, at every depth.
Value varianteScad(const Value& v, const QString& come)
{
    if (v.isList()) {
        ValueList out;
        for (const Value& e : v.toList())
            out.append(varianteScad(e, come));
        return out;
    }
    if (!v.isMap())
        return v;
    const ValueMap& m = v.toMap();
    ValueMap out;
    // The padding goes in at each map level, ahead of the real fields. Its names begin with
    // "extra" so that normaleScad can take it out again; renaming it here means changing the test
    // there.
    if (come == u"affollato") {
        for (int i = 0; i < 20; ++i)
            out.append(QStringLiteral("extra%1").arg(i), i);
    }
    // The "inverso" index runs from the last entry to the first: with three entries, i = 0 reads
    // entry 2. append is what lets the next block add a second entry under a name that is already
    // there.
    for (qsizetype i = 0; i < m.size(); ++i) {
        const ValueMap::Entry& e = m.at(come == u"inverso" ? m.size() - 1 - i : i);
        out.append(nomeScad(e.first, come), varianteScad(e.second, come));
    }
    // This second pass starts once the real fields are all in, so the real entry is the first
    // under its name. The repeat has another kind, an empty list for a text and a text for
    // anything else, so a reader that took the later entry would fail or show a different value.
    if (come.contains(u"ripetuti")) {
        for (const ValueMap::Entry& e : m)
            out.append(nomeScad(e.first, come),
                       e.second.isString() ? Value(ValueList{}) : Value(QStringLiteral("ripetuto")));
    }
    return out;
}

// A map's fields by name, the first of each kept, at every depth: what a reader can see of it.
Value normaleScad(const Value& v)
{
    // List elements are normalised but not sorted: a change in their order is a real difference
    // and must still show.
    if (v.isList()) {
        ValueList out;
        for (const Value& e : v.toList())
            out.append(normaleScad(e));
        return out;
    }
    if (!v.isMap())
        return v;
    QStringList chiavi;
    for (const ValueMap::Entry& e : v.toMap()) {
        // Passing over names already seen drops the repeats, and the prefix test drops the
        // padding. With the sort below, the five variants of one payload come down to the same
        // value.
        if (!chiavi.contains(e.first) && !e.first.startsWith(u"extra"))
            chiavi.append(e.first);
    }
    chiavi.sort();
    ValueMap out;
    // Each name in chiavi came from this same map, so find has an entry to return. With repeats it
    // must be the first one, the real field.
    for (const QString& k : chiavi)
        out.append(k, normaleScad(*v.toMap().find(k)));
    return out;
}

// Every field of an item, in one text a failed comparison shows.
QString descrizioneScad(const ScadenzaFattura& s)
{
    // A field missing from this text is not covered by the layout test: a member added to
    // ScadenzaFattura has to be added here as well, or the variants will not check it.
    ValueList acconti;
    for (const Acconto& a : s.acconti())
        acconti.append(ValueList{a.data.toDateTime(), a.importo, MapRead::orNull(a.nota)});
    // The payload alone goes through normaleScad, since it can still carry the order, repeats and
    // padding of the stored map, while the other fields have been read out into values of their
    // own.
    const ValueMap m{{"id", s.id()},
                     {"fonte", int(s.fonte)},
                     {"numero", MapRead::orNull(s.numero())},
                     {"controparte", s.controparte()},
                     {"data", s.data.toDateTime()},
                     {"scadenza", s.scadenza.toDateTime()},
                     {"totale", s.totale},
                     {"imponibile", s.imponibile},
                     {"imposta", s.imposta},
                     {"pagata", s.pagata},
                     {"dataPagamento", s.dataPagamento ? Value(*s.dataPagamento) : Value()},
                     {"tipoDocumento", s.tipoDocumento()},
                     {"sdiStatus", MapRead::orNull(s.sdiStatus())},
                     {"payload", s.payload() ? normaleScad(*s.payload()) : Value()},
                     {"inArchivio", s.inArchivio},
                     {"acconti", acconti},
                     {"contropartePiva", MapRead::orNull(s.contropartePiva())},
                     {"has", ValueList{s.hasScadenza, s.hasTotale, s.hasData}},
                     {"riaperta", s.riaperta},
                     {"storno", s.stornoNoteCredito}};
    return Value(m).textForm();
}

// The flag must be the one given to recordCompletoScad, since each reader looks for its own field
// names: importo and iva in the register, totale and imposta in an issued record.
ScadenzaFattura leggiScad(bool registro, const ValueMap& r)
{
    return registro ? ScadenzaFattura::fromEmessaImportata("x", r) : ScadenzaFattura::fromEmessaRaw("x", r);
}

} // namespace

// Feeds hand-built records to ScadenzaFattura and follows the result into the client statement,
// the detail map and the reminder text. Dates are checked as local days, so initTestCase has to
// run before the rest; Qt Test calls it once, ahead of the other slots. After that no slot changes
// anything another one reads.
class TestScadenzaFattura : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Read where the users are: local dates move between two offsets in a year.
        // Italy's rule written out, so no zone file of the machine's is needed.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // tzset makes the C library take up the new TZ at once instead of a zone it may already
        // hold. The rule changes the clock on the last Sundays of March and October, which in 2026
        // are the 29th and the 25th used in the rows below.
        tzset();
    }

    // offset is in seconds east of UTC, and giorno is the local day, which can be ahead of the UTC
    // one: 23:30 UTC on 15 January is 00:30 on the 16th at 3600, and 22:30 UTC on 15 July is 00:30
    // on the 16th at 7200.
    void datesKeepTheirInstantAndLocalDay_data()
    {
        QTest::addColumn<QDateTime>("istante");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QDate>("giorno");
        QTest::newRow("winter") << QDateTime(QDate(2026, 1, 15), QTime(23, 30), QTimeZone::utc()) << 3600
                                << QDate(2026, 1, 16);
        QTest::newRow("summer") << QDateTime(QDate(2026, 7, 15), QTime(22, 30), QTimeZone::utc()) << 7200
                                << QDate(2026, 7, 16);
        // 01:00 UTC is the very moment of the change, so the first instant of summer time must
        // already read 7200.
        QTest::newRow("the hour summer time starts")
            << QDateTime(QDate(2026, 3, 29), QTime(1, 0), QTimeZone::utc()) << 7200 << QDate(2026, 3, 29);
        // This row and the next are one minute apart, yet the local clock goes back between them:
        // 00:59 UTC is 02:59 at 7200, and 01:00 UTC is 02:00 at 3600. The hour from two to three
        // happens twice that night, so a date kept as local time alone would lose which one was
        // meant.
        QTest::newRow("just before it ends")
            << QDateTime(QDate(2026, 10, 25), QTime(0, 59), QTimeZone::utc()) << 7200 << QDate(2026, 10, 25);
        QTest::newRow("the hour it ends")
            << QDateTime(QDate(2026, 10, 25), QTime(1, 0), QTimeZone::utc()) << 3600 << QDate(2026, 10, 25);
        QTest::newRow("a year before") << QDateTime(QDate(2025, 1, 15), QTime(23, 30), QTimeZone::utc()) << 3600
                                       << QDate(2025, 1, 16);
    }
    void datesKeepTheirInstantAndLocalDay()
    {
        QFETCH(QDateTime, istante);
        QFETCH(int, offset);
        QFETCH(QDate, giorno);
        // The invoice date, a partial payment's and the instalment's, each read from a stored timestamp.
        const Value quando = RestTimestamp::fromDateTime(istante);
        const ValueMap r{{"numero", "1"},
                         {"data", quando},
                         {"totale", 100},
                         {"payload",
                          ValueMap{{"pagamento",
                                    ValueMap{{"rate", ValueList{ValueMap{{"scadenza", quando}, {"importo", 100}}}}}}}},
                         {"acconti", ValueList{accontoScad(quando, 10)}}};
        const ScadenzaFattura s = ScadenzaFattura::fromEmessaRaw("d", r);
        // Instant, offset and day are checked one by one, because a date with the wrong offset can
        // still name the right instant, and one with the wrong instant can still fall on the right
        // day.
        for (const QDateTime& letta : {QDateTime(s.data), QDateTime(s.scadenza), QDateTime(s.acconti().at(0).data)}) {
            QCOMPARE(letta.toMSecsSinceEpoch(), istante.toMSecsSinceEpoch());
            QCOMPARE(letta.offsetFromUtc(), offset);
            QCOMPARE(letta.date(), giorno);
        }
    }

    // The payments are added up and laid over the instalments in date order, 100 each, and the
    // first one not covered is due. With 150 paid, March is covered and April only half, so April
    // is the answer.
    void instalmentWalk_data()
    {
        QTest::addColumn<QList<double>>("acconti");
        QTest::addColumn<QDate>("attesa");
        QTest::newRow("nothing paid") << QList<double>{} << QDate(2026, 3, 1);
        QTest::newRow("first covered") << QList<double>{100} << QDate(2026, 4, 1);
        QTest::newRow("150 paid") << QList<double>{100, 50} << QDate(2026, 4, 1);
        // 99.99 leaves a whole cent of the first instalment open, more than the half cent that is
        // forgiven, so March stays due.
        QTest::newRow("just short of the first") << QList<double>{99.99} << QDate(2026, 3, 1);
        // The sum lacks 0.004 of the full 300. There is no instalment after May to move on to, so
        // the date stays there, as it does in the next row with everything paid.
        QTest::newRow("299.996 within half a cent") << QList<double>{200, 99.996} << QDate(2026, 5, 1);
        QTest::newRow("all paid stays on the last") << QList<double>{300} << QDate(2026, 5, 1);
    }
    void instalmentWalk()
    {
        QFETCH(QList<double>, acconti);
        QFETCH(QDate, attesa);
        const ScadenzaFattura s = ScadenzaFattura::fromEmessaRaw("e1", recordConRate(accontiDaImporti(acconti)));
        QVERIFY(s.hasScadenza);
        QCOMPARE(s.scadenza.date(), attesa);
    }

    void instalmentsThatDoNotCount()
    {
        // A zero first instalment is due whatever was paid; an unreadable date drops an instalment.
        const ValueList rate{ValueMap{{"scadenza", quandoScad(2026, 3, 1)}, {"importo", 0}},
                             ValueMap{{"scadenza", "31/12/2025"}, {"importo", 50}},
                             ValueMap{{"scadenza", QDateTime(QDate(2026, 6, 1), QTime(0, 0)).toMSecsSinceEpoch()},
                                      {"importo", 100}},
                             "non una rata"};
        // The list above also holds a bare text in place of an instalment. It must be passed over
        // without an exception, unlike a rate value that is not a list at all, which
        // valuesOfTheWrongKindRefuseTheRecord expects to throw.
        ValueMap r{{"data", quandoScad(2026, 2, 1)},
                   {"totale", 100},
                   {"payload", ValueMap{{"pagamento", ValueMap{{"rate", rate}}}}},
                   {"acconti", accontiDaImporti({100})}};
        // The 100 paid does not carry the walk past the zero instalment to 1 June.
        QCOMPARE(ScadenzaFattura::fromEmessaRaw("a", r).scadenza.date(), QDate(2026, 3, 1));
        r.insert("payload", ValueMap{{"pagamento", ValueMap{{"rate", ValueList{rate.at(1), rate.at(2)}}}}});
        // Milliseconds are a date; the Italian text is not.
        QCOMPARE(ScadenzaFattura::fromEmessaRaw("a", r).scadenza.date(), QDate(2026, 6, 1));
        r.insert("payload", ValueMap{{"pagamento", ValueMap{{"rate", ValueList{rate.at(1)}}}}});
        const ScadenzaFattura senza = ScadenzaFattura::fromEmessaRaw("a", r);
        // With no usable instalment left, scadenza takes the invoice date; hasScadenza tells
        // callers that it is not a due date.
        QVERIFY(!senza.hasScadenza);
        QCOMPARE(senza.scadenza, senza.data);
    }

    // Each row starts from a record due in 3 days, which would read inArrivo when complete, and
    // spoils one fact. A result of futura therefore comes from the missing fact and not from the
    // date.
    void missingFactsGiveUnknownDays_data()
    {
        QTest::addColumn<ValueMap>("record");
        QTest::addColumn<bool>("hasScadenza");
        QTest::addColumn<bool>("hasTotale");
        QTest::addColumn<bool>("hasData");
        ValueMap senzaPayload = recordInScadenza(3);
        senzaPayload.remove(u"payload");
        QTest::newRow("no payload") << senzaPayload << false << true << true;
        // A payment block that is a text counts as having no instalments and only clears
        // hasScadenza. A text one level further down, in rate, refuses the whole record.
        ValueMap pagamentoTesto = recordInScadenza(3);
        pagamentoTesto.insert("payload", ValueMap{{"pagamento", "bonifico"}});
        QTest::newRow("payment not a map") << pagamentoTesto << false << true << true;
        ValueMap senzaTotale = recordInScadenza(3);
        senzaTotale.remove(u"totale");
        QTest::newRow("no total") << senzaTotale << true << false << true;
        // The date is replaced by an unreadable text, not removed. It must clear hasData without
        // an exception, whereas a text in totale throws.
        ValueMap senzaData = recordInScadenza(3);
        senzaData.insert("data", "ieri");
        QTest::newRow("unreadable date") << senzaData << true << true << false;
    }
    void missingFactsGiveUnknownDays()
    {
        QFETCH(ValueMap, record);
        QFETCH(bool, hasScadenza);
        QFETCH(bool, hasTotale);
        QFETCH(bool, hasData);
        const ScadenzaFattura s = ScadenzaFattura::fromEmessaRaw("x", record);
        QCOMPARE(s.hasScadenza, hasScadenza);
        QCOMPARE(s.hasTotale, hasTotale);
        QCOMPARE(s.hasData, hasData);
        // 9999 is the answer when the due date, the total or the invoice date is missing, even if
        // the other two are known. The state is then futura, so an incomplete record does not show
        // up as overdue.
        QCOMPARE(s.giorni(kOggiScad), 9999);
        QCOMPARE(s.stato(kOggiScad), StatoScadenza::futura);
        // data still holds a date when the stored one was unreadable, and eDataIgnota is how a
        // caller recognises it.
        if (!hasData)
            QVERIFY(eDataIgnota(s.data));
        // A missing total is not a total of zero: the zero in amountsPaid counts as settled, this
        // must not.
        if (!hasTotale)
            QVERIFY(!s.saldata());
    }

    // The rows also fix which state wins: settled over thirty days late, overdue over partly paid,
    // and partly paid over due soon. Seven days is the last distance that reads inArrivo; eight is
    // futura.
    void daysAndStates_data()
    {
        QTest::addColumn<int>("giorni");
        QTest::addColumn<QList<double>>("acconti");
        QTest::addColumn<StatoScadenza>("stato");
        QTest::newRow("in 7 days") << 7 << QList<double>{} << StatoScadenza::inArrivo;
        QTest::newRow("in 8 days") << 8 << QList<double>{} << StatoScadenza::futura;
        QTest::newRow("today") << 0 << QList<double>{} << StatoScadenza::oggi;
        QTest::newRow("yesterday") << -1 << QList<double>{} << StatoScadenza::scaduta;
        QTest::newRow("overdue though partly paid") << -1 << QList<double>{40} << StatoScadenza::scaduta;
        QTest::newRow("partly paid due tomorrow") << 1 << QList<double>{40} << StatoScadenza::parziale;
        // 60 + 39.996 = 99.996, which is 0.004 short of 100 and within the half cent that is
        // forgiven.
        QTest::newRow("99.996 of 100 settles") << -30 << QList<double>{60, 39.996} << StatoScadenza::pagata;
    }
    void daysAndStates()
    {
        QFETCH(int, giorni);
        QFETCH(QList<double>, acconti);
        QFETCH(StatoScadenza, stato);
        // Acconti stored after the due date would move it: the record has one instalment only.
        const ScadenzaFattura s = ScadenzaFattura::fromEmessaRaw("x",
                                                                 recordInScadenza(giorni, accontiDaImporti(acconti)));
        // The count is -30 for the settled row too: payment changes the state, not the distance
        // from the due date.
        QCOMPARE(s.giorni(kOggiScad), giorni);
        QCOMPARE(s.stato(kOggiScad), stato);
    }

    // Fixes the number behind each state, from 0 for pagata to 6 for stornata. A state inserted
    // before the end would shift those after it and fail here, so a new one has to go last.
    void stateOrderIsKept()
    {
        const QList<StatoScadenza> ordine{StatoScadenza::pagata,  StatoScadenza::parziale, StatoScadenza::scaduta,
                                          StatoScadenza::oggi,    StatoScadenza::inArrivo, StatoScadenza::futura,
                                          StatoScadenza::stornata};
        for (int i = 0; i < ordine.size(); ++i)
            QCOMPARE(int(ordine.at(i)), i);
    }

    void amountsPaid_data()
    {
        QTest::addColumn<double>("totale");
        QTest::addColumn<bool>("pagata");
        QTest::addColumn<bool>("riaperta");
        QTest::addColumn<QList<double>>("acconti");
        QTest::addColumn<bool>("saldata");
        QTest::addColumn<double>("residuo");
        QTest::addColumn<bool>("parziale");
        QTest::newRow("open") << 100.0 << false << false << QList<double>{} << false << 100.0 << false;
        QTest::newRow("partly") << 100.0 << false << false << QList<double>{60} << false << 40.0 << true;
        QTest::newRow("within tolerance")
            << 100.0 << false << false << QList<double>{60, 39.996} << true << 0.0 << false;
        // A cent is still owed, more than the half cent forgiven, so the invoice is open and
        // counts as partly paid.
        QTest::newRow("just outside") << 100.0 << false << false << QList<double>{99.99} << false << 100.0 - 99.99
                                      << true;
        QTest::newRow("marked paid") << 100.0 << true << false << QList<double>{} << true << 0.0 << false;
        // Reopening makes saldata false although pagata stays true, while residuo is still 0. The
        // two answers follow different rules, so neither can be worked out from the other.
        QTest::newRow("paid and reopened") << 100.0 << true << true << QList<double>{} << false << 0.0 << false;
        // 150 on a total of 100 settles it, and residuo stops at 0 instead of going to -50.
        QTest::newRow("overpaid") << 100.0 << false << false << QList<double>{150} << true << 0.0 << false;
        QTest::newRow("zero total") << 0.0 << false << false << QList<double>{} << true << 0.0 << false;
    }
    void amountsPaid()
    {
        QFETCH(double, totale);
        QFETCH(bool, pagata);
        QFETCH(bool, riaperta);
        QFETCH(QList<double>, acconti);
        // Due in 20 days, so lateness plays no part in these rows; the inserts below replace the
        // total of 100 and add the two flags.
        ValueMap r = recordInScadenza(20, accontiDaImporti(acconti));
        r.insert("totale", totale);
        r.insert("pagata", pagata);
        r.insert("riaperta", riaperta);
        const ScadenzaFattura s = ScadenzaFattura::fromEmessaRaw("x", r);
        QTEST(s.saldata(), "saldata");
        QFETCH(double, residuo);
        // Compared with an absolute margin: 100 - 99.99 is not exact in binary, and the relative
        // comparison QCOMPARE makes on doubles leaves no room where 0 is expected.
        QVERIFY(qAbs(s.residuo() - residuo) < 1e-9);
        QTEST(s.parziale(), "parziale");
    }

    void registerEntries()
    {
        // One register row is read by two readers. numero is stored as a number here and must come
        // out as the text "12".
        const ValueMap voce{{"numero", 12},    {"data", quandoScad(2026, 2, 3)},
                            {"importo", -122}, {"imponibile", -100},
                            {"iva", -22},      {"emessa", true}};
        const ScadenzaFattura nota = ScadenzaFattura::fromEmessaImportata("r1", voce);
        QCOMPARE(*nota.numero(), QStringLiteral("12"));
        // The row has neither a name nor a document type, so both are filled in: Cliente and TD01
        // here, Fornitore from fromPassiva below.
        QCOMPARE(nota.controparte(), QStringLiteral("Cliente"));
        QCOMPARE(nota.tipoDocumento(), QStringLiteral("TD01"));
        QVERIFY(nota.inArchivio);
        QVERIFY(!nota.payload());
        QVERIFY(nota.saldata()); // a negative amount is a credit note: nothing to collect
        QVERIFY(!nota.hasScadenza);
        const ScadenzaFattura passiva = ScadenzaFattura::fromPassiva("r2", voce);
        QCOMPARE(passiva.fonte, FonteScadenza::passiva);
        QCOMPARE(passiva.controparte(), QStringLiteral("Fornitore"));
        // The flag follows the reader and not a stored field: the row has no daPagare and says
        // emessa true in both cases.
        QCOMPARE(passiva.toDettaglioMap().value(u"daPagare").toBool(), true);
        QCOMPARE(nota.toDettaglioMap().value(u"daPagare").toBool(), false);
        ValueMap conScadenza = voce;
        // The due date in the register is a flat field, not an instalment, and ISO text is a
        // readable form of it.
        conScadenza.insert("scadenza", "2026-04-30");
        QCOMPARE(ScadenzaFattura::fromPassiva("r3", conScadenza).scadenza.date(), QDate(2026, 4, 30));
    }

    // The type is matched exactly as stored, so " td04", with its blank and lower case, stays in
    // the list. The payment mode is matched without regard to case but with its blanks: STORNATO
    // is left out, "stornato " is listed.
    void fromEmessaLeavesOutCreditNotesAndReversed_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("modalita");
        QTest::addColumn<bool>("elencata");
        QTest::newRow("invoice") << "TD01"
                                 << "MP05" << true;
        QTest::newRow("credit note") << "TD04"
                                     << "MP05" << false;
        QTest::newRow("credit note as stored only") << " td04"
                                                    << "MP05" << true;
        QTest::newRow("reversed") << "TD01"
                                  << "Stornato" << false;
        QTest::newRow("reversed in capitals") << "TD01"
                                              << "STORNATO" << false;
        QTest::newRow("reversed with a space") << "TD01"
                                               << "stornato " << true;
        QTest::newRow("a longer word") << "TD01"
                                       << "stornatoo" << true;
        // Lower-cased, the dotted capital I is two characters: no match, and no fault.
        QTest::newRow("non-Latin capital") << "TD01" << QStringLiteral("STORNAT\u0130") << true;
    }
    void fromEmessaLeavesOutCreditNotesAndReversed()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, modalita);
        const ValueMap r{{"numero", "3"},
                         {"data", quandoScad(2026, 1, 2)},
                         {"totale", 50},
                         {"tipoDocumento", tipo},
                         {"payload", ValueMap{{"pagamento", ValueMap{{"modalita", modalita}}}}}};
        QTEST(ScadenzaFattura::fromEmessa("e", r).has_value(), "elencata");
        // fromEmessaRaw reads the records that fromEmessa leaves out, and keeps the type as
        // written. The tests below depend on this to obtain their credit notes.
        QCOMPARE(ScadenzaFattura::fromEmessaRaw("e", r).tipoDocumento(), tipo);
    }

    // An invoice of 1.517,45 with 505,82 collected, due on 19 February, and a credit note to the same client.
    void creditNoteLowersWhatIsOwed_data()
    {
        QTest::addColumn<double>("nota");
        QTest::addColumn<QString>("collegata");
        QTest::addColumn<QDate>("dataCollegata");
        QTest::addColumn<QString>("pivaNota");
        QTest::addColumn<double>("daIncassare");
        QTest::addColumn<int>("scadute");
        QTest::addColumn<bool>("saldata");
        // 1517.45 - 505.82 = 1011.63 is open, and a linked note of 150 brings it to 861.63. The
        // link works when number, date and client agree, so the last three rows each break one of
        // them and must stay at 1011.63.
        const QDate fattura(2026, 1, 20);
        QTest::newRow("no credit note") << 0.0 << "" << QDate() << "01234567890" << 1011.63 << 1 << false;
        QTest::newRow("linked 150") << 150.0 << "12" << fattura << "01234567890" << 861.63 << 1 << false;
        // Number 12 is given with blanks around it and without a date: it must match after
        // trimming, and the missing date must not stop the link.
        QTest::newRow("linked by number alone") << 150.0 << " 12 " << QDate() << "01234567890" << 861.63 << 1 << false;
        // The note is larger than the 1011.63 still open. The amount to collect stops at 0 instead
        // of going to -505.82, and the invoice is no longer counted as overdue.
        QTest::newRow("reversed in full") << 1517.45 << "12" << fattura << "01234567890" << 0.0 << 0 << true;
        QTest::newRow("another invoice's number") << 150.0 << "13" << fattura << "01234567890" << 1011.63 << 1 << false;
        QTest::newRow("same number, another date")
            << 150.0 << "12" << QDate(2025, 1, 20) << "01234567890" << 1011.63 << 1 << false;
        QTest::newRow("same number, another client")
            << 150.0 << "12" << fattura << "09876543210" << 1011.63 << 1 << false;
    }
    void creditNoteLowersWhatIsOwed()
    {
        QFETCH(double, nota);
        QFETCH(QString, collegata);
        QFETCH(QDate, dataCollegata);
        QFETCH(QString, pivaNota);
        QFETCH(double, daIncassare);
        ValueMap r = documentoGamma("TD01", "12", QDate(2026, 1, 20), 1517.45);
        r.append(QStringLiteral("acconti"), accontiDaImporti({505.82}));
        // fromEmessa returns an optional. It has a value here because the document is a TD01 whose
        // payment mode is MP05, so the dereference holds; a TD04 would be left out.
        QList<ScadenzaFattura> fatture{*ScadenzaFattura::fromEmessa("f12", r)};
        QList<ScadenzaFattura> note;
        // An amount of 0 means no credit note: the list stays empty, and applicaNoteCredito must
        // then leave the invoice as it was.
        if (nota > 0)
            note << ScadenzaFattura::fromEmessaRaw("n1", documentoGamma("TD04", "1", QDate(2026, 2, 2), nota, collegata,
                                                                        dataCollegata, pivaNota));
        // Has to come before the statement: it changes the invoices in place, and calcola reads
        // the lowered amounts from the same list.
        ScadenzaFattura::applicaNoteCredito(fatture, note);

        const EstrattoCliente e = EstrattoCliente::calcola(fatture, QStringLiteral("01234567890"), std::nullopt,
                                                           kOggiScad);
        QVERIFY2(qAbs(e.daIncassare - daIncassare) < 0.005, qPrintable(QString::number(e.daIncassare, 'f', 2)));
        // The collected sum stays 505.82 in every row: a credit note lowers what is owed but is
        // not money received.
        QVERIFY(qAbs(e.incassato - 505.82) < 0.005);
        QTEST(e.scadute, "scadute");
        const ScadenzaFattura& f = fatture.first();
        QTEST(f.saldata(), "saldata");
        // Settled here only by the credit note: reversed, never collected.
        QCOMPARE(f.stato(kOggiScad) == StatoScadenza::stornata, f.saldata());
        QCOMPARE(f.stornata(), f.saldata());
        // The detail's residual is the statement's.
        QVERIFY2(qAbs(DettaglioFattura(f.toDettaglioMap()).residuo() - daIncassare) < 0.005,
                 qPrintable(QString::number(DettaglioFattura(f.toDettaglioMap()).residuo(), 'f', 2)));
        // The reminder asks for what is owed, not for what the credit note took off.
        if (!f.saldata())
            QVERIFY(MessaggiPagamento::sollecitoFormale(f, QString()).contains(euro2(daIncassare)));
    }

    // An invoice reversed in full reads "Stornata" with its note's number, in the lists and in the detail,
    // whatever its paid flag says; it is neither collected nor open, and nothing is asked of the client.
    void reversedInvoiceReadsStornata_data()
    {
        QTest::addColumn<bool>("pagata");
        QTest::newRow("never paid") << false;
        QTest::newRow("marked paid before the note") << true;
    }
    void reversedInvoiceReadsStornata()
    {
        QFETCH(bool, pagata);
        ValueMap r = documentoGamma("TD01", "12", QDate(2026, 1, 20), 1220);
        r.append(QStringLiteral("pagata"), pagata);
        // Invoice 13 is the control. The note names 12, so the 500 of the other must stay open and
        // make up the whole of daIncassare.
        QList<ScadenzaFattura> fatture{*ScadenzaFattura::fromEmessa("f12", r),
                                       *ScadenzaFattura::fromEmessa("f13", documentoGamma("TD01", "13",
                                                                                          QDate(2026, 1, 22), 500))};
        // The note is as large as the invoice, 1220, and gives both its number and its date; that
        // makes the invoice reversed and not merely lowered.
        const QList<ScadenzaFattura> note{
            ScadenzaFattura::fromEmessaRaw("n3", documentoGamma("TD04", "3", QDate(2026, 2, 2), 1220, "12",
                                                                QDate(2026, 1, 20)))};
        ScadenzaFattura::applicaNoteCredito(fatture, note);
        const ScadenzaFattura& f = fatture.first();
        QVERIFY(f.stornata());
        QCOMPARE(f.stato(kOggiScad), StatoScadenza::stornata);
        // The argument chooses whether the number of the note, 3 here, is added to the word.
        QCOMPARE(f.testoStornata(true), QStringLiteral("Stornata (nota di credito n. 3)"));
        QCOMPARE(f.testoStornata(false), QStringLiteral("Stornata"));
        // Holds for the row with pagata true as well: once the invoice is reversed the flag no
        // longer counts, or the statement below would show 1220 as collected.
        QCOMPARE(f.importoPagato(), 0.0);
        QCOMPARE(f.residuo(), 0.0);
        QVERIFY(!fatture.at(1).stornata());

        const EstrattoCliente e = EstrattoCliente::calcola(fatture, QStringLiteral("01234567890"), std::nullopt,
                                                           kOggiScad);
        QCOMPARE(e.incassato, 0.0);
        QCOMPARE(e.daIncassare, 500.0);

        // DettaglioFattura is given the map alone, so the reversal and the number of the note both
        // have to travel inside toDettaglioMap.
        const DettaglioFattura d(f.toDettaglioMap());
        QVERIFY(d.stornata());
        QCOMPARE(d.testoStato(), QStringLiteral("Stornata (nota di credito n. 3)"));
        QCOMPARE(d.residuo(), 0.0);
        const AzioniDettaglio a = d.azioni(true, false, true);
        QVERIFY(!a.sollecito);
        QVERIFY(!a.ricevuta);
        QVERIFY(!DettaglioFattura(fatture.at(1).toDettaglioMap()).stornata());
    }

    // With two invoices of one number in two years, a note without a date reverses the latest before it.
    void creditNoteWithoutDateTakesTheLatestInvoiceBeforeIt()
    {
        QList<ScadenzaFattura> fatture{
            *ScadenzaFattura::fromEmessa("a", documentoGamma("TD01", "5", QDate(2025, 3, 1), 300)),
            *ScadenzaFattura::fromEmessa("b", documentoGamma("TD01", "5", QDate(2026, 3, 1), 300)),
            *ScadenzaFattura::fromEmessa("c", documentoGamma("TD01", "5", QDate(2026, 9, 1), 300))};
        const QList<ScadenzaFattura> note{
            ScadenzaFattura::fromEmessaRaw("n", documentoGamma("TD04", "2", QDate(2026, 6, 1), 100, "5"))};
        // The note is of 1 June 2026, so the September invoice is too late for it. Of the two
        // earlier ones, March 2026 is the nearer: 300 - 100 = 200 there, and the other two keep
        // their 300.
        ScadenzaFattura::applicaNoteCredito(fatture, note);
        QCOMPARE(fatture.at(0).residuo(), 300.0);
        QCOMPARE(fatture.at(1).residuo(), 200.0);
        QCOMPARE(fatture.at(2).residuo(), 300.0);
    }

    // These rows must throw, where an unreadable date or a payment block of plain text only clears
    // a flag in missingFactsGiveUnknownDays. Moving a field from one group to the other changes
    // which stored records can be opened.
    void valuesOfTheWrongKindRefuseTheRecord_data()
    {
        QTest::addColumn<QString>("chiave");
        QTest::addColumn<Value>("valore");
        QTest::newRow("total as text") << "totale" << Value("cento");
        QTest::newRow("VAT number as a number") << "contropartePiva" << Value(123);
        QTest::newRow("cost centre as a number") << "centroCostoId" << Value(5);
        QTest::newRow("instalments not a list")
            << "payload" << Value(ValueMap{{"pagamento", ValueMap{{"rate", "tre"}}}});
    }
    void valuesOfTheWrongKindRefuseTheRecord()
    {
        QFETCH(QString, chiave);
        QFETCH(Value, valore);
        ValueMap r = recordInScadenza(3);
        // Replaces totale or payload, and adds contropartePiva or centroCostoId, which
        // recordInScadenza does not set.
        r.insert(chiave, valore);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, ScadenzaFattura::fromEmessaRaw("x", r));
    }

    void storedLayoutDoesNotChangeTheItem_data()
    {
        QTest::addColumn<bool>("registro");
        QTest::addColumn<QString>("come");
        // Ten rows, two record forms by five layouts. The last layout carries both words because
        // varianteScad and nomeScad each look for their own with contains().
        for (const bool registro : {false, true}) {
            for (const char* come : {"inverso", "ripetuti", "affollato", "condivisi", "condivisi ripetuti"}) {
                QTest::addRow("%s, %s", registro ? "register" : "issued", come)
                    << registro << QString::fromLatin1(come);
            }
        }
    }
    void storedLayoutDoesNotChangeTheItem()
    {
        QFETCH(bool, registro);
        QFETCH(QString, come);
        const ValueMap r = recordCompletoScad(registro);
        const ScadenzaFattura atteso = leggiScad(registro, r);
        // Makes sure the reference is a full item first: two readings that had both lost the
        // payments or the dates would otherwise agree and pass.
        QCOMPARE(atteso.acconti().size(), 2);
        QVERIFY(atteso.hasScadenza && atteso.hasTotale && atteso.hasData);
        QCOMPARE(descrizioneScad(leggiScad(registro, varianteScad(r, come).toMap())), descrizioneScad(atteso));
    }

    // primo is the field that the reader must reach first and secondo one that it reads later.
    // Both are made wrong and the error has to name primo, so changing the order of reads in a
    // reader changes the message and fails here.
    void theFirstWrongFieldNamesTheError_data()
    {
        QTest::addColumn<bool>("registro");
        QTest::addColumn<QString>("primo");
        QTest::addColumn<QString>("secondo");
        QTest::newRow("issued: taxable before total") << false << "imponibile"
                                                      << "totale";
        QTest::newRow("issued: VAT number before VAT") << false << "contropartePiva"
                                                       << "imposta";
        QTest::newRow("issued: payment amount before total") << false << "acconti"
                                                             << "totale";
        QTest::newRow("issued: cost centre before instalments") << false << "centroCostoId"
                                                                << "payload";
        QTest::newRow("register: taxable before amount") << true << "imponibile"
                                                         << "importo";
        QTest::newRow("register: cost centre before VAT") << true << "centroCostoId"
                                                          << "iva";
    }
    void theFirstWrongFieldNamesTheError()
    {
        QFETCH(bool, registro);
        QFETCH(QString, primo);
        QFETCH(QString, secondo);
        // Gives each field a value of a kind it must refuse: a number for names ending in Id or
        // Piva, which hold text, and a text for amounts. acconti and payload keep a valid outer
        // shape and have the wrong value further in.
        const auto sbagliato = [](const QString& campo) -> Value {
            if (campo == u"acconti")
                return ValueList{ValueMap{{"importo", "molto"}}};
            if (campo == u"payload")
                return ValueMap{{"pagamento", ValueMap{{"rate", "tre"}}}};
            return campo.endsWith(u"Id") || campo.endsWith(u"Piva") ? Value(5) : Value("cento");
        };
        // The later field comes first in the record: the reading order, not the stored one, decides.
        ValueMap r;
        r.append(secondo, sbagliato(secondo));
        // The rest of the full record follows, with primo spoiled in its usual place. secondo is
        // skipped because it is already in, and its good value must not enter as a second entry.
        for (const ValueMap::Entry& e : recordCompletoScad(registro)) {
            if (e.first != secondo)
                r.append(e.first, e.first == primo ? sbagliato(primo) : e.second);
        }
        // In acconti the wrong value is the importo of a payment, so that is the name the message
        // carries.
        const QString chiave = primo == u"acconti" ? QStringLiteral("importo") : primo;
        // The message has to be read, so the exception is caught by hand instead of with
        // QVERIFY_THROWS_EXCEPTION; QFAIL covers a record that is read without any error.
        try {
            leggiScad(registro, r);
            QFAIL("the record was read");
        } catch (const RecordTypeError& e) {
            QVERIFY2(e.message().contains(u'\'' + chiave + u'\''), qPrintable(e.message()));
        }
    }

    void partialPaymentRecords()
    {
        // Five entries go in and three come out. The text and the map without importo are dropped,
        // while the 5 with an unreadable date is kept. In date order the unknown one comes first,
        // then 20 on 1 March, then 30 on 5 March.
        const ValueMap doc{
            {"acconti", ValueList{accontoScad(quandoScad(2026, 3, 5), 30), "non un acconto",
                                  ValueMap{{"data", quandoScad(2026, 3, 1)}},
                                  ValueMap{{"data", quandoScad(2026, 3, 1)}, {"importo", 20}, {"nota", "  primo  "}},
                                  ValueMap{{"data", "non una data"}, {"importo", 5}}}}};
        const QList<Acconto> lista = Acconto::listaDa(doc);
        QCOMPARE(lista.size(), 3);
        QVERIFY(eDataIgnota(lista.at(0).data));
        QCOMPARE(lista.at(1).importo, 20.0);
        QCOMPARE(lista.at(2).importo, 30.0);
        QCOMPARE(lista.at(1).toMap().value(u"nota").toString(), QStringLiteral("primo"));
        Acconto vuota{QDateTime(QDate(2026, 3, 2), QTime(0, 0)), 10, QStringLiteral("   ")};
        // A note made of blanks leaves no nota key behind, so the entry read back has nullopt and
        // not an empty text.
        QCOMPARE(vuota.toMap().keys(), (QStringList{"data", "importo"}));
        QCOMPARE(*Acconto::fromMap(vuota.toMap()), (Acconto{vuota.data, 10, std::nullopt}));
        // A text in place of the list gives no payments and no exception, yet a text in the
        // importo of one entry is refused when an invoice is read, as
        // theFirstWrongFieldNamesTheError shows.
        QVERIFY(Acconto::listaDa(ValueMap{{"acconti", "molti"}}).isEmpty());
    }

    void detailMapUsesTheIssuedTotals_data()
    {
        QTest::addColumn<ValueList>("righe");
        QTest::addColumn<double>("imponibile");
        QTest::addColumn<double>("imposta");
        // The row names no rate: 22 of VAT on 2 x 50 = 100 means that 22% was taken.
        QTest::newRow("2 x 50 at the default rate")
            << ValueList{ValueMap{{"quantita", 2}, {"prezzoUnitario", 50}}} << 100.0 << 22.0;
        // Three rows of 0.35 at 22%: per row the VAT is 0.231, on the rate's base 0.23.
        const ValueMap riga{{"prezzoUnitario", 0.35}, {"aliquota", 22}};
        // 3 x 0.35 = 1.05, and 22% of that is 0.231, rounded to 0.23. Rounding row by row would
        // turn 0.077 into 0.08 and give 0.24. A row without quantita counts once, and the text
        // among the rows is passed over.
        QTest::newRow("VAT on the rate's base") << ValueList{riga, riga, riga, "non una riga"} << 1.05 << 0.23;
        QTest::newRow("no rows: the stored figures") << ValueList{} << 80.0 << 17.6;
    }
    void detailMapUsesTheIssuedTotals()
    {
        QFETCH(ValueList, righe);
        ValueMap r = recordInScadenza(3, accontiDaImporti({10}));
        // 80 and 17.6 match neither of the row sums, so a detail that took the stored figures
        // while rows exist would fail.
        r.insert("imponibile", 80);
        r.insert("imposta", 17.6);
        r.insert("payload", ValueMap{{"righe", righe}});
        const ValueMap m = ScadenzaFattura::fromEmessaRaw("e9", r).toDettaglioMap();
        QCOMPARE(m.keys(),
                 (QStringList{"id", "inArchivio", "numero", "data", "clienteNome", "imponibile", "imposta", "totale",
                              "daPagare", "pagata", "sdiStatus", "tipoDocumento", "payload", "acconti"}));
        QTEST(m.value(u"imponibile").toDouble(), "imponibile");
        QTEST(m.value(u"imposta").toDouble(), "imposta");
        QCOMPARE(m.value(u"acconti").toList().size(), 1);
        // The key is in the map although the record has no sdiStatus; its value must read as an
        // empty text.
        QCOMPARE(m.value(u"sdiStatus").toString(), QString());
    }

    void detailMapTakesTheVatFromTheTotalWhenNoneIsGiven()
    {
        ValueMap r = recordInScadenza(3);
        // The row gives 100 at rate 0, so it yields no VAT, and the record has no imposta either.
        // The VAT is then what the total leaves over: 122 - 100 = 22.
        r.insert("totale", 122);
        r.insert("payload", ValueMap{{"righe", ValueList{ValueMap{{"prezzoUnitario", 100}, {"aliquota", 0}}}}});
        QCOMPARE(ScadenzaFattura::fromEmessaRaw("e", r).toDettaglioMap().value(u"imposta").toDouble(), 22.0);
        r.insert("payload", ValueMap{{"righe", "una"}});
        // Rows that are not a list must throw. The expression holds both the reading and the
        // detail map, so the test accepts the exception from either step.
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, ScadenzaFattura::fromEmessaRaw("e", r).toDettaglioMap());
    }
};

// The moc file has to be included after the class, since Q_OBJECT stands in this .cpp and the
// generated code needs the full definition.
QTEST_APPLESS_MAIN(TestScadenzaFattura)
#include "test_scadenza_fattura.moc"
