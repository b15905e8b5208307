// The Windows host program, cross-built with mingw-w64 and run under Wine
// against the stand-in engine library, which records what it observes.
#include "shell/host_plugins.h"
#include "wine_session.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

const QString kPersonalize = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
const QString kDesktop = QStringLiteral("HKCU\\Control Panel\\Desktop");

QString line(const QStringList& log, const QString& prefix)
{
    for (const QString& l : log)
        if (l.startsWith(prefix))
            return l;
    return {};
}

int indexOf(const QStringList& log, const QString& prefix)
{
    for (int i = 0; i < log.size(); ++i)
        if (log[i].startsWith(prefix))
            return i;
    return -1;
}

QStringList linesStarting(const QStringList& log, const QString& prefix)
{
    QStringList out;
    for (const QString& l : log)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

// The value of key=... in a log line.
QString field(const QString& logLine, const QString& key)
{
    const QRegularExpression re(QStringLiteral("(?:^| )") + QRegularExpression::escape(key) +
                                QStringLiteral("=(\\S*)"));
    return re.match(logLine).captured(1);
}

// The arguments the engine received, as UTF-8 bytes.
QByteArrayList engineArguments(const QStringList& log)
{
    QByteArrayList out;
    for (const QString& l : linesStarting(log, QStringLiteral("arg "))) {
        const QStringList parts = l.split(QLatin1Char(' '));
        out << QByteArray::fromHex(parts.value(2).toLatin1());
    }
    return out;
}

} // namespace

class TestWin32Host : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void resourcesOfTheProgram();
    void projectAndNoArguments();
    void argumentsFromWine();
    void commandLineArguments_data();
    void commandLineArguments();
    void windowScaledToMonitorDpi_data();
    void windowScaledToMonitorDpi();
    void hiddenUntilFirstFrameThenClosedWithZero();
    void pluginsRegisteredInOrderBeforeViewParented();
    void noViewExitsWithOne_data();
    void noViewExitsWithOne();
    void themeFollowsAppsUseLightTheme_data();
    void themeFollowsAppsUseLightTheme();
    void colourChangeReappliesTheme();
    void refusedThemeAttributeIsNoError_data();
    void refusedThemeAttributeIsNoError();
    void dpiChangeTakesSuggestedRectangle();
    void engineSeesTopLevelMessagesFirst();

private:
    WineSession::Result runHost(const QStringList& arguments = {}, const QStringList& flags = {});
    WineSession::Result runSpied(const QStringList& flags = {});

    std::unique_ptr<WineSession> m_wine;
    QString m_install;
    QString m_spiedInstall;
    bool m_dpiChanged = false;
    bool m_themeChanged = false;
};

void TestWin32Host::initTestCase()
{
#if !BRIVANA_WIN32_BUILT
    QSKIP("skipped: mingw/wine not installed (no x86_64-w64-mingw32-g++-posix when the build was configured)");
#endif
    m_install = QStringLiteral(BRIVANA_WIN32_DIR);
    QVERIFY2(QFile::exists(m_install + QStringLiteral("/brivana.exe")), qPrintable(m_install));
    m_wine = std::make_unique<WineSession>();
    const QString why = m_wine->start();
    if (why.startsWith(QStringLiteral("skipped:")))
        QSKIP(qPrintable(why));
    QVERIFY2(why.isEmpty(), qPrintable(why));

    // A second installation whose dwmapi.dll records the host's call.
    m_spiedInstall = m_wine->scratchPath(QStringLiteral("spied"));
    QVERIFY(QDir().mkpath(m_spiedInstall + QStringLiteral("/data")));
    for (const QString& file :
         {QStringLiteral("brivana.exe"), QStringLiteral("app.dll"), QStringLiteral("tools/dwmapi.dll")})
        QVERIFY(QFile::copy(m_install + QLatin1Char('/') + file,
                            m_spiedInstall + QLatin1Char('/') + QFileInfo(file).fileName()));
}

void TestWin32Host::cleanup()
{
    if (m_dpiChanged)
        m_wine->regAdd(kDesktop, QStringLiteral("LogPixels"), QStringLiteral("REG_DWORD"), QStringLiteral("96"));
    if (m_themeChanged)
        m_wine->regDelete(kPersonalize, QStringLiteral("AppsUseLightTheme"));
    m_dpiChanged = m_themeChanged = false;
}

WineSession::Result TestWin32Host::runHost(const QStringList& arguments, const QStringList& flags)
{
    return m_wine->run(m_install, m_install + QStringLiteral("/brivana.exe"), arguments, flags);
}

WineSession::Result TestWin32Host::runSpied(const QStringList& flags)
{
    return m_wine->run(m_spiedInstall, m_spiedInstall + QStringLiteral("/brivana.exe"), {}, flags,
                       QStringLiteral("dwmapi=n"));
}

void TestWin32Host::resourcesOfTheProgram()
{
    const WineSession::Result r = m_wine->run(m_install, m_install + QStringLiteral("/tools/probe.exe"),
                                              {QStringLiteral("resources"),
                                               WineSession::windowsPath(m_install + QStringLiteral("/brivana.exe"))});
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.output));
    QStringList out; // console lines may end in \r\n
    for (const QString& l : r.output.split(QLatin1Char('\n')))
        out << l.trimmed();
    QCOMPARE(line(out, QStringLiteral("icon-group")), QStringLiteral("icon-group count=1"));
    QCOMPARE(line(out, QStringLiteral("icon ")),
             QStringLiteral("icon width=256 height=256 bits=32 png=1 png-width=256 png-height=256 png-depth=8 "
                            "png-colour=6"));

    const QString manifest = line(out, QStringLiteral("manifest-text "));
    QVERIFY(manifest.contains(QStringLiteral(">PerMonitorV2</dpiAwareness>")));
    QVERIFY(manifest.contains(QStringLiteral("level=\"asInvoker\" uiAccess=\"false\"")));
    QVERIFY(manifest.contains(QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"))); // Windows 10 and 11

    QCOMPARE(line(out, QStringLiteral("version-fixed")), QStringLiteral("version-fixed 1.0.25.71"));
    const QStringList expected{QStringLiteral("version CompanyName=Brivana"),
                               QStringLiteral("version FileDescription=Brivana"),
                               QStringLiteral("version FileVersion=1.0.25+71"),
                               QStringLiteral("version InternalName=brivana"),
                               QStringLiteral("version OriginalFilename=brivana.exe"),
                               QStringLiteral("version ProductName=Brivana"),
                               QStringLiteral("version ProductVersion=1.0.25+71")};
    for (const QString& e : expected)
        QVERIFY2(out.contains(e), qPrintable(e));
    QVERIFY(line(out, QStringLiteral("version LegalCopyright=")).contains(QStringLiteral("Brivana")));
}

void TestWin32Host::projectAndNoArguments()
{
    const WineSession::Result r = runHost();
    QVERIFY2(r.finished, "the host did not end");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(line(r.log, QStringLiteral("engine ")),
             QStringLiteral("engine assets=data\\assets icu=data\\icudtl.dat app=data\\app.so entrypoint="));
    QCOMPARE(line(r.log, QStringLiteral("argc ")), QStringLiteral("argc 0"));
    QVERIFY(engineArguments(r.log).isEmpty());
}

void TestWin32Host::argumentsFromWine()
{
    const WineSession::Result r = runHost({QStringLiteral("fattura 2024 è.xml"), QStringLiteral("--demo")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(engineArguments(r.log), (QByteArrayList{"fattura 2024 \xc3\xa8.xml", "--demo"}));
}

void TestWin32Host::commandLineArguments_data()
{
    // The command line after the quoted program path; <U+XXXX> is one UTF-16 unit.
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("nothing after the program") << QString() << QByteArrayList{};
    QTest::newRow("plain words") << QStringLiteral("uno due") << QByteArrayList{"uno", "due"};
    QTest::newRow("quoted with spaces") << QStringLiteral("\"fattura 12.xml\" --verbose")
                                        << QByteArrayList{"fattura 12.xml", "--verbose"};
    QTest::newRow("escaped quote") << QStringLiteral("a\\\"b \"c\\\\\" d") << QByteArrayList{"a\"b", "c\\", "d"};
    QTest::newRow("non-ASCII and a surrogate pair") << QStringLiteral("\u00e8 \u20ac x<U+D83D><U+DE00>y")
                                                    << QByteArrayList{"\xc3\xa8", "\xe2\x82\xac", "x\xf0\x9f\x98\x80y"};
    QTest::newRow("unpaired high surrogate keeps its place")
        << QStringLiteral("prima <U+D800> dopo") << QByteArrayList{"prima", "", "dopo"};
    QTest::newRow("unpaired low surrogate inside a word")
        << QStringLiteral("ab<U+DC00>cd fine") << QByteArrayList{"", "fine"};
}

void TestWin32Host::commandLineArguments()
{
    QFETCH(QString, tail);
    QFETCH(QByteArrayList, expected);
    const WineSession::Result r = m_wine->run(m_install, m_install + QStringLiteral("/tools/probe.exe"),
                                              {QStringLiteral("run"),
                                               WineSession::windowsPath(m_install + QStringLiteral("/brivana.exe")),
                                               tail});
    QVERIFY2(r.finished, "the host did not end");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(line(r.log, QStringLiteral("argc ")), QStringLiteral("argc %1").arg(expected.size()));
    QCOMPARE(engineArguments(r.log), expected);
}

void TestWin32Host::windowScaledToMonitorDpi_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("window");
    QTest::newRow("96 dpi") << 96 << QStringLiteral("10,10,1280,720");
    QTest::newRow("120 dpi") << 120 << QStringLiteral("12,12,1600,900");
}

void TestWin32Host::windowScaledToMonitorDpi()
{
    QFETCH(int, dpi);
    QFETCH(QString, window);
    m_dpiChanged = true;
    QVERIFY(m_wine->regAdd(kDesktop, QStringLiteral("LogPixels"), QStringLiteral("REG_DWORD"), QString::number(dpi)));
    const WineSession::Result r = runHost();
    QCOMPARE(r.exitCode, 0);

    const QString dpiLine = line(r.log, QStringLiteral("dpi "));
    QCOMPARE(dpiLine.section(QLatin1Char(' '), 1, 1), QString::number(dpi));
    QCOMPARE(field(dpiLine, QStringLiteral("monitor")), QStringLiteral("1"));
    // The manifest made the process per-monitor aware, or Wine would report 96 to it.
    QCOMPARE(field(dpiLine, QStringLiteral("awareness")), QStringLiteral("2"));

    const QString frame = line(r.log, QStringLiteral("frame "));
    QCOMPARE(field(frame, QStringLiteral("window")), window);
    // The view is created at the client size and fills the client area.
    const QString client = field(frame, QStringLiteral("client"));
    QCOMPARE(line(r.log, QStringLiteral("controller ")),
             QStringLiteral("controller ") + QString(client).replace(QLatin1Char(','), QLatin1Char(' ')));
    QCOMPARE(field(frame, QStringLiteral("view")), QStringLiteral("0,0,") + client);
}

void TestWin32Host::hiddenUntilFirstFrameThenClosedWithZero()
{
    const WineSession::Result r = runHost();
    QVERIFY2(r.finished, "the host did not end after the close request");
    QCOMPARE(r.exitCode, 0);
    const QString frame = line(r.log, QStringLiteral("frame "));
    QCOMPARE(field(frame, QStringLiteral("visible")), QStringLiteral("0"));
    QCOMPARE(field(frame, QStringLiteral("title")), QStringLiteral("Brivana"));
    QCOMPARE(field(frame, QStringLiteral("parented")), QStringLiteral("1"));
    QCOMPARE(line(r.log, QStringLiteral("shown ")), QStringLiteral("shown visible=1 normal=1"));

    // Callback set, then the redraw that produces the frame; the view goes with the window.
    const int callback = indexOf(r.log, QStringLiteral("next-frame-callback"));
    const int redraw = indexOf(r.log, QStringLiteral("redraw"));
    const int frameAt = indexOf(r.log, QStringLiteral("frame "));
    QVERIFY(callback >= 0 && callback < redraw && redraw < frameAt);
    QVERIFY(indexOf(r.log, QStringLiteral("controller-destroyed")) > indexOf(r.log, QStringLiteral("shown ")));
}

void TestWin32Host::pluginsRegisteredInOrderBeforeViewParented()
{
    const WineSession::Result r = runHost();
    QCOMPARE(r.exitCode, 0);
    QStringList expected;
    for (const char* name : kHostPluginNames)
        expected << QStringLiteral("register %1 parented=0").arg(QString::fromLatin1(name));
    QCOMPARE(linesStarting(r.log, QStringLiteral("register ")), expected);
    QCOMPARE(linesStarting(r.log, QStringLiteral("registrar ")).size(), 9);
    // Each registrar is asked for just before its plugin registers.
    for (const char* name : kHostPluginNames) {
        const QString n = QString::fromLatin1(name);
        QCOMPARE(indexOf(r.log, QStringLiteral("registrar ") + n) + 1,
                 indexOf(r.log, QStringLiteral("register %1 ").arg(n)));
    }
    QVERIFY(indexOf(r.log, QStringLiteral("register url_launcher")) <
            indexOf(r.log, QStringLiteral("next-frame-callback")));
}

void TestWin32Host::noViewExitsWithOne_data()
{
    QTest::addColumn<QString>("flag");
    QTest::newRow("view not created") << QStringLiteral("fail-view");
    QTest::newRow("engine not created") << QStringLiteral("fail-engine");
}

void TestWin32Host::noViewExitsWithOne()
{
    QFETCH(QString, flag);
    const WineSession::Result r = runHost({}, {flag});
    QVERIFY2(r.finished, "the host did not end");
    QCOMPARE(r.exitCode, 1);
    QVERIFY(indexOf(r.log, QStringLiteral("controller ")) >= 0);
    // Nothing registered, nothing drawn, never shown; the controller is still released.
    QCOMPARE(indexOf(r.log, QStringLiteral("register")), -1);
    QCOMPARE(indexOf(r.log, QStringLiteral("next-frame-callback")), -1);
    QCOMPARE(indexOf(r.log, QStringLiteral("frame ")), -1);
    QCOMPARE(indexOf(r.log, QStringLiteral("shown ")), -1);
    QVERIFY(indexOf(r.log, QStringLiteral("controller-destroyed")) >= 0);
}

void TestWin32Host::themeFollowsAppsUseLightTheme_data()
{
    QTest::addColumn<QString>("type"); // empty: no value at all
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("requested");
    QTest::newRow("absent: title bar left alone") << QString() << QString() << QStringList{};
    QTest::newRow("dark apps") << QStringLiteral("REG_DWORD") << QStringLiteral("0")
                               << QStringList{QStringLiteral("dwm attribute=20 size=4 value=1")};
    QTest::newRow("light apps") << QStringLiteral("REG_DWORD") << QStringLiteral("1")
                                << QStringList{QStringLiteral("dwm attribute=20 size=4 value=0")};
    QTest::newRow("not a 32-bit value") << QStringLiteral("REG_SZ") << QStringLiteral("0") << QStringList{};
}

void TestWin32Host::themeFollowsAppsUseLightTheme()
{
    QFETCH(QString, type);
    QFETCH(QString, data);
    QFETCH(QStringList, requested);
    m_themeChanged = true;
    if (type.isEmpty())
        m_wine->regDelete(kPersonalize, QStringLiteral("AppsUseLightTheme"));
    else
        QVERIFY(m_wine->regAdd(kPersonalize, QStringLiteral("AppsUseLightTheme"), type, data));
    const WineSession::Result r = runSpied();
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(indexOf(r.log, QStringLiteral("dwm-spy loaded")) >= 0, "the recording dwmapi.dll was not used");
    QCOMPARE(linesStarting(r.log, QStringLiteral("dwm attribute")), requested);
}

void TestWin32Host::colourChangeReappliesTheme()
{
    m_themeChanged = true;
    QVERIFY(m_wine->regAdd(kPersonalize, QStringLiteral("AppsUseLightTheme"), QStringLiteral("REG_DWORD"),
                           QStringLiteral("0")));
    const WineSession::Result r = runSpied({QStringLiteral("colour-change")});
    QCOMPARE(r.exitCode, 0);
    const QStringList calls = linesStarting(r.log, QStringLiteral("dwm attribute"));
    QCOMPARE(calls, QStringList(2, QStringLiteral("dwm attribute=20 size=4 value=1")));
    // Once at creation, once more after the colour change.
    QVERIFY(r.log.indexOf(calls.last(), indexOf(r.log, QStringLiteral("shown "))) > 0);
}

void TestWin32Host::refusedThemeAttributeIsNoError_data()
{
    QTest::addColumn<bool>("spied");
    QTest::newRow("Wine's own dwmapi") << false;
    QTest::newRow("dwmapi refusing the attribute") << true;
}

void TestWin32Host::refusedThemeAttributeIsNoError()
{
    QFETCH(bool, spied);
    m_themeChanged = true;
    QVERIFY(m_wine->regAdd(kPersonalize, QStringLiteral("AppsUseLightTheme"), QStringLiteral("REG_DWORD"),
                           QStringLiteral("0")));
    const WineSession::Result r = spied ? runSpied({QStringLiteral("dwm-fails")}) : runHost();
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(line(r.log, QStringLiteral("shown ")), QStringLiteral("shown visible=1 normal=1"));
}

void TestWin32Host::dpiChangeTakesSuggestedRectangle()
{
    const WineSession::Result r = runHost({}, {QStringLiteral("dpi-change")});
    QCOMPARE(r.exitCode, 0);
    const QString changed = line(r.log, QStringLiteral("dpi-changed "));
    QCOMPARE(field(changed, QStringLiteral("window")), QStringLiteral("100,50,1920,1080"));
    // The resize reached the view too.
    QCOMPARE(field(changed, QStringLiteral("view")), QStringLiteral("0,0,") + field(changed, QStringLiteral("client")));
}

void TestWin32Host::engineSeesTopLevelMessagesFirst()
{
    const WineSession::Result r = runHost({}, {QStringLiteral("engine-message"), QStringLiteral("font-change")});
    QCOMPARE(r.exitCode, 0);
    // A message the engine handles comes back with the engine's result.
    QCOMPARE(line(r.log, QStringLiteral("handled-message")), QStringLiteral("handled-message result=1234"));
    // A font change the engine leaves alone still makes it reload the system fonts.
    QVERIFY(indexOf(r.log, QStringLiteral("reload-fonts")) > indexOf(r.log, QStringLiteral("handled-message")));
}

QTEST_GUILESS_MAIN(TestWin32Host)
#include "test_win32_host.moc"
