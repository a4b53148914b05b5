// zephin-render: runs an audio file through ZEPHIN, as a host would, and writes the result.
#include "plugin/PluginProcessor.h"
#include "plugin/dsp/NonFinite.h"
#include "presets/PresetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace
{
constexpr const char* usage =
    "Usage: zephin-render [options] INPUT OUTPUT\n"
    "\n"
    "Runs INPUT (WAV, AIFF or FLAC, mono or stereo) through ZEPHIN and writes OUTPUT in the\n"
    "format its extension names (.wav, .aif/.aiff, .flac).\n"
    "\n"
    "options:\n"
    "  --preset NAME      start from a factory preset (see --list-presets)\n"
    "  --set ID=VALUE     set a parameter in its own units, after the preset; repeatable\n"
    "                     ids: inputID bodyID mainID punchID outputID air1ID clipDrive1ID bypassID\n"
    "  --block N          block size handed to the plug-in (default 512)\n"
    "  --bits N           output bit depth: 16, 24 or 32 (default: the input's)\n"
    "  --keep-latency     keep the plug-in's latency at the start instead of removing it\n"
    "  --quiet            no progress bar\n"
    "  --list-presets     print the factory preset names and exit\n"
    "  --help             this text\n";

struct Failure
{
    juce::String message;
    int exitCode = 1;
};

struct Options
{
    juce::File input, output;
    juce::String preset;
    std::vector<std::pair<juce::String, juce::String>> settings;
    int blockSize = 512;
    std::optional<int> bits;
    bool compensateLatency = true;
    bool quiet = false;
};

std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return {};
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return {};
    return value;
}

int parseWholeNumber (const juce::String& option, const juce::String& text)
{
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || *value < 1.0 || *value > 1 << 20)
        throw Failure { option + " needs a whole number, not \"" + text + "\"", 2 };
    return (int) *value;
}

Options parseArguments (const juce::StringArray& args)
{
    Options options;
    juce::StringArray files;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto value = [&]
        {
            if (i + 1 >= args.size())
                throw Failure { arg + " needs a value", 2 };
            return args[++i];
        };

        if (arg == "--preset")
            options.preset = value();
        else if (arg == "--set")
        {
            const auto assignment = value();
            if (! assignment.containsChar ('='))
                throw Failure { "--set needs ID=VALUE, not \"" + assignment + "\"", 2 };
            options.settings.emplace_back (assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           assignment.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg == "--block")
            options.blockSize = parseWholeNumber (arg, value());
        else if (arg == "--bits")
            options.bits = parseWholeNumber (arg, value());
        else if (arg == "--keep-latency")
            options.compensateLatency = false;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg.startsWith ("--"))
            throw Failure { "unknown option " + arg, 2 };
        else
            files.add (arg);
    }
    if (files.size() != 2)
        throw Failure { "expected INPUT and OUTPUT", 2 };

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    options.input = cwd.getChildFile (files[0]);
    options.output = cwd.getChildFile (files[1]);
    return options;
}

void applyFactoryPreset (PluginProcessor& processor, const juce::String& name)
{
    if (! PresetLibrary (processor.treeState, processor.variableTree).applyFactoryPreset (name))
        throw Failure { "unknown preset \"" + name + "\" (see --list-presets)" };
}

void applySetting (PluginProcessor& processor, const juce::String& id, const juce::String& text)
{
    auto* parameter = processor.treeState.getParameter (id);
    if (parameter == nullptr)
        throw Failure { "unknown parameter id \"" + id + "\"" };
    const auto value = parseNumber (text);
    if (! value)
        throw Failure { "value for " + id + " is not a number: \"" + text + "\"" };

    const auto range = parameter->getNormalisableRange();
    if (*value < range.start || *value > range.end)
        std::cerr << "zephin-render: warning: " << id << " = " << text << " is outside " << range.start << " .. "
                  << range.end << "; using " << juce::jlimit ((double) range.start, (double) range.end, *value) << "\n";
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) *value));
}

// Samples of a stream that are not finite numbers: how many, and where the first one is.
struct NonFiniteCount
{
    juce::int64 count = 0;
    juce::int64 firstFrame = -1;
    int firstChannel = 0;

    void scan (const juce::AudioBuffer<float>& buffer, int start, int numSamples, juce::int64 frameOfStart)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* samples = buffer.getReadPointer (c, start);
            if (nonFinite::noneIn (samples, (size_t) numSamples))
                continue;
            for (int i = 0; i < numSamples; ++i)
            {
                if (nonFinite::isFinite (samples[i]))
                    continue;
                ++count;
                if (firstFrame < 0 || frameOfStart + i < firstFrame)
                {
                    firstFrame = frameOfStart + i;
                    firstChannel = c;
                }
            }
        }
    }

    juce::String describe (double sampleRate) const
    {
        return juce::String (count) + " sample" + (count == 1 ? "" : "s") + " that are not finite numbers, the first at sample "
             + juce::String (firstFrame) + " (" + juce::String ((double) firstFrame / sampleRate, 3) + " s) of channel "
             + juce::String (firstChannel + 1);
    }
};

// Samples beyond full scale, which an integer format can only write as full scale.
juce::int64 countBeyondFullScale (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    juce::int64 count = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c, start);
        count += std::count_if (samples, samples + numSamples, [] (float x) { return std::abs (x) > 1.0f; });
    }
    return count;
}

class ProgressBar
{
public:
    ProgressBar (juce::int64 totalSamples, bool visible) : total (totalSamples), shown (visible) {}

    void update (juce::int64 done)
    {
        const int percent = (int) (100 * done / juce::jmax ((juce::int64) 1, total));
        if (! shown || percent == lastPercent)
            return;
        lastPercent = percent;
        const int filled = percent * width / 100;
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), '.') << "] "
                  << percent << "%" << std::flush;
        if (percent == 100)
            std::cerr << "\n";
    }

private:
    static constexpr int width = 40;
    juce::int64 total;
    bool shown;
    int lastPercent = -1;
};

int render (const Options& options)
{
    if (options.input == options.output || options.input.getLinkedTarget() == options.output.getLinkedTarget())
        throw Failure { "OUTPUT is the same file as INPUT" };
    if (! options.input.existsAsFile())
        throw Failure { "cannot read " + options.input.getFullPathName() + ": no such file" };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        throw Failure { "cannot read " + options.input.getFullPathName() + ": not a WAV, AIFF or FLAC file" };
    const int channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        throw Failure { "cannot render " + juce::String (channels) + " channels: only mono and stereo files" };
    if (reader->sampleRate <= 0.0)
        throw Failure { "cannot read " + options.input.getFullPathName() + ": no sample rate" };

    auto* format = formats.findFormatForFileExtension (options.output.getFileExtension());
    if (format == nullptr)
        throw Failure { "cannot write " + options.output.getFileName() + ": use a .wav, .aif, .aiff or .flac name" };
    const int bits = options.bits.value_or (juce::jlimit (16, 32, (int) reader->bitsPerSample));
    if (! format->getPossibleBitDepths().contains (bits))
        throw Failure { format->getFormatName() + " cannot be written with " + juce::String (bits) + " bits" };

    PluginProcessor processor;
    const auto layoutSet = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (layoutSet);
    layout.outputBuses.add (layoutSet);
    processor.setBusesLayout (layout);
    if (options.preset.isNotEmpty())
        applyFactoryPreset (processor, options.preset);
    for (const auto& [id, value] : options.settings)
        applySetting (processor, id, value);

    // Written beside the target and moved into place only when complete.
    juce::TemporaryFile temporary (options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            throw Failure { "cannot write " + options.output.getFullPathName() + ": " + stream->getStatus().getErrorMessage() };
        writer.reset (format->createWriterFor (stream.get(), reader->sampleRate, (unsigned int) channels, bits, {}, 0));
        if (writer == nullptr)
            throw Failure { "cannot write " + options.output.getFullPathName() + " with these settings" };
        stream.release(); // the writer owns it now
    }

    processor.prepareToPlay (reader->sampleRate, options.blockSize);
    const juce::int64 total = reader->lengthInSamples;
    juce::int64 toDrop = options.compensateLatency ? processor.getLatencySamples() : 0;
    juce::int64 readPosition = 0, written = 0;
    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::MidiBuffer midi;
    ProgressBar progress (total, ! options.quiet && total > (juce::int64) (5.0 * reader->sampleRate));
    NonFiniteCount damagedInput, damagedOutput;
    juce::int64 clipped = 0;

    // Past the end of the input the reader yields silence, which flushes the latency tail.
    while (written < total)
    {
        if (! reader->read (&block, 0, options.blockSize, readPosition, true, channels > 1))
            throw Failure { "reading " + options.input.getFullPathName() + " failed" };
        damagedInput.scan (block, 0, (int) juce::jlimit ((juce::int64) 0, (juce::int64) options.blockSize, total - readPosition), readPosition);
        readPosition += options.blockSize;
        processor.processBlock (block, midi);

        const auto skip = juce::jmin (toDrop, (juce::int64) options.blockSize);
        toDrop -= skip;
        const auto count = (int) juce::jmin ((juce::int64) options.blockSize - skip, total - written);
        damagedOutput.scan (block, (int) skip, count, written);
        if (! writer->isFloatingPoint())
            clipped += countBeyondFullScale (block, (int) skip, count);
        if (count > 0 && ! writer->writeFromAudioSampleBuffer (block, (int) skip, count))
            throw Failure { "writing " + options.output.getFullPathName() + " failed" };
        written += count;
        progress.update (written);
    }
    writer.reset();

    if (damagedInput.count > 0)
        std::cerr << "zephin-render: warning: " << options.input.getFullPathName() << " has "
                  << damagedInput.describe (reader->sampleRate) << "; they were rendered as silence\n";
    if (damagedOutput.count > 0)
        throw Failure { "the rendered audio has " + damagedOutput.describe (reader->sampleRate) + "; nothing was written" };
    if (clipped > 0)
        std::cerr << "zephin-render: warning: " << clipped << " sample" << (clipped == 1 ? " was" : "s were")
                  << " beyond full scale and clipped by the " << bits << "-bit output (lower Output, or write a 32-bit WAV file)\n";

    if (! temporary.overwriteTargetFileWithTemporary())
        throw Failure { "cannot write " + options.output.getFullPathName() };

    // A one-line summary that scripts can read: peak and RMS of the written audio in dBFS.
    std::unique_ptr<juce::AudioFormatReader> result (formats.createReaderFor (options.output));
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::AudioBuffer<float> chunk (channels, 65536);
    for (juce::int64 start = 0; result != nullptr && start < result->lengthInSamples; start += chunk.getNumSamples())
    {
        const auto n = (int) juce::jmin ((juce::int64) chunk.getNumSamples(), result->lengthInSamples - start);
        result->read (&chunk, 0, n, start, true, channels > 1);
        peak = juce::jmax (peak, chunk.getMagnitude (0, n));
        for (int c = 0; c < channels; ++c)
            sumOfSquares += std::pow ((double) chunk.getRMSLevel (c, 0, n), 2.0) * n;
    }
    const auto rms = std::sqrt (sumOfSquares / (double) juce::jmax ((juce::int64) 1, total * channels));
    std::cout << "peak " << juce::String (juce::Decibels::gainToDecibels (peak, -120.0f), 2) << " dBFS, rms "
              << juce::String (juce::Decibels::gainToDecibels ((float) rms, -120.0f), 2) << " dBFS\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--help"))
    {
        std::cout << usage;
        return 0;
    }
    if (args.contains ("--list-presets"))
    {
        for (const auto& entry : PresetLibrary::findFactoryPresets())
            std::cout << entry.name << "\n";
        return 0;
    }

    try
    {
        return render (parseArguments (args));
    }
    catch (const Failure& failure)
    {
        std::cerr << "zephin-render: error: " << failure.message << "\n";
        if (failure.exitCode == 2)
            std::cerr << "\n" << usage;
        return failure.exitCode;
    }
}
