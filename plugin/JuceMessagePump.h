#pragma once

#include <juce_events/juce_events.h>

// JUCE's Linux message loop, one message at a time: the function that JUCE's own dispatch loop
// and its plug-in wrappers call. JUCE declares it in no header, so this is the one place that
// names it, for the LV2 module (which has no JUCE application to run the loop) and for the tests
// that drive windows. Written for JUCE 7.0.5, where juce_events/native/juce_linux_Messaging.cpp
// defines it; the configure step fails if that definition goes (CMakeLists.txt).
namespace juce
{
// Runs one waiting message or file-descriptor callback; true if it ran one. With
// returnIfNoPendingMessages false it waits for one instead of returning false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
