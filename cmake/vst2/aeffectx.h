// Forwarding header: see aeffect.h beside it.
#pragma once
#include "aeffect.h"
#include <pluginterfaces/fst/aeffectx.h>
