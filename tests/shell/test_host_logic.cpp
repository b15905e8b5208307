#include "shell/host_arguments.h"
#include "shell/host_geometry.h"
#include "shell/host_plugins.h"

#include <QTest>

namespace {
QStringList g_calls;
BvPluginRegistrarRef recordLookup(BvEngineRef, const char* name)
{
    g_calls << QStringLiteral("registrar:") + QString::fromLatin1(name);
    return reinterpret_cast<BvPluginRegistrarRef>(const_cast<char*>(name));
}
void recordRegister(BvPluginRegistrarRef r)
{
    g_calls << QStringLiteral("register:") + QString::fromLatin1(reinterpret_cast<const char*>(r));
}
} // namespace

class TestHostLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scalesByDpiTruncating_data()
    {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("96") << 96u << 10 << 10 << 1280 << 720;
        QTest::newRow("120") << 120u << 12 << 12 << 1600 << 900;
        QTest::newRow("144") << 144u << 15 << 15 << 1920 << 1080;
        QTest::newRow("168 truncates 17.5") << 168u << 17 << 17 << 2240 << 1260;
        QTest::newRow("72") << 72u << 7 << 7 << 960 << 540;
    }
    void scalesByDpiTruncating()
    {
        QFETCH(unsigned, dpi);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, w);
        QFETCH(int, h);
        QCOMPARE(scaleForDpi(kHostWindowLogical, dpi), (HostRect{x, y, w, h}));
    }

    void argumentsSkipTheProgramPath()
    {
        char prog[] = "/opt/brivana/brivana";
        char a[] = "--uno";
        char b[] = "perché";
        char empty[] = "";
        char* argv[] = {prog, a, b, empty, nullptr};
        QCOMPARE(entryArguments(1, argv).size(), size_t(0));
        const auto args = entryArguments(4, argv);
        QCOMPARE(args.size(), size_t(3));
        QCOMPARE(args[0], std::string("--uno"));
        QCOMPARE(QString::fromUtf8(args[1].c_str()), QStringLiteral("perché"));
        QCOMPARE(args[2], std::string());
    }

    void registersNinePluginsInOrder()
    {
        g_calls.clear();
        RegisterHostPlugins(nullptr, {recordLookup, recordRegister});
        QStringList expected;
        for (const char* n : {"backend_firestore", "file_selector", "backend_auth", "backend_core", "secure_storage",
                              "local_auth", "printing", "share", "url_launcher"}) {
            expected << QStringLiteral("registrar:") + QLatin1String(n)
                     << QStringLiteral("register:") + QLatin1String(n);
        }
        QCOMPARE(g_calls, expected);
    }
};

QTEST_GUILESS_MAIN(TestHostLogic)
#include "test_host_logic.moc"
