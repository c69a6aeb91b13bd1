// Under AddressSanitizer, keeps Mesa's software OpenGL driver loaded until the
// process ends, once a test has loaded it. The framework unloads the driver
// when it closes its display, as the program ends, and the caches the
// driver's globals still point at would then be reported as leaks, without a
// symbol to suppress them by, when the leak check runs at exit.
// The driver is pinned after each test rather than loaded up front: most test
// programs draw nothing, and loading the driver and its compiler into every
// one of them costs each a sixth of a second under the sanitizer.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALVO_KEEP_OPENGL_DRIVER 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(KALVO_KEEP_OPENGL_DRIVER)

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <initializer_list>

namespace
{
// Makes the driver, if a test loaded it, stay until the process ends; loads
// nothing otherwise.
void pinDriverIfLoaded()
{
    for (const auto* path : { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                              "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                              "/usr/lib64/dri/swrast_dri.so",
                              "/usr/lib/dri/swrast_dri.so" })
        if (dlopen (path, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr)
            return;
}

class DriverPinning final : public testing::EmptyTestEventListener
{
    void OnTestEnd (const testing::TestInfo&) override { pinDriverIfLoaded(); }
    void OnTestProgramEnd (const testing::UnitTest&) override { pinDriverIfLoaded(); }
};

const bool driverPinning = [] {
    testing::UnitTest::GetInstance()->listeners().Append (new DriverPinning());
    return true;
}();
} // namespace

#endif
