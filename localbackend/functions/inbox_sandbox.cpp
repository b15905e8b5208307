#include "localbackend/functions/inbox_sandbox.h"

#include "localbackend/database.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

QString cartellaInbox(Database& db)
{
    const char* file = sqlite3_db_filename(db.handle(), "main");
    const QString cartellaDati = file ? QFileInfo(QString::fromUtf8(file)).absolutePath() : QString();
    return QDir(cartellaDati).filePath(QStringLiteral("inbox"));
}

QList<VoceInbox> vociInbox(const QString& cartella)
{
    Q_UNUSED(cartella);
    return {};
}
