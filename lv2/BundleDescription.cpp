/*
 * Builds the LV2 bundle's Turtle as three strings: the manifest, the plug-in with its ports and
 * editor, and the factory presets. describeBundle reads names, ranges and defaults from a fresh
 * processor and takes port numbers and URIs from the shared constants, while the small helpers
 * above it format numbers, quote text and write single ports. The three texts refer to one another
 * by URI, and presets name their ports by the parameter IDs that serve as port symbols, so these
 * spellings have to agree. When the parameter count does not fit the port table, the three texts
 * stay empty and only the problem is filled in.
 */
#include "lv2/BundleDescription.h"

#include "lv2/Lv2Ports.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetLibrary.h"

namespace zephin::lv2
{
namespace
{
// Turtle prefixes hold only within their own document, so the manifest, the plug-in text and the
// preset text each begin with this block.
const char* const prefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A Turtle decimal, always with a point. Every value is on the parameters' 0.01 grid: four places
// keep it and drop the float arithmetic's last bits.
juce::String decimal (double value)
{
    // Trimming stops at the point, so zeros before it survive: 0.5 goes from "0.5000" to "0.5",
    // and 100 from "100.0000" to "100." and then "100.0". A tiny negative such as -0.00001 prints
    // as "-0.0000", is trimmed to "-0." and ends as "0.0".
    auto text = juce::String (value, 4).trimCharactersAtEnd ("0");
    if (text == "-0.")
        text = "0.";
    // Turtle needs a digit after the point of a decimal; a bare "100." would read as an integer
    // followed by the end of the statement.
    return text.endsWithChar ('.') ? text + "0" : text;
}

// Backslashes are doubled first; in the other order the backslash put before a quotation mark
// would itself be doubled and the string would end early.
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// Each character that is not a letter or digit becomes one hyphen, without merging: "Warm & Wide"
// gives "#preset-warm---wide". Names must differ in more than case or punctuation to get different
// URIs. The manifest and the preset text both call this, so that they mean the same preset.
juce::String presetUri (const juce::String& name)
{
    juce::String slug;
    for (auto c : name.toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : "-");
    return juce::String ("<") + pluginUri + "#preset-" + slug + ">";
}

// Units a host can show beside the two trims.
bool isDecibels (const juce::String& id) { return id == "inputID" || id == "outputID"; }

// Channels count from 0 but symbols and names from 1: input channel 0 becomes "audio_in_1" and is
// designated left, channel 1 becomes "audio_in_2" and right. The group URI is the side plus "put",
// giving "#input" or "#output", which must match the groups declared in describeBundle.
juce::String audioPort (uint32_t index, bool isInput, int channel)
{
    const auto side = isInput ? juce::String ("in") : juce::String ("out");
    const auto number = juce::String (channel + 1);
    return juce::String ("\t[\n\t\ta lv2:AudioPort , ") + (isInput ? "lv2:InputPort" : "lv2:OutputPort") + " ;\n"
           + "\t\tlv2:index " + juce::String (index) + " ;\n"
           + "\t\tlv2:symbol \"audio_" + side + "_" + number + "\" ;\n"
           + "\t\tlv2:name \"Audio " + (isInput ? "In " : "Out ") + number + "\" ;\n"
           + "\t\tpg:group <" + pluginUri + "#" + side + "put> ;\n"
           + "\t\tlv2:designation " + (channel == 0 ? "pg:left" : "pg:right") + " ;\n\t]";
}

// The parameter's ID becomes the port's symbol, by which hosts and presets refer to the port. It
// therefore has to be a valid LV2 symbol (letters, digits and underscores, with no digit first),
// and changing an ID breaks those references.
juce::String parameterPort (uint32_t index, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const auto id = parameter.getParameterID();
    const auto isSwitch = dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
    juce::String port;
    // JUCE gives the default as 0 to 1, while the port carries plain values, so the default is
    // converted to the same scale as the minimum and maximum.
    port << "\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << juce::String (index) << " ;\n"
         << "\t\tlv2:symbol " << quoted (id) << " ;\n"
         << "\t\tlv2:name " << quoted (parameter.getName (64)) << " ;\n"
         << "\t\tlv2:default " << decimal (range.convertFrom0to1 (parameter.getDefaultValue())) << " ;\n"
         << "\t\tlv2:minimum " << decimal (range.start) << " ;\n"
         << "\t\tlv2:maximum " << decimal (range.end) << " ;\n";
    if (isSwitch)
        port << "\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n";
    if (isDecibels (id))
        port << "\t\tunits:unit units:db ;\n";
    port << "\t]";
    return port;
}
} // namespace

BundleDescription describeBundle (const juce::String& binaryName, const std::vector<PresetEntry>& factoryPresets)
{
    PluginProcessor processor;
    BundleDescription bundle;
    const auto& parameters = processor.getParameters();
    // The port loops below index the processor's parameters up to numParameters, so a shorter list
    // would be read past its end and a longer one would leave parameters without ports.
    if (parameters.size() != numParameters)
    {
        bundle.problem << "the processor has " << parameters.size() << " parameters and the port table " << numParameters;
        return bundle;
    }
    const juce::String plugin = juce::String ("<") + pluginUri + ">";
    const juce::String editor = juce::String ("<") + uiUri + ">";

    // A host reads the manifest first and follows seeAlso for the rest, so the other two texts
    // have to be saved as ZEPHIN.ttl and presets.ttl. Plug-in and editor name the same binary,
    // which exports both entry points.
    bundle.manifest << prefixes
                    << plugin << "\n\ta lv2:Plugin ;\n\tlv2:binary <" << binaryName << "> ;\n\trdfs:seeAlso <ZEPHIN.ttl> .\n\n"
                    << editor << "\n\ta ui:X11UI ;\n\tlv2:binary <" << binaryName << "> ;\n\trdfs:seeAlso <ZEPHIN.ttl> .\n";
    for (const auto& preset : factoryPresets)
        bundle.manifest << "\n" << presetUri (preset.name) << "\n\ta pset:Preset ;\n\tlv2:appliesTo " << plugin
                        << " ;\n\trdfs:seeAlso <presets.ttl> .\n";

    auto& description = bundle.plugin;
    description << prefixes;
    // These symbols form the group URIs that the audio ports and the mainInput and mainOutput
    // lines point to.
    const std::tuple<const char*, const char*, const char*> groups[] { { "input", "pg:InputGroup", "Input" },
                                                                      { "output", "pg:OutputGroup", "Output" } };
    for (const auto& [symbol, kind, name] : groups)
        description << "<" << pluginUri << "#" << symbol << ">\n\ta " << kind << " , pg:StereoGroup ;\n\tlv2:symbol \"" << symbol
                    << "\" ;\n\tlv2:name \"" << name << "\" .\n\n";
    // This statement stays open through its last line: lv2:port takes the joined port list as its
    // objects, and the full stop follows that list. Further properties belong before lv2:port.
    description << plugin << "\n\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n"
                << "\tdoap:name \"ZEPHIN\" ;\n"
                << "\tdoap:license <https://www.gnu.org/licenses/gpl-3.0> ;\n"
                << "\tdoap:maintainer [ a foaf:Person ; foaf:name \"Quorrel\" ] ;\n"
                << "\tlv2:minorVersion " << ZEPHIN_LV2_MINOR_VERSION << " ;\n\tlv2:microVersion " << ZEPHIN_LV2_MICRO_VERSION << " ;\n"
                << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufs:boundedBlockLength ;\n"
                << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
                << "\tlv2:extensionData state:interface ;\n"
                << "\tpg:mainInput <" << pluginUri << "#input> ;\n"
                << "\tpg:mainOutput <" << pluginUri << "#output> ;\n"
                << "\tui:ui " << editor << " ;\n"
                << "\tlv2:port\n";
    // The order in this list does not number the ports; lv2:index does, from the same constants
    // that Instance::connect compares with. LV2 wants the indices to run from 0 without gaps.
    juce::StringArray ports;
    for (int c = 0; c < numChannels; ++c)
        ports.add (audioPort (audioInputs[c], true, c));
    for (int c = 0; c < numChannels; ++c)
        ports.add (audioPort (audioOutputs[c], false, c));
    // Parameter i sits at firstParameterPort + i, the mapping that the instance and the editor
    // reverse by subtraction, so the processor's parameter order fixes the port numbers. The cast
    // throws if a parameter is not a ranged one.
    for (int i = 0; i < numParameters; ++i)
        ports.add (parameterPort (firstParameterPort + (uint32_t) i, dynamic_cast<const juce::RangedAudioParameter&> (*parameters[i])));
    // Instance::run takes a value below 0.5 here as bypass, so the default of 1 means processing.
    ports.add (juce::String ("\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index ") + juce::String (enabledPort)
               + " ;\n\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n\t\tlv2:designation lv2:enabled ;\n"
               + "\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n\t]");
    // An output port: Instance::run writes the processor's latency to it, in samples, before it
    // handles the audio.
    ports.add (juce::String ("\t[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:index ") + juce::String (latencyPort)
               + " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n\t\tlv2:designation lv2:latency ;\n"
               + "\t\tlv2:default 0 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 65536 ;\n"
               + "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer ;\n\t\tunits:unit units:frame ;\n\t]");
    // The host's to set, never the user's: no control of its own and no automation lane.
    ports.add (juce::String ("\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index ") + juce::String (freeWheelingPort)
               + " ;\n\t\tlv2:symbol \"free_wheeling\" ;\n\t\tlv2:name \"Free-wheeling\" ;\n\t\tlv2:designation lv2:freeWheeling ;\n"
               + "\t\tlv2:default 0 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
               + "\t\tlv2:portProperty lv2:connectionOptional , lv2:toggled , lv2:integer , pprops:notOnGUI , pprops:notAutomatic ;\n\t]");
    // The editor's required features mirror the entry point, which refuses to open without a
    // parent window, and the idle calls on which the editor depends. Resize and touch are optional
    // because the editor checks both for null before use.
    description << ports.joinIntoString (" ,\n") << " .\n\n"
                << editor << "\n\ta ui:X11UI ;\n"
                << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
                << "\tlv2:optionalFeature ui:resize , ui:touch , ui:noUserResize ;\n"
                << "\tlv2:extensionData ui:idleInterface .\n";

    auto& presets = bundle.presets;
    presets << prefixes;
    for (const auto& preset : factoryPresets)
    {
        // A preset that leaves a parameter out leaves it at its default, never at the value of
        // the preset before.
        PluginProcessor loaded;
        PresetLibrary (loaded.treeState, loaded.variableTree).applyPresetData (preset.data, preset.size);
        juce::StringArray values;
        // Writing out the whole parameter set, not just what the preset data names, is what makes
        // a host reset the parameters that a preset leaves out.
        for (int i = 0; i < numParameters; ++i)
        {
            const auto& parameter = dynamic_cast<const juce::RangedAudioParameter&> (*loaded.getParameters()[i]);
            // getValue is 0 to 1; converted, it is on the scale of the port's minimum and maximum.
            values.add ("\t[\n\t\tlv2:symbol " + quoted (parameter.getParameterID()) + " ;\n\t\tpset:value "
                        + decimal (parameter.convertFrom0to1 (parameter.getValue())) + " ;\n\t]");
        }
        presets << presetUri (preset.name) << "\n\ta pset:Preset ;\n\tlv2:appliesTo " << plugin << " ;\n\trdfs:label "
                << quoted (preset.name) << " ;\n\tlv2:port\n" << values.joinIntoString (" ,\n") << " .\n\n";
    }
    return bundle;
}
} // namespace zephin::lv2
