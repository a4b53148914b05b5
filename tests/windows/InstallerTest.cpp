// The bundle that the installer put in place, and the installer itself, as Windows sees them. Run
// by the installer tests only (see CMakeLists.txt), after a silent install.
#include "Vst3Checks.h"
#include "VersionInformation.h"

TEST (InstalledModule, FoundWhereWindowsHostsLook)
{
    const auto module = vst3checks::bundleUnderTest ("ZEPHIN_VST3_BUNDLE", ZEPHIN_VST3_BUNDLE).getChildFile ("Contents/x86_64-win/ZEPHIN.vst3");
    juce::VST3PluginFormat format;
    vst3checks::expectFoundBySearching (format.getDefaultLocationsToSearch(), module);
}

TEST (Installer, VersionInformation)
{
    expectVersionInformation (juce::File { ZEPHIN_INSTALLER }, {
        0x00000000, 0x00010000, // file version 0.0.1.0
        0x00000000, 0x00010000, // product version 0.0.1.0
        VFT_APP,
        0x0409, 1200, // U.S. English, Unicode
        { { "CompanyName", "Quorrel" }, { "ProductName", "ZEPHIN" }, { "FileDescription", "ZEPHIN 0.0.1 Setup" },
          { "FileVersion", "0.0.1" }, { "ProductVersion", "0.0.1" } },
    });
}
