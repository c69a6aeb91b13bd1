#pragma once

#include "zarq/dsp/DynamicFilter.h"

/**
    One band of the drum equaliser: a DynamicFilter whose frequency follows the drum's
    tuning. The tuning's inputs (the fundamental, the transpositions, a typed or restored
    frequency) live in DrumTuning, shared by the sixteen bands; the one thread that
    applies the tuning (the audio thread at the start of a block, or the tick while no
    blocks run) sets each band to the frequency DrumTuning derives for it.
*/
template <bool ownsScratchBuffer>
class DrumFilter : public DynamicFilter<ownsScratchBuffer>
{
public:
    using DynamicFilter<ownsScratchBuffer>::DynamicFilter;
};
