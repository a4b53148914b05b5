#include "plugin/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
// Seventeen digits tell every double apart; the eighteenth rounds. Later digits cannot change a
// parameter, and dropping them bounds what the final conversion sees.
constexpr int maxSignificantDigits = 18;
// Exponent digits after the leading zeros: six already put any mantissa far beyond the doubles,
// so longer exponents saturate instead of growing a counter without bound.
constexpr int maxExponentDigits = 6;
constexpr long long saturatedExponent = 1000000;
// Decimal magnitudes beyond which every mantissa is infinite or zero as a double (the largest
// double is below 1e309, the smallest above 1e-324).
constexpr long long magnitudeOfInfinity = 310;
constexpr long long magnitudeOfZero = -330;

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit (char c) { return c >= '0' && c <= '9'; }

bool equalsIgnoringCase (std::string_view text, std::string_view lowerCaseWord)
{
    if (text.size() != lowerCaseWord.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] >= 'A' && text[i] <= 'Z' ? (char) (text[i] - 'A' + 'a') : text[i]) != lowerCaseWord[i])
            return false;
    return true;
}
} // namespace

std::optional<double> readNumberText (std::string_view text)
{
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);

    const auto negative = ! text.empty() && text.front() == '-';
    if (! text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix (1);

    const auto infinity = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    const auto zero = negative ? -0.0 : 0.0;
    if (equalsIgnoringCase (text, "inf") || equalsIgnoringCase (text, "infinity"))
        return infinity;

    // The value is the kept digits, as a whole number, times ten to the power of scale.
    char digits[maxSignificantDigits];
    int numDigits = 0;
    long long scale = 0;
    bool anyDigit = false, inFraction = false;
    size_t i = 0;
    for (; i < text.size(); ++i)
    {
        const auto c = text[i];
        if (c == '.' && ! inFraction)
        {
            inFraction = true;
            continue;
        }
        if (! isDigit (c))
            break;

        anyDigit = true;
        if (numDigits == 0 && c == '0')
        {
            // A leading zero only places the point.
            if (inFraction)
                --scale;
        }
        else if (numDigits < maxSignificantDigits)
        {
            digits[numDigits++] = c;
            if (inFraction)
                --scale;
        }
        else if (! inFraction)
            ++scale; // a dropped digit before the point still counts a power of ten
    }
    if (! anyDigit)
        return {};

    if (i < text.size())
    {
        if (text[i] != 'e' && text[i] != 'E')
            return {};
        ++i;
        const auto negativeExponent = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;

        const auto exponentStart = i;
        while (i < text.size() && text[i] == '0')
            ++i;
        long long exponent = 0;
        int exponentDigits = 0;
        for (; i < text.size() && isDigit (text[i]); ++i)
            if (++exponentDigits <= maxExponentDigits)
                exponent = exponent * 10 + (text[i] - '0');
        if (i == exponentStart || i < text.size())
            return {};

        if (exponentDigits > maxExponentDigits)
            exponent = saturatedExponent;
        scale += negativeExponent ? -exponent : exponent;
    }

    if (numDigits == 0)
        return zero;
    const auto magnitude = scale + numDigits;
    if (magnitude > magnitudeOfInfinity)
        return infinity;
    if (magnitude < magnitudeOfZero)
        return zero;

    // Sign, digits, "e", the exponent: well within the buffer, and read without the locale.
    char buffer[2 * maxSignificantDigits + 8];
    auto* end = buffer;
    if (negative)
        *end++ = '-';
    end = std::copy (digits, digits + numDigits, end);
    *end++ = 'e';
    end = std::to_chars (end, buffer + sizeof (buffer), scale).ptr;

    double value = 0.0;
    const auto [readTo, error] = std::from_chars (buffer, end, value);
    if (error == std::errc::result_out_of_range)
        return magnitude > 0 ? infinity : zero;
    if (error != std::errc() || readTo != end)
        return {};
    return value;
}

std::optional<double> readNumberText (const juce::String& text)
{
    return readNumberText (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

std::optional<double> readLeadingNumber (std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isSpace (text[i]))
        ++i;
    const auto start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;

    for (const std::string_view word : { "infinity", "inf" })
        if (text.size() - i >= word.size() && equalsIgnoringCase (text.substr (i, word.size()), word))
            return readNumberText (text.substr (start, i + word.size() - start));

    bool anyDigit = false, inFraction = false;
    for (; i < text.size(); ++i)
    {
        if (isDigit (text[i]))
            anyDigit = true;
        else if (text[i] == '.' && ! inFraction)
            inFraction = true;
        else
            break;
    }
    if (! anyDigit)
        return {};

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        auto end = i + 1;
        if (end < text.size() && (text[end] == '-' || text[end] == '+'))
            ++end;
        const auto exponentStart = end;
        while (end < text.size() && isDigit (text[end]))
            ++end;
        if (end > exponentStart)
            i = end;
    }
    return readNumberText (text.substr (start, i - start));
}

std::optional<double> readLeadingNumber (const juce::String& text)
{
    return readLeadingNumber (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

double withinFloatRange (double value) noexcept
{
    return std::clamp (value, (double) std::numeric_limits<float>::lowest(), (double) std::numeric_limits<float>::max());
}

std::optional<double> readStoredNumber (const juce::var& stored)
{
    if (stored.isString())
        return readNumberText (stored.toString());
    if (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
        if (const auto value = (double) stored; ! std::isnan (value))
            return value;
    return {};
}
