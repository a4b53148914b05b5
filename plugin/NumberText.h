#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

// The one reader of the numbers that saved states, preset files and typed texts carry. JUCE's own
// text-to-double reader overflows an int on a long exponent, so no text from outside reaches it:
// every value is read here, with its digits bounded.

// A whole text that is a decimal number: optional spaces, an optional sign, digits with an
// optional point, an optional exponent ("e" or "E", optional sign, digits), optional spaces.
// "inf" and "infinity" in any letter case give infinity with their sign, as does a number beyond
// the largest double; one below the smallest gives zero. Anything else (an empty text, other
// characters before or after the number, hexadecimal, "nan") is no value. Digits beyond the
// eighteenth significant one are dropped, as JUCE drops them, so texts JUCE wrote read exactly as
// JUCE reads them; the result is never NaN.
std::optional<double> readNumberText (std::string_view text);
std::optional<double> readNumberText (const juce::String& text);

// The number at the start of a text, as JUCE reads a text typed for a parameter ("-3.5 dB"
// reads -3.5): spaces, then the longest start that is a number as above (an exponent without
// digits is left out, so "2e" reads 2; "inf" and "infinity" count), the rest ignored. A text
// that starts with no number, "nan" among them, is no value.
std::optional<double> readLeadingNumber (std::string_view text);
std::optional<double> readLeadingNumber (const juce::String& text);

// A number read above, held to the floats' range so that it converts to a parameter's float
// (beyond the range the conversion is undefined; a parameter's range then clamps the largest
// float as it would have clamped the number). Numbers within the range are kept as they are.
double withinFloatRange (double value) noexcept;

// A stored value: a number as it is (JUCE stores parameter values as doubles, other numbers as
// ints and bools) unless it is NaN, or a text read as above. Anything else (an array, binary
// data, no value at all) is no value.
std::optional<double> readStoredNumber (const juce::var& stored);
