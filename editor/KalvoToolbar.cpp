/*
 * Lays out the library toolbar's children from the sizes EditorLayout::Toolbar derives from the
 * toolbar's current width and height. Image buttons are placed first and give their bounds to the
 * captions and clickable buttons that sit over them, so everything after them follows their
 * placement.
 */
#include "editor/KalvoToolbar.h"

#include "editor/EditorLayout.h"
#include "editor/KovuFonts.h"

KalvoToolbar::KalvoToolbar (juce::AudioProcessorValueTreeState& parameterStateToUse,
                            zarq::ZARQApplicationProperties& propertiesToUse,
                            const juce::String& name)
    : zarq::PluginMainToolbar (parameterStateToUse, propertiesToUse, name)
{
}

KalvoToolbar::~KalvoToolbar() = default;

void KalvoToolbar::resized()
{
    const EditorLayout::Toolbar layout (getWidth(), getHeight());

    zoomButton.setBounds (layout.zoom);
    presetMenuButton.setBounds (layout.preset);

    int index = 0;

    // The four image buttons are listed in the same order as layout.buttons and textLabels, so
    // index n pairs the nth slot, the nth image button and its caption.
    for (auto* button : { &saveImageButton, &saveAsImageButton, &loadImageButton, &settingsImageButton })
    {
        button->setBounds (layout.buttons[index]);

        // The embedded regular face is built on its first use; each caption then gets its own copy
        // at height 14.
        juce::Font font (static_cast<const juce::Font&> (myriadRegularFont));
        font.setHeight (14.0f);
        textLabels[index]->setFont (font);
        textLabels[index]->setBounds (button->getBounds());
        ++index;
    }

    // The text-bearing buttons take the image buttons' bounds, so each sits exactly over its
    // picture.
    presetName.setBounds (presetMenuButton.getBounds());
    saveButton.setBounds (saveImageButton.getBounds());
    saveAsButton.setBounds (saveAsImageButton.getBounds());
    loadButton.setBounds (loadImageButton.getBounds());
    settingsButton.setBounds (settingsImageButton.getBounds());
}
