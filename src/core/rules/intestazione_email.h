#pragma once

#include <QByteArray>
#include <QString>

// Mail header lines any reader takes as meant: text from callers always goes
// in UTF-8 encoded words of at most 75 characters, lines folded at 78, and
// addresses with their domain in its ASCII form.
namespace IntestazioneEmail {

// "Nome: =?UTF-8?B?…?=" folded over as many lines as it needs; CRLF ends each line.
QByteArray testo(QByteArrayView nome, const QString& valore);
// "Nome: Studio =?UTF-8?B?…?= <indirizzo>": plain words as they are, the others encoded;
// the bare address when the display name is empty.
QByteArray indirizzo(QByteArrayView nome, const QString& visualizzato, const QString& indirizzo);
// local@domain with an international domain in its xn-- form; empty when the domain has none.
QByteArray indirizzoAscii(const QString& indirizzo);

} // namespace IntestazioneEmail
