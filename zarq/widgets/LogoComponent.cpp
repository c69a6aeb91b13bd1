/*
 * Draws the logo image at imageBounds and a one-line text beside it, turned a quarter turn
 * anticlockwise. The text is laid out, rotated, then moved next to the image.
 */
#include "zarq/widgets/LogoComponent.h"

namespace zarq
{
LogoComponent::LogoComponent (const juce::String& textToShow)
    : imageBounds (45, 10, 250, 45),
      text (textToShow),
      textOffsetY (5),
      fontHeight (15.0f)
{
}

LogoComponent::~LogoComponent() = default;

void LogoComponent::resized()
{
    if (imageBounds.getWidth() != 0 && imageBounds.getHeight() != 0 && image.isValid())
        image = image.rescaled (imageBounds.getWidth(), imageBounds.getHeight());
}

void LogoComponent::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImageAt (image, imageBounds.getX(), imageBounds.getY());

    juce::GlyphArrangement glyphs;
    // The layout box starts at the image's right edge and vertical centre, is as wide as the image
    // is tall and 20 high, with one line.
    glyphs.addFittedText (juce::Font (fontHeight),
                          text,
                          (float) imageBounds.getRight(),
                          (float) (imageBounds.getY() + imageBounds.getHeight() / 2),
                          (float) imageBounds.getHeight(),
                          20.0f,
                          juce::Justification::centredBottom,
                          1,
                          0.0f);

    juce::Path path;
    glyphs.createPath (path);

    const auto unturned = path.getBounds();
    // A quarter turn anticlockwise about the text's own centre makes it read from bottom to top.
    path.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi,
                                                          unturned.getCentreX(),
                                                          unturned.getCentreY()));

    const auto turned = path.getBounds();

    // The target box has the turned path's own size, so the path is only moved: with the
    // constructor's values its top left goes to (297, 15). An empty path is left where it is.
    if (turned.getWidth() > 0.0f && turned.getHeight() > 0.0f)
        path.scaleToFit ((float) (imageBounds.getX() + imageBounds.getWidth() + 2 + textOffsetX),
                         (float) (imageBounds.getY() + textOffsetY),
                         turned.getWidth(),
                         turned.getHeight(),
                         true);

    g.setColour (juce::Colours::white);
    g.fillPath (path);
}
} // namespace zarq
