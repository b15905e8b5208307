/*
 * Turns anything thrown into text, preferring toString of a BrivanaError to what().
 */
#include "core/errors.h"

QString errorText(const std::exception& e)
{
    if (const auto* b = dynamic_cast<const BrivanaError*>(&e))
        return b->toString();
    return QString::fromUtf8(e.what());
}

QString errorText(std::exception_ptr e)
{
    try {
        // Rethrowing a null pointer is undefined, so it falls through to the final text.
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return errorText(ex);
    } catch (...) {}
    return QStringLiteral("errore sconosciuto");
}
