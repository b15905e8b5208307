// The invoice register and the collections register over the local backend:
// year lists, merge writes, entries that do not read, the rebuild from issued records.
#include "support/backend_test_case.h"
#include "invoices_test_support.h"

#include "backend/rest_exceptions.h"
#include "core/models/record_type_error.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/incassi_service.h"

#include <QTest>

namespace {

FattureService& registro()
{
    return FattureService::instance();
}

IncassiService& incassi()
{
    return IncassiService::instance();
}

// Ten in the morning in local time, since a QDateTime built this way carries no other zone.
// Ordinary entries stay well clear of the year's edges, which the tests reach with explicit
// midnights.
QDateTime giorno(int anno, int mese, int g)
{
    return QDateTime(QDate(anno, mese, g), QTime(10, 0));
}

// The three amounts hang together at 22% VAT: a base of 100 gives 22 of tax and a total of 122. A
// negative base gives a negative entry, and emessa false gives one that does not count as issued.
FatturaDoc voce(const QDateTime& data, double imponibile, const QString& numero, bool emessa = true)
{
    FatturaDoc f;
    f.data = data;
    f.imponibile = imponibile;
    f.iva = imponibile * 0.22;
    f.importo = imponibile * 1.22;
    f.numero = numero;
    f.emessa = emessa;
    f.controparteNome = QStringLiteral("Beta srl");
    return f;
}

Incasso incasso(const QDateTime& data, double importo, FonteIncasso fonte = FonteIncasso::bonifico)
{
    Incasso i;
    i.data = data;
    i.importo = importo;
    i.fonte = fonte;
    i.origine = QStringLiteral("manuale");
    return i;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the contents.
// An entry without a number shows as a dash and still counts.
QStringList numeri(const QList<FatturaDoc>& voci)
{
    QStringList out;
    for (const FatturaDoc& f : voci)
        out << f.numero.value_or(QStringLiteral("-"));
    return out;
}

// An issued record in the shape ricostruisciDaEmesse() takes, 100 plus 22 of tax. The extra keys
// go in last so that they replace the defaults: passing tipoDocumento TD04 turns the invoice into
// a credit note.
ValueMap emessa(const QString& numero, const QDateTime& data, ValueMap extra = {})
{
    ValueMap m{{"numero", numero},
               {"data", RestTimestamp::fromDateTime(data)},
               {"clienteNome", "Beta srl"},
               {"imponibile", 100},
               {"imposta", 22},
               {"tipoDocumento", "TD01"}};
    for (const auto& [k, v] : extra)
        m.insert(k, v);
    return m;
}

} // namespace

// Some tests write through the services and read the stored document with leggiDoc(), others plant
// a document with scriviDoc() and read it through the services. That checks what is written and
// what is read apart from each other.
class TestRegistriService : public BackendTestCase
{
    Q_OBJECT

public:
    // The documents live under the user's own path, so the tests need an account that is signed
    // in; signedOut() gives the session up itself.
    TestRegistriService() : BackendTestCase(Account::SignedIn) {}

private Q_SLOTS:
    void registerYearNewestFirst()
    {
        TestWait::waitFor(registro().add(voce(giorno(2025, 3, 1), 100, QStringLiteral("1"))));
        TestWait::waitFor(registro().add(voce(giorno(2025, 11, 5), 200, QStringLiteral("2"))));
        TestWait::waitFor(registro().add(voce(giorno(2026, 1, 1), 300, QStringLiteral("3"))));
        // The edges of the year: local midnight belongs to the year it opens.
        TestWait::waitFor(registro().add(voce(QDateTime(QDate(2025, 1, 1), QTime(0, 0)), 1, QStringLiteral("0"))));
        // The same instant closes 2025 and opens 2026, and it must fall in 2026 only. The window
        // therefore includes its start and excludes its end: number 0 is in, number 4 is out.
        TestWait::waitFor(registro().add(voce(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 1, QStringLiteral("4"))));
        auto stream = registro().watchAnno(2025);
        const ElencoAnno<FatturaDoc> anno = primoValore(*stream);
        // Written as 1, 2, 3, 0, 4 and listed as 2, 1, 0: the order comes from the dates, not from
        // the writes.
        QCOMPARE(numeri(anno.voci), (QStringList{"2", "1", "0"}));
        QCOMPARE(anno.scartati, 0);
        QCOMPARE(anno.voci.first().imponibile, 200.0);
        QCOMPARE(*anno.voci.first().controparteNome, QStringLiteral("Beta srl"));
        // voce() sets no id, so this one was filled in on the way through the store.
        QVERIFY(!anno.voci.first().id.isEmpty());
    }

    void registerEntryThatDoesNotReadIsLeftOutAndCounted()
    {
        // update() on an id that has no document yet creates it, which lets the test choose the
        // id.
        TestWait::waitFor(
            registro().update(QStringLiteral("em_2025_1"), voce(giorno(2025, 2, 1), 100, QStringLiteral("1"))));
        // The date is a proper timestamp inside 2025, so the entry reaches the list; it is the
        // text in the amount that cannot be read. One such entry must not take the readable one
        // down with it.
        scriviDoc(percorsoUtente(QStringLiteral("fatture/guasta")),
                  ValueMap{{"data", RestTimestamp::fromDateTime(giorno(2025, 4, 1))}, {"importo", "cento"}});
        auto stream = registro().watchAnno(2025);
        const ElencoAnno<FatturaDoc> anno = primoValore(*stream);
        QCOMPARE(numeri(anno.voci), QStringList{"1"});
        QCOMPARE(anno.scartati, 1);
    }

    void registerListFollowsLocalWrites()
    {
        auto stream = registro().watchAnno(2025);
        QList<ElencoAnno<FatturaDoc>> valori;
        // The callback writes into valori by reference. The context object is declared after the
        // list and so is destroyed before it.
        QObject ctx;
        stream->onValue(&ctx, [&](const ElencoAnno<FatturaDoc>& v) { valori << v; });
        // The first value has to arrive before the write below. Otherwise the empty list might not
        // be seen, and the count of two would mean something else.
        QTRY_COMPARE(valori.size(), 1);
        QVERIFY(valori.last().voci.isEmpty());
        TestWait::waitFor(registro().add(voce(giorno(2025, 5, 5), 10, QStringLiteral("9"))));
        QTRY_COMPARE(valori.size(), 2);
        QCOMPARE(numeri(valori.last().voci), QStringList{"9"});
    }

    void setWithIdKeepsTheKeysOfOthers()
    {
        // The id is made from the year of the date and the number, so the same invoice leads to
        // the same document.
        const QString id = FattureService::idEmessa(giorno(2025, 6, 1), QStringLiteral("7"));
        QCOMPARE(id, QStringLiteral("em_2025_7"));
        QVERIFY(!TestWait::waitFor(registro().esiste(id)));
        TestWait::waitFor(registro().update(id, voce(giorno(2025, 6, 1), 100, QStringLiteral("7"))));
        // Keys that FatturaDoc does not write here, added by another writer on the same document.
        // The second update() must change the amount and leave these two as they are.
        scriviDoc(percorsoUtente(QStringLiteral("fatture/") + id),
                  ValueMap{{"pagata", true}, {"centroCostoId", "cc1"}});
        FatturaDoc nuova = voce(giorno(2025, 6, 1), 150, QStringLiteral("7"));
        nuova.contropartePiva = QStringLiteral("09876543217");
        TestWait::waitFor(registro().update(id, nuova));
        const ValueMap doc = *leggiDoc(percorsoUtente(QStringLiteral("fatture/") + id));
        QCOMPARE(doc.value(u"imponibile").toDouble(), 150.0);
        QCOMPARE(doc.value(u"contropartePiva"), Value("09876543217"));
        QCOMPARE(doc.value(u"pagata"), Value(true));
        QCOMPARE(doc.value(u"centroCostoId"), Value("cc1"));
        QVERIFY(doc.value(u"createdAt").isTimestamp());
        QVERIFY(TestWait::waitFor(registro().esiste(id)));
        TestWait::waitFor(registro().remove(id));
        QVERIFY(!TestWait::waitFor(registro().esiste(id)));
        TestWait::waitFor(registro().remove(id)); // already gone: no failure
    }

    void rebuildFromIssuedRecords()
    {
        const QDateTime d = giorno(2025, 9, 1);
        // A VAT number already on the entry, put there by another writer.
        scriviDoc(percorsoUtente(QStringLiteral("fatture/em_2025_1")),
                  ValueMap{{"contropartePiva", "01234567897"}, {"pagata", true}});
        const ValueMap conPiva{{"cessionario", ValueMap{{"denominazione", "Gamma"}, {"piva", "09876543217"}}}};
        // Three of the six make an entry: 1, 2 and 4. Number 3 is already converted, number 5
        // carries its date as text and not as a timestamp, and number 6 is worth less than half a
        // cent.
        const QList<ValueMap> records{
            emessa(QStringLiteral("1"), d),
            emessa(QStringLiteral("2"), d, {{"stato", "Emessa"}, {"payload", conPiva}}),
            emessa(QStringLiteral("3"), d, {{"stato", "convertito"}}),
            emessa(QStringLiteral("4"), d, {{"tipoDocumento", "TD04"}}),
            emessa(QStringLiteral("5"), d, {{"data", "2025-09-01"}}),
            emessa(QStringLiteral("6"), d, {{"imponibile", 0.004}, {"imposta", 0}}),
        };
        QCOMPARE(TestWait::waitFor(registro().ricostruisciDaEmesse(records)), 3);

        const ValueMap uno = *leggiDoc(percorsoUtente(QStringLiteral("fatture/em_2025_1")));
        // Record 1 has no payload and so no VAT number to offer. The rebuild must leave the stored
        // one in place and not blank it.
        QCOMPARE(uno.value(u"contropartePiva"), Value("01234567897"));
        QCOMPARE(uno.value(u"pagata"), Value(true));
        QCOMPARE(uno.value(u"importo").toDouble(), 122.0);
        QCOMPARE(uno.value(u"emessa"), Value(true));
        QCOMPARE(leggiDoc(percorsoUtente(QStringLiteral("fatture/em_2025_2")))->value(u"contropartePiva"),
                 Value("09876543217"));
        // A credit note is recorded with its signs turned, 100 and 122 becoming -100 and -122. Its
        // type is part of the id, so credit note 4 cannot overwrite invoice 4.
        const ValueMap nota = *leggiDoc(percorsoUtente(QStringLiteral("fatture/em_2025_TD04_4")));
        QCOMPARE(nota.value(u"imponibile").toDouble(), -100.0);
        QCOMPARE(nota.value(u"importo").toDouble(), -122.0);

        // A second run lands on the same ids.
        QCOMPARE(TestWait::waitFor(registro().ricostruisciDaEmesse(records)), 3);
        auto stream = registro().watchAnno(2025);
        QCOMPARE(numeri(primoValore(*stream).voci).size(), 3);
    }

    // An amount of the wrong type ends the run with an error, unlike the text date above, which
    // only skips its record. Records are written in order and not rolled back: 1 is stored, 2
    // raises the error, 3 is not reached.
    void rebuildStopsAtAnAmountOfWrongType()
    {
        const QDateTime d = giorno(2025, 9, 1);
        const QList<ValueMap> records{emessa(QStringLiteral("1"), d),
                                      emessa(QStringLiteral("2"), d, {{"totale", "122"}}),
                                      emessa(QStringLiteral("3"), d)};
        QVERIFY(failureOf<RecordTypeError>(registro().ricostruisciDaEmesse(records)));
        QVERIFY(leggiDoc(percorsoUtente(QStringLiteral("fatture/em_2025_1"))));
        QVERIFY(!leggiDoc(percorsoUtente(QStringLiteral("fatture/em_2025_3"))));
    }

    void signedOut()
    {
        // Takes the fixture back to a state with no session, which the checks below depend on.
        f.reset();
        auto stream = registro().watchAnno(2025);
        // Reading the stream throws, so the lambda turns that one exception type into a value
        // whose message can be checked. Any other exception still gets out and fails the test.
        const auto e = [&]() -> std::optional<RestAuthException> {
            try {
                primoValore(*stream);
            } catch (const RestAuthException& e) {
                return e;
            }
            return std::nullopt;
        }();
        QVERIFY(e);
        QCOMPARE(e->message(), QStringLiteral("NO_SESSION"));
        // Without a session the existence check answers false, while the write below fails with an
        // exception.
        QVERIFY(!TestWait::waitFor(registro().esiste(QStringLiteral("em_2025_1"))));
        QVERIFY(failureOf<RestAuthException>(incassi().add(incasso(giorno(2025, 1, 2), 5))));
    }

    void collectionsYearNewestFirst()
    {
        TestWait::waitFor(incassi().add(incasso(giorno(2025, 2, 1), 100)));
        TestWait::waitFor(incassi().add(incasso(giorno(2025, 8, 1), 50, FonteIncasso::contanti)));
        TestWait::waitFor(incassi().add(incasso(giorno(2024, 12, 31), 70)));
        // A date stored as epoch milliseconds is no date for the year's window.
        TestWait::waitFor(
            fiscalDb().addDoc(percorsoUtente(QStringLiteral("incassi")),
                              ValueMap{{"importo", 30}, {"data", giorno(2025, 3, 1).toMSecsSinceEpoch()}}));
        auto stream = incassi().watchAnno(2025);
        const ElencoAnno<Incasso> anno = primoValore(*stream);
        // The 70 of 31 December 2024 and the 30 dated by a plain number are both outside the list,
        // which leaves 50 and 100.
        QCOMPARE(anno.voci.size(), 2);
        QCOMPARE(anno.voci.at(0).importo, 50.0);
        QCOMPARE(anno.voci.at(0).fonte, FonteIncasso::contanti);
        QCOMPARE(anno.voci.at(1).data, giorno(2025, 2, 1));
        QVERIFY(anno.voci.at(1).dataNota);
        QCOMPARE(IncassiService::totale(anno.voci), 150.0);
    }

    void collectionThatDoesNotReadIsLeftOutAndCounted()
    {
        TestWait::waitFor(incassi().add(incasso(giorno(2025, 2, 1), 100)));
        // Here the date is a timestamp, so the entry enters the window and fails later, on a
        // description that is a number. That is why it is counted as discarded.
        TestWait::waitFor(fiscalDb().addDoc(
            percorsoUtente(QStringLiteral("incassi")),
            ValueMap{{"importo", 30}, {"data", RestTimestamp::fromDateTime(giorno(2025, 3, 1))}, {"descrizione", 12}}));
        auto stream = incassi().watchAnno(2025);
        const ElencoAnno<Incasso> anno = primoValore(*stream);
        QCOMPARE(anno.voci.size(), 1);
        QCOMPARE(anno.scartati, 1);
    }

    void collectionUpdateKeepsCreationAndCostCentre()
    {
        const QString id = TestWait::waitFor(incassi().add(incasso(giorno(2025, 2, 1), 100)));
        const ValueMap prima = *leggiDoc(percorsoUtente(QStringLiteral("incassi/") + id));
        QVERIFY(prima.value(u"createdAt").isTimestamp());
        // A new collection carries only its creation time; the update time appears with the first
        // update().
        QVERIFY(!prima.contains(u"updatedAt"));
        // This has to merge into the document. If it replaced it, the creation time compared below
        // would be lost.
        scriviDoc(percorsoUtente(QStringLiteral("incassi/") + id), ValueMap{{"centroCostoId", "cc2"}});
        Incasso modificato = incasso(giorno(2025, 2, 3), 120);
        modificato.descrizione = QStringLiteral("Saldo");
        TestWait::waitFor(incassi().update(id, modificato));
        const ValueMap dopo = *leggiDoc(percorsoUtente(QStringLiteral("incassi/") + id));
        QCOMPARE(dopo.value(u"importo").toDouble(), 120.0);
        QCOMPARE(dopo.value(u"descrizione"), Value("Saldo"));
        QCOMPARE(dopo.value(u"createdAt"), prima.value(u"createdAt"));
        QCOMPARE(dopo.value(u"centroCostoId"), Value("cc2"));
        QVERIFY(dopo.value(u"updatedAt").isTimestamp());
        TestWait::waitFor(incassi().remove(id));
        QVERIFY(!leggiDoc(percorsoUtente(QStringLiteral("incassi/") + id)));
    }

    // The collection names ft-1 and the register holds FT-1: the match ignores case, so that
    // invoice counts once, through its collection. The sum is 300 collected, plus 200 for FT-2,
    // minus 50 for NC-1, which makes 450. R-1 is not issued and its 999 stays out. Without the
    // match the result would be 750.
    void flatRateRevenueOverTheYearsLists()
    {
        TestWait::waitFor(incassi().add([] {
            Incasso i = incasso(giorno(2025, 4, 1), 300);
            i.numeroFattura = QStringLiteral("ft-1");
            return i;
        }()));
        TestWait::waitFor(registro().add(voce(giorno(2025, 3, 1), 300, QStringLiteral("FT-1"))));
        TestWait::waitFor(registro().add(voce(giorno(2025, 3, 2), 200, QStringLiteral("FT-2"))));
        TestWait::waitFor(registro().add(voce(giorno(2025, 3, 3), -50, QStringLiteral("NC-1"))));
        TestWait::waitFor(registro().add(voce(giorno(2025, 3, 4), 999, QStringLiteral("R-1"), false)));
        auto si = incassi().watchAnno(2025);
        auto sf = registro().watchAnno(2025);
        const double ricavi = FattureService::ricaviForfettario(primoValore(*si).voci, primoValore(*sf).voci, 2025);
        QCOMPARE(ricavi, 450.0);
    }
};

// The class with Q_OBJECT lives in this source file, so its generated .moc has to be included
// after it.
QTEST_MAIN(TestRegistriService)
#include "test_registri_service.moc"
