#include "platform/file_dialogs.h"

#include <QFileDialog>
#include <QStandardPaths>

std::optional<QString> NativeFileDialogs::openFile(QWidget* parent, const QString& title, const QStringList& filters)
{
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), filters.join(QStringLiteral(";;")));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> NativeFileDialogs::saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                                   const QStringList& filters)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(parent, title, dir + u'/' + suggestedName,
                                                      filters.join(QStringLiteral(";;")));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> ScriptedFileDialogs::openFile(QWidget*, const QString& title, const QStringList&)
{
    askedTitles << title;
    return openAnswers.isEmpty() ? std::nullopt : openAnswers.takeFirst();
}

std::optional<QString> ScriptedFileDialogs::saveFile(QWidget*, const QString& title, const QString& suggestedName,
                                                     const QStringList&)
{
    askedTitles << title;
    suggestedNames << suggestedName;
    return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
}
