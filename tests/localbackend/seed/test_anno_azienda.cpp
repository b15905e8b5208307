// The company year of any size: client names stay unique however many are asked
// for, and a year larger than the demo's loads whole, with its credit notes
// reversing invoices of their own part of the year.
#include "core/json.h"
#include "localbackend/account_store.h"
#include "localbackend/backend.h"
#include "localbackend/document_store.h"
#include "localbackend/seed/anno_azienda.h"
#include "localbackend/seed/anno_demo.h"
#include "localbackend/seed/demo_account.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestAnnoAzienda : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void companyNamesStayUnique_data()
    {
        QTest::addColumn<int>("clienti");
        // 18 × 12 × 5 = 1,080 combinations of a company name.
        QTest::newRow("the demo's") << 40;
        QTest::newRow("near the combinations") << 1200;
        QTest::newRow("beyond the combinations") << 2000;
        QTest::newRow("many times them") << 6000;
    }

    void companyNamesStayUnique()
    {
        QFETCH(int, clienti);
        AnnoDemo::Quantita q;
        q.clienti = clienti;
        const AnnoDemo anno(QStringLiteral("u1"), DemoAccount::profiloSocieta(), 7, q);
        QCOMPARE(anno.clientiAnno().size(), clienti);
        QSet<QString> nomi;
        int aziende = 0;
        for (const ClienteAnagrafica& c : anno.clientiAnno()) {
            if (!c.piva)
                continue;
            ++aziende;
            QVERIFY2(!nomi.contains(c.denominazione), qPrintable(c.denominazione));
            nomi.insert(c.denominazione);
        }
        QCOMPARE(aziende, clienti - clienti / 8);
    }

    void largerYearLoadsWhole()
    {
        const QByteArray seme = AnnoAzienda::seme(300);
        QCOMPARE(AnnoAzienda::seme(300), seme);

        QTemporaryDir cartella;
        const QString file = cartella.filePath(QStringLiteral("azienda.json"));
        QString errore;
        QVERIFY2(AnnoAzienda::scrivi(300, file, &errore), qPrintable(errore));
        Backend b(cartella.filePath(QStringLiteral("dati")), QStringLiteral("p"));
        b.loadSeed(file);
        const auto account = b.accounts().byEmail(QString::fromLatin1(AnnoAzienda::kEmail));
        QVERIFY(account);
        QCOMPARE(account->uid, QString::fromLatin1(AnnoAzienda::kLocalId));

        const QString emesse =
            QStringLiteral("users/%1/fatture_emesse/").arg(QString::fromLatin1(AnnoAzienda::kLocalId));
        QMap<QString, ValueMap> fatture;
        QList<ValueMap> note;
        const ValueList documenti = Json::parseObject(seme).value(u"documents").toList();
        for (const Value& d : documenti) {
            const QString path = d.toMap().value(u"path").toString();
            if (!path.startsWith(emesse))
                continue;
            QVERIFY2(b.documents().get(path), qPrintable(path));
            const ValueMap dati = d.toMap().value(u"data").toMap();
            if (dati.value(u"tipoDocumento").toString() == u"TD04")
                note << dati;
            else
                fatture.insert(dati.value(u"numero").toString(), dati);
        }
        QCOMPARE(fatture.size() + note.size(), 300);
        // Two credit notes in each demo-sized part of the year (120 invoices), one in the last 60,
        // each reversing an invoice of the same client a few days before it.
        QCOMPARE(note.size(), 5);
        QSet<QString> stornate;
        for (const ValueMap& n : note) {
            const QString numero =
                n.value(u"payload").toMap().value(u"fatturaCollegata").toMap().value(u"numero").toString();
            QVERIFY2(fatture.contains(numero), qPrintable(numero));
            const ValueMap& f = fatture[numero];
            QCOMPARE(f.value(u"clienteNome").toString(), n.value(u"clienteNome").toString());
            // Reversed, not paid: nothing came in for it.
            QVERIFY(!f.value(u"pagata").toBool());
            QVERIFY(f.value(u"imponibile").toDouble() == n.value(u"imponibile").toDouble());
            stornate.insert(numero);
        }
        QCOMPARE(stornate.size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestAnnoAzienda)
#include "test_anno_azienda.moc"
