#include "PresetTestSupport.h"

#include <X11/Xlib.h>

// JUCE installs its X error handler only in applications. Under a display without a window
// manager some window properties are refused, and Xlib's default handler ends the process.
void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
