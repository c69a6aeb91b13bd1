// The editor's pictures, drawn with the framework's own graphics classes.
//
// Every picture is described once (file name, pixel size, frame count, whether
// it is an opaque backdrop) together with the function that draws one frame of
// it. Drawing uses only the software renderer and fixed inputs, so the same
// build draws the same pixels every time.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace artwork
{
/** Draws frame `frame` into the area (0, 0, width, frameHeight) of `g`. */
using FrameDrawer = std::function<void (juce::Graphics& g, int frame, float width, float frameHeight)>;

struct Picture
{
    juce::String fileName;
    int width = 0;
    int height = 0; // of the whole picture; frames are stacked vertically
    int frames = 1;
    bool opaque = false;
    FrameDrawer draw;

    int frameHeight() const { return height / frames; }
};

/** Fonts the pictures may use, loaded from the source tree's font files. */
struct Fonts
{
    juce::Typeface::Ptr condensedBold;
    juce::Typeface::Ptr regular; // only for captions on the sheet and the previews
};

/** Loads the fonts from `fontFolder` (the repository's resources/fonts). */
Fonts loadFonts (const juce::File& fontFolder);

/** Every picture of the editor, in the order the contact sheet shows them. */
std::vector<Picture> allPictures (const Fonts& fonts);

/** The small controls (knob, lights, buttons, boxes, fader caps, logo). */
void addControlPictures (std::vector<Picture>& pictures, const Fonts& fonts);

/** The two window backdrops. */
void addBackgroundPictures (std::vector<Picture>& pictures);

/** Renders all frames of a picture into one software image. */
juce::Image render (const Picture& picture);

/** Half-size copy, each pixel the average of a 2 x 2 block (premultiplied). */
juce::Image halfSize (const juce::Image& image);

/** One sheet showing every picture at 1:1 and at 50 %. */
juce::Image contactSheet (const std::vector<Picture>& pictures,
                          const std::vector<juce::Image>& images,
                          const Fonts& fonts);
/** A window layout with every picture in place and sample captions, as the
    editor will show it (overview: the overview layout, else the normal one). */
juce::Image preview (bool overview, const std::vector<Picture>& pictures, const std::vector<juce::Image>& images, const Fonts& fonts);
} // namespace artwork
