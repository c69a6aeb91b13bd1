// Another LV2 plug-in, which the host tests put on the LV2 host's search path
// beside Kalvo's bundle: a stereo pass-through of a URI of its own, with no
// editor (its bundle: manifest.ttl and this module, see CMakeLists.txt).
#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>

namespace
{
struct PassThrough
{
    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};
};

LV2_Handle instantiate (const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    return new PassThrough();
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    auto& plugin = *static_cast<PassThrough*> (handle);

    if (port < 2)
        plugin.inputs[port] = static_cast<const float*> (data);
    else if (port < 4)
        plugin.outputs[port - 2] = static_cast<float*> (data);
}

void run (LV2_Handle handle, uint32_t samples)
{
    auto& plugin = *static_cast<PassThrough*> (handle);

    for (size_t channel = 0; channel < 2; ++channel)
        if (plugin.inputs[channel] != nullptr && plugin.outputs[channel] != nullptr && plugin.inputs[channel] != plugin.outputs[channel])
            std::copy (plugin.inputs[channel], plugin.inputs[channel] + samples, plugin.outputs[channel]);
}

void cleanup (LV2_Handle handle)
{
    delete static_cast<PassThrough*> (handle);
}

// The URI of manifest.ttl.
const LV2_Descriptor descriptor { "http://kalvo.test/other-plugin", instantiate, connectPort, nullptr, run, nullptr, cleanup, nullptr };
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
