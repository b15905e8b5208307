#include "platform/file_dialogs.h"

#include "platform/platform.h"
#include "platform/preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>
#include <QTreeView>

#include <memory>

namespace {

const QString kUltimaCartella = QStringLiteral("dialoghiFile/ultimaCartella");

// Qt's file list takes its dates and sizes from the system's locale and names
// a folder in a text its Italian translation lacks: here they follow the
// application's language.
class ElencoInItaliano : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
        // Only displayed text is replaced; sorting, icons and other roles go through untouched, as
        // does any source that is not a file system model.
        if (!fs || role != Qt::DisplayRole)
            return QIdentityProxyModel::data(index, role);
        // The file system model understands only its own indexes, so the proxy's index is mapped
        // back before any question about the entry.
        const QModelIndex voce = mapToSource(index);
        switch (index.column()) {
        case 1:
            // Column 1 is the size. A folder has none to format and keeps the model's own text.
            if (!fs->isDir(voce))
                return QLocale().formattedDataSize(fs->size(voce));
            break;
        case 2:
            // Column 2 is the type. Only the word for folders is replaced, looked up among the
            // application's loaded translations; files keep the model's text.
            if (fs->isDir(voce))
                return QCoreApplication::translate("QFileDialog", "Folder");
            break;
        case 3:
            return QLocale().toString(fs->lastModified(voce), QLocale::ShortFormat);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

std::optional<QString> esegui(QFileDialog* dialog)
{
    // Takes ownership, so the dialog is deleted on every way out, cancellation included.
    const std::unique_ptr<QFileDialog> owned(dialog);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog->selectedFiles().first();
    if (path.isEmpty())
        return std::nullopt;
    // Reached only with an accepted, non-empty path. For a save this happens before the caller
    // writes the file.
    NativeFileDialogs::remember(path);
    return path;
}

} // namespace

QString NativeFileDialogs::startFolder()
{
    const std::optional<QString> ultima = Platform::preferences().getString(kUltimaCartella);
    // The stored folder may have been deleted or unmounted since, so it is checked on disk before
    // use; next comes the documents folder, then the home folder.
    if (ultima && !ultima->isEmpty() && QFileInfo(*ultima).isDir())
        return *ultima;
    const QString documenti = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documenti.isEmpty() && QFileInfo(documenti).isDir())
        return documenti;
    return QDir::homePath();
}

void NativeFileDialogs::remember(const QString& chosenFile)
{
    // Keeps the folder without the file name: /tmp/a/x.pdf is remembered as /tmp/a.
    const QString cartella = QFileInfo(chosenFile).absolutePath();
    if (!cartella.isEmpty())
        Platform::preferences().setString(kUltimaCartella, cartella);
}

QFileDialog* NativeFileDialogs::create(QWidget* parent, const QString& title, const QString& folder,
                                       const QStringList& filters, bool saving)
{
    auto* dialog = new QFileDialog(parent, title, folder, filters.join(QStringLiteral(";;")));
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet, while opening requires an existing file.
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Only Qt's own dialog takes these; a system dialog speaks the system's language anyway.
    dialog->setProxyModel(new ElencoInItaliano(dialog));
    // The view is found by the object name Qt gives it inside its own dialog. If it is not there,
    // the sizing is skipped and the dialog still works.
    if (auto* elenco = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // Each heading whole: "Data di modifica" is longer than "Date Modified".
        QHeaderView* testata = elenco->header();
        // The name column takes whatever width the others leave.
        testata->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < testata->count(); ++c)
            testata->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        // Each dimension grows to the larger value: a hint of 700 by 600 becomes 860 by 600.
        dialog->resize(dialog->sizeHint().expandedTo(QSize(860, 520)));
    }
    return dialog;
}

std::optional<QString> NativeFileDialogs::openFile(QWidget* parent, const QString& title, const QStringList& filters)
{
    return esegui(create(parent, title, startFolder(), filters, false));
}

std::optional<QString> NativeFileDialogs::saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                                   const QStringList& filters)
{
    QFileDialog* dialog = create(parent, title, startFolder(), filters, true);
    // Proposes the name inside the starting folder; the user can still change both.
    dialog->selectFile(suggestedName);
    return esegui(dialog);
}

std::optional<QString> ScriptedFileDialogs::openFile(QWidget*, const QString& title, const QStringList&)
{
    askedTitles << title;
    // Answers are used up in the order they were queued. An empty queue acts like a cancelled
    // dialog, and the title is recorded either way.
    return openAnswers.isEmpty() ? std::nullopt : openAnswers.takeFirst();
}

std::optional<QString> ScriptedFileDialogs::saveFile(QWidget*, const QString& title, const QString& suggestedName,
                                                     const QStringList&)
{
    askedTitles << title;
    suggestedNames << suggestedName;
    return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
}
