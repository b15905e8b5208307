/*
 * Shares by saving a copy of a file where the user chooses, or by putting a text on the clipboard.
 */
#include "platform/share.h"

#include "platform/clipboard.h"
#include "platform/file_dialogs.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

Share::Esito SaveAsShare::shareFile(QWidget* parent, const QString& path, const QString& mimeType,
                                    const QString& subject)
{
    const QFileInfo info(path);
    const QString filter = mimeType == QLatin1String("application/pdf") ? QStringLiteral("PDF (*.pdf)")
                                                                        : QStringLiteral("Tutti i file (*)");
    const auto target = m_dialogs.saveFile(parent, subject.isEmpty() ? QStringLiteral("Salva una copia") : subject,
                                           info.fileName(), {filter});
    if (!target)
        return Esito::Annullato;
    // Choosing the source itself counts as done; going on would delete the very file to be copied.
    if (QFileInfo(*target).absoluteFilePath() == info.absoluteFilePath())
        return Esito::Condiviso;
    // QFile::copy does not overwrite, so an existing target has to go first. If it cannot be
    // removed, the copy fails and the result is Fallito.
    QFile::remove(*target);
    if (!QFile::copy(path, *target)) {
        qDebug().noquote() << "[condivisione] copia non riuscita verso" << *target;
        return Esito::Fallito;
    }
    return Esito::Condiviso;
}

Share::Esito SaveAsShare::shareText(QWidget*, const QString& text, const QString&)
{
    m_clipboard.setText(text);
    return Esito::Condiviso;
}
