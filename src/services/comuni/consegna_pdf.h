#pragma once

#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <optional>

// The save step of every PDF: the native save dialog, ".pdf" added when the
// chosen name lacks it, the bytes written and flushed. Nothing when the user
// cancels; a failed write throws a BrivanaError with an Italian message.
QCoro::Task<std::optional<QString>> consegnaPdf(QByteArray bytes, QString titoloDialogo, QString nomeProposto);

// A name that is safe for a file: every character outside A-Z, a-z, 0-9, "_", "-" and "." becomes "_".
QString nomeFileSicuro(const QString& nome);
