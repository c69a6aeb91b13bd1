#pragma once

#include "zarq/rendering/PopUpDisplayHolder.h"

#include <type_traits>

namespace zarq
{
/** Opt-in tags for controls bound by APVTSComponent: a control asks for a
    behaviour by deriving from its tag (derived controls keep it). Nothing is
    inferred from the names of a control's members. */
namespace APVTSComponentOptions
{
/** The control has a component member `painter` (its film-strip painter)
    that is named after the bound parameter: identifier + " Film Strip". */
struct NamesFilmStripPainter
{
};
} // namespace APVTSComponentOptions

/** What APVTSComponent<T> does beyond binding the value. Specialise it for a
    control that cannot derive from the tags.

    - namesFilmStripPainter: see APVTSComponentOptions::NamesFilmStripPainter.
    - showsParameterInPopUp: sliders that are pop-up holders (every cached
      component is one) keep popUpText equal to the parameter's text of its
      current value, and pass it on while their pop-up shows them. Binding
      such a slider needs the pop-up display's full definition (its
      currentHolder and updateText) where APVTSComponent<T> is instantiated. */
template <typename T>
struct APVTSComponentTraits
{
    static constexpr bool namesFilmStripPainter = std::is_base_of_v<APVTSComponentOptions::NamesFilmStripPainter, T>;
    static constexpr bool showsParameterInPopUp = std::is_base_of_v<PopUpDisplayHolder, T>;
};
} // namespace zarq
