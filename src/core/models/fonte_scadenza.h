#pragma once

#include <QtGlobal>

// Which side of the business an invoice's payment is on.
enum class FonteScadenza : quint8 {
    emessa,  // a receivable: the user issued it
    passiva, // a payable: the user received it
};
