#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

// A stable sort for the short lists records carry (instalments, partial
// payments): in place for a few elements, where std::stable_sort would
// allocate its buffer for each list.
template <typename It, typename Less> void ordinaStabile(It first, It last, Less less)
{
    const auto n = last - first;
    if (n < 2)
        return;
    if (n > 16) {
        std::stable_sort(first, last, less);
        return;
    }
    for (It i = std::next(first); i != last; ++i) {
        if (!less(*i, *std::prev(i)))
            continue;
        auto moving = std::move(*i);
        It j = i;
        do {
            *j = std::move(*std::prev(j));
            --j;
        } while (j != first && less(moving, *std::prev(j)));
        *j = std::move(moving);
    }
}
