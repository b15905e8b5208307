#pragma once

#include "core/value.h"

#include <QStringList>

// The lines of an F24 form as a text layer or text recognition gives them,
// read with a small set of rules: the section headings, the tax lines of each
// section (code, year, amount), the final balance and the payment date.
namespace LetturaF24 {

// {tributi, totale, dataVersamento}; a key is left out when nothing gave it.
ValueMap leggi(const QStringList& righe);

} // namespace LetturaF24
