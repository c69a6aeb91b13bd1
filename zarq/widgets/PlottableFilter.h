#pragma once

namespace zarq
{

class FilterResponsePlotter;

/** A processor made of several drawable filters, handing them to the response plotter. */
class PlottableFilter
{
public:
    virtual ~PlottableFilter() = default;

    virtual void getFrequencyResponse (FilterResponsePlotter& plotter) = 0;
    virtual void addToFilterPlotter (FilterResponsePlotter& plotter) = 0;
};

} // namespace zarq
