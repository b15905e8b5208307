#pragma once

// How the process's heap keeps the memory it frees. A year's reply, its
// decoded records and a PDF's page buffers are tens of megabytes that are
// freed and taken again at every open; handed back to the system each time,
// every page of them is faulted in afresh, which costs more than reading them.
namespace MemoriaHeap {

// From now on large blocks come from the heap and stay there once freed, up
// to a bound, and threads started later share the one heap: a thread already
// running keeps an arena of its own, whose free top no trimming gives back, so
// a program calls this before QApplication starts the toolkit's threads. Once
// per process; does nothing where the C library is not glibc.
void trattieni();

// Gives back to the system what the heap holds free: for when nothing is
// being loaded.
void restituisci();

} // namespace MemoriaHeap
