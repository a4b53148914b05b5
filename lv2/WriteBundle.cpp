// zephin-lv2-bundle: writes the LV2 bundle's description (manifest.ttl, ZEPHIN.ttl, presets.ttl)
// into a folder. Usage: zephin-lv2-bundle FOLDER BINARY-NAME
#include "lv2/BundleDescription.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Builds all three texts in memory first and touches the folder only once the description reports
// no problem. Exit code 2 means wrong arguments, 1 a failed description or write, 0 that every
// file was written.
int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: zephin-lv2-bundle FOLDER BINARY-NAME\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative FOLDER resolves against the working directory; an absolute one is taken as it
    // stands.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto bundle = zephin::lv2::describeBundle (argv[2]);
    if (bundle.problem.isNotEmpty())
    {
        std::cerr << "zephin-lv2-bundle: " << bundle.problem << "; no bundle was written\n";
        return 1;
    }
    const std::pair<const char*, const juce::String*> files[] { { "manifest.ttl", &bundle.manifest },
                                                                { "ZEPHIN.ttl", &bundle.plugin },
                                                                { "presets.ttl", &bundle.presets } };
    // Succeeds too when the folder already exists.
    if (! folder.createDirectory())
    {
        std::cerr << "zephin-lv2-bundle: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    // Written as UTF-8 without a byte order mark. The first failure ends the run, leaving files
    // already written in place.
    for (const auto& [name, text] : files)
        if (! folder.getChildFile (name).replaceWithText (*text, false, false, "\n"))
        {
            std::cerr << "zephin-lv2-bundle: cannot write " << folder.getChildFile (name).getFullPathName() << "\n";
            return 1;
        }
    return 0;
}
