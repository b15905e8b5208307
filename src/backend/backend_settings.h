#pragma once

#include <QString>

// Where the backend lives. Read from backend.ini ([backend] group) beside the
// data folder or in the user's configuration folder; the defaults are the
// production endpoints. Tests set their own with setCurrent.
struct BackendSettings
{
    QString webApiKey;
    QString projectId;
    QString functionsBase;
    QString identityBase;
    QString secureTokenBase;
    QString firestoreBase;
    QString storageBase;
    // The object-storage bucket; "<projectId>.appspot.com" unless the file names one.
    QString storageBucket;

    static BackendSettings defaults();
    // Missing keys keep the defaults; a missing file gives the defaults.
    static BackendSettings fromFile(const QString& path);
    // The first backend.ini found beside the executable or in the configuration folder.
    static BackendSettings load();

    // The settings in force: load() at first use, or what setCurrent installed.
    static const BackendSettings& current();
    static void setCurrent(const BackendSettings& settings);

    // /v1/projects/{projectId}/databases/(default)/documents under firestoreBase.
    QString documentsRoot() const;
    // Every service under one local backend address, laid out as the local backend serves them.
    static BackendSettings forLocalBackend(const QString& baseUrl, const QString& projectId, const QString& apiKey);
};
