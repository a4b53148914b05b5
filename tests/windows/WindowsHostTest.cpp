// Loads the Windows bundle the way a Windows host does (JUCE's VST3 hosting, the Windows
// loader and version API), under Wine on the build machine.
#include "Vst3Checks.h"
#include "VersionInformation.h"

#include <windows.h>

#include <set>

namespace
{
// JUCE's Windows hosting, like other Windows hosts, scans for the module inside the bundle.
const auto moduleFile = vst3checks::bundleUnderTest ("ZEPHIN_VST3_BUNDLE", ZEPHIN_VST3_BUNDLE).getChildFile ("Contents/x86_64-win/ZEPHIN.vst3");

// The module's headers as the Windows loader mapped them.
struct LoadedImage
{
    explicit LoadedImage (juce::DynamicLibrary& module) : base (static_cast<const BYTE*> (module.getNativeHandle()))
    {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
        headers = reinterpret_cast<const IMAGE_NT_HEADERS64*> (base + dos->e_lfanew);
    }

    template <typename T>
    const T* at (DWORD rva) const { return reinterpret_cast<const T*> (base + rva); }

    const IMAGE_DATA_DIRECTORY& directory (int entry) const { return headers->OptionalHeader.DataDirectory[entry]; }

    const BYTE* base;
    const IMAGE_NT_HEADERS64* headers;
};

std::set<juce::String> exportedNames (const LoadedImage& image)
{
    std::set<juce::String> names;
    const auto& entry = image.directory (IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (entry.Size == 0)
        return names;
    const auto* exports = image.at<IMAGE_EXPORT_DIRECTORY> (entry.VirtualAddress);
    const auto* nameTable = image.at<DWORD> (exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.insert (image.at<char> (nameTable[i]));
    EXPECT_EQ (exports->NumberOfFunctions, exports->NumberOfNames) << "exports without a name";
    return names;
}

std::set<juce::String> importedLibraries (const LoadedImage& image)
{
    std::set<juce::String> names;
    const auto& entry = image.directory (IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (const auto* import = image.at<IMAGE_IMPORT_DESCRIPTOR> (entry.VirtualAddress); entry.Size != 0 && import->Name != 0; ++import)
        names.insert (juce::String (image.at<char> (import->Name)).toLowerCase());
    return names;
}

} // namespace

TEST (WindowsModule, ScansAsOneEffectWithItsIdentity)
{
    vst3checks::expectScansAsOneEffectWithItsIdentity (moduleFile);
}

TEST (WindowsModule, EntryPointsAndFactoryClasses)
{
    juce::DynamicLibrary module;
    ASSERT_TRUE (module.open (moduleFile.getFullPathName())) << moduleFile.getFullPathName();
    auto initDll = reinterpret_cast<bool (*)()> (module.getFunction ("InitDll"));
    auto exitDll = reinterpret_cast<bool (*)()> (module.getFunction ("ExitDll"));
    auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (module.getFunction ("GetPluginFactory"));
    ASSERT_TRUE (initDll != nullptr && exitDll != nullptr && getFactory != nullptr);
    EXPECT_TRUE (initDll());

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    vst3checks::expectFactoryClasses (*factory);
    factory->release();
    EXPECT_TRUE (exitDll());
}

TEST (WindowsModule, ExportsTheEntryPointsOnlyAndImportsOnlyWindowsLibraries)
{
    juce::DynamicLibrary module;
    ASSERT_TRUE (module.open (moduleFile.getFullPathName()));
    const LoadedImage image (module);
    EXPECT_EQ (exportedNames (image), (std::set<juce::String> { "ExitDll", "GetPluginFactory", "InitDll" }));
    EXPECT_EQ (image.directory (IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).Size, 0u);

    // Libraries that come with every 64-bit Windows: the base system and those JUCE's modules
    // name. The C and C++ runtimes and the threads library are linked in.
    const std::set<juce::String> windowsLibraries {
        "advapi32.dll", "comdlg32.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
        "msvcrt.dll", "ole32.dll", "oleaut32.dll", "opengl32.dll", "rpcrt4.dll", "shell32.dll",
        "shlwapi.dll", "user32.dll", "version.dll", "winmm.dll", "wininet.dll", "ws2_32.dll",
        "wsock32.dll",
    };
    const auto imported = importedLibraries (image);
    EXPECT_TRUE (imported.count ("kernel32.dll") == 1);
    for (const auto& name : imported)
        EXPECT_TRUE (windowsLibraries.count (name) == 1) << name << " does not come with Windows";
}

TEST (WindowsModule, VersionInformation)
{
    expectVersionInformation (moduleFile, {
        0x00000000, 0x00010000, // file version 0.0.1.0
        0, 0,                   // product version 0.0.0.0
        VFT_DLL,
        0x0409, 1252, // U.S. English, Western European code page
        { { "CompanyName", "Quorrel" }, { "FileDescription", "ZEPHIN" }, { "FileVersion", "0.0.1" },
          { "ProductName", "ZEPHIN" }, { "ProductVersion", "0.0.1" } },
    });
}

TEST (WindowsModule, PublishesTheParametersUnderTheirStableIds)
{
    vst3checks::expectParametersUnderTheirStableIds (moduleFile);
}

TEST (WindowsModule, StateTakenByTheHostRestoresIntoASecondInstance)
{
    vst3checks::expectStateRestoresIntoASecondInstance (moduleFile);
}

// The same input and settings through the Linux renderer (see make-linux-reference.sh) and
// through this module: the same code on both systems gives the same samples, up to rounding
// differences of the two C libraries' maths functions.
TEST (WindowsModule, RendersTheSameSamplesAsTheLinuxBuild)
{
    vst3checks::expectRendersAsTheRenderer (moduleFile, juce::File { ZEPHIN_RENDER_FOLDER }, ZEPHIN_RENDER_SETTINGS);
}
