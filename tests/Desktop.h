#pragma once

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
