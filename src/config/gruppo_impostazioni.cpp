/*
 * Reads one settings group over values the caller already holds: a reader that finds nothing to
 * apply leaves the field alone, so defaults must be filled in first.
 */
#include "config/gruppo_impostazioni.h"

#include <QFileInfo>

GruppoImpostazioni::GruppoImpostazioni(const QString& iniPath, const QString& gruppo)
{
    // Without a file m_settings stays null, which the readers check directly or through
    // contiene().
    if (!QFileInfo(iniPath).isFile())
        return;
    m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    m_settings->beginGroup(gruppo);
}

bool GruppoImpostazioni::contiene(const char* chiave) const
{
    return m_settings && m_settings->contains(QLatin1String(chiave));
}

void GruppoImpostazioni::testo(const char* chiave, QString& campo) const
{
    if (!m_settings)
        return;
    // A missing key reads as empty text too, so it needs no check of its own.
    const QString v = m_settings->value(QLatin1String(chiave)).toString().trimmed();
    if (!v.isEmpty())
        campo = v;
}

void GruppoImpostazioni::testoAnche(const char* chiave, QString& campo) const
{
    if (contiene(chiave))
        campo = m_settings->value(QLatin1String(chiave)).toString().trimmed();
}

void GruppoImpostazioni::elenco(const char* chiave, QStringList& campo, bool minuscolo) const
{
    if (!contiene(chiave))
        return;
    // Cleared only once the key is known to be there; a key holding nothing but blanks therefore
    // leaves an empty list.
    campo.clear();
    for (const QString& v : m_settings->value(QLatin1String(chiave)).toStringList())
        if (const QString t = v.trimmed(); !t.isEmpty())
            campo << (minuscolo ? t.toLower() : t);
}
