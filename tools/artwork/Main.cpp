// kalvo_artwork: draws the editor's pictures.
//
//   kalvo_artwork write <image folder> [<review folder>]
//       writes every picture as PNG into the image folder; into the review
//       folder the contact sheet (contact-sheet.png: every picture at 1:1 and
//       at 50 %) and both window layouts with every picture in place
//       (preview-normal.png, preview-overview.png)
//   kalvo_artwork check <image folder>
//       draws every picture again and compares it, pixel for pixel, with the
//       PNG of the same name in the folder; exits with 1 on any difference
//
// Option --fonts <folder> (before the command) names the folder of the font
// files; by default the repository's resources/fonts.
#include "Artwork.h"

#include <iostream>

#ifndef KALVO_SOURCE_DIR
#define KALVO_SOURCE_DIR "."
#endif

namespace
{
juce::MemoryBlock encodePNG (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

bool writeFile (const juce::File& file, const juce::MemoryBlock& data)
{
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data.getData(), data.getSize()))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}

/** Number of pixels whose four channels differ after decoding both files. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                ++different;
    return different;
}

int write (const std::vector<artwork::Picture>& pictures, const artwork::Fonts& fonts, const juce::File& folder, const juce::File& reviewFolder)
{
    std::vector<juce::Image> images;
    for (auto& picture : pictures)
    {
        images.push_back (artwork::render (picture));
        if (! writeFile (folder.getChildFile (picture.fileName), encodePNG (images.back())))
            return 1;
    }
    if (reviewFolder != juce::File())
    {
        if (! writeFile (reviewFolder.getChildFile ("contact-sheet.png"), encodePNG (artwork::contactSheet (pictures, images, fonts))))
            return 1;
        for (bool overview : { false, true })
            if (! writeFile (reviewFolder.getChildFile (overview ? "preview-overview.png" : "preview-normal.png"),
                             encodePNG (artwork::preview (overview, pictures, images, fonts))))
                return 1;
    }
    std::cout << "wrote " << pictures.size() << " pictures to " << folder.getFullPathName() << "\n";
    return 0;
}

int check (const std::vector<artwork::Picture>& pictures, const juce::File& folder)
{
    int failures = 0;
    for (auto& picture : pictures)
    {
        const auto file = folder.getChildFile (picture.fileName);
        juce::MemoryBlock committed;
        if (! file.loadFileAsData (committed))
        {
            std::cerr << "missing: " << file.getFullPathName() << "\n";
            ++failures;
            continue;
        }

        // Equal files need no decoding; otherwise compare what the files show,
        // so that another PNG encoder does not fail the check.
        const auto fresh = encodePNG (artwork::render (picture));
        if (fresh == committed)
            continue;

        const auto expected = juce::ImageFileFormat::loadFrom (fresh.getData(), fresh.getSize());
        const auto actual = juce::ImageFileFormat::loadFrom (committed.getData(), committed.getSize());
        if (! actual.isValid() || actual.getBounds() != expected.getBounds())
        {
            std::cerr << picture.fileName << ": size " << actual.getWidth() << " x " << actual.getHeight()
                      << ", drawn " << expected.getWidth() << " x " << expected.getHeight() << "\n";
            ++failures;
            continue;
        }
        if (const auto different = countDifferentPixels (expected, actual); different > 0)
        {
            std::cerr << picture.fileName << ": " << different << " pixels differ from a fresh drawing\n";
            ++failures;
        }
    }

    // A picture in the folder that nothing draws would be embedded unchecked.
    for (auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.png"))
    {
        const auto known = std::any_of (pictures.begin(), pictures.end(),
                                        [&] (auto& p) { return p.fileName == file.getFileName(); });
        if (! known)
        {
            std::cerr << "not drawn by the generator: " << file.getFullPathName() << "\n";
            ++failures;
        }
    }

    if (failures > 0)
    {
        std::cerr << failures << " pictures differ; regenerate them with: kalvo_artwork write " << folder.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "all " << pictures.size() << " pictures match " << folder.getFullPathName() << "\n";
    return 0;
}

int usage()
{
    std::cerr << "usage: kalvo_artwork [--fonts <folder>] write <image folder> [<review folder>]\n"
                 "       kalvo_artwork [--fonts <folder>] check <image folder>\n";
    return 2;
}

int run (juce::StringArray args)
{
    auto fontFolder = juce::File (KALVO_SOURCE_DIR).getChildFile ("resources/fonts");
    if (args[0] == "--fonts" && args.size() > 1)
    {
        fontFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
        args.removeRange (0, 2);
    }
    if (args.size() < 2)
        return usage();

    const auto fonts = artwork::loadFonts (fontFolder);
    if (fonts.condensedBold == nullptr || fonts.regular == nullptr)
    {
        std::cerr << "cannot load the fonts from " << fontFolder.getFullPathName() << "\n";
        return 1;
    }

    const auto pictures = artwork::allPictures (fonts);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    if (args[0] == "write")
        return write (pictures, fonts, folder,
                      args.size() > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (args[2]) : juce::File());
    if (args[0] == "check")
        return check (pictures, folder);
    return usage();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto result = run (args);
    // The framework's font caches live until they are deleted at shutdown.
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
