#pragma once

#include "zarq/widgets/PopUpDisplay.h"

#include <memory>

namespace zarq
{
/** Watches the mouse over the editor's content component and its nested
    children and binds the hover pop-up to the holder under the pointer. Only
    enabled holders take part; the pop-up stays hidden otherwise. The manager
    is never shown: it is a component only to be a mouse listener. */
class PopUpDisplayManager : public juce::Component
{
public:
    explicit PopUpDisplayManager (juce::Component* contentComponent);
    ~PopUpDisplayManager() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    std::unique_ptr<PopUpDisplay> display;
    juce::Component* content = nullptr;
    PopUpDisplayHolder* currentHolder = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopUpDisplayManager)
};
} // namespace zarq
