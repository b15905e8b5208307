// The host window with the real application library, in process.
#include "shell/engine_library.h"
#include "shell/host_window.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestHostWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QLibrary m_lib{QStringLiteral(BRIVANA_BIN_DIR "/data/libapp.so")};
    EngineLibrary m_engine;
    QByteArray m_appPath;
    const char* m_args[1] = {"--prova"};
    BvEngineProperties m_project{};

private Q_SLOTS:
    void initTestCase()
    {
        // The window's remembered place goes to a folder of the test's own, never the user's.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QString error;
        QVERIFY2(m_engine.load(m_lib, &error), qPrintable(error));
        m_project.struct_size = sizeof m_project;
        m_appPath = m_lib.fileName().toUtf8();
        m_project.aot_library_path = m_appPath.constData();
        m_project.entrypoint_argc = 1;
        m_project.entrypoint_argv = m_args;
    }

    void showsOnFirstFrameAndClosesCleanly()
    {
        HostWindow window(m_engine, m_project);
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

    // The size and place the user left are the ones of the next run.
    void remembersSizeAndPlace()
    {
        const QRect lasciata(60, 40, 1100, 640);
        {
            HostWindow window(m_engine, m_project);
            QVERIFY(window.createTopLevel(QStringLiteral("Brivana"), kHostWindowLogical));
            QTRY_VERIFY(window.isVisible());
            window.setGeometry(lasciata);
            QTRY_COMPARE(window.geometry(), lasciata);
            QVERIFY(window.close());
        }
        QVERIFY(QFile::exists(m_config.filePath(QStringLiteral("Brivana/finestra.ini"))));
        HostWindow again(m_engine, m_project);
        QVERIFY(again.createTopLevel(QStringLiteral("Brivana"), kHostWindowLogical));
        QCOMPARE(again.geometry(), lasciata);
        QTRY_VERIFY(again.isVisible());
        QCOMPARE(again.geometry(), lasciata);
        QVERIFY(again.close());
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
