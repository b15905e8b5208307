#pragma once

// The parties that the invoice tests and benches put on their documents, kept
// once so a test and the bench that times the same document agree on them.

#include "core/value.h"

// The studio in Turin that issues the PDF tests' and benches' invoices.
inline ValueMap cedenteStudioLunari(const QString& regimeFiscale = QStringLiteral("RF01"))
{
    return ValueMap{{"denominazione", "Studio Lunari"},
                    {"indirizzo", "Via Po 12"},
                    {"cap", "10123"},
                    {"comune", "Torino"},
                    {"provincia", "TO"},
                    {"piva", "01234567890"},
                    {"codiceFiscale", "LNRMRA80A01L219X"},
                    {"regimeFiscale", regimeFiscale}};
}

// Its customer in Milan, reached through an intermediary's code.
inline ValueMap clienteOfficineGallo()
{
    return ValueMap{{"denominazione", "Officine Gallo Srl"},
                    {"indirizzo", "Corso Italia 4"},
                    {"cap", "20122"},
                    {"comune", "Milano"},
                    {"provincia", "MI"},
                    {"piva", "09876543210"},
                    {"codiceDestinatario", "M5UXCR1"}};
}

// The flat-rate freelancer in Rome whose invoices the sandbox accepts.
inline ValueMap cedenteMarioRossi()
{
    return ValueMap{{"piva", "12345678903"},
                    {"codiceFiscale", "RSSMRA80A01H501U"},
                    {"denominazione", "Mario Rossi"},
                    {"regimeFiscale", "RF19"},
                    {"indirizzo", "Via Roma 1"},
                    {"cap", "00184"},
                    {"comune", "Roma"},
                    {"provincia", "RM"},
                    {"nazione", "IT"}};
}
