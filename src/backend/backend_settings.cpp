#include "backend/backend_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace {

const QString kPlaceholderProject = QStringLiteral("brivana-app");
const QString kPlaceholderKey = QStringLiteral("replace-with-web-api-key");

std::optional<BackendSettings>& installed()
{
    static std::optional<BackendSettings> s;
    return s;
}

QString trimmedSlash(QString s)
{
    s = s.trimmed();
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}

} // namespace

BackendSettings BackendSettings::defaults()
{
    BackendSettings s;
    s.webApiKey = kPlaceholderKey;
    s.projectId = kPlaceholderProject;
    s.functionsBase = QStringLiteral("https://europe-west1-%1.cloudfunctions.net").arg(kPlaceholderProject);
    s.identityBase = QStringLiteral("https://identitytoolkit.googleapis.com");
    s.secureTokenBase = QStringLiteral("https://securetoken.googleapis.com");
    s.firestoreBase = QStringLiteral("https://firestore.googleapis.com");
    s.storageBase = QStringLiteral("https://firebasestorage.googleapis.com");
    return s;
}

BackendSettings BackendSettings::fromFile(const QString& path)
{
    BackendSettings s = defaults();
    if (!QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("backend"));
    const auto read = [&ini](const char* key, QString& into, bool isUrl) {
        const QVariant v = ini.value(QLatin1String(key));
        if (v.isValid() && !v.toString().trimmed().isEmpty())
            into = isUrl ? trimmedSlash(v.toString()) : v.toString().trimmed();
    };
    read("webApiKey", s.webApiKey, false);
    const QString defaultProject = s.projectId;
    read("projectId", s.projectId, false);
    // The functions address follows the project unless it is given.
    if (s.projectId != defaultProject)
        s.functionsBase = QStringLiteral("https://europe-west1-%1.cloudfunctions.net").arg(s.projectId);
    read("functionsBase", s.functionsBase, true);
    read("identityBase", s.identityBase, true);
    read("secureTokenBase", s.secureTokenBase, true);
    read("firestoreBase", s.firestoreBase, true);
    read("storageBase", s.storageBase, true);
    read("storageBucket", s.storageBucket, false);
    return s;
}

BackendSettings BackendSettings::load()
{
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backend.ini"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty())
        candidates << QDir(config).filePath(QStringLiteral("Brivana/backend.ini"));
    for (const QString& path : candidates) {
        if (QFileInfo::exists(path))
            return fromFile(path);
    }
    return defaults();
}

const BackendSettings& BackendSettings::current()
{
    if (!installed())
        installed() = load();
    return *installed();
}

void BackendSettings::setCurrent(const BackendSettings& settings)
{
    installed() = settings;
}

QString BackendSettings::documentsRoot() const
{
    return firestoreBase + QStringLiteral("/v1/projects/") + QString::fromLatin1(QUrl::toPercentEncoding(projectId)) +
           QStringLiteral("/databases/(default)/documents");
}

BackendSettings BackendSettings::forLocalBackend(const QString& baseUrl, const QString& projectId,
                                                 const QString& apiKey)
{
    const QString base = trimmedSlash(baseUrl);
    BackendSettings s;
    s.webApiKey = apiKey;
    s.projectId = projectId;
    s.functionsBase = base + u'/' + projectId + QStringLiteral("/europe-west1");
    s.identityBase = base + QStringLiteral("/identitytoolkit.googleapis.com");
    s.secureTokenBase = base + QStringLiteral("/securetoken.googleapis.com");
    s.firestoreBase = base;
    s.storageBase = base;
    return s;
}
