#pragma once

#include "zarq/widgets/FilterWithDrawableResponse.h"

#include <vector>

namespace zarq
{

/** Draws the combined magnitude response of the filters added to it. */
class FilterResponsePlotter
{
public:
    FilterResponsePlotter() = default;
    ~FilterResponsePlotter() = default;

    /**
        Appends a filter to the plotted list (no duplicate check, no ownership: the filter
        must outlive the plotter). Add every filter before the plotter is first shown.
    */
    void addFilter (FilterWithDrawableResponse* filter);

    /** The plotted filters, in the order added. */
    std::vector<FilterWithDrawableResponse*> filters;
};

} // namespace zarq
