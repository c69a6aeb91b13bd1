#pragma once

namespace zarq
{

class FilterWithDrawableResponse;

/** The part of the response plotter that filters see: a list they add their
    drawable sections to. The plotter itself lives with the widgets. */
class FilterPlotterBase
{
public:
    virtual ~FilterPlotterBase() = default;

    /** Appends a filter to the plotted list; the filter must outlive the plotter. */
    virtual void addFilter (FilterWithDrawableResponse* filter) = 0;
};

/** A processor made of several drawable filters, handing them to the response plotter. */
class PlottableFilter
{
public:
    virtual ~PlottableFilter() = default;

    virtual void getFrequencyResponse (FilterPlotterBase& plotter) = 0;
    virtual void addToFilterPlotter (FilterPlotterBase& plotter) = 0;
};

} // namespace zarq
