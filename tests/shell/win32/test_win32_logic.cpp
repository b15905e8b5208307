// The pure rules of the Windows host, checked natively: UTF-16 to UTF-8,
// the arguments handed to the application, the DPI scaling of the window
// and the title-bar theme.
#include "shell/host_geometry.h"
#include "shell/win32/entry_arguments.h"
#include "shell/win32/system_theme.h"
#include "shell/win32/wide_to_utf8.h"

#include <QTest>

#include <vector>

namespace {

const char16_t* wide(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

class TestWin32Logic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wideToUtf8_data();
    void wideToUtf8();
    void wideToUtf8OfNull();
    void entryArguments_data();
    void entryArguments();
    void windowScale_data();
    void windowScale();
    void darkTitleBar_data();
    void darkTitleBar();
};

void TestWin32Logic::wideToUtf8_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ASCII") << QStringLiteral("--demo") << QByteArray("--demo");
    QTest::newRow("two-byte") << QStringLiteral("perch\u00e9") << QByteArray("perch\xc3\xa9");
    QTest::newRow("three-byte") << QStringLiteral("\u20ac 10") << QByteArray("\xe2\x82\xac 10");
    QTest::newRow("surrogate pair") << (QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00))
                                    << QByteArray("a\xf0\x9f\x98\x80");
    QTest::newRow("last code point") << (QString() + QChar(0xDBFF) + QChar(0xDFFF)) << QByteArray("\xf4\x8f\xbf\xbf");
    QTest::newRow("noncharacter is still valid") << QString(QChar(0xFFFF)) << QByteArray("\xef\xbf\xbf");
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) << QByteArray();
    QTest::newRow("high surrogate before text")
        << (QStringLiteral("ok") + QChar(0xD800) + QStringLiteral("x")) << QByteArray();
    QTest::newRow("lone low surrogate") << (QStringLiteral("x") + QChar(0xDC00)) << QByteArray();
    QTest::newRow("two high surrogates") << (QString() + QChar(0xD800) + QChar(0xD800) + QChar(0xDC00)) << QByteArray();
    QTest::newRow("swapped pair") << (QString() + QChar(0xDE00) + QChar(0xD83D)) << QByteArray();
}

void TestWin32Logic::wideToUtf8()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(WideToUtf8(wide(input))), expected);
}

void TestWin32Logic::wideToUtf8OfNull()
{
    QCOMPARE(WideToUtf8(nullptr), std::string());
}

void TestWin32Logic::entryArguments_data()
{
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("no split at all") << QStringList{} << QByteArrayList{};
    QTest::newRow("program path only") << QStringList{QStringLiteral("C:\\Brivana\\brivana.exe")} << QByteArrayList{};
    QTest::newRow("arguments in order") << QStringList{QStringLiteral("brivana.exe"), QStringLiteral("uno"),
                                                       QStringLiteral("fattura \u00e8.xml")}
                                        << QByteArrayList{"uno", "fattura \xc3\xa8.xml"};
    QTest::newRow("unpaired surrogate keeps its place")
        << QStringList{QStringLiteral("brivana.exe"), QStringLiteral("a"), QString(QChar(0xDC01)), QStringLiteral("b")}
        << QByteArrayList{"a", "", "b"};
    QTest::newRow("empty argument") << QStringList{QStringLiteral("brivana.exe"), QString()} << QByteArrayList{""};
}

void TestWin32Logic::entryArguments()
{
    QFETCH(QStringList, argv);
    QFETCH(QByteArrayList, expected);
    std::vector<const char16_t*> pointers;
    for (const QString& a : argv)
        pointers.push_back(wide(a));
    QByteArrayList got;
    for (const std::string& a : EntryArgumentsFromSplit(int(pointers.size()), pointers.data()))
        got << bytes(a);
    QCOMPARE(got, expected);
}

void TestWin32Logic::windowScale_data()
{
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("100 %") << 96u << 10 << 10 << 1280 << 720;
    QTest::newRow("125 %") << 120u << 12 << 12 << 1600 << 900;
    QTest::newRow("150 %") << 144u << 15 << 15 << 1920 << 1080;
    QTest::newRow("175 %: 17.5 truncated") << 168u << 17 << 17 << 2240 << 1260;
}

void TestWin32Logic::windowScale()
{
    QFETCH(unsigned, dpi);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    QCOMPARE(scaleForDpi(kHostWindowLogical, dpi), (HostRect{x, y, width, height}));
}

void TestWin32Logic::darkTitleBar_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("expected"); // -1: leave the window alone
    QTest::newRow("value missing") << false << 0u << -1;
    QTest::newRow("apps dark") << true << 0u << 1;
    QTest::newRow("apps light") << true << 1u << 0;
    QTest::newRow("any other value is light") << true << 2u << 0;
}

void TestWin32Logic::darkTitleBar()
{
    QFETCH(bool, present);
    QFETCH(uint, value);
    QFETCH(int, expected);
    const std::optional<bool> dark = DarkTitleBarFor(present ? std::optional<std::uint32_t>(value) : std::nullopt);
    QCOMPARE(dark.has_value() ? int(*dark) : -1, expected);
}

QTEST_APPLESS_MAIN(TestWin32Logic)
#include "test_win32_logic.moc"
