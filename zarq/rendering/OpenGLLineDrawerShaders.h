#pragma once

namespace zarq
{
/** Vertex shader of the line drawer. */
inline constexpr const char* passThrough_vert = "#version 150\n"
                                                "\n"
                                                "// this shader passes the input vertices to the\n"
                                                "// fragment shader, rows turned over when\n"
                                                "// rowDirection is -1.\n"
                                                "\n"
                                                "in vec2 posIn;\n"
                                                "uniform float rowDirection;\n"
                                                "\n"
                                                "void main() {\n"
                                                "    gl_Position = vec4(posIn.x, rowDirection * posIn.y, 0, 1.0);\n"
                                                "}";

/** Fragment shader of the line drawer. */
inline constexpr const char* plainColour_frag = "#version 150\n"
                                                "\n"
                                                "// this shader simply colors everything in a single color,\n"
                                                "// specified by the \"color\" uniform.\n"
                                                "\n"
                                                "out vec4 fragColor;\n"
                                                "\n"
                                                "uniform vec4 color;\n"
                                                "\n"
                                                "void main() {\n"
                                                "    fragColor = color;\n"
                                                "}";
} // namespace zarq
