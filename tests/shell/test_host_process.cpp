// The real host program, as a user starts it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestHostProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    // The host remembers its window: in a folder of the test's own, never the user's.
    QProcessEnvironment offscreen() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
        return env;
    }

private Q_SLOTS:
    void closingTheWindowExitsWithZero()
    {
        QProcess host;
        host.setProcessEnvironment(offscreen());
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(QStringLiteral(BRIVANA_BIN_DIR "/brivana"), {QStringLiteral("--uno")});
        QVERIFY(host.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += host.readAll()).contains("[host] finestra mostrata"), 15000);
        QVERIFY(out.contains("[motore] plugin registrato: url_launcher"));
        // SIGTERM is the desktop's close request; the host closes its window.
        ::kill(pid_t(host.processId()), SIGTERM);
        QVERIFY(host.waitForFinished(10000));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
    }

    void missingApplicationLibraryExitsWithOne()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(BRIVANA_BIN_DIR "/brivana"), dir.filePath(QStringLiteral("brivana"))));
        QFile(dir.filePath(QStringLiteral("brivana"))).setPermissions(QFile::ExeOwner | QFile::ReadOwner);
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        QProcess host;
        host.setProcessEnvironment(offscreen());
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(dir.filePath(QStringLiteral("brivana")), {});
        QVERIFY(host.waitForFinished(10000));
        QCOMPARE(host.exitCode(), 1);
        QVERIFY(host.readAll().contains("libreria dell'applicazione non caricata"));
    }
};

QTEST_GUILESS_MAIN(TestHostProcess)
#include "test_host_process.moc"
