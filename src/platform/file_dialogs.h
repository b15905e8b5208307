#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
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

// The system's dialogs where it has them, Qt's own otherwise (then in Italian,
// dates and sizes included). Each opens in the folder of the last file chosen,
// while it exists, or else in the user's documents.
class NativeFileDialogs : public FileDialogs
{
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& filters) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                    const QStringList& filters) override;

    // Where the next dialog opens.
    static QString startFolder();
    // Remembers the folder of `chosenFile` for the next dialog.
    static void remember(const QString& chosenFile);
    // A dialog set up as every one of the application; the caller owns it.
    static QFileDialog* create(QWidget* parent, const QString& title, const QString& folder, const QStringList& filters,
                               bool saving);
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
