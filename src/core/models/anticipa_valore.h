#pragma once

#include "core/value.h"

// Asks for the block a stored map or list keeps its contents in, before it is
// read: a year of records is read one after the other, and each is a chain of
// such blocks cold in memory, whose waits otherwise come one after the other.
// Only a hint: nothing stored is changed, and any value may be given. Inline,
// as the readers call it for every record.
inline void anticipaValore(const Value* v)
{
    if (!v)
        return;
    if (v->isMap()) {
        // The header and the first entries: the maps a record holds are small.
        if (const ValueMap::Entry* voci = v->toMap().begin()) {
            // As addresses, not pointers: the lines asked for may lie past the block.
            const quintptr inizio = reinterpret_cast<quintptr>(voci);
            for (quintptr riga = 0; riga < 3; ++riga)
                __builtin_prefetch(reinterpret_cast<const void*>(inizio + riga * 64));
        }
    } else if (v->isList()) {
        __builtin_prefetch(&v->toList());
    }
}

// The same for each element of a list, before the first is read.
inline void anticipaElementi(const ValueList& elementi)
{
    for (const Value& e : elementi)
        anticipaValore(&e);
}
