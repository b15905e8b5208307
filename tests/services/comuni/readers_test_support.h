#pragma once

#include "platform/file_dialogs.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

// Scripted dialogs that also keep the filters each dialog offered.
class FilterRecordingDialogs : public ScriptedFileDialogs
{
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& filters) override
    {
        offered.append(filters);
        return ScriptedFileDialogs::openFile(parent, title, filters);
    }
    QList<QStringList> offered;
};

// A file of the given name and content in a folder that lives as long as the test.
inline QString fileDiProva(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
