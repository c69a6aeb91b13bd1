#include "editor/KalvoToolbar.h"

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
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bh = (int) (h * 11.0 / 14.0);
    const auto hh = h / 2;
    const auto y = (int) (hh - bh * 0.5 - 2.0);

    zoomButton.setBounds (30, (int) (hh - 22.5), 45, 45);

    const auto x0 = (int) (w * 3.0 / 28.0);
    const auto dw = (int) (w * 5.0 / 28.0);
    const auto gap = (int) (w / 75.0);
    const auto bw = (int) (w * 13.0 / 84.0);

    presetMenuButton.setBounds (x0, y, dw, bh);

    const auto xs = x0 + dw + gap;
    const auto step = bw + gap;
    int index = 0;

    for (auto* button : { &saveImageButton, &saveAsImageButton, &loadImageButton, &settingsImageButton })
    {
        button->setBounds (xs + index * step, y, bw, bh);

        juce::Font font (static_cast<const juce::Font&> (myriadRegularFont));
        font.setHeight (14.0f);
        textLabels[index]->setFont (font);
        textLabels[index]->setBounds (button->getBounds());
        ++index;
    }

    presetName.setBounds (presetMenuButton.getBounds());
    saveButton.setBounds (saveImageButton.getBounds());
    saveAsButton.setBounds (saveAsImageButton.getBounds());
    loadButton.setBounds (loadImageButton.getBounds());
    settingsButton.setBounds (settingsImageButton.getBounds());
}
