// zephin-render: runs audio files through ZEPHIN, as a host would, and writes the results.
#include "Batch.h"
#include "plugin/OfflineRender.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "plugin/dsp/NonFinite.h"
#include "presets/PresetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

namespace
{
// The factors --oversampling takes are the instance's own, as OversamplingChoice offers them.
std::string usage()
{
    // The literals up to the first + are joined by the compiler and wrapped in a std::string so
    // that + can append to them. The list of factors is fetched at run time from the same function
    // that words the error for a bad --oversampling, so the help and the error name the same
    // factors.
    return std::string (
        "Usage: zephin-render [options] INPUT OUTPUT\n"
        "       zephin-render [options] --out-dir DIR INPUT...\n"
        "\n"
        "Runs INPUT (WAV, AIFF or FLAC, mono or stereo) through ZEPHIN and writes OUTPUT in the\n"
        "format its extension names (.wav, .aif/.aiff, .flac). With --out-dir, every INPUT is\n"
        "written into DIR under its own name, several files at once on the machine's cores; a file\n"
        "that fails is reported, the others are still rendered, and the exit status is 1 if any\n"
        "failed.\n"
        "\n"
        "Before the first sample the plug-in runs on silence until every control has glided to its\n"
        "setting, as it has in a DAW session, so the output matches a DAW bounce from the start.\n"
        "\n"
        "options:\n"
        "  --preset NAME      start from a preset: a factory or user preset by name, as the editor's\n"
        "                     menu lists them (see --list-presets), or the path of a preset file\n"
        "  --set NAME=VALUE   set a parameter in its own units, after the preset; repeatable. NAME is\n"
        "                     a name in any letter case (weight, ignite, punch, air, heat, input,\n"
        "                     output, bypass) or an id (see --list-parameters)\n"
        "  --out-dir DIR      render every INPUT into DIR (created when missing)\n"
        "  --format FORMAT    with --out-dir: write wav, aiff or flac (default: each input's own)\n"
        "  --jobs N           with --out-dir: files rendered at once (default: the number of cores)\n"
        "  --block N          block size handed to the plug-in (default 512)\n"
        "  --bits N           output bit depth: 16, 24 or 32 (default: the input's)\n"
        "  --keep-latency     keep the plug-in's latency at the start instead of removing it\n"
        "  --oversampling N   run the tone chain at N times the input's rate: ")
            + OversamplingChoice::describeOfflineRenderFactors().toStdString() + "\n"
        "                     (default: the instance's choice for offline renders, which is 4)\n"
        "  --quiet            no progress bar\n"
        "  --list-presets     print the preset names, factory presets first, and exit\n"
        "  --list-parameters  print each parameter's name, id, range, unit and default, and exit\n"
        "  --help             this text\n";
}

// Thrown for any problem the user is told about, and caught in main, or in renderBatch for a
// single file of a batch. Exit code 2 marks a wrong command line and makes main print the usage
// text as well; 1 marks a request that was understood but could not be carried out. In a batch
// only the message of a file's failure is kept.
struct Failure
{
    juce::String message;
    int exitCode = 1;
};

struct Options
{
    // Holds INPUT and OUTPUT while parsing; without --out-dir, parseArguments moves OUTPUT out, so
    // that exactly one entry is left.
    juce::StringArray inputs;
    // An empty outDir stands for single-file mode, which is how main picks between renderOne and
    // renderBatch. The output file is set in that mode alone.
    juce::File output, outDir;
    // The format is a lower-case extension without its dot; empty means that each input keeps its
    // own extension.
    juce::String format, preset;
    // Name and value stay as text, in command-line order, until resolveSetup has a processor to
    // look them up in. If a parameter is set twice, the later value wins.
    std::vector<std::pair<juce::String, juce::String>> settings;
    int blockSize = 512;
    // hardware_concurrency may return 0 when the number of cores is unknown, hence the lower limit
    // of one.
    int jobs = (int) std::max (1u, std::thread::hardware_concurrency());
    std::optional<int> bits;
    std::optional<OversamplingChoice> oversampling; // the choice under which --oversampling renders
    bool compensateLatency = true;
    bool quiet = false;
};

// Gives a number only when the whole text, apart from surrounding spaces, is one finite number;
// anything else gives an empty optional, so each caller can word its own error.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return {};
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    // strtod stops at the first character it cannot use, so for "3dB" the end pointer rests on the
    // d and the text is refused. It also accepts "inf" and "nan", which the finite check turns
    // away.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return {};
    return value;
}

// Accepts 1 to 1048576 (1 << 20), so the cast to int cannot overflow. "512" and "1e3" pass; "0",
// "2.5" and "abc" throw a usage error that names the option.
int parseWholeNumber (const juce::String& option, const juce::String& text)
{
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || *value < 1.0 || *value > 1 << 20)
        throw Failure { option + " needs a whole number, not \"" + text + "\"", 2 };
    return (int) *value;
}

// Walks the arguments once; options and file names may come in any order. Every error thrown here
// carries exit code 2. What is checked at the end depends on whether --out-dir was given.
Options parseArguments (const juce::StringArray& args)
{
    Options options;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the argument after the option and moves i past it, so the loop does not see it
        // again. It must therefore be called once per option. The reference arg still points at
        // the option itself, so messages name the right one. The next argument is taken whatever
        // it looks like, which lets a value begin with a dash.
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
                throw Failure { "--set needs NAME=VALUE, not \"" + assignment + "\"", 2 };
            // Splits at the first equals sign. The name is trimmed here and the value later by
            // parseNumber, so a quoted "input = -3" gives the name "input" and the number -3.
            options.settings.emplace_back (assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           assignment.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg == "--out-dir")
            options.outDir = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--format")
        {
            options.format = value().toLowerCase();
            if (! juce::StringArray { "wav", "aif", "aiff", "flac" }.contains (options.format))
                throw Failure { "--format needs wav, aiff or flac, not \"" + options.format + "\"", 2 };
        }
        else if (arg == "--jobs")
            options.jobs = parseWholeNumber (arg, value());
        else if (arg == "--block")
            options.blockSize = parseWholeNumber (arg, value());
        else if (arg == "--bits")
            options.bits = parseWholeNumber (arg, value());
        else if (arg == "--keep-latency")
            options.compensateLatency = false;
        else if (arg == "--oversampling")
        {
            const auto text = value();
            const auto factor = parseNumber (text);
            // The limit on the size keeps the cast to int on the next line within range. Whether a
            // whole number is a factor on offer is left to forOfflineRender, whose empty result
            // ends in the same error as text that is no number.
            const auto whole = factor && *factor == std::floor (*factor) && std::abs (*factor) < 1.0e6;
            options.oversampling = whole ? OversamplingChoice::forOfflineRender ((int) *factor) : std::nullopt;
            if (! options.oversampling)
                throw Failure { "--oversampling needs " + OversamplingChoice::describeOfflineRenderFactors() + ", not \"" + text + "\"", 2 };
        }
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg.startsWith ("--"))
            throw Failure { "unknown option " + arg, 2 };
        else
            options.inputs.add (arg);
    }

    // Batch mode returns from here, so the checks below concern single-file mode alone.
    if (options.outDir != juce::File())
    {
        if (options.inputs.isEmpty())
            throw Failure { "expected at least one INPUT with --out-dir", 2 };
        return options;
    }
    if (options.format.isNotEmpty())
        throw Failure { "--format goes with --out-dir; OUTPUT's extension names its format", 2 };
    if (options.inputs.size() != 2)
        throw Failure { "expected INPUT and OUTPUT", 2 };
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (options.inputs[1]);
    // Leaves INPUT as the one entry, which renderOne reads as inputs[0].
    options.inputs.remove (1);
    return options;
}

// What every file's plug-in instance is set to: each parameter's normalised value, worked out
// once on the main thread from the preset and the single values, before anything is rendered,
// so that a bad request writes nothing and the rendering threads never touch the preset folder.
struct Setup
{
    std::vector<std::pair<juce::String, float>> values; // parameter id, normalised value

    void applyTo (PluginProcessor& processor) const
    {
        // The ids were read from another PluginProcessor in resolveSetup, and the result of
        // getParameter is used unchecked, so this relies on both instances having the same
        // parameters.
        for (const auto& [id, value] : values)
            processor.treeState.getParameter (id)->setValueNotifyingHost (value);
    }
};

// The text of the preset that --preset names: an entry of the editor's list (the first of that
// name, so factory presets before user presets), or else a preset file.
juce::String findPresetText (PluginProcessor& processor, const juce::String& nameOrPath)
{
    const PresetLibrary library (processor.treeState, processor.variableTree);
    for (const auto& entry : PresetLibrary::listPresets (PresetLibrary::findPresetFiles (library.folderPath)))
    {
        // The comparison is exact, including letter case, unlike the one for parameter names in
        // findParameter.
        if (entry.name != nameOrPath)
            continue;
        // resolveSetup takes empty text to mean that there is no preset to apply.
        if (entry.isInit)
            return {}; // the defaults stay
        if (entry.isFactory)
            return PresetLibrary::presetText (entry.data, (size_t) entry.size);
        return PresetLibrary::readPresetText (PresetLibrary::fileAt (entry.path));
    }

    // Reached when no entry of the list has this name, so a listed preset takes precedence over a
    // file of the same name in the working directory. A relative path counts from that directory;
    // an absolute one is used as it is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);
    if (! file.existsAsFile())
        throw Failure { "unknown preset \"" + nameOrPath + "\": it is none of the factory presets, none of the user presets in "
                        + (library.folderPath.isNotEmpty() ? library.folderPath : juce::String ("(no documents folder)"))
                        + ", and there is no preset file " + file.getFullPathName() + " (see --list-presets)" };

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        throw Failure { "cannot read the preset file " + file.getFullPathName() };
    const auto text = PresetLibrary::presetText (static_cast<const char*> (bytes.getData()), bytes.getSize());
    // The parsed result is thrown away; parsing here serves to stop with a clear message before
    // anything is applied or rendered.
    if (PresetLibrary::parsePreset (text) == nullptr)
        throw Failure { "the preset file " + file.getFullPathName() + " is damaged or not a ZEPHIN preset" };
    return text;
}

// Keeps the parameters that have an id and a range, which the callers need, and skips any other
// kind. The pointers belong to the processor and are valid only as long as it lives.
juce::Array<juce::RangedAudioParameter*> rangedParameters (PluginProcessor& processor)
{
    juce::Array<juce::RangedAudioParameter*> result;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            result.add (ranged);
    return result;
}

// A parameter by its name or its id, in any letter case.
juce::RangedAudioParameter* findParameter (PluginProcessor& processor, const juce::String& nameOrId)
{
    for (auto* parameter : rangedParameters (processor))
        if (parameter->getName (64).equalsIgnoreCase (nameOrId) || parameter->paramID.equalsIgnoreCase (nameOrId))
            return parameter;
    return nullptr;
}

// Uses a processor of its own as a scratch pad: the preset goes in first, then the single values
// on top, and at the end the state of every ranged parameter is read back. The order is what lets
// --set override the preset. Untouched parameters are recorded too, at the values the processor
// started with.
Setup resolveSetup (const Options& options)
{
    PluginProcessor processor;
    if (options.preset.isNotEmpty())
    {
        const auto text = findPresetText (processor, options.preset);
        // This points into the storage of text, which must stay alive and unchanged until the
        // preset has been applied.
        const auto utf8 = text.toUTF8();
        // JUCE counts the terminating zero in sizeInBytes, so empty text has size 1 and is
        // skipped. For "abc" the size is 4, and 3 bytes are handed on.
        if (utf8.sizeInBytes() > 1)
            PresetLibrary (processor.treeState, processor.variableTree).applyPresetData (utf8.getAddress(), (int) utf8.sizeInBytes() - 1);
    }

    for (const auto& [name, text] : options.settings)
    {
        auto* parameter = findParameter (processor, name);
        if (parameter == nullptr)
            throw Failure { "unknown parameter \"" + name + "\" (see --list-parameters)" };
        const auto value = parseNumber (text);
        if (! value)
            throw Failure { "value for " + name + " is not a number: \"" + text + "\"" };

        const auto range = parameter->getNormalisableRange();
        // A value out of range is a warning and not an error: for a range of -24 to 24, a value of
        // 30 is reported and 24 is used. The limiting itself happens in convertTo0to1 below, which
        // snaps to the nearest legal value first.
        if (*value < range.start || *value > range.end)
            std::cerr << "zephin-render: warning: " << name << " = " << text << " is outside " << range.start << " .. "
                      << range.end << "; using " << juce::jlimit ((double) range.start, (double) range.end, *value) << "\n";
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) *value));
    }

    // Read back as normalised values, the form that applyTo hands to setValueNotifyingHost.
    Setup setup;
    for (auto* parameter : rangedParameters (processor))
        setup.values.emplace_back (parameter->paramID, parameter->getValue());
    return setup;
}

// Prints a table of what the processor itself reports, so it follows any change to the parameters.
// In the rounding helper, adding 0.0f turns a negative zero into a plain one: -0.001 rounds to -0
// and would otherwise show a minus sign.
void listParameters()
{
    // Values to the parameters' step of 0.01, without trailing zeros.
    const auto plain = [] (float value) { return juce::String (std::round (value * 100.0f) / 100.0f + 0.0f); };
    PluginProcessor processor;
    std::ostringstream table;
    const auto row = [&table] (const juce::String& name, const juce::String& id, const juce::String& range,
                               const juce::String& unit, const juce::String& defaultValue)
    {
        // setw holds for the next item alone and is repeated for each column, while left stays in
        // force. It pads but does not cut, so a text longer than its column pushes the rest of the
        // row to the right.
        table << std::left << std::setw (8) << name << std::setw (14) << id << std::setw (13) << range << std::setw (8)
              << unit << defaultValue << "\n";
    };

    row ("name", "id", "range", "unit", "default");
    for (auto* parameter : rangedParameters (processor))
    {
        const auto range = parameter->getNormalisableRange();
        const auto isSwitch = dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
        const auto isTrim = parameter->paramID == inputID || parameter->paramID == outputID;
        // The default is stored normalised and is converted back to the parameter's own units to
        // match the range beside it.
        row (parameter->getName (64), parameter->paramID,
             plain (range.start) + " .. " + plain (range.end),
             isSwitch ? "off/on" : (isTrim ? "dB" : "-"),
             plain (parameter->convertFrom0to1 (parameter->getDefaultValue())));
    }
    std::cout << table.str();
}

// Goes through the same list as findPresetText, so the printed names are ones that --preset finds.
// The init entry is left out here, although --preset accepts it.
void listPresets()
{
    PluginProcessor processor;
    const PresetLibrary library (processor.treeState, processor.variableTree);
    for (const auto& entry : PresetLibrary::listPresets (PresetLibrary::findPresetFiles (library.folderPath)))
        if (! entry.isInit)
            std::cout << entry.name << "\n";
}

// Samples of a stream that are not finite numbers: how many, and where the first one is.
struct NonFiniteCount
{
    juce::int64 count = 0;
    // -1 means that none has been found yet; frames and channels count from 0.
    juce::int64 firstFrame = -1;
    int firstChannel = 0;

    // Adds one stretch of the stream to the totals. frameOfStart is the position in the whole
    // stream of the sample at index start, so the reported place does not depend on the block
    // size.
    void scan (const juce::AudioBuffer<float>& buffer, int start, int numSamples, juce::int64 frameOfStart)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* samples = buffer.getReadPointer (c, start);
            // Checks the whole stretch at once, so the sample-by-sample loop runs only for a
            // channel that holds a bad value.
            if (nonFinite::noneIn (samples, (size_t) numSamples))
                continue;
            for (int i = 0; i < numSamples; ++i)
            {
                if (nonFinite::isFinite (samples[i]))
                    continue;
                ++count;
                // Channels are scanned one after the other, so a later channel can hold an earlier
                // frame: with one at frame 700 of the first channel and one at 650 of the second,
                // the second replaces the first. On equal frames the lower channel stays.
                if (firstFrame < 0 || frameOfStart + i < firstFrame)
                {
                    firstFrame = frameOfStart + i;
                    firstChannel = c;
                }
            }
        }
    }

    // Makes sense only when count is above 0. The sample number counts from 0 and the channel from
    // 1: frame 24000 at 48000 Hz reads as sample 24000 (0.500 s).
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
        // Exactly 1.0 or -1.0 is not counted, and neither is a NaN, for which the comparison is
        // false.
        count += std::count_if (samples, samples + numSamples, [] (float x) { return std::abs (x) > 1.0f; });
    }
    return count;
}

// Draws on one line of the error stream by returning to its start each time, which keeps the
// standard output to the summary that scripts read.
class ProgressBar
{
public:
    ProgressBar (juce::int64 totalSamples, bool visible) : total (totalSamples), shown (visible) {}

    void update (juce::int64 done)
    {
        // Multiplied in 64 bits, so long files do not overflow, and divided by at least 1, so an
        // empty file does not divide by zero.
        const int percent = (int) (100 * done / juce::jmax ((juce::int64) 1, total));
        // Redraws only when the whole percentage changes, however small the blocks are. This also
        // keeps the line break at 100 percent from being printed twice.
        if (! shown || percent == lastPercent)
            return;
        lastPercent = percent;
        // At 50 percent this gives 20 of the 40 places.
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
    // Differs from any real percentage, so that 0 percent is drawn too.
    int lastPercent = -1;
};

using batch::Report;

struct Job
{
    juce::File input, output;
};

// Renders the file and returns a one-line summary that scripts can read: peak and RMS of the
// written audio in dBFS. Warnings go to the report.
juce::String render (const Options& options, const Setup& setup, const Job& job, Report& report, bool showProgress)
{
    // Checked before anything is opened, since the finished render replaces OUTPUT. Comparing the
    // link targets also catches an OUTPUT that is a symbolic link to INPUT, or the reverse.
    if (job.input == job.output || job.input.getLinkedTarget() == job.output.getLinkedTarget())
        throw Failure { "OUTPUT is the same file as INPUT" };
    if (! job.input.existsAsFile())
        throw Failure { "cannot read " + job.input.getFullPathName() + ": no such file" };

    // Local to the call, like the reader, the writer and the processor below, so that renders on
    // several threads share none of them.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (job.input));
    if (reader == nullptr)
        throw Failure { "cannot read " + job.input.getFullPathName() + ": not a WAV, AIFF or FLAC file" };
    const int channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        throw Failure { "cannot render " + juce::String (channels) + " channels: only mono and stereo files" };
    if (reader->sampleRate <= 0.0)
        throw Failure { "cannot read " + job.input.getFullPathName() + ": no sample rate" };

    auto* format = formats.findFormatForFileExtension (job.output.getFileExtension());
    if (format == nullptr)
        throw Failure { "cannot write " + job.output.getFileName() + ": use a .wav, .aif, .aiff or .flac name" };
    // Without --bits the input's depth is brought into 16 to 32: 8 becomes 16, and 24 stays. The
    // format may still refuse the result, as FLAC does with 32 bits, and then --bits has to name a
    // lower depth.
    const int bits = options.bits.value_or (juce::jlimit (16, 32, (int) reader->bitsPerSample));
    if (! format->getPossibleBitDepths().contains (bits))
        throw Failure { format->getFormatName() + " cannot be written with " + juce::String (bits) + " bits" };

    PluginProcessor processor;
    // Input and output both take the file's channel count, so a mono file is run and written as
    // mono.
    const auto layoutSet = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (layoutSet);
    layout.outputBuses.add (layoutSet);
    processor.setBusesLayout (layout);
    setup.applyTo (processor);
    // A render is the host's offline render: the instance's offline choice applies, or the
    // factor asked for (16x only offline).
    processor.setNonRealtime (true);
    // Without the option the instance keeps its own choice. This, like the layout and the
    // parameters, is set before prepareToPlay.
    if (options.oversampling)
        processor.setOversampling (*options.oversampling);

    // Written beside the target and moved into place only when complete.
    juce::TemporaryFile temporary (job.output);
    // Declared after the temporary file and so destroyed before it: when an error is thrown, the
    // writer closes the file first and then the temporary file is deleted.
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            throw Failure { "cannot write " + job.output.getFullPathName() + ": " + stream->getStatus().getErrorMessage() };
        // The writer owns the stream only once it has been created. Until then the unique_ptr
        // keeps it, so a refused combination of settings does not leak it.
        writer.reset (format->createWriterFor (stream.get(), reader->sampleRate, (unsigned int) channels, bits, {}, 0));
        if (writer == nullptr)
            throw Failure { "cannot write " + job.output.getFullPathName() + " with these settings" };
        stream.release(); // the writer owns it now
    }

    processor.prepareToPlay (reader->sampleRate, options.blockSize);
    // The glides take well under a second; ten seconds of silence without rest would be a
    // fault, reported rather than waited out.
    if (! offline::idle (processor, channels, options.blockSize, (juce::int64) (10.0 * reader->sampleRate),
                         [&processor] { return ! processor.isGliding(); }))
        throw Failure { "the controls did not come to rest within ten seconds of silence" };

    const juce::int64 total = reader->lengthInSamples;
    // The bar appears only for inputs longer than five seconds, which at 48 kHz is more than
    // 240000 samples.
    ProgressBar progress (total, showProgress && total > (juce::int64) (5.0 * reader->sampleRate));
    NonFiniteCount damagedInput, damagedOutput;
    juce::int64 clipped = 0;
    // Past the end of the input the reader yields silence, which flushes the latency tail.
    offline::run (processor, channels, options.blockSize, total, options.compensateLatency ? processor.getLatencySamples() : 0,
        [&] (juce::AudioBuffer<float>& block, juce::int64 position)
        {
            // The last argument is false for a mono file, which has no right channel to fill. A
            // failure thrown in these callbacks leaves offline::run and ends the render.
            if (! reader->read (&block, 0, block.getNumSamples(), position, true, channels > 1))
                throw Failure { "reading " + job.input.getFullPathName() + " failed" };
            // Limits the scan to the part of the block that lies within the input. With 1000
            // samples in blocks of 512, the second block is scanned for 488 samples, and one
            // starting at 1024 for none.
            damagedInput.scan (block, 0, (int) juce::jlimit ((juce::int64) 0, (juce::int64) block.getNumSamples(), total - position), position);
        },
        [&] (const juce::AudioBuffer<float>& block, int start, int count, juce::int64 position)
        {
            damagedOutput.scan (block, start, count, position);
            // A floating-point file keeps values beyond full scale, so nothing is lost there and
            // nothing is counted.
            if (! writer->isFloatingPoint())
                clipped += countBeyondFullScale (block, start, count);
            if (count > 0 && ! writer->writeFromAudioSampleBuffer (block, start, count))
                throw Failure { "writing " + job.output.getFullPathName() + " failed" };
            progress.update (position + count);
        });
    // Destroying the writer completes and closes the file, which has to happen before it is moved
    // over the target below.
    writer.reset();

    if (damagedInput.count > 0)
        report.warn ("the input has " + damagedInput.describe (reader->sampleRate) + "; they were rendered as silence");
    // Thrown before the move, so an existing OUTPUT stays as it was and the temporary file is
    // removed on the way out.
    if (damagedOutput.count > 0)
        throw Failure { "the rendered audio has " + damagedOutput.describe (reader->sampleRate) + "; nothing was written" };
    if (clipped > 0)
        report.warn (juce::String (clipped) + " sample" + (clipped == 1 ? " was" : "s were") + " beyond full scale and clipped by the "
                     + juce::String (bits) + "-bit output (lower Output, or write a 32-bit WAV file)");

    if (! temporary.overwriteTargetFileWithTemporary())
        throw Failure { "cannot write " + job.output.getFullPathName() };

    // Measures the file as written, so the summary includes the effect of clipping and of the bit
    // depth. If it cannot be opened again, the loop does not run and both figures show the floor
    // of -120 dBFS.
    std::unique_ptr<juce::AudioFormatReader> result (formats.createReaderFor (job.output));
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::AudioBuffer<float> chunk (channels, 65536);
    for (juce::int64 start = 0; result != nullptr && start < result->lengthInSamples; start += chunk.getNumSamples())
    {
        // The last chunk may be short: 100000 samples are read as 65536 and then 34464.
        const auto n = (int) juce::jmin ((juce::int64) chunk.getNumSamples(), result->lengthInSamples - start);
        result->read (&chunk, 0, n, start, true, channels > 1);
        peak = juce::jmax (peak, chunk.getMagnitude (0, n));
        // Squaring a chunk's RMS and multiplying by its length gives back its sum of squares, so
        // chunks of different length add up correctly: an RMS of 0.5 over 1000 samples contributes
        // 250.
        for (int c = 0; c < channels; ++c)
            sumOfSquares += std::pow ((double) chunk.getRMSLevel (c, 0, n), 2.0) * n;
    }
    // The mean is taken over the samples of all channels together; the lower limit of 1 covers an
    // empty file.
    const auto rms = std::sqrt (sumOfSquares / (double) juce::jmax ((juce::int64) 1, total * channels));
    // A peak of 0.5 reads as -6.02 dBFS; silence reads as -120 and not as minus infinity.
    return "peak " + juce::String (juce::Decibels::gainToDecibels (peak, -120.0f), 2) + " dBFS, rms "
         + juce::String (juce::Decibels::gainToDecibels ((float) rms, -120.0f), 2) + " dBFS";
}

// Results go to the standard output and warnings to the error stream. Each is flushed at once, so
// that they appear in this order on a terminal.
void print (const Report& report)
{
    std::cout << report.out << std::flush;
    std::cerr << report.err << std::flush;
}

// One file: any failure ends the program, after the warnings that came before it.
int renderOne (const Options& options, const Setup& setup)
{
    const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (options.inputs[0]);
    Report report;
    report.prefix = input.getFullPathName() + ": ";
    try
    {
        report.out = (render (options, setup, { input, options.output }, report, ! options.quiet) + "\n").toStdString();
    }
    catch (...)
    {
        // Warnings gathered before the failure would be lost with the report, so they are printed
        // first; main then reports the error and picks the exit code.
        print (report);
        throw;
    }
    print (report);
    return 0;
}

// Each file gets an instance of its own; the files are shared out among the threads, and the
// reports come out in the order of the inputs, each as soon as those before it are done.
int renderBatch (const Options& options, const Setup& setup)
{
    // The whole list of outputs is worked out and checked before the folder is created or a thread
    // started. It does not change afterwards, as the threads read it together.
    std::vector<Job> jobs;
    for (const auto& name : options.inputs)
    {
        const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        // getFileExtension includes the dot and options.format does not. With --format wav,
        // in/kick.flac becomes kick.wav in the output folder.
        const auto extension = options.format.isNotEmpty() ? "." + options.format : input.getFileExtension();
        const auto output = options.outDir.getChildFile (input.getFileNameWithoutExtension() + extension);
        // Inputs from different folders can share a name, as a/kick.wav and b/kick.wav do; one
        // would then overwrite the other, so the whole batch is refused.
        for (const auto& other : jobs)
            if (other.output == output)
                throw Failure { other.input.getFullPathName() + " and " + input.getFullPathName() + " would both be written to "
                                + output.getFullPathName(), 2 };
        jobs.push_back ({ input, output });
    }

    if (! options.outDir.isDirectory() && ! options.outDir.createDirectory())
        throw Failure { "cannot create the folder " + options.outDir.getFullPathName() };

    const auto failed = batch::runAll (jobs.size(), options.jobs, [&] (size_t i, Report& report)
    {
        const auto& job = jobs[i];
        report.prefix = job.input.getFullPathName() + ": ";
        try
        {
            // Progress bars are off, since files rendered at the same time would draw over each
            // other's line.
            const auto summary = render (options, setup, job, report, false);
            report.out = (job.input.getFullPathName() + " -> " + job.output.getFullPathName() + ": " + summary + "\n").toStdString();
        }
        catch (const Failure& failure)
        {
            report.fail (failure.message);
        }
    }, print);

    if (failed > 0)
        std::cerr << "zephin-render: " << failed << " of " << jobs.size() << " file" << (jobs.size() == 1 ? "" : "s") << " failed\n";
    return failed > 0 ? 1 : 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Sets up JUCE's message manager for the processors created below, and stays in scope until
    // main returns so that it outlives them.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // These three requests are looked for anywhere on the line before it is parsed, so they work
    // even beside options that would be refused. When several are given, the first one tested here
    // wins.
    if (args.contains ("--help"))
    {
        std::cout << usage();
        return 0;
    }
    if (args.contains ("--list-presets"))
    {
        listPresets();
        return 0;
    }
    if (args.contains ("--list-parameters"))
    {
        listParameters();
        return 0;
    }

    try
    {
        const auto options = parseArguments (args);
        // Finishes before any output is touched, so an unknown preset or parameter ends the
        // program with nothing written.
        const auto setup = resolveSetup (options);
        return options.outDir != juce::File() ? renderBatch (options, setup) : renderOne (options, setup);
    }
    catch (const Failure& failure)
    {
        std::cerr << "zephin-render: error: " << failure.message << "\n";
        if (failure.exitCode == 2)
            std::cerr << "\n" << usage();
        return failure.exitCode;
    }
    catch (const std::exception& error)
    {
        // Catches what the libraries throw, such as a failed memory allocation, so that the
        // program still ends with a message and exit status 1.
        std::cerr << "zephin-render: error: unexpected error: " << error.what() << "\n";
        return 1;
    }
}
