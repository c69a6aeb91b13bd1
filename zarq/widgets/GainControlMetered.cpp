/*
 * Compiles the one fader instantiation that the header declares extern.
 */
#include "zarq/widgets/GainControlMetered.h"

namespace zarq
{
template class GainControlMetered<APVTSComponent<FilmStrip::FloatingImageSlider>>;
} // namespace zarq
