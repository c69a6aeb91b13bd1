/*
 * Loads two font files, gathers every picture description from the background and control
 * builders, and renders each picture's frames into one software image with the frames stacked
 * vertically. It also makes half-size copies by averaging 2 x 2 pixel blocks, and lays all
 * pictures out on a contact sheet. The Fonts returned by loadFonts feed both allPictures (for the
 * logo) and contactSheet (for captions and titles). contactSheet pairs pictures[i] with images[i],
 * so the two vectors must hold the same pictures in the same order.
 */
#include "Artwork.h"
#include "Style.h"

namespace artwork
{
Fonts loadFonts (const juce::File& fontFolder)
{
    // Both typeface pointers start empty. A font file that is missing or unreadable leaves its
    // pointer empty, and no error is reported.
    Fonts fonts;
    juce::MemoryBlock data;
    if (fontFolder.getChildFile ("RobotoCondensed-Bold.ttf").loadFileAsData (data))
        fonts.condensedBold = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (fontFolder.getChildFile ("OpenSans-Regular.ttf").loadFileAsData (data))
        fonts.regular = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    return fonts;
}

std::vector<Picture> allPictures (const Fonts& fonts)
{
    // Backdrops come first and controls second. This order is the order on the contact sheet, and
    // it is the index order the rendered images must follow.
    std::vector<Picture> pictures;
    addBackgroundPictures (pictures);
    addControlPictures (pictures, fonts);
    return pictures;
}

juce::Image render (const Picture& picture)
{
    // The image is cleared to transparent, so any pixel a drawer leaves alone stays see-through.
    // Its size is the whole strip, not one frame.
    juce::Image image (juce::Image::ARGB, picture.width, picture.height, true, juce::SoftwareImageType());
    // This is integer division. For the knob, 12800 / 128 gives 100. If a height is not a multiple
    // of the frame count, the leftover rows at the bottom stay transparent.
    const auto frameHeight = picture.frameHeight();
    for (int frame = 0; frame < picture.frames; ++frame)
    {
        // A fresh Graphics is made for each frame because setOrigin moves relative to the current
        // origin. Reusing one context would add the offsets up from frame to frame.
        juce::Graphics g (image);
        g.setOrigin ({ 0, frame * frameHeight });
        // With frames 100 px high, frame 2 is drawn at y 200 to 299. The clip keeps a glow or wide
        // stroke from spilling into the neighbouring frames.
        g.reduceClipRegion (0, 0, picture.width, frameHeight);
        // The drawer works in local coordinates (0, 0, width, frameHeight) and never sees where
        // its frame sits in the strip.
        picture.draw (g, frame, (float) picture.width, (float) frameHeight);
    }
    return image;
}

juce::Image halfSize (const juce::Image& source)
{
    // Halving rounds down, so an odd last row or column is dropped. A 75 x 75 pad gives 37 x 37,
    // and source row and column 74 are never read.
    const int w = source.getWidth() / 2;
    const int h = source.getHeight() / 2;
    // jmax keeps the result at least 1 x 1. For a one-pixel-wide or one-pixel-high source, though,
    // w or h is 0, the loops do not run, and the result stays transparent.
    juce::Image result (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true, juce::SoftwareImageType());
    // The source must be ARGB, because each pixel pointer below is read as a PixelARGB.
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            int sum[4] = {};
            for (int dy = 0; dy < 2; ++dy)
            {
                for (int dx = 0; dx < 2; ++dx)
                {
                    // Premultiplied pixels average without fringes.
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (2 * x + dx, 2 * y + dy));
                    sum[0] += p->getAlpha();
                    sum[1] += p->getRed();
                    sum[2] += p->getGreen();
                    sum[3] += p->getBlue();
                }
            }
            auto* q = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            // Adding 2 before dividing by 4 rounds to nearest. Alphas of 255, 255, 0 and 0 sum to
            // 510, and (510 + 2) / 4 gives 128 rather than the truncated 127.
            q->setARGB ((juce::uint8) ((sum[0] + 2) / 4), (juce::uint8) ((sum[1] + 2) / 4),
                        (juce::uint8) ((sum[2] + 2) / 4), (juce::uint8) ((sum[3] + 2) / 4));
        }
    }
    return result;
}

namespace
{
/** A film strip rearranged into a grid of frames, `columns` wide. */
juce::Image frameGrid (const Picture& picture, const juce::Image& strip, int columns)
{
    const int fh = picture.frameHeight();
    // Clamping the columns stops a 3-frame strip from getting 16 columns, 13 of them empty.
    columns = juce::jmin (columns, picture.frames);
    // This is ceiling division. 128 frames in 16 columns give 8 rows, and 3 frames in 3 columns
    // give 1 row.
    const int rows = (picture.frames + columns - 1) / columns;
    juce::Image grid (juce::Image::ARGB, columns * picture.width, rows * fh, true, juce::SoftwareImageType());
    juce::Graphics g (grid);
    // Frame 17 lands in column 1 of row 1. Its source is the band from y = 17 * fh in the strip.
    for (int frame = 0; frame < picture.frames; ++frame)
        g.drawImage (strip, (frame % columns) * picture.width, (frame / columns) * fh, picture.width, fh,
                     0, frame * fh, picture.width, fh);
    return grid;
}

/** Light and dark checks, so that transparency shows on the sheet. */
void checkerboard (juce::Graphics& g, juce::Rectangle<int> area)
{
    // The saved state is restored on return, so the clip reduction does not carry over to later
    // tiles on the sheet.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (area);
    g.fillCheckerBoard (area.toFloat(), 8.0f, 8.0f, juce::Colour (0xff2b2b2b), juce::Colour (0xff232323));
}
} // namespace

juce::Image contactSheet (const std::vector<Picture>& pictures, const std::vector<juce::Image>& images, const Fonts& fonts)
{
    // Each picture once at 1:1 and once at 50 %; film strips as grids of frames.
    struct Tile
    {
        juce::String caption;
        juce::Image full, half;
        // Opaque tiles, the backdrops, get no checkerboard under them.
        bool opaque;
    };
    std::vector<Tile> tiles;
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const auto& picture = pictures[i];
        // For the knob, the 128 frames of 100 x 100 become a 1600 x 800 grid. Single-frame images
        // are shown unchanged.
        auto shown = picture.frames > 1 ? frameGrid (picture, images[i], 16) : images[i];
        // The size shown is the whole strip, for example 100 x 12800 for the knob, not the size of
        // one frame.
        auto caption = picture.fileName + "  " + juce::String (picture.width) + " x " + juce::String (picture.height);
        if (picture.frames > 1)
            caption << "  (" << picture.frames << " frames)";
        // The half copy is taken from the shown image, so a grid is halved as a whole. The knob
        // grid becomes 800 x 400.
        tiles.push_back ({ caption, shown, halfSize (shown), picture.opaque });
    }

    constexpr int margin = 24;
    constexpr int captionHeight = 22;
    constexpr int sheetWidth = 2980;

    // Flow layout: rows of tiles, first all at 1:1, then all at 50 %.
    struct Placed
    {
        const Tile* tile;
        bool half;
        juce::Rectangle<int> area;
    };
    std::vector<Placed> placed;
    // The first row starts 40 px below the top margin to leave room for the section title.
    // sectionTops records y - 40 for that title.
    int x = margin, y = margin + 40, rowHeight = 0;
    auto place = [&] (const Tile& tile, bool half) {
        const auto& image = half ? tile.half : tile.full;
        // Each slot is at least 200 px wide so that its caption fits, but the image itself is
        // still drawn at its real size.
        const int w = juce::jmax (image.getWidth(), 200);
        // A tile that would cross the right margin starts a new row. The row advances by the
        // tallest image in it plus its caption band.
        if (x + w > sheetWidth - margin)
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        placed.push_back ({ &tile, half, { x, y, image.getWidth(), image.getHeight() } });
        x += w + margin;
        rowHeight = juce::jmax (rowHeight, image.getHeight() + captionHeight);
    };
    std::vector<int> sectionTops;
    for (bool half : { false, true })
    {
        sectionTops.push_back (y - 40);
        for (auto& tile : tiles)
            place (tile, half);
        x = margin;
        // Closing a section moves y past its last row, adding margin + 60 so that the next
        // section's title has room.
        y += rowHeight + margin + 60;
        rowHeight = 0;
    }

    // The sheet is always 2980 px wide. Its height is the final y, which ends margin + 60 below
    // the last row of half-size tiles.
    juce::Image sheet (juce::Image::ARGB, sheetWidth, y, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff101112));

    juce::Font captionFont (fonts.condensedBold);
    captionFont.setHeight (16.0f);
    juce::Font titleFont (fonts.condensedBold);
    titleFont.setHeight (30.0f);
    g.setColour (juce::Colours::white);
    g.setFont (titleFont);
    g.drawText ("Kalvo artwork at 1:1", margin, sectionTops[0], 800, 36, juce::Justification::centredLeft);
    g.drawText ("Kalvo artwork at 50 %", margin, sectionTops[1], 800, 36, juce::Justification::centredLeft);

    g.setFont (captionFont);
    for (auto& p : placed)
    {
        if (! p.tile->opaque)
            checkerboard (g, p.area);
        // Images are drawn unscaled at the top-left of their area. The area carries the true image
        // size even when the slot is wider.
        g.drawImageAt (p.half ? p.tile->half : p.tile->full, p.area.getX(), p.area.getY());
        g.setColour (juce::Colour (0xffb0b2b4));
        // The caption sits 2 px under the image, is 18 px high, and is as wide as the slot plus
        // most of the gap to the next slot.
        g.drawText (p.tile->caption, p.area.getX(), p.area.getBottom() + 2, juce::jmax (p.area.getWidth(), 200) + margin - 4,
                    captionHeight - 4, juce::Justification::centredLeft);
    }
    return sheet;
}
} // namespace artwork
