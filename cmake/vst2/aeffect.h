// Forwarding header: the framework's VST 2 code includes the classic SDK path,
// we build against the GPL FST headers instead.
//
// FST declares the speaker arrangement with a flexible array of speakers,
// while the framework sizes its buffers with sizeof (VstSpeakerArrangement)
// and writes up to eight speakers into them. The same layout with room for
// eight speakers keeps the ABI and makes those writes stay in bounds.
#pragma once
#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert (sizeof (VstSpeakerArrangement) == 8 + 8 * sizeof (VstSpeakerProperties),
               "the speaker arrangement must keep the VST 2 layout");
