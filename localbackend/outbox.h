#pragma once

#include <QString>

// E-mails the identity service would send, written as one JSON file each into
// the data folder's outbox instead. Nothing leaves the machine.
class Outbox
{
public:
    explicit Outbox(QString dir);

    // Gives the file written.
    QString write(const QString& requestType, const QString& to, const QString& subject, const QString& text,
                  const QString& link);

    QString dir() const { return m_dir; }

private:
    QString m_dir;
};
