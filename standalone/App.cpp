// The standalone app: JUCE's standalone window around the plug-in, opened only once the display
// it needs is known to open. Without one, JUCE would crash (no X11 library) or wait for ever
// with no window (no display); the app says why in one line and ends instead.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace
{
// Opens and closes the display JUCE is about to open, through the library JUCE loads for it.
// Returns what stands in the way, or nothing when the display opens.
juce::String whyNoDisplay()
{
    juce::DynamicLibrary xlib;
    if (! xlib.open ("libX11.so.6"))
        return "cannot load libX11.so.6, the X11 client library (libx11-6 on Debian and Ubuntu)";
    const auto openDisplay = reinterpret_cast<void* (*) (const char*)> (xlib.getFunction ("XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<int (*) (void*)> (xlib.getFunction ("XCloseDisplay"));
    if (openDisplay == nullptr || closeDisplay == nullptr)
        return "libX11.so.6 lacks XOpenDisplay or XCloseDisplay";

    // JUCE would try ":0.0" in its place; like any X11 program, the app asks for a display named.
    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (name.isEmpty())
        return "no display is named (DISPLAY is not set)";
    auto* display = openDisplay (name.toRawUTF8());
    if (display == nullptr)
        return "cannot open the display \"" + name + "\"";
    closeDisplay (display);
    return {};
}

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // ~/.config/ZEPHIN.settings: the audio set-up, the plug-in's state and the window's place.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        if (const auto problem = whyNoDisplay(); problem.isNotEmpty())
        {
            std::cerr << "zephin: " << problem << "; the app needs a graphical session (X11 or XWayland)" << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, properties.getUserSettings(), false);
        window->setVisible (true);
    }

    void shutdown() override
    {
        window.reset();
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // An open dialog (the audio settings, a file chooser) closes first; then the app ends.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] { juce::JUCEApplicationBase::getInstance()->systemRequestedQuit(); });
        else
            quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (StandaloneApp)
