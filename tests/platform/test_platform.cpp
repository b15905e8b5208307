#include "support/wait_for.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "platform/share.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void iniPreferencesSurviveReopening()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferenze.ini"));
        {
            IniPreferencesStore prefs(path);
            prefs.setString(QStringLiteral("rest_auth_uid"), QStringLiteral("u1"));
            prefs.setBool(QStringLiteral("bv_fatturazione_guidata_v1"), true);
            prefs.setDouble(QStringLiteral("saldo"), 1234.56);
            prefs.setString(QStringLiteral("da_togliere"), QStringLiteral("x"));
            prefs.remove(QStringLiteral("da_togliere"));
        }
        IniPreferencesStore prefs(path);
        QCOMPARE(prefs.getString(QStringLiteral("rest_auth_uid")), std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(prefs.getBool(QStringLiteral("bv_fatturazione_guidata_v1")), std::optional<bool>(true));
        QCOMPARE(prefs.getDouble(QStringLiteral("saldo")), std::optional<double>(1234.56));
        QCOMPARE(prefs.getString(QStringLiteral("da_togliere")), std::nullopt);
        QCOMPARE(prefs.getBool(QStringLiteral("assente")), std::nullopt);
    }

    void memorySecureStoreFailsWhenTold()
    {
        MemorySecureStore store;
        TestWait::waitFor(store.write(QStringLiteral("k"), QStringLiteral("v")));
        store.failReads = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreException, TestWait::waitFor(store.read(QStringLiteral("k"))));
    }

    void manualClockWakesSleepersInOrder()
    {
        ManualClock clock;
        QStringList woke;
        auto sleeper = [&](int ms, QString name) -> QCoro::Task<> {
            co_await clock.sleep(std::chrono::milliseconds(ms));
            woke << name;
        };
        auto a = sleeper(4000, QStringLiteral("4s"));
        auto b = sleeper(2000, QStringLiteral("2s"));
        QCOMPARE(clock.sleepers(), 2);
        clock.advance(1999ms);
        QVERIFY(woke.isEmpty());
        clock.advance(1ms);
        QCOMPARE(woke, QStringList{QStringLiteral("2s")});
        clock.advance(2000ms);
        QCOMPARE(woke, (QStringList{QStringLiteral("2s"), QStringLiteral("4s")}));
        QCOMPARE(clock.slept(), 6000ms);
    }

    void shareSavesWhereTheUserChooses()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("fattura.pdf"));
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
        f.close();
        ScriptedFileDialogs dialogs;
        MemoryClipboard clipboard;
        SaveAsShare share(dialogs, clipboard);

        dialogs.saveAnswers << dir.filePath(QStringLiteral("copia.pdf"));
        QCOMPARE(share.shareFile(nullptr, source, QStringLiteral("application/pdf"), QString()),
                 Share::Esito::Condiviso);
        QCOMPARE(dialogs.suggestedNames, QStringList{QStringLiteral("fattura.pdf")});
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("copia.pdf"))));

        // A cancelled dialog writes nothing.
        QCOMPARE(share.shareFile(nullptr, source, QStringLiteral("application/pdf"), QString()),
                 Share::Esito::Annullato);

        QCOMPARE(share.shareText(nullptr, QStringLiteral("Codice invito: ABC"), QString()), Share::Esito::Condiviso);
        QCOMPARE(clipboard.text(), QStringLiteral("Codice invito: ABC"));
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
