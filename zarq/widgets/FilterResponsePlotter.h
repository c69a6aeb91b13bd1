#pragma once

#include "zarq/dsp/FilterWithDrawableResponse.h"
#include "zarq/dsp/PlottableFilter.h"

#include <vector>

namespace zarq
{

/** Holds the filters whose combined magnitude response is to be drawn (the
    drawing itself is not built yet). */
class FilterResponsePlotter : public FilterPlotterBase
{
public:
    FilterResponsePlotter() = default;
    ~FilterResponsePlotter() override = default;

    /**
        Appends a filter to the plotted list (no duplicate check, no ownership: the filter
        must outlive the plotter). Add every filter before the plotter is first shown.
    */
    void addFilter (FilterWithDrawableResponse* filter) override;

    /** The plotted filters, in the order added. */
    std::vector<FilterWithDrawableResponse*> filters;
};

} // namespace zarq
