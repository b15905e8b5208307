// The bank-statement reader over any bytes (CSV, TSV, text, QIF): never a
// crash or a hang, and every movement it gives has a date and a non-zero amount.
#include "fuzz_target.h"

#include "core/readers/estratto_conto_reader.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const MovimentoBancario& m : EstrattoContoReader::instance().parseBytes(bytes)) {
        if (!m.data.isValid() || m.importo == 0 || !std::isfinite(m.importo))
            std::abort();
    }
    return 0;
}
