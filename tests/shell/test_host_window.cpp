// The host window with the real application library, in process.
#include "shell/engine_library.h"
#include "shell/host_window.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

class TestHostWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsOnFirstFrameAndClosesCleanly()
    {
        QLibrary lib(QStringLiteral(BRIVANA_BIN_DIR "/data/libapp.so"));
        EngineLibrary engine;
        QString error;
        QVERIFY2(engine.load(lib, &error), qPrintable(error));

        const char* args[] = {"--prova"};
        BvEngineProperties project{};
        project.struct_size = sizeof project;
        const QByteArray appPath = lib.fileName().toUtf8();
        project.aot_library_path = appPath.constData();
        project.entrypoint_argc = 1;
        project.entrypoint_argv = args;

        HostWindow window(engine, project);
        QVERIFY(window.createTopLevel(QStringLiteral("Brivana"), kHostWindowLogical));
        QVERIFY(!window.isVisible()); // hidden until the engine paints
        QCOMPARE(window.windowTitle(), QStringLiteral("Brivana"));
        QCOMPARE(window.geometry(), QRect(10, 10, 1280, 720)); // the offscreen screen is 96 dpi
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.findChildren<QWidget*>().isEmpty(), false);

        QTimer::singleShot(0, &window, [&window] { window.close(); });
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(!window.isVisible());
    }

    void libraryWithoutTheInterfaceIsRefused()
    {
        QLibrary lib(QStringLiteral("libQt6Test.so.6")); // a real library, but not an engine
        EngineLibrary engine;
        QString error;
        QVERIFY(!engine.load(lib, &error));
        QVERIFY(error.startsWith(QStringLiteral("simbolo mancante")));
    }
};

QTEST_MAIN(TestHostWindow)
#include "test_host_window.moc"
