/*
 * Defines how a file or a text is shared, with a desktop implementation and one that records calls
 * for tests. Both report through Esito, where closing the save dialog (Annullato) is kept apart
 * from a copy that did not work (Fallito).
 */
#pragma once

#include <QList>
#include <QString>

class QWidget;
class Clipboard;
class FileDialogs;

// What a share sheet does elsewhere. The desktop has none: a file is saved
// where the user chooses, a text goes to the clipboard.
class Share
{
public:
    enum class Esito { Condiviso, Annullato, Fallito };
    virtual ~Share() = default;
    virtual Esito shareFile(QWidget* parent, const QString& path, const QString& mimeType, const QString& subject) = 0;
    virtual Esito shareText(QWidget* parent, const QString& text, const QString& subject) = 0;
};

// Owns neither the dialogs nor the clipboard: both must live as long as calls are made on it.
class SaveAsShare : public Share
{
public:
    SaveAsShare(FileDialogs& dialogs, Clipboard& clipboard) : m_dialogs(dialogs), m_clipboard(clipboard) {}
    Esito shareFile(QWidget* parent, const QString& path, const QString& mimeType, const QString& subject) override;
    Esito shareText(QWidget* parent, const QString& text, const QString& subject) override;

private:
    FileDialogs& m_dialogs;
    Clipboard& m_clipboard;
};

// Touches no file and no clipboard: it notes each request in order and answers Condiviso.
class RecordingShare : public Share
{
public:
    struct Item
    {
        QString pathOrText;
        QString mimeType;
        QString subject;
    };
    Esito shareFile(QWidget*, const QString& path, const QString& mimeType, const QString& subject) override
    {
        files.append({path, mimeType, subject});
        return Esito::Condiviso;
    }
    Esito shareText(QWidget*, const QString& text, const QString& subject) override
    {
        // A text has no MIME type, so that field stays empty.
        texts.append({text, QString(), subject});
        return Esito::Condiviso;
    }
    QList<Item> files;
    QList<Item> texts;
};
