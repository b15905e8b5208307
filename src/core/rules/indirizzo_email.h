#pragma once

#include <QString>

// An address a message can go to: exactly one "@", a non-empty local part, a
// domain with a dot between non-empty labels, and no blank, control character,
// "," or ";" anywhere (so one address never turns into a list or a header).
bool indirizzoEmailValido(const QString& indirizzo);
