#pragma once

#include <QString>

// An address a message can go to: exactly one "@", a non-empty local part, a
// domain with a dot between non-empty labels that has an ASCII (IDN) form, and
// no blank, control character, "," or ";" anywhere (so one address never turns
// into a list or a header), nor the parentheses, colon, brackets or backslash
// by which mail readers would take it for a comment, a group or a route.
bool indirizzoEmailValido(const QString& indirizzo);
