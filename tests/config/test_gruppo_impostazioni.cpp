// Reading a group of the settings file over built-in values, and the value in force handed out as a copy.
#include "config/impostazioni_documenti.h"
#include "config/impostazioni_mappa.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

class TestGruppoImpostazioni : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the text to the one settings file of this test and returns its path. Truncate keeps
    // the tail of a longer earlier row from surviving, and QFile closes the file as it goes out of
    // scope, so the caller reads complete content.
    QString scrivi(const QByteArray& testo)
    {
        const QString path = m_dir.filePath(QStringLiteral("brivana.ini"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the settings file");
        f.write(testo);
        return path;
    }

private Q_SLOTS:
    void fileOverBuiltInValues_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no file at all
        QTest::addColumn<QString>("mittente");
        QTest::addColumn<QStringList>("dominiPec");
        QTest::addColumn<QString>("tileHost");
        // Expected values come from defaults(), so the rows hold whatever the built-in values are.
        const ImpostazioniDocumenti d = ImpostazioniDocumenti::defaults();
        const QString host = ImpostazioniMappa::defaults().tileHost;
        QTest::newRow("no file") << QByteArray() << d.mittentePredefinito << d.dominiPec << host;
        QTest::newRow("other group only")
            << QByteArray("[altro]\nmittentePredefinito=X\n") << d.mittentePredefinito << d.dominiPec << host;
        // The list text "PEC.IT , ,legal.it" splits at the commas into three parts; the blank one
        // is dropped and the others are trimmed and lower-cased, which leaves two.
        QTest::newRow("trimmed text, spaced and upper-case list")
            << QByteArray("[documenti]\nmittentePredefinito=\"  Studio Rossi \"\ndominiPec= PEC.IT , ,legal.it\n")
            << "Studio Rossi" << QStringList{"pec.it", "legal.it"} << host;
        QTest::newRow("blank text keeps the built-in one, a blank list empties it")
            << QByteArray("[documenti]\nmittentePredefinito=\"   \"\ndominiPec=\n") << d.mittentePredefinito
            << QStringList() << host;
        // Unlike the sender's text, a blank host is taken as a value and does not fall back to the
        // built-in one.
        QTest::newRow("a blank map host turns the map off")
            << QByteArray("[mappa]\ntileHost=\n") << d.mittentePredefinito << d.dominiPec << "";
    }

    void fileOverBuiltInValues()
    {
        QFETCH(QByteArray, file);
        // A row without content uses a name that is never written, because the file left by an
        // earlier row may still be there.
        const QString path = file.isEmpty() ? m_dir.filePath(QStringLiteral("assente.ini")) : scrivi(file);
        const ImpostazioniDocumenti d = ImpostazioniDocumenti::fromFile(path);
        QTEST(d.mittentePredefinito, "mittente");
        QTEST(d.dominiPec, "dominiPec");
        QTEST(ImpostazioniMappa::fromFile(path).tileHost, "tileHost");
    }

    // A copy once read stays what it was while another thread sets new values.
    void currentIsACopyThatASetDoesNotChange()
    {
        const ImpostazioniDocumenti prima = ImpostazioniDocumenti::current();
        ImpostazioniDocumenti altra = prima;
        altra.mittentePredefinito = QStringLiteral("Altro mittente");
        std::atomic<bool> fine = false;
        std::thread scrittore([&] {
            // The last i is 1999, which is odd, so the writer ends on altra. The comparison after
            // the join relies on this.
            for (int i = 0; i < 2000; ++i)
                ImpostazioniDocumenti::setCurrent(i % 2 ? altra : prima);
            fine = true;
        });
        while (!fine) {
            const ImpostazioniDocumenti letta = ImpostazioniDocumenti::current();
            // Either value is right, depending on the moment of the read; what must not appear is
            // a mixture or anything else.
            QVERIFY(letta.mittentePredefinito == prima.mittentePredefinito ||
                    letta.mittentePredefinito == altra.mittentePredefinito);
        }
        scrittore.join();
        const ImpostazioniDocumenti tenuta = ImpostazioniDocumenti::current();
        // The value in force is shared by the process, so it is put back before the comparisons,
        // which return early when they fail.
        ImpostazioniDocumenti::setCurrent(prima);
        QCOMPARE(tenuta.mittentePredefinito, altra.mittentePredefinito);
        QCOMPARE(ImpostazioniDocumenti::current().mittentePredefinito, prima.mittentePredefinito);
    }
};

QTEST_GUILESS_MAIN(TestGruppoImpostazioni)
#include "test_gruppo_impostazioni.moc"
