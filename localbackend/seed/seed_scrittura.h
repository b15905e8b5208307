#pragma once

#include "core/models/rates_config.h"
#include "core/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The seed file being built: accounts, then documents in the order they are
// added. Timestamps of the app's records are written in the seed's timestamp form.
class SeedScrittura
{
public:
    struct Account
    {
        QString email;
        QString password;
        QString displayName;
        QString localId;
    };

    void account(const Account& a) { m_accounts << a; }
    // A document as plain JSON "data", kept as it came (the hand-written config).
    void documentoSemplice(const QString& path, const ValueMap& data);
    // The hand-written config.json read; throws when it cannot be.
    static ValueMap leggiConfig(const QString& file);
    // The hand-written config's documents (not its accounts), kept as they came; returns the
    // rates the demo's backend serves among them, or the built-in ones.
    RatesConfig documentiConfig(const ValueMap& config);
    // A record of the app's writers: the server-time markers become `scrittoIl`.
    void documento(const QString& path, const ValueMap& data, const QDateTime& scrittoIl);

    const QList<Account>& accounts() const { return m_accounts; }
    int documenti() const { return m_documenti; }

    // Accounts one key a line (scripts/run reads them that way), one document a line.
    QByteArray testo() const;

private:
    QList<Account> m_accounts;
    // One document a line, each after ",\n    " but the first: a year of tens of thousands
    // grows one buffer instead of allocating one of its own for each.
    QByteArray m_righe;
    int m_documenti = 0;
    void riga(const QString& path, const ValueMap& data);
};
