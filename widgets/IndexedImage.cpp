#include "widgets/IndexedImage.h"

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
};

namespace
{
const juce::Identifier framesProperty ("frames");

const StripFrames* framesOf (const juce::Image& image)
{
    if (image.getFormat() != juce::Image::SingleChannel)
        return nullptr;

    const auto* value = image.getProperties()->getVarPointer (framesProperty);
    return value != nullptr ? dynamic_cast<const StripFrames*> (value->getObject()) : nullptr;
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
    const auto* frames = framesOf (strip);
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
        writeRuns (frame, true);
}
} // namespace ostrane::gui::widgets
