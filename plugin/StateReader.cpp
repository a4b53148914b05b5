#include "plugin/StateReader.h"

#include "plugin/Utf8.h"

namespace
{
// Far deeper than any state the plug-in writes (root, settings, settings entries).
constexpr int maxNesting = 32;

// Walks the encoding exactly as juce::ValueTree::readFromStream does, without building
// anything, and remembers where the first implausible element starts.
class PrefixScanner
{
public:
    PrefixScanner (const uint8_t* bytes, size_t size) : data (bytes), end (size) {}

    size_t scanTree()
    {
        tree (0);
        return failedAt;
    }

private:
    const uint8_t* data;
    size_t end;
    size_t pos = 0;
    size_t failedAt = SIZE_MAX;

    bool failed() const { return failedAt != SIZE_MAX; }
    size_t remaining() const { return end - pos; }
    void fail (size_t at) { failedAt = std::min (failedAt, at); }

    uint8_t readByte() { return pos < end ? data[pos++] : 0; }

    // Mirrors InputStream::readString: up to a zero byte or the end of the data. A type or
    // property name that is not well-formed UTF-8 is damage: JUCE's writer counts such a name's
    // bytes as decoded and encoded again, so a save of it would not read back.
    bool readName()
    {
        const auto start = pos;
        while (pos < end && data[pos] != 0)
            ++pos;
        const auto length = pos - start;
        if (pos < end)
            ++pos;

        if (! isWellFormedUtf8 (reinterpret_cast<const char*> (data + start), length))
        {
            fail (start);
            return false;
        }
        return length > 0;
    }

    // Mirrors InputStream::readCompressedInt.
    int64_t readCompressedInt()
    {
        const auto sizeByte = readByte();
        const int numBytes = sizeByte & 0x7f;
        if (sizeByte == 0 || numBytes > 4)
            return 0;
        if (remaining() < (size_t) numBytes)
        {
            pos = end;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < numBytes; ++i)
            value |= (uint32_t) data[pos++] << (8 * i);
        const auto asInt = (int32_t) value;
        return (sizeByte & 0x80) != 0 ? -(int64_t) asInt : (int64_t) asInt;
    }

    // A count that needs more bytes than are left cannot be honest: each counted element
    // takes at least one byte.
    bool plausibleCount (int64_t count, size_t countStart)
    {
        if (count > (int64_t) remaining())
        {
            fail (countStart);
            return false;
        }
        return true;
    }

    void value (int depth)
    {
        const auto start = pos;
        const auto numBytes = readCompressedInt();
        if (numBytes <= 0)
            return;
        if (depth > maxNesting)
            return fail (start);

        switch (readByte())
        {
            case 1: pos = std::min (end, pos + 4); break;                  // int
            case 2: case 3: break;                                          // bool true / false
            case 4: pos = std::min (end, pos + 8); break;                  // double
            case 5: pos = std::min (end, pos + (size_t) (numBytes - 1)); break;  // string
            case 6: pos = std::min (end, pos + 8); break;                  // int64
            case 7:                                                         // array
            {
                const auto countStart = pos;
                const auto count = readCompressedInt();
                if (! plausibleCount (count, countStart))
                    return;
                for (int64_t i = 0; i < count && ! failed(); ++i)
                    value (depth + 1);
                break;
            }
            case 8:                                                         // binary block
                if ((size_t) (numBytes - 1) > remaining())
                    return fail (start);
                pos += (size_t) (numBytes - 1);
                break;
            default: pos = std::min (end, pos + (size_t) (numBytes - 1)); break;
        }
    }

    // Returns false when the tree is invalid (empty type), which ends the parent's children.
    bool tree (int depth)
    {
        const auto start = pos;
        if (depth > maxNesting)
        {
            fail (start);
            return false;
        }
        if (! readName())
            return false;

        auto countStart = pos;
        const auto numProperties = readCompressedInt();
        if (numProperties < 0)
            return true;
        if (! plausibleCount (numProperties, countStart))
            return true;
        for (int64_t i = 0; i < numProperties && ! failed(); ++i)
            if (readName())
                value (depth + 1);

        countStart = pos;
        const auto numChildren = readCompressedInt();
        if (failed() || ! plausibleCount (numChildren, countStart))
            return true;
        for (int64_t i = 0; i < numChildren && ! failed(); ++i)
            if (! tree (depth + 1))
                break;
        return true;
    }
};

} // namespace

size_t plausibleStatePrefix (const void* data, size_t sizeInBytes)
{
    if (data == nullptr)
        return 0;
    PrefixScanner scanner (static_cast<const uint8_t*> (data), sizeInBytes);
    return std::min (sizeInBytes, scanner.scanTree());
}

juce::ValueTree readStateTree (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};
    // Cutting the block where an implausible element starts makes the framework's reader see
    // the end of the data there: it keeps what came before and adds nothing more.
    juce::MemoryInputStream stream (data, plausibleStatePrefix (data, (size_t) sizeInBytes), false);
    return juce::ValueTree::readFromStream (stream);
}
