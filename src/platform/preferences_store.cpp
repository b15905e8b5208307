/*
 * Stores preferences as text, with booleans and doubles converted to and from strings in the base
 * class. The typed methods go through the virtual getString and setString, so the INI store and
 * the memory store share the same conversions.
 */
#include "platform/preferences_store.h"

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    const auto v = getString(key);
    if (!v)
        return std::nullopt;
    // The match is exact and case-sensitive: "1" gives true, while "TRUE" or an empty text counts
    // as absent rather than false.
    if (*v == QLatin1String("true") || *v == QLatin1String("1"))
        return true;
    if (*v == QLatin1String("false") || *v == QLatin1String("0"))
        return false;
    return std::nullopt;
}

void PreferencesStore::setBool(const QString& key, bool value)
{
    setString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const
{
    const auto v = getString(key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const double d = v->toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

void PreferencesStore::setDouble(const QString& key, double value)
{
    // Seventeen significant digits bring back the same double when read again: 0.1 is stored as
    // 0.10000000000000001.
    setString(key, QString::number(value, 'g', 17));
}

IniPreferencesStore::IniPreferencesStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brivana"),
                                             QStringLiteral("preferenze")))
{}

IniPreferencesStore::IniPreferencesStore(const QString& path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{}

std::optional<QString> IniPreferencesStore::getString(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void IniPreferencesStore::setString(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
    // Writes the change out now instead of leaving it to a later pass of the event loop.
    m_settings->sync();
}

void IniPreferencesStore::remove(const QString& key)
{
    // QSettings also removes the keys below this one: removing "a" takes "a/b" with it, unlike the
    // memory store.
    m_settings->remove(key);
    m_settings->sync();
}

std::optional<QString> MemoryPreferencesStore::getString(const QString& key) const
{
    // Checks for the key first, so that a stored empty string is not taken for a missing one.
    return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
}

void MemoryPreferencesStore::setString(const QString& key, const QString& value)
{
    values.insert(key, value);
}

void MemoryPreferencesStore::remove(const QString& key)
{
    values.remove(key);
}
