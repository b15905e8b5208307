#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Open and save dialogs. Filters are Qt filter texts such as "Immagini (*.png *.jpg)".
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& filters) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                            const QStringList& filters) = 0;
};

class NativeFileDialogs : public FileDialogs
{
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& filters) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                    const QStringList& filters) override;
};

// Gives the files a test queued, in order; nothing (a cancelled dialog) when the queue is empty.
class ScriptedFileDialogs : public FileDialogs
{
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& filters) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                    const QStringList& filters) override;

    QList<std::optional<QString>> openAnswers;
    QList<std::optional<QString>> saveAnswers;
    QStringList askedTitles;
    QStringList suggestedNames;
};
