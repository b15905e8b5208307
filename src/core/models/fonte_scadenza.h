#pragma once

// Which side of the business an invoice's payment is on.
enum class FonteScadenza {
    emessa,  // a receivable: the user issued it
    passiva, // a payable: the user received it
};
