#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What tests that show real windows need: the display's errors ignored as an application would,
// and the message loop run as the host would run it.
void ignoreXErrors();

// Moves the display's real pointer to the screen's far corner, so that a window shown at the
// top left gets no pointer events but the test's own.
void parkPointer();

// Moves the display's real pointer to a point of the screen, for a test whose own pointer events
// rest there: whatever the display then reports of the pointer agrees with them.
void movePointer (int x, int y);

// Runs the messages that are already waiting.
void pumpMessages();

// Runs messages, timers included, until the condition holds; false when it did not in time.
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

// Shows a component in a window of its own with its top left at the point, brought to the front,
// and waits until the window has the keyboard, as a user's window would; false when it never
// takes it. The display's errors are ignored and its pointer parked first.
bool showFocused (juce::Component& window, juce::Point<int> topLeft);

// Closes the menus still open, runs what closing them posts, and takes the window off the display
// unless it is gone already (nullptr).
void closeShown (juce::Component* window);

// A pointer event as the windowing layer gives it to the window, at a point of the window, with
// the buttons held that the modifiers hold. Each event is a second after the one before, so that
// no two clicks make a double-click.
void sendPointer (juce::Component& window, juce::Point<float> position, juce::ModifierKeys mods, juce::int64& eventTime);

// A click with the button given: the pointer over the point, the button pressed and released.
void sendClick (juce::Component& window, juce::Point<float> position, juce::ModifierKeys mods, int button, juce::int64& eventTime);
