#pragma once

#include "core/value.h"

#include <QString>

// The text of the "Validazione" dialog, read from the intermediary's answer
// wherever it puts its verdict and messages (data.data, data, the answer).
QString leggiEsito(const ValueMap& risposta);
