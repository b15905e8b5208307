#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// One group of the settings file beside the program, read field by field over
// a struct's built-in values: a missing file, key or blank value keeps them.
class GruppoImpostazioni
{
public:
    GruppoImpostazioni(const QString& iniPath, const QString& gruppo);

    // Whether the file is there at all.
    bool letto() const { return m_settings != nullptr; }
    bool contiene(const char* chiave) const;
    // The trimmed text, when not blank.
    void testo(const char* chiave, QString& campo) const;
    // The trimmed text, blank included, when the key is there.
    void testoAnche(const char* chiave, QString& campo) const;
    // "a, b" as two entries, however the file spaced them; a key that is there replaces the list.
    void elenco(const char* chiave, QStringList& campo, bool minuscolo = false) const;

private:
    std::unique_ptr<QSettings> m_settings;
};
