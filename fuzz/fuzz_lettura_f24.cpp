// The F24 reading rules of the local backend over any text: never a crash,
// and every line it gives pays something in a section it named.
#include "fuzz_target.h"

#include "core/readers/text_lines.h"
#include "localbackend/functions/lettura_f24.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString testo = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ValueMap letto = LetturaF24::leggi(TextLines::split(testo));
    for (const Value& t : letto.value(u"tributi").toList()) {
        const ValueMap riga = t.toMap();
        if (!(riga.value(u"importo").toDouble() > 0) || riga.value(u"sezione").toString().isEmpty() ||
            riga.value(u"codice").toString().size() > 4)
            std::abort();
    }
    if (letto.contains(u"totale") && !letto.value(u"totale").isNumber())
        std::abort();
    return 0;
}
