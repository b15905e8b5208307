/*
 * Checks the permission bits of what the backend and its file helper write to disk. The first test
 * calls the helper directly with the umask cleared; the second runs a whole server, walks its data
 * folder with wideEntries(), loosens the modes while the server is stopped and walks it again
 * after a restart. wideEntries() rests on modeOf() and returns the offending paths, so an empty
 * list means that the folder is private.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "localbackend/private_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The data folder and everything in it belong to the server's account alone.
class TestLocalBackendPrivateFiles : public QObject
{
    Q_OBJECT
private:
    static int modeOf(const QString& path)
    {
        // lstat judges a link itself and not its target. The mask keeps the setuid, setgid and
        // sticky bits as well, so 01700 does not pass for 0700, and the -1 of a failed call equals
        // no mode wanted here.
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // Every entry of the folder, the folder included, with a mode other than 0700/0600.
    static QStringList wideEntries(const QString& dir)
    {
        QStringList wide;
        if (modeOf(dir) != 0700)
            wide << dir;
        // The iterator does not return the folder it starts from, hence the check before it.
        // Hidden entries are asked for, or dot files would go unseen.
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const int want = it.fileInfo().isDir() ? 0700 : 0600;
            // The mode is written in octal, so a failed comparison shows the path followed by,
            // say, 644.
            if (modeOf(path) != want)
                wide << QStringLiteral("%1 %2").arg(path).arg(modeOf(path), 0, 8);
        }
        return wide;
    }

private Q_SLOTS:
    // The helper's modes do not depend on the umask of whoever runs it.
    void helperIgnoresTheUmask()
    {
        // A umask of 0 takes no bits away, so a file asked for as 0666 would really get 0666. The
        // narrow modes must then come from the helper.
        const mode_t before = ::umask(0);
        QTemporaryDir tmp;
        const QString nested = tmp.path() + QStringLiteral("/a/b");
        QVERIFY(PrivateFiles::ensureDir(nested));
        QVERIFY(PrivateFiles::write(nested + QStringLiteral("/doc.xml"), "<a/>"));
        // The second write goes over an existing file: it must replace the content and keep 0600.
        QVERIFY(PrivateFiles::write(nested + QStringLiteral("/doc.xml"), "<b/>"));
        QVERIFY(PrivateFiles::ensureFile(nested + QStringLiteral("/vuoto")));
        ::umask(before);
        QCOMPARE(modeOf(tmp.path() + QStringLiteral("/a")), 0700);
        QCOMPARE(modeOf(nested), 0700);
        QCOMPARE(modeOf(nested + QStringLiteral("/doc.xml")), 0600);
        QCOMPARE(modeOf(nested + QStringLiteral("/vuoto")), 0600);
        QFile doc(nested + QStringLiteral("/doc.xml"));
        QVERIFY(doc.open(QIODevice::ReadOnly));
        QCOMPARE(doc.readAll(), QByteArray("<b/>"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(nested).entryList(QDir::Files), QStringList({"doc.xml", "vuoto"}));
        // write() fails when the parent folder is missing; it does not make one.
        QVERIFY(!PrivateFiles::write(tmp.path() + QStringLiteral("/assente/x"), "x"));
    }

    void serverKeepsItsFolderPrivate()
    {
        LocalBackendProcess backend;
        QVERIFY2(!backend.start().isEmpty(), qPrintable(backend.errorText()));
        BackendHttp http(backend.baseUrl());
        const TestUser u = http.newUser();
        // Leaves one message in the outbox, so that the walk below has a file there to judge.
        QCOMPARE(http.identity(QStringLiteral("sendOobCode"),
                               ValueMap{{"requestType", "VERIFY_EMAIL"}, {"idToken", u.idToken}})
                     .status,
                 200);
        const QString dir = backend.dataDir();
        QVERIFY(QFile::exists(dir + QStringLiteral("/backend.sqlite")));
        // SQLite keeps this file beside the database while it is open in WAL mode. Its presence is
        // checked first, so that the walk is known to cover it.
        QVERIFY(QFile::exists(dir + QStringLiteral("/backend.sqlite-wal")));
        QCOMPARE(QDir(backend.outboxDir()).entryList(QDir::Files).size(), 1);
        QCOMPARE(wideEntries(dir), QStringList());

        // A folder an older run left open to everyone is narrowed at the next start, and the log says so.
        backend.stop();
        // Done while the server is down, so only the next start can put the modes right.
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(backend.outboxDir()).constData(), 0755) == 0);
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY(::chmod(QFile::encodeName(it.next()).constData(), 0644) == 0);
        // Shows that the loosening took effect; without it the check after the restart could pass
        // with nothing narrowed.
        QVERIFY(!wideEntries(dir).isEmpty());
        QVERIFY2(!backend.start().isEmpty(), qPrintable(backend.errorText()));
        QCOMPARE(wideEntries(dir), QStringList());
        QVERIFY2(backend.serverLog().contains(QStringLiteral("narrowed to owner-only access")),
                 qPrintable(backend.serverLog().right(500)));
        // The data are still there.
        const HttpResult signIn = BackendHttp(backend.baseUrl())
                                      .identity(QStringLiteral("signInWithPassword"),
                                                ValueMap{{"email", u.email}, {"password", u.password}});
        QCOMPARE(signIn.status, 200);
        backend.stop();
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendPrivateFiles)
#include "test_localbackend_private_files.moc"
