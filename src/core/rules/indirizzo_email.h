#pragma once

#include <QString>

// An address a message can go to: exactly one "@", a non-empty local part, a
// domain with a dot between non-empty labels that has an ASCII (IDN) form, and
// no blank, control character, "," or ";" anywhere (so one address never turns
// into a list or a header), nor the parentheses, colon, brackets or backslash
// by which mail readers would take it for a comment, a group or a route. The
// local part is ASCII: no relay on the way is assumed to take SMTPUTF8.
bool indirizzoEmailValido(const QString& indirizzo);
// Something before the last "@" is outside ASCII (an accented letter, say).
bool parteLocaleNonAscii(const QString& indirizzo);
