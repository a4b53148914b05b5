#include "widgets/IndexedImage.h"

#include <algorithm>
#include <cstring>

namespace ostrane::gui::widgets
{
// What an indexed strip's image carries besides its first frame.
struct StripFrames final : juce::ReferenceCountedObject
{
    // Where a frame differs from the first: its runs, as pairs of (first pixel, count) with the
    // pixels of a frame numbered y * width + x and no run crossing a row, and the runs' indices
    // one after another.
    struct Difference
    {
        std::vector<juce::uint32> runs;
        std::vector<juce::uint8> indices;
    };

    Palette palette {};
    std::vector<Difference> differences; // of frames 1, 2, ...

    // For a strip that inflates its frames as they are first drawn: where from, and which of
    // frames 1, 2, ... it has.
    FrameSource source;
    std::vector<bool> inflated;
};

namespace
{
const juce::Identifier framesProperty ("frames");

StripFrames* framesOf (const juce::Image& image)
{
    if (image.getFormat() != juce::Image::SingleChannel)
        return nullptr;

    const auto* value = image.getProperties()->getVarPointer (framesProperty);
    return value != nullptr ? dynamic_cast<StripFrames*> (value->getObject()) : nullptr;
}

// A run costs eight bytes, so it takes in up to this many equal pixels before the next
// differing one rather than ending there.
constexpr size_t longestGapInARun = 8;

juce::uint64 eightIndicesAt (const juce::uint8* indices) noexcept
{
    juce::uint64 value;
    std::memcpy (&value, indices, sizeof (value));
    return value;
}

void writeColours (const Palette& palette, const juce::uint8* indices, juce::uint32 count, void* pixels) noexcept
{
    auto* to = static_cast<juce::PixelARGB*> (pixels);
    for (juce::uint32 i = 0; i < count; ++i)
        to[i] = palette[indices[i]];
}

// Adds the runs where row y of a frame differs from the first frame's.
void addRowDifference (const juce::uint8* row, const juce::uint8* firstFrameRow, size_t y, size_t rowWidth,
                       std::vector<juce::uint32>& runs, std::vector<juce::uint8>& runIndices)
{
    for (size_t x = 0; x < rowWidth;)
    {
        while (x + 8 <= rowWidth && eightIndicesAt (row + x) == eightIndicesAt (firstFrameRow + x))
            x += 8;
        while (x < rowWidth && row[x] == firstFrameRow[x])
            ++x;
        if (x == rowWidth)
            break;

        auto end = x + 1; // past the last differing pixel so far
        for (auto at = end; at < rowWidth && at - end < longestGapInARun; ++at)
            if (row[at] != firstFrameRow[at])
                end = at + 1;

        runs.push_back ((juce::uint32) (y * rowWidth + x));
        runs.push_back ((juce::uint32) (end - x));
        runIndices.insert (runIndices.end(), row + x, row + end);
        x = end;
    }
}

// A plain reduction, which the compiler vectorises (std::max_element, which must find where the
// largest is, it does not).
juce::uint8 largestIndex (const juce::uint8* indices, size_t count) noexcept
{
    juce::uint8 largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max (largest, indices[i]);
    return largest;
}

// One frame's rows from the source, checked: each a filter byte of 0 and indices within the
// palette. False when they cannot be read.
bool inflateFrame (const FrameSource& source, size_t frame, size_t width, size_t frameHeight, std::vector<juce::uint8>& rows)
{
    const auto begin = (size_t) source.frameOffsets[frame];
    const auto end = frame + 1 < source.frameOffsets.size() ? (size_t) source.frameOffsets[frame + 1] : source.size;
    if (begin >= end || end > source.size)
        return false;

    juce::MemoryInputStream compressed (source.imageData + begin, end - begin, false);
    juce::GZIPDecompressorInputStream inflater (&compressed, false, juce::GZIPDecompressorInputStream::deflateFormat);

    const auto rowSize = width + 1;
    rows.resize (rowSize * frameHeight);
    if (inflater.read (rows.data(), (int) rows.size()) != (int) rows.size())
        return false;

    for (size_t y = 0; y < frameHeight; ++y)
    {
        const auto* row = rows.data() + y * rowSize;
        if (row[0] != 0 || largestIndex (row + 1, width) >= source.paletteSize)
            return false;
    }
    return true;
}

// Makes sure the strip holds a later frame, inflating it if it is not there yet.
void inflateIfNeeded (StripFrames& frames, const juce::Image& strip, int frame)
{
    const auto at = (size_t) frame - 1;
    if (frames.inflated.empty() || frames.inflated[at])
        return;

    frames.inflated[at] = true;
    const auto width = (size_t) strip.getWidth();
    const auto frameHeight = (size_t) strip.getHeight();

    std::vector<juce::uint8> rows;
    if (! inflateFrame (frames.source, (size_t) frame, width, frameHeight, rows))
    {
        jassertfalse; // the embedded strips are checked by the tests: drawn as the first frame
        return;
    }

    const juce::Image::BitmapData first (strip, juce::Image::BitmapData::readOnly);
    auto& difference = frames.differences[at];
    for (size_t y = 0; y < frameHeight; ++y)
        addRowDifference (rows.data() + y * (width + 1) + 1, first.getLinePointer ((int) y), y, width, difference.runs,
                          difference.indices);

    difference.runs.shrink_to_fit();
    difference.indices.shrink_to_fit();
}
} // namespace

IndexedStripBuilder::IndexedStripBuilder (int widthToUse, int frameHeightToUse, int numFramesToUse, const Palette& palette)
    : firstFrame (juce::Image::SingleChannel, widthToUse, frameHeightToUse, false),
      frames (new StripFrames()),
      width (widthToUse),
      frameHeight (frameHeightToUse),
      numFrames (numFramesToUse)
{
    // A software image's pixels stay where they are for its lifetime.
    const juce::Image::BitmapData pixels (firstFrame, juce::Image::BitmapData::readWrite);
    firstFrameIndices = pixels.data;
    firstFrameLineStride = pixels.lineStride;

    frames->palette = palette;
    frames->differences.reserve ((size_t) std::max (0, numFrames - 1));
}

IndexedStripBuilder::~IndexedStripBuilder() = default;

void IndexedStripBuilder::addRow (const juce::uint8* row)
{
    jassert (rowsAdded < frameHeight * numFrames);
    const auto frame = rowsAdded / frameHeight;
    const auto y = (size_t) (rowsAdded % frameHeight);
    const auto rowWidth = (size_t) width;
    auto* firstFrameRow = firstFrameIndices + y * (size_t) firstFrameLineStride;
    ++rowsAdded;

    if (frame == 0)
    {
        std::memcpy (firstFrameRow, row, rowWidth);
        return;
    }

    addRowDifference (row, firstFrameRow, y, rowWidth, runs, runIndices);

    if (rowsAdded % frameHeight == 0)
        endFrame();
}

void IndexedStripBuilder::endFrame()
{
    // Copied out at their size; the working vectors keep their memory for the next frame.
    frames->differences.push_back ({ runs, runIndices });
    runs.clear();
    runIndices.clear();
}

juce::Image IndexedStripBuilder::build()
{
    if (rowsAdded != frameHeight * numFrames)
        return {};

    firstFrame.getProperties()->set (framesProperty, juce::var (frames.get()));
    return firstFrame;
}

juce::Image makeLazyStrip (int width, int frameHeight, const Palette& palette, FrameSource frameSource)
{
    const auto numFrames = frameSource.frameOffsets.size();
    if (width <= 0 || frameHeight <= 0 || numFrames == 0)
        return {};

    std::vector<juce::uint8> rows;
    if (! inflateFrame (frameSource, 0, (size_t) width, (size_t) frameHeight, rows))
        return {};

    juce::Image firstFrame (juce::Image::SingleChannel, width, frameHeight, false);
    {
        const juce::Image::BitmapData pixels (firstFrame, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < frameHeight; ++y)
            std::memcpy (pixels.getLinePointer (y), rows.data() + (size_t) y * ((size_t) width + 1) + 1, (size_t) width);
    }

    juce::ReferenceCountedObjectPtr<StripFrames> frames (new StripFrames());
    frames->palette = palette;
    frames->differences.resize (numFrames - 1);
    frames->inflated.assign (numFrames - 1, false);
    frames->source = std::move (frameSource);

    firstFrame.getProperties()->set (framesProperty, juce::var (frames.get()));
    return firstFrame;
}

int framesInflated (const juce::Image& image)
{
    const auto* frames = framesOf (image);
    if (frames == nullptr)
        return 0;
    if (frames->inflated.empty())
        return (int) frames->differences.size() + 1;
    return 1 + (int) std::count (frames->inflated.begin(), frames->inflated.end(), true);
}

const Palette* paletteOf (const juce::Image& image)
{
    const auto* frames = framesOf (image);
    return frames != nullptr ? &frames->palette : nullptr;
}

int framesIn (const juce::Image& image)
{
    const auto* frames = framesOf (image);
    return frames != nullptr ? (int) frames->differences.size() + 1 : 0;
}

void writeFramePixels (const juce::Image& strip, int frame, juce::Image& pixels, int heldFrame)
{
    auto* frames = framesOf (strip);
    jassert (frames != nullptr);
    const auto numFrames = (int) frames->differences.size() + 1;
    jassert (frame >= 0 && frame < numFrames);
    jassert (pixels.getFormat() == juce::Image::ARGB && pixels.getBounds() == strip.getBounds());

    const auto& palette = frames->palette;
    const auto width = (juce::uint32) strip.getWidth();
    const juce::Image::BitmapData first (strip, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (pixels, juce::Image::BitmapData::readWrite);

    // Writes the runs of a frame's difference, with its own indices or, to undo it, the first
    // frame's.
    const auto writeRuns = [&] (int differentFrame, bool ownIndices)
    {
        const auto& difference = frames->differences[(size_t) differentFrame - 1];
        const auto* index = difference.indices.data();
        for (size_t r = 0; r < difference.runs.size(); r += 2)
        {
            const auto x = (int) (difference.runs[r] % width), y = (int) (difference.runs[r] / width);
            const auto count = difference.runs[r + 1];
            writeColours (palette, ownIndices ? index : first.getPixelPointer (x, y), count, out.getPixelPointer (x, y));
            index += count;
        }
    };

    if (heldFrame == frame)
        return;

    if (heldFrame > 0 && heldFrame < numFrames)
    {
        writeRuns (heldFrame, false);
    }
    else if (heldFrame != 0)
    {
        for (int y = 0; y < strip.getHeight(); ++y)
            writeColours (palette, first.getLinePointer (y), width, out.getLinePointer (y));
    }

    if (frame > 0)
    {
        inflateIfNeeded (*frames, strip, frame);
        writeRuns (frame, true);
    }
}
} // namespace ostrane::gui::widgets
