/*
 * Declares a string-based preference store with typed helpers, one implementation on QSettings and
 * one in memory. An implementation supplies just the three string operations; the helpers build on
 * them and report both a missing and an unreadable value as nullopt, leaving the default to the
 * caller.
 */
#pragma once

#include <QHash>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

// Plain per-installation preferences (not secrets).
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;

    std::optional<bool> getBool(const QString& key) const;
    void setBool(const QString& key, bool value);
    std::optional<double> getDouble(const QString& key) const;
    void setDouble(const QString& key, double value);
};

// An INI file in the user's configuration folder (or a given path).
class IniPreferencesStore : public PreferencesStore
{
public:
    IniPreferencesStore();
    explicit IniPreferencesStore(const QString& path);
    std::optional<QString> getString(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

// Holds the preferences in a hash that goes with the object. The hash is public, so a test can
// fill it beforehand or inspect the raw text, such as "true" for a boolean.
class MemoryPreferencesStore : public PreferencesStore
{
public:
    std::optional<QString> getString(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

    QHash<QString, QString> values;
};
