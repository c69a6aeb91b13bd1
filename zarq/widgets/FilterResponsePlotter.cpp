#include "zarq/widgets/FilterResponsePlotter.h"

namespace zarq
{

void FilterResponsePlotter::addFilter (FilterWithDrawableResponse* filter)
{
    filters.push_back (filter);
}

} // namespace zarq
