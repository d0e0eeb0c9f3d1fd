// The binary sets up what ctest gives it, so a run by hand gives the same results: SDL's dummy
// video driver (no display, no real window or browser) and the build folder as working folder.
#include <unistd.h>

#include <cstdlib>

namespace {

const bool kPrepared = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    return chdir(MIRELKAN_BUILD_DIR) == 0;
}();

}  // namespace
