#pragma once

#include <QByteArray>
#include <QString>

// The one way the local backend creates its data folder and the files in it:
// folders 0700, files 0600, so no other local account can read a key, a
// token-signing secret or a user's documents.
namespace PrivateFiles {

// Creates the folder (and missing parents) as 0700, or narrows an existing one to 0700.
bool ensureDir(const QString& path);
// Creates an empty 0600 file when absent, or narrows an existing one to 0600.
bool ensureFile(const QString& path);
// Replaces the file's contents atomically (temporary file, fsync, rename) as 0600.
bool write(const QString& path, const QByteArray& bytes);
// Start-up: narrows an existing data folder, its sub-folders and files; logs one
// line when anything was wider than it should be. Gives the number of entries changed.
int tighten(const QString& dir);

} // namespace PrivateFiles
