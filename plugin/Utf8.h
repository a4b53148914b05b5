#pragma once

#include <cstddef>

// Whether the bytes are UTF-8 without overlong forms, surrogates or values beyond U+10FFFF:
// exactly the texts that come back byte for byte when decoded and encoded again, and that
// readers see as they are (JUCE's own check lets an overlong "<" pass, which its decoder then
// reads as "<").
bool isWellFormedUtf8 (const char* text, size_t length);
