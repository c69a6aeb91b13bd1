// Under AddressSanitizer, keeps Mesa's software OpenGL driver loaded until the
// process ends. The driver is unloaded when the last context goes, and the
// caches its globals still point at would then be reported as leaks, without
// a symbol to suppress them by, when the leak check runs at exit.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALVO_KEEP_OPENGL_DRIVER 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(KALVO_KEEP_OPENGL_DRIVER)

#include <dlfcn.h>
#include <initializer_list>

namespace
{
bool keepDriverLoaded()
{
    for (const auto* path : { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                              "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                              "/usr/lib64/dri/swrast_dri.so",
                              "/usr/lib/dri/swrast_dri.so" })
        if (dlopen (path, RTLD_LAZY | RTLD_NODELETE) != nullptr)
            return true;

    return false;
}

const bool driverKept = keepDriverLoaded();
} // namespace

#endif
