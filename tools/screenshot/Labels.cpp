/*
 * Draws the editor's picture with name tags in the margins above, left and right of it, and a line
 * from each tag to its control. drawLabelled makes one tag per control, picks its margin from
 * where the control's centre lies, and sizes the side margins by their widest tag. It then moves
 * the targets to canvas coordinates and has spread place the tags along each margin, and only
 * after that makes and paints the canvas. The margins' lists point into the tag vector, which must
 * not grow once they are filled.
 */
#include "Labels.h"

#include "widgets/Fonts.h"

#include <algorithm>

namespace
{
const juce::Colour accent (0xffe07a3f);
const juce::Colour canvasColour (0xff1e1e1e);
const juce::Colour tagColour (0xff121212);
constexpr float tagHeight = 22.0f;
constexpr float tagPadding = 7.0f;
// Room for the lines between the names and the picture.
constexpr float leaderRoom = 26.0f;
constexpr float gap = 5.0f;

enum class Side { top, left, right };

struct Tag
{
    juce::String name;
    // Moved by the margins' size before the tags are spread, and in the canvas's coordinates from
    // then on.
    juce::Rectangle<float> target; // in the picture's coordinates
    Side side;
    float width;
    float preferred; // centre along the margin
    float start = 0.0f;
};

// Lays the tags of one margin along it, each as near its control as the others let it, none
// overlapping, all between low and high.
void spread (std::vector<Tag*> tags, float low, float high, bool horizontal)
{
    const auto size = [horizontal] (const Tag& t) { return horizontal ? t.width : tagHeight; };
    std::sort (tags.begin(), tags.end(), [] (const Tag* a, const Tag* b) { return a->preferred < b->preferred; });
    // First pass, from the low end: each tag is centred on its control, or pushed on past the one
    // before. With low 0 and side tags 22 high, controls at 30 and 40 give starts 19 and 46, as 41
    // + 5 is more than 29. Beginning one gap before low lets the first tag start at low itself.
    auto end = low - gap;
    for (auto* tag : tags)
        end = (tag->start = std::max (tag->preferred - size (*tag) / 2.0f, end + gap)) + size (*tag);
    // Second pass, from the high end: tags pushed beyond high are drawn back, and push those
    // before them back in turn. With high 60, the starts 19 and 46 become 11 and 38, still 5
    // apart.
    auto start = high + gap;
    for (auto it = tags.rbegin(); it != tags.rend(); ++it)
        start = (*it)->start = std::max (low, std::min ((*it)->start, start - gap - size (**it)));
}
} // namespace

juce::Image drawLabelled (juce::Component& editor, const juce::Image& picture, const std::vector<NamedControl>& controls)
{
    const juce::Font font (ostrane::gui::widgets::EmbeddedTypefaces::get().bold);
    const auto text = font.withHeight (13.0f);
    const auto width = (float) picture.getWidth(), height = (float) picture.getHeight();

    std::vector<Tag> tags;
    for (const auto& control : controls)
    {
        // Used as pixels of the picture without scaling, so the picture must be taken at one pixel
        // per unit of the editor.
        const auto target = editor.getLocalArea (control.component, control.component->getLocalBounds()).toFloat();
        const auto centre = target.getCentre();
        // In a picture 1000 by 600, a centre above y 72 goes to the top margin; below that, x 500
        // parts left from right.
        const auto side = centre.y < height * 0.12f ? Side::top : (centre.x < width / 2.0f ? Side::left : Side::right);
        tags.push_back ({ control.name, target, side, text.getStringWidthFloat (control.name) + 2.0f * tagPadding,
                          side == Side::top ? centre.x : centre.y });
    }
    const auto widest = [&] (Side side)
    {
        auto most = 0.0f;
        for (const auto& tag : tags)
            if (tag.side == side)
                most = std::max (most, tag.width + leaderRoom + gap);
        return most;
    };
    // A side without tags gets no margin. Rounding up to whole pixels keeps the outlines, placed
    // with floats, in line with the picture, which is drawn at whole numbers.
    const auto left = std::ceil (widest (Side::left)), right = std::ceil (widest (Side::right));
    // 22 + 26 + 5 makes the top margin 53 high, whether or not a tag stands in it.
    const auto top = std::ceil (tagHeight + leaderRoom + gap), bottom = 8.0f;
    const juce::Rectangle<float> placed (left, top, width, height);

    std::vector<Tag*> onTop, onLeft, onRight;
    for (auto& tag : tags)
    {
        // Has to come before spread, whose limits are canvas coordinates: the tags' wishes and the
        // limits must share one origin.
        tag.target += placed.getPosition();
        tag.preferred += tag.side == Side::top ? left : top;
        (tag.side == Side::top ? onTop : tag.side == Side::left ? onLeft : onRight).push_back (&tag);
    }
    spread (onTop, gap, left + width + right - gap, true);
    spread (onLeft, top, top + height, false);
    spread (onRight, top, top + height, false);

    juce::Image canvas (juce::Image::RGB, (int) (left + width + right), (int) (top + height + bottom), true);
    juce::Graphics g (canvas);
    g.fillAll (canvasColour);
    g.drawImageAt (picture, (int) left, (int) top);
    g.setFont (text);
    for (const auto& tag : tags)
    {
        // Each box keeps leaderRoom free towards the picture. On top it runs from y 5 to 27, and
        // the picture starts at 53.
        const auto box = tag.side == Side::top    ? juce::Rectangle<float> (tag.start, gap, tag.width, tagHeight)
                         : tag.side == Side::left ? juce::Rectangle<float> (left - leaderRoom - tag.width, tag.start, tag.width, tagHeight)
                                                  : juce::Rectangle<float> (left + width + leaderRoom, tag.start, tag.width, tagHeight);
        // The middle of the box's edge that faces the picture.
        const auto from = tag.side == Side::top    ? juce::Point<float> (box.getCentreX(), box.getBottom())
                          : tag.side == Side::left ? juce::Point<float> (box.getRight(), box.getCentreY())
                                                   : juce::Point<float> (box.getX(), box.getCentreY());
        // The line ends on the outline, at the point nearest its name.
        const juce::Point<float> to (juce::jlimit (tag.target.getX(), tag.target.getRight(), from.x),
                                     juce::jlimit (tag.target.getY(), tag.target.getBottom(), from.y));
        g.setColour (accent.withAlpha (0.8f));
        g.drawRect (tag.target, 1.5f);
        g.setColour (accent);
        g.drawLine ({ from, to }, 1.5f);
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (to));
        g.setColour (tagColour);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (accent);
        // Half a pixel inwards, so that the one-pixel line falls on whole pixels and stays sharp.
        g.drawRoundedRectangle (box.reduced (0.5f), 4.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.drawText (tag.name, box, juce::Justification::centred, false);
    }
    return canvas;
}
