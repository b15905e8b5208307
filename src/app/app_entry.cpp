#include "app/app_entry.h"

#include "app/app_view.h"

#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QApplication>

namespace AppEntry {
namespace {

QStringList& plugins()
{
    static QStringList list;
    return list;
}

void loadFonts(const QString& dataDir)
{
    const QDir fonts(QDir(dataDir).filePath(QStringLiteral("fonts")));
    const QStringList files = fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files);
    for (const QString& f : files)
        QFontDatabase::addApplicationFont(fonts.filePath(f));
    if (files.isEmpty())
        qDebug().noquote() << "[avvio] Poppins non trovato: uso il carattere di sistema";
}

void loadTranslations(const QString& dataDir)
{
    auto* translator = new QTranslator(qApp);
    const QString local = QDir(dataDir).filePath(QStringLiteral("translations"));
    if (translator->load(QStringLiteral("qtbase_it"), local)
        || translator->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

bool start(const QStringList& arguments, const QString& dataDir, AppView& view)
{
    Q_UNUSED(arguments); // the application reads none
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    loadFonts(dataDir);
    loadTranslations(dataDir);

    auto* page = new QLabel(QStringLiteral("Brivana"));
    page->setAlignment(Qt::AlignCenter);
    page->setStyleSheet(QStringLiteral("color: #E8ECF4; font-size: 32px; font-weight: 700;"));
    view.setContent(page);
    return true;
}

void stop() {}

void pluginRegistered(const QString& name)
{
    plugins() << name;
    qDebug().noquote() << "[motore] plugin registrato:" << name;
}

QStringList registeredPlugins()
{
    return plugins();
}

} // namespace AppEntry
