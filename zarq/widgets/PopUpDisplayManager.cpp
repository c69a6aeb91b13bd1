/*
 * Binds the hover pop-up to whatever the pointer enters inside the content component, listening to
 * its nested children as well. A pass-through is looked through to the component it forwards to.
 * An enabled pop-up holder gets the display; anything else unbinds it, which empties and hides it.
 * Leaving a component only forgets the manager's own holder: the display keeps its binding until
 * the next enter.
 */
#include "zarq/widgets/PopUpDisplayManager.h"

#include "zarq/rendering/MouseEventPassThrough.h"

namespace zarq
{
PopUpDisplayManager::PopUpDisplayManager (juce::Component* contentComponent)
    : display (std::make_unique<PopUpDisplay>()),
      content (contentComponent)
{
    // Without a content component nothing is listened to and the pop-up is never bound.
    if (content != nullptr)
        content->addMouseListener (this, true);
}

PopUpDisplayManager::~PopUpDisplayManager()
{
    if (content != nullptr)
        content->removeMouseListener (this);

    // The listener is removed before the display goes, so no mouse callback reaches a manager
    // without a display.
    display.reset();
}

void PopUpDisplayManager::mouseEnter (const juce::MouseEvent& e)
{
    auto* component = e.originalComponent;

    // A pass-through stands in for the component it forwards to.
    if (auto* passThrough = dynamic_cast<MouseEventPassThrough*> (component))
        component = passThrough->mainTarget;

    if (component == nullptr)
        return;

    auto* holder = dynamic_cast<PopUpDisplayHolder*> (component);

    // A holder with the pop-up switched off counts as no holder.
    if (holder == nullptr || ! holder->popUpEnabled)
    {
        currentHolder = nullptr;
        display->setCurrentPopUpDisplay (nullptr);
        return;
    }

    currentHolder = holder;
    display->setCurrentPopUpDisplay (holder);
}

void PopUpDisplayManager::mouseMove (const juce::MouseEvent&)
{
}

void PopUpDisplayManager::mouseDrag (const juce::MouseEvent&)
{
}

void PopUpDisplayManager::mouseExit (const juce::MouseEvent&)
{
    // The display is not unbound here; the next enter decides what it shows.
    currentHolder = nullptr;
}
} // namespace zarq
