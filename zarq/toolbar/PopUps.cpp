#include "zarq/toolbar/PopUps.h"

namespace zarq::PopUps
{
ScopedMinimumScale::ScopedMinimumScale (juce::Component& targetToScale, float minimumScale)
    : target (targetToScale),
      previous (targetToScale.getTransform())
{
    // The framework reads the scale a pop-up takes from the transforms
    // between the component and the desktop.
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (&target);

    if (! (scale > 0.0f) || scale >= minimumScale)
        return;

    // A hair more than the ratio, so that the product of the transforms does
    // not round to just below the minimum.
    const auto pivot = target.getBoundsInParent().getTopLeft().toFloat();
    const auto extra = minimumScale / scale * 1.00001f;
    target.setTransform (previous.scaled (extra, extra, pivot.x, pivot.y));
    changed = true;
}

ScopedMinimumScale::~ScopedMinimumScale()
{
    if (changed)
        target.setTransform (previous);
}

void showMenu (juce::PopupMenu& menu, juce::Component& target, float minimumScale)
{
    // The menu's place comes from the target's area as it is drawn; only its
    // scale is taken while the target counts as larger.
    const auto options = juce::PopupMenu::Options().withTargetComponent (&target);
    const ScopedMinimumScale atLeast (target, minimumScale);
    menu.showMenuAsync (options);
}

namespace
{
/** The start of a span of the given length moved inside [low, high), or to
    low when it is longer than that. */
int moveInside (int start, int length, int low, int high)
{
    return juce::jlimit (low, juce::jmax (low, high - length), start);
}
} // namespace

void placeInside (juce::Component& window, juce::Point<int> centre, juce::Rectangle<int> area)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (area);

    if (display == nullptr)
        return;

    // Screen coordinates in the window's own units (it may be scaled).
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (&window);

    if (! (scale > 0.0f))
        return;

    const auto toWindow = [scale] (juce::Rectangle<int> r) {
        const auto scaled = r.toFloat() / scale;
        return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (scaled.getX()), (int) std::ceil (scaled.getY()),
                                                         (int) std::floor (scaled.getRight()), (int) std::floor (scaled.getBottom()));
    };

    const auto screen = toWindow (display->userArea);
    auto inside = toWindow (area).getIntersection (screen);

    if (inside.isEmpty())
        inside = screen;

    auto bounds = window.getBounds().withCentre ((centre.toFloat() / scale).roundToInt());
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    bounds.setX (w <= inside.getWidth() ? moveInside (bounds.getX(), w, inside.getX(), inside.getRight())
                                        : moveInside (bounds.getX(), w, screen.getX(), screen.getRight()));
    bounds.setY (h <= inside.getHeight() ? moveInside (bounds.getY(), h, inside.getY(), inside.getBottom())
                                         : moveInside (bounds.getY(), h, screen.getY(), screen.getBottom()));
    window.setBounds (bounds.withSize (w, h));
}
} // namespace zarq::PopUps
