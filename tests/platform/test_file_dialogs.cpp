// The open and save dialogs: where they open, and Qt's own dialog in Italian.
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include <memory>

class TestFileDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Platform::install(std::make_unique<MemoryPreferencesStore>());
        // The translation the build puts beside the application, as at start-up.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        auto* t = new QTranslator(qApp);
        QVERIFY(t->load(QStringLiteral("qtbase_it"), QStringLiteral(BRIVANA_BIN_DIR "/data/translations")));
        QCoreApplication::installTranslator(t);
    }

    // The last folder a file was chosen in, while it exists; else the documents folder, else home.
    void opensWhereTheUserWasLast_data()
    {
        QTest::addColumn<QString>("ricordata"); // "tmp": a folder that exists, "gone": one removed
        QTest::newRow("first time") << QString();
        QTest::newRow("last folder") << "tmp";
        QTest::newRow("last folder removed") << "gone";
    }
    void opensWhereTheUserWasLast()
    {
        QFETCH(QString, ricordata);
        Platform::preferences().remove(QStringLiteral("dialoghiFile/ultimaCartella"));
        QTemporaryDir dir;
        const QString cartella = dir.path() + QStringLiteral("/Fatture 2026");
        QVERIFY(QDir().mkpath(cartella));
        if (!ricordata.isEmpty())
            NativeFileDialogs::remember(cartella + QStringLiteral("/fattura_12.pdf"));
        if (ricordata == QLatin1String("gone"))
            QVERIFY(QDir(cartella).removeRecursively());
        QString attesa = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(attesa).isDir())
            attesa = QDir::homePath();
        if (ricordata == QLatin1String("tmp"))
            attesa = cartella;
        QCOMPARE(NativeFileDialogs::startFolder(), attesa);
        QVERIFY(NativeFileDialogs::startFolder() != QDir::currentPath() || attesa == QDir::currentPath());
    }

    // Qt's own dialog: Italian buttons, folder type, dates and sizes.
    void qtsOwnDialogSpeaksItalian()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Ricevute")));
        QFile f(dir.filePath(QStringLiteral("estratto.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
        f.close();
        std::unique_ptr<QFileDialog> d(NativeFileDialogs::create(nullptr, QStringLiteral("Importa estratto conto"),
                                                                 dir.path(), {QStringLiteral("CSV (*.csv)")}, false));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        auto* elenco = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(elenco);
        QAbstractItemModel* m = elenco->model();
        const QModelIndex radice = elenco->rootIndex();
        QTRY_COMPARE(m->rowCount(radice), 2);
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Data di modifica"));
        for (int r = 0; r < 2; ++r) {
            const QString nome = m->index(r, 0, radice).data().toString();
            const QFileInfo info(dir.filePath(nome));
            if (info.isDir())
                QCOMPARE(m->index(r, 2, radice).data().toString(), QStringLiteral("Cartella"));
            else
                QCOMPARE(m->index(r, 1, radice).data().toString(), QLocale().formattedDataSize(2048));
            QCOMPARE(m->index(r, 3, radice).data().toString(),
                     QLocale().toString(info.lastModified(), QLocale::ShortFormat));
        }
        bool annulla = false;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            annulla = annulla || b->text() == QStringLiteral("Annulla");
        QVERIFY(annulla);
    }
};

QTEST_MAIN(TestFileDialogs)
#include "test_file_dialogs.moc"
