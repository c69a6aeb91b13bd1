#pragma once

#include <algorithm>
#include <vector>

namespace zarq::Vectors
{
/** Moves item to the end of list when it is there; returns whether it was. */
template <typename T>
bool moveToEnd (std::vector<T>& list, const T& item)
{
    const auto found = std::find (list.begin(), list.end(), item);

    if (found == list.end())
        return false;

    list.erase (found);
    list.push_back (item);
    return true;
}
} // namespace zarq::Vectors
