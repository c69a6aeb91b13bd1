#pragma once

#include "zarq/rendering/ShownSurface.h"

#include <string>
#include <vector>

namespace testsupport
{
/** The two ways a window context brings its surface up to date. Where the
    renderer keeps the surface's picture through a swap (Mesa's software
    renderers, as under Xvfb) the surface is the shown picture and only what
    changed is drawn there; every other renderer (real GPUs, macOS, Windows)
    keeps the shown picture in a frame buffer and copies it whole to the
    surface. Screen tests run on both: rendererChooses leaves the choice to
    the renderer, frameBuffer forces the second way. */
enum class SurfacePath
{
    rendererChooses,
    frameBuffer
};

/** Forces a surface path on the contexts that start while it lives. */
class SurfacePathForTest
{
public:
    explicit SurfacePathForTest (SurfacePath path)
    {
        zarq::ShownSurface::letSurfaceKeepItsPicture (path == SurfacePath::rendererChooses);
    }

    ~SurfacePathForTest() { zarq::ShownSurface::letSurfaceKeepItsPicture (true); }

    SurfacePathForTest (const SurfacePathForTest&) = delete;
    SurfacePathForTest& operator= (const SurfacePathForTest&) = delete;
};

/** A table of cases (each with a `path` and a `name`) once on each path. */
template <typename Case>
std::vector<Case> onBothSurfacePaths (const std::vector<Case>& cases)
{
    std::vector<Case> both;

    for (const auto path : { SurfacePath::rendererChooses, SurfacePath::frameBuffer })
    {
        for (auto c : cases)
        {
            c.path = path;
            both.push_back (c);
        }
    }

    return both;
}

/** The name of a path, for tests that take the path as their parameter. */
inline std::string nameOf (SurfacePath path) { return path == SurfacePath::frameBuffer ? "frameBuffer" : "rendererChooses"; }

/** The name of a test on a path: as before on the renderer's own path,
    marked on the frame-buffer path. */
inline std::string onSurfacePath (const std::string& name, SurfacePath path)
{
    return path == SurfacePath::frameBuffer ? name + "_frameBuffer" : name;
}
} // namespace testsupport
