#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace ostrane::gui::widgets
{
// A filmstrip kept as it comes from a palette file, one byte a pixel (an index into 256
// colours), and compactly: a control's frames share most of their pixels, so the first frame is
// kept whole and every other frame as the runs of pixels where it differs from the first. The
// carrier is a single-channel juce::Image of the first frame's indices, so that the image cache
// shares a strip like any other picture; the palette and the other frames hang on the image's
// properties. Only the frame about to be drawn is turned into 32-bit pixels. A strip may also
// inflate each frame only when it is first drawn (makeLazyStrip); strips are drawn on the message
// thread only.
using Palette = std::array<juce::PixelARGB, 256>;

struct StripFrames;

// Builds an indexed strip from its rows of indices, top to bottom.
class IndexedStripBuilder
{
public:
    // A strip of numFrames frames of width x frameHeight; the palette holds premultiplied pixels.
    IndexedStripBuilder (int width, int frameHeight, int numFrames, const Palette& palette);
    ~IndexedStripBuilder();

    void addRow (const juce::uint8* indices);

    // The strip, once every row has been added; until then, an invalid image.
    juce::Image build();

private:
    void endFrame();

    juce::Image firstFrame;
    juce::uint8* firstFrameIndices;
    int firstFrameLineStride;
    juce::ReferenceCountedObjectPtr<StripFrames> frames;
    int width, frameHeight, numFrames, rowsAdded = 0;

    // The frame being added: its runs and their indices, reused from frame to frame.
    std::vector<juce::uint32> runs;
    std::vector<juce::uint8> runIndices;
};

// Where the frames of a strip are inflated from when each is inflated only as it is first drawn:
// a zlib stream in which every frame's deflate data stands alone (the frame's rows, each a
// filter byte of 0 and an index per pixel), and where each frame's data starts.
struct FrameSource
{
    const juce::uint8* imageData = nullptr; // the stream's bytes; they must outlive the strip
    size_t size = 0;
    std::vector<juce::uint32> frameOffsets;
    size_t paletteSize = 0;
};

// A strip of frameSource.frameOffsets.size() frames of width x frameHeight that inflates its
// first frame now and every other when it is first drawn. Invalid if the first frame cannot be
// read. A later frame that cannot be read is drawn as the first.
juce::Image makeLazyStrip (int width, int frameHeight, const Palette& palette, FrameSource frameSource);

// The number of frames of a strip that are held as pixels or differences so far.
int framesInflated (const juce::Image& image);

// The palette of an indexed strip; null for any other image.
const Palette* paletteOf (const juce::Image& image);

// The number of frames of an indexed strip; 0 for any other image.
int framesIn (const juce::Image& image);

// Writes the premultiplied pixels of one frame of an indexed strip into `pixels`, an ARGB image
// of the strip's (that is, one frame's) size. When `pixels` holds another frame of the strip
// already, name it as `heldFrame`: only the pixels where the two differ are written.
void writeFramePixels (const juce::Image& strip, int frame, juce::Image& pixels, int heldFrame = -1);
} // namespace ostrane::gui::widgets
