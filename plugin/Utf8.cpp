/*
 * Walks the text one sequence at a time, taking the length and the allowed second byte from the
 * lead byte, and stops at the first violation; empty text passes.
 */
#include "plugin/Utf8.h"

bool isWellFormedUtf8 (const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // Continuation bytes follow; the first of them has a narrower range after some leads.
        size_t continuations = 0;
        unsigned char firstLow = 0x80, firstHigh = 0xbf;
        // 0xc0 and 0xc1 could only encode values below 0x80, so they end in the final else, as do
        // stray continuation bytes.
        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            continuations = 2;
            // After 0xe0, a second byte of 0x9f would give at most U+07FF, which fits in two
            // bytes.
            firstLow = lead == 0xe0 ? 0xa0 : 0x80;
            firstHigh = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            continuations = 3;
            firstLow = lead == 0xf0 ? 0x90 : 0x80;
            firstHigh = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        // The length test must come first: it keeps bytes[i + 1] and the loop below inside the
        // text when a sequence is cut short.
        if (length - i - 1 < continuations || bytes[i + 1] < firstLow || bytes[i + 1] > firstHigh)
            return false;
        for (size_t k = 2; k <= continuations; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
        i += continuations + 1;
    }
    return true;
}
