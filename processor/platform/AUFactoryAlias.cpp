// The Audio Unit bundle exports its factory twice: under the product's name,
// which the framework's wrapper defines (KalvoAUFactory), and under the
// framework's generic name for hosts that look that one up.
#if defined(__APPLE__)

extern "C" void* KalvoAUFactory (const void* description);

extern "C" __attribute__ ((visibility ("default"))) void* JuceAUFactory (const void* description)
{
    return KalvoAUFactory (description);
}

#endif
