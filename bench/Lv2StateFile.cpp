// zephin-lv2-state: writes the state an LV2 host would save of a new ZEPHIN instance that plays
// at one oversampling factor, as a file that lilv reads back (zephin-lv2-cpu -S), so that the LV2
// build can be timed at each factor. The parameters are not in it to stay: a host's control
// ports set them after a restore.
// Usage: zephin-lv2-state FACTOR FILE   (FACTOR 1, 2, 4 or 8)
#include "lv2/Lv2Ports.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cstdio>

int main (int argc, char** argv)
{
    const auto& factors = OversamplingChoice::playingFactors;
    const juce::String factorText = argc == 3 ? argv[1] : "";
    const auto factor = factorText.getIntValue();
    if (argc != 3 || ! factorText.containsOnly ("0123456789") || std::find (factors.begin(), factors.end(), factor) == factors.end())
    {
        std::fprintf (stderr, "usage: zephin-lv2-state FACTOR FILE, with FACTOR 1, 2, 4 or 8\n");
        return 2;
    }

    juce::MemoryBlock state;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        PluginProcessor processor;
        processor.setOversampling ({ factor, OversamplingChoice::sameAsPlaying });
        processor.getStateInformation (state);
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2])));
    const auto text = juce::String ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n"
                                    "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <")
                      + zephin::lv2::pluginUri + "> ;\n\tstate:state [\n\t\t<" + zephin::lv2::stateKeyUri + "> \""
                      + juce::Base64::toBase64 (state.getData(), state.getSize()) + "\"^^xsd:base64Binary\n\t] .\n";
    if (! file.replaceWithText (text, false, false, "\n"))
    {
        std::fprintf (stderr, "zephin-lv2-state: could not write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
