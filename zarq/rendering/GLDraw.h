#pragma once

namespace zarq::GLDraw
{
/** An OpenGL primitive mode, passed to glDrawArrays unchanged. */
enum Primitive : unsigned int
{
    points = 0,
    lines = 1,
    lineLoop = 2,
    lineStrip = 3
};

/** Where a render method takes its vertices from; the converted path is the
    only source there is. */
enum DataSource : int
{
    pathVertices = 0
};
} // namespace zarq::GLDraw
