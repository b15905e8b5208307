#pragma once

#include <QString>

// A fixed single-core workload timed on the machine a bench runs on, printed
// beside its figures so that figures from two machines can be compared.
namespace BancoMetro {

// Median of 3 runs of SHA-256 over 64 MB, in milliseconds.
double sha256Ms();
// "metro: SHA-256 di 64 MB in 123.4 ms (mediana di 3)", measured once per process.
QString riga();
// Prints riga() on standard output and flushes it, so it stands before the bench's own lines.
void stampa();

} // namespace BancoMetro
