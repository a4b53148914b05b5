/* zephin-lv2-cpu: the CPU time an LV2 plug-in takes for stereo programme material, measured on
 * the thread that runs it, as milliseconds of CPU per second of audio.
 *
 * Usage: zephin-lv2-cpu [-r RATE] [-b BLOCK] [-s SECONDS] [-n RUNS] [-z] [-d] [-S STATE] [-R IN OUT] URI [NAME=VALUE ...]
 *   -r  sample rate (48000)            -b  block length in frames (512)
 *   -s  seconds of audio per run (10)  -n  runs; the median and the best are printed (9)
 *   -z  silence after the tail: each run is timed on silence that follows a second of programme
 *       and then, untimed, as much silence as is timed (the tail, in which a plug-in settles)
 *   -d  flush denormals on the processing thread, as some hosts do
 *   -S  restore a saved state (a state or preset file as lilv writes and reads them) into each
 *       instance before it is activated, as a host does when it opens a session
 *   -R  times nothing, but runs the stereo audio of the file IN through the plug-in and writes
 *       what comes out to OUT: both raw 32-bit floats, left and right interleaved, at RATE (for
 *       measuring plug-ins that lilv's lv2apply cannot run, as it offers no options feature)
 *   NAME=VALUE sets an input control port of that symbol, or else a parameter the plug-in lists
 *   as patch:writable (by lv2:symbol, or the end of its URI after '#', '/' or ':'), sent as a
 *   patch:Set before the first block.
 * A mono plug-in runs as two instances, one per channel, so every figure is the cost of stereo.
 * Plug-ins are found on LV2_PATH. */
#define _GNU_SOURCE
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

/* The fixed tables below are sized by these limits. main refuses a plug-in with more than maxPorts
   ports and a parameter past maxParameters, so the code that fills the arrays does not check
   again. atomCapacity is in bytes and includes the atom's own header. */
enum { maxInstances = 2, maxPorts = 256, maxParameters = 32, atomCapacity = 8192 };

/* ---- URIDs: a plain list, looked up only while setting up ------------------------------------ */

static char* uridNames[1024];
/* A URID is the index of its string plus one, so 0 stays free to mean that nothing was mapped.
   Entries are added but never moved or removed while plug-ins run, which keeps numbers already
   handed out valid. */
static uint32_t uridCount = 0;

static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    (void) handle;
    /* The same URI must get the same number each time, since the host's own types and those a
       plug-in maps are compared as numbers. The first URI main maps gets 1, the next new one 2. */
    for (uint32_t i = 0; i < uridCount; ++i)
        if (strcmp (uridNames[i], uri) == 0)
            return i + 1;
    if (uridCount == sizeof uridNames / sizeof uridNames[0])
        return 0;
    /* The table keeps its own copy, because the caller's string may not outlive the call. main
       frees the copies at its end. */
    uridNames[uridCount] = strdup (uri);
    return ++uridCount;
}

static const char* unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    (void) handle;
    /* The pointer belongs to the table. 0 and numbers not yet given out yield NULL. */
    return urid >= 1 && urid <= uridCount ? uridNames[urid - 1] : NULL;
}

static LV2_URID urid (const char* uri)
{
    return mapUri (NULL, uri);
}

static int logVPrintf (LV2_Log_Handle handle, LV2_URID type, const char* format, va_list arguments)
{
    (void) handle;
    (void) type;
    /* Messages go to stderr, which leaves stdout to the result line alone. */
    return vfprintf (stderr, format, arguments);
}

static int logPrintf (LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    const int written = logVPrintf (handle, type, format, arguments);
    va_end (arguments);
    return written;
}

/* Ends the process with status 1 and does not return, so code after a check that calls it can rely
   on the condition. Nothing is released first; that is left to the exit of the process. */
static _Noreturn void fail (const char* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    fputs ("zephin-lv2-cpu: ", stderr);
    vfprintf (stderr, format, arguments);
    fputc ('\n', stderr);
    va_end (arguments);
    exit (1);
}

/* ---- Programme material -------------------------------------------------------------------- */

/* The same sequence of numbers on every machine. */
static uint32_t randomState = 0x2545f491u;

static double randomUnit (void) /* in [0, 1) */
{
    /* A linear congruential step that relies on unsigned arithmetic wrapping at 32 bits. The low
       bits of such a generator are its least random, so the top 24 are used: the largest result is
       16777215 / 16777216, just under 1. */
    randomState = randomState * 1664525u + 1013904223u;
    return (double) (randomState >> 8) / 16777216.0;
}

static double randomBetween (double low, double high)
{
    return low + (high - low) * randomUnit();
}

/* A sound that starts at `start` seconds: a tone of a few partials, its pitch gliding from
 * `startHz` toward `endHz`, and noise (white, or with `brightness` near 1 only its highs), both
 * decaying with time constant `decay` after an attack of `attack` seconds; placed by `pan`. */
typedef struct
{
    /* start, attack, decay and glide are in seconds, tone and noise are linear gains, and pan runs
       from 0 (left) to 1 (right). decay and glide are divided by, so a sound of steady pitch still
       gives a glide time, such as 1.0. */
    double start, attack, decay, startHz, endHz, glide, tone, noise, brightness, pan;
    /* 0 leaves out the tone altogether, as the hi-hats and the noise burst do. */
    int partials;
} Sound;

static void addSound (float* left, float* right, uint32_t frames, double rate, const Sound* s)
{
    const uint32_t first = (uint32_t) (s->start * rate);
    /* The extra sample keeps the attack at one or more, so the envelope's division is never by
       zero. At 48000 Hz a 2 ms attack gives 96 + 1 = 97 samples, rising from 0 to 96/97 before the
       decay takes over. */
    const uint32_t attack = (uint32_t) (s->attack * rate) + 1;
    const uint32_t length = attack + (uint32_t) (7.0 * s->decay * rate); /* down by 61 dB */
    /* Constant-power panning: the squares of the two gains add up to 1, so a sound is equally loud
       wherever it is placed. The centre, 0.5, gives about 0.707 to each side. */
    const double leftGain = cos (s->pan * M_PI / 2.0), rightGain = sin (s->pan * M_PI / 2.0);
    const double decayStep = exp (-1.0 / (s->decay * rate)), glideStep = exp (-1.0 / (s->glide * rate));
    /* glide is the distance in Hz still to go to endHz, shrinking exponentially. The kick starts
       160 - 48 = 112 Hz above its end; after its glide time of 0.03 s about 41 Hz remain, a pitch
       near 89 Hz. */
    double tail = 1.0, glide = s->startHz - s->endHz, previousNoise = 0.0;
    double re = 1.0, im = 0.0; /* the fundamental's phase as a unit phasor, turned by a step */
    double stepRe = 1.0, stepIm = 0.0;
    /* Stops at the end of the sound or of the buffer, whichever comes first, so a sound may begin
       near the end or past it without writing outside. */
    for (uint32_t i = 0; i < length && first + i < frames; ++i)
    {
        const double envelope = i < attack ? (double) i / attack : (tail *= decayStep);
        /* The sine and cosine are worked out again only while the pitch still moves. The first
           sample is always included, because a sound of steady pitch starts with glide at 0 and
           would otherwise keep the zero step and stay silent. */
        if (i == 0 || fabs (glide) > 1e-3)
        {
            const double step = 2.0 * M_PI * (s->endHz + glide) / rate;
            stepRe = cos (step);
            stepIm = sin (step);
            glide *= glideStep;
        }
        /* The new real part waits in a temporary because the imaginary part needs the old one.
           After the turn, re and im are the cosine and sine of the fundamental's phase. */
        const double turnedRe = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = turnedRe;
        /* sin (k phase) for the partials, by the Chebyshev recurrence */
        double tone = 0.0, below = 0.0, partial = im;
        /* Each pass uses sin((k+1)x) = 2 cos(x) sin(kx) - sin((k-1)x), starting from sin(0) = 0
           and im, so no partial needs its own sine call. Partial k is weighted 1/k²: 1, 1/4, 1/9
           and so on. */
        for (int k = 1; k <= s->partials; ++k)
        {
            tone += partial / (double) (k * k);
            const double above = 2.0 * re * partial - below;
            below = partial;
            partial = above;
        }
        /* A number is drawn for every sample, even where the noise gain is 0. Changing a sound's
           length or the order of the sounds therefore changes every later random choice in the
           programme, and figures from before and after no longer compare on the same material. */
        const double white = 2.0 * randomUnit() - 1.0;
        /* Subtracting part of the previous value is a simple high-pass filter. With brightness
           0.95 the gain is 0.05 at the lowest frequencies and 1.95 at the highest; with 0 the
           noise stays white. */
        const double noise = white - s->brightness * previousNoise;
        previousNoise = white;
        const double sample = envelope * (s->tone * tone + s->noise * noise);
        /* Sounds are added to what is there, so overlapping ones mix. makeProgramme clears both
           buffers first for this reason. */
        left[first + i] += (float) (leftGain * sample);
        right[first + i] += (float) (rightGain * sample);
    }
}

/* Two bars a loop at 120 beats per minute, every loop drawn afresh: kick drums on beats one and
 * three, snares on two and four, hi-hats on the eighths, a bass note on every beat, decaying
 * chord tones spread across the stereo field, and a swelling noise burst once a loop. Scaled to
 * peaks at -3 dBFS. */
static void makeProgramme (float* left, float* right, uint32_t frames, double rate)
{
    /* Frequency ratios of the seven notes of a minor scale. Truncating randomBetween (0, 5) picks
       index 0 to 4 and (0, 7) picks 0 to 6, so the index stays in range; index 4 makes the bass 55
       * 3/2 = 82.5 Hz. */
    static const double scale[] = { 1.0, 9.0 / 8.0, 6.0 / 5.0, 4.0 / 3.0, 3.0 / 2.0, 8.0 / 5.0, 9.0 / 5.0 };
    const double beat = 0.5, seconds = (double) frames / rate;
    memset (left, 0, sizeof (float) * frames);
    memset (right, 0, sizeof (float) * frames);
    /* A loop lasts 8 * 0.5 = 4 seconds. About 11 seconds of material therefore start three loops,
       at 0, 4 and 8, and addSound cuts the last one off at the end of the buffers. */
    for (double bar = 0.0; bar < seconds; bar += 8.0 * beat)
    {
        for (int b = 0; b < 8; ++b)
        {
            const double at = bar + b * beat;
            const Sound kick = { at, 0.002, 0.12, 160.0, 48.0, 0.03, 0.9, 0.02, 0.0, 0.5, 1 };
            const Sound snare = { at, 0.001, 0.09, 210.0, 180.0, 0.05, 0.25, 0.5, 0.3, 0.45, 1 };
            const double bassHz = 55.0 * scale[(int) randomBetween (0, 5)];
            const Sound bass = { at, 0.01, 0.35, bassHz, bassHz, 1.0, 0.45, 0.0, 0.0, 0.5, 4 };
            addSound (left, right, frames, rate, b % 2 == 0 ? &kick : &snare);
            addSound (left, right, frames, rate, &bass);
            for (int eighth = 0; eighth < 2; ++eighth)
            {
                const Sound hat = { at + eighth * beat / 2.0, 0.0005, 0.025, 0.0, 0.0, 1.0, 0.0, 0.12, 0.95, eighth ? 0.7 : 0.3, 0 };
                const double hz = 220.0 * scale[(int) randomBetween (0, 7)] * (randomUnit() < 0.5 ? 1.0 : 2.0);
                const Sound chord = { at + eighth * beat / 2.0, 0.005, randomBetween (0.2, 0.6), hz, hz, 1.0,
                                      0.16, 0.0, 0.0, randomBetween (0.15, 0.85), 5 };
                addSound (left, right, frames, rate, &hat);
                addSound (left, right, frames, rate, &chord);
            }
        }
        const Sound burst = { bar + randomBetween (0.0, 3.0), 0.25, 0.15, 0.0, 0.0, 1.0, 0.0, 0.3, 0.5, randomBetween (0.2, 0.8), 0 };
        addSound (left, right, frames, rate, &burst);
    }
    /* One peak is taken over both channels, so a single gain preserves the stereo balance.
       All-zero material gets a gain of 0 instead of a division by zero. */
    float peak = 0.0f;
    for (uint32_t i = 0; i < frames; ++i)
        peak = fmaxf (peak, fmaxf (fabsf (left[i]), fabsf (right[i])));
    const float gain = peak > 0.0f ? 0.708f / peak : 0.0f;
    for (uint32_t i = 0; i < frames; ++i)
    {
        left[i] *= gain;
        right[i] *= gain;
    }
}

/* ---- The plug-in under test ------------------------------------------------------------------ */

typedef struct
{
    LilvInstance* instance;
    /* Indexed by port number, for control inputs and outputs alike. The plug-in is given the
       addresses of these elements, so an Instance must stay where it is while its plug-in is
       connected. */
    float controls[maxPorts];
    /* Filled in the order the outputs are met, not indexed by port number; CV outputs are kept
       here too. The atom lists below are packed in the same way. */
    float* audioOut[maxPorts];
    uint32_t numAudioOut;
    LV2_Atom_Sequence* atomIn[maxPorts];
    LV2_Atom_Sequence* atomOut[maxPorts];
    uint32_t numAtomIn, numAtomOut;
    /* Points at one of the buffers in atomIn and is not freed separately. */
    LV2_Atom_Sequence* controlEvents; /* where patch:Set goes */
} Instance;

typedef struct
{
    /* Borrowed from the node list of writable parameters, which main therefore keeps until after
       the patch:Set messages are written. */
    const char* uri;
    double value;
    LV2_URID type;
} Parameter;

typedef struct
{
    LilvWorld* world;
    const LilvPlugin* plugin;
    uint32_t numPorts;
    uint32_t audioIn[2]; /* port indices of the first two audio inputs */
    uint32_t numAudioIn;
    Instance instances[maxInstances];
    int numInstances;
    uint32_t block;
} Host;

static LilvNode* uriNode (Host* host, const char* uri)
{
    return lilv_new_uri (host->world, uri);
}

static int portIs (Host* host, const LilvPort* port, const char* classUri)
{
    LilvNode* node = uriNode (host, classUri);
    const int is = lilv_port_is_a (host->plugin, port, node);
    lilv_node_free (node);
    return is;
}

/* The parameter the plug-in lists as patch:writable under this name, or NULL. */
static const LilvNode* findWritable (Host* host, const LilvNodes* writable, const char* name)
{
    LilvNode* symbolKey = uriNode (host, LV2_CORE__symbol);
    const LilvNode* found = NULL;
    const size_t nameLength = strlen (name);
    LILV_FOREACH (nodes, i, writable)
    {
        /* The first match is kept and the remaining nodes are passed over. The result belongs to
           the writable list, so the caller must not free it and must keep the list alive. */
        const LilvNode* candidate = lilv_nodes_get (writable, i);
        if (found != NULL || ! lilv_node_is_uri (candidate))
            continue;
        const char* uri = lilv_node_as_uri (candidate);
        const size_t uriLength = strlen (uri);
        LilvNode* symbol = lilv_world_get (host->world, candidate, symbolKey, NULL);
        /* The character before a matching end must be a separator, so "gain" finds a URI ending in
           "#gain" but not one ending in "#again". Requiring the URI to be longer than the name
           keeps that character's index from falling below 0. */
        if ((symbol != NULL && strcmp (lilv_node_as_string (symbol), name) == 0)
            || (uriLength > nameLength && strcmp (uri + uriLength - nameLength, name) == 0
                && strchr ("#/:", uri[uriLength - nameLength - 1]) != NULL))
            found = candidate;
        lilv_node_free (symbol);
    }
    lilv_node_free (symbolKey);
    return found;
}

static LV2_URID parameterType (Host* host, const LilvNode* parameter, const char* name)
{
    /* These are the types writePatchSets has a branch for; a type added here needs one there as
       well. A parameter that states no range is taken as a float. */
    static const char* const supported[] = { LV2_ATOM__Float, LV2_ATOM__Double, LV2_ATOM__Int, LV2_ATOM__Long, LV2_ATOM__Bool };
    LilvNode* rangeKey = uriNode (host, LILV_NS_RDFS "range");
    LilvNode* range = lilv_world_get (host->world, parameter, rangeKey, NULL);
    const char* type = range != NULL && lilv_node_is_uri (range) ? lilv_node_as_uri (range) : LV2_ATOM__Float;
    LV2_URID result = 0;
    for (size_t i = 0; i < sizeof supported / sizeof supported[0]; ++i)
        if (strcmp (type, supported[i]) == 0)
            result = urid (type);
    lilv_node_free (range);
    lilv_node_free (rangeKey);
    if (result == 0)
        fail ("parameter %s: values of type %s cannot be set", name, type);
    return result;
}

static void writePatchSets (LV2_Atom_Sequence* events, LV2_URID_Map* map, const Parameter* parameters, int count)
{
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame sequence, object;
    lv2_atom_forge_init (&forge, map);
    /* The messages replace whatever the buffer held. An event takes at most 72 bytes here, so the
       32 parameters allowed need about 2320 with the sequence header, well within atomCapacity.
       Raising maxParameters calls for this sum again. */
    lv2_atom_forge_set_buffer (&forge, (uint8_t*) events, atomCapacity);
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    for (int i = 0; i < count; ++i)
    {
        const Parameter* p = &parameters[i];
        /* All events are stamped at frame 0, so they apply from the start of the block that
           carries them, in command-line order. */
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urid (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urid (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urid (p->uri));
        lv2_atom_forge_key (&forge, urid (LV2_PATCH__value));
        /* The forge was set up with the same map as urid(), so its type numbers equal those in the
           parameters. Integer types drop the fraction (2.7 is sent as 2), and a bool is true for
           any value but 0. */
        if (p->type == forge.Int)
            lv2_atom_forge_int (&forge, (int32_t) p->value);
        else if (p->type == forge.Long)
            lv2_atom_forge_long (&forge, (int64_t) p->value);
        else if (p->type == forge.Bool)
            lv2_atom_forge_bool (&forge, p->value != 0.0);
        else if (p->type == forge.Double)
            lv2_atom_forge_double (&forge, p->value);
        else
            lv2_atom_forge_float (&forge, (float) p->value);
        /* Each object must be closed before the next event begins, and the sequence last, as the
           forge tracks open containers as a stack. */
        lv2_atom_forge_pop (&forge, &object);
    }
    lv2_atom_forge_pop (&forge, &sequence);
}

static LV2_URID sequenceType, chunkType; /* mapped before the first block */

static void emptySequence (LV2_Atom_Sequence* events, uint32_t size, LV2_URID type)
{
    /* The size leaves out the atom's 8-byte header. An input with no events thus has just the
       sequence body, 8 bytes, while an output offers 8192 - 8 = 8184 bytes of room, marked as a
       chunk. */
    events->atom.type = type;
    events->atom.size = size;
    events->body.unit = 0;
    events->body.pad = 0;
}

/* One block from left and right at `position` through every instance. Atom inputs start empty,
 * atom outputs get their whole capacity, as the LV2 atom rules ask of a host at every cycle. */
static void runBlock (Host* host, const float* left, const float* right, uint32_t position)
{
    /* The caller must leave a whole block after position; the loops in main do, since settle and
       timed are both multiples of the block length. */
    const float* channels[2] = { left + position, right + position };
    for (int k = 0; k < host->numInstances; ++k)
    {
        Instance* in = &host->instances[k];
        /* The inputs are pointed straight into the material, so no copying is counted in the
           measured time. With two instances each reads its own channel; a single one gets left and
           right on its two inputs. */
        for (uint32_t c = 0; c < host->numAudioIn; ++c)
            lilv_instance_connect_port (in->instance, host->audioIn[c], (void*) channels[host->numInstances == 2 ? k : c]);
        /* Repeated before every run, because the plug-in overwrites type and size with those of
           what it wrote. */
        for (uint32_t a = 0; a < in->numAtomOut; ++a)
            emptySequence (in->atomOut[a], atomCapacity - sizeof (LV2_Atom), chunkType);
        lilv_instance_run (in->instance, host->block);
        /* Emptied after the run and not before it, so that the patch:Set messages main has written
           reach the first block, and reach the plug-in only once. */
        for (uint32_t a = 0; a < in->numAtomIn; ++a)
            emptySequence (in->atomIn[a], sizeof (LV2_Atom_Sequence_Body), sequenceType);
    }
}

static double threadSeconds (void)
{
    struct timespec now;
    /* This clock counts only the calling thread: time spent waiting or preempted is left out, and
       so is work a plug-in does on threads of its own. */
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

static void flushDenormals (void)
{
#if defined(__SSE__)
    /* The setting belongs to the current thread and the other bits are kept. Options are read on
       the thread that later runs the plug-in, so setting it here is enough. */
    _mm_setcsr (_mm_getcsr() | 0x8040); /* flush to zero, denormals are zero */
#else
    fail ("-d: flushing denormals is set up for x86 processors only");
#endif
}

static int compareDoubles (const void* a, const void* b)
{
    const double x = *(const double*) a, y = *(const double*) b;
    /* Comparing avoids turning a difference into an int: 0.012 - 0.010 would truncate to 0 and
       make the two times look equal. */
    return (x > y) - (x < y);
}

static double parseNumber (const char* text, const char* what)
{
    char* end = NULL;
    const double value = strtod (text, &end);
    /* The whole text must be a finite number: "48k", an empty value, "nan" and "inf" are all
       refused. Ranges are left to the caller. */
    if (end == text || *end != '\0' || ! isfinite (value))
        fail ("%s: not a number: %s", what, text);
    return value;
}

int main (int argc, char** argv)
{
    double rate = 48000.0, seconds = 10.0;
    uint32_t block = 512;
    int runs = 9, silence = 0, argument = 1;
    const char* stateFile = NULL;
    const char* renderIn = NULL;
    const char* renderOut = NULL;
    for (; argument < argc && argv[argument][0] == '-'; ++argument)
    {
        const char* option = argv[argument];
        const int hasValue = argument + 1 < argc;
        if (strcmp (option, "-z") == 0)
            silence = 1;
        else if (strcmp (option, "-d") == 0)
            flushDenormals();
        else if (strcmp (option, "-r") == 0 && hasValue)
            rate = parseNumber (argv[++argument], option);
        else if (strcmp (option, "-b") == 0 && hasValue)
            block = (uint32_t) parseNumber (argv[++argument], option);
        else if (strcmp (option, "-s") == 0 && hasValue)
            seconds = parseNumber (argv[++argument], option);
        else if (strcmp (option, "-n") == 0 && hasValue)
            runs = (int) parseNumber (argv[++argument], option);
        else if (strcmp (option, "-S") == 0 && hasValue)
            stateFile = argv[++argument];
        else if (strcmp (option, "-R") == 0 && argument + 2 < argc)
        {
            renderIn = argv[++argument];
            renderOut = argv[++argument];
        }
        else
            fail ("unknown option %s", option);
    }
    if (argument >= argc)
        fail ("usage: zephin-lv2-cpu [-r RATE] [-b BLOCK] [-s SECONDS] [-n RUNS] [-z] [-d] [-S STATE] [-R IN OUT] URI [NAME=VALUE ...]");
    if (rate < 1000.0 || block < 1 || block > 65536 || runs < 1 || seconds * rate < block)
        fail ("rate, block, seconds or runs out of range");
    if (renderIn != NULL && silence)
        fail ("-R renders its file as it is; -z does not go with it");
    const char* pluginUri = argv[argument++];

    Host host = { 0 };
    host.block = block;
    host.world = lilv_world_new();
    lilv_world_load_all (host.world);
    LilvNode* pluginNode = uriNode (&host, pluginUri);
    host.plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (host.world), pluginNode);
    if (host.plugin == NULL)
        fail ("no plug-in %s on LV2_PATH", pluginUri);
    host.numPorts = lilv_plugin_get_num_ports (host.plugin);
    if (host.numPorts > maxPorts)
        fail ("%s has more than %d ports", pluginUri, maxPorts);

    sequenceType = urid (LV2_ATOM__Sequence);
    chunkType = urid (LV2_ATOM__Chunk);
    LV2_URID_Map map = { NULL, mapUri };
    LV2_URID_Unmap unmap = { NULL, unmapUri };
    LV2_Log_Log log = { NULL, logPrintf, logVPrintf };
    const int32_t blockLength = (int32_t) block;
    const float sampleRate = (float) rate;
    const LV2_URID intType = urid (LV2_ATOM__Int);
    LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof blockLength, intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__minBlockLength), sizeof blockLength, intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE_PREFIX "nominalBlockLength"), sizeof blockLength, intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_PARAMETERS__sampleRate), sizeof sampleRate, urid (LV2_ATOM__Float), &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, NULL },
    };
    const LV2_Feature mapFeature = { LV2_URID__map, &map }, unmapFeature = { LV2_URID__unmap, &unmap };
    const LV2_Feature logFeature = { LV2_LOG__log, &log }, optionsFeature = { LV2_OPTIONS__options, options };
    const LV2_Feature bounded = { LV2_BUF_SIZE__boundedBlockLength, NULL }, fixed = { LV2_BUF_SIZE__fixedBlockLength, NULL };
    const LV2_Feature powerOfTwo = { LV2_BUF_SIZE__powerOf2BlockLength, NULL };
    const int isPowerOfTwo = (block & (block - 1)) == 0;
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &logFeature, &optionsFeature, &bounded, &fixed,
                                      isPowerOfTwo ? &powerOfTwo : NULL, NULL };

    LilvNodes* required = lilv_plugin_get_required_features (host.plugin);
    LILV_FOREACH (nodes, i, required)
    {
        const char* feature = lilv_node_as_uri (lilv_nodes_get (required, i));
        int offered = 0;
        for (int f = 0; features[f] != NULL; ++f)
            offered |= strcmp (features[f]->URI, feature) == 0;
        if (! offered)
            fail ("%s requires %s, which this host does not offer", pluginUri, feature);
    }
    lilv_nodes_free (required);

    LilvState* state = NULL;
    if (stateFile != NULL && (state = lilv_state_new_from_file (host.world, &map, NULL, stateFile)) == NULL)
        fail ("no state in %s", stateFile);

    /* Control inputs start at their defaults (else the minimum, else 0). */
    float minimum[maxPorts], maximum[maxPorts], defaults[maxPorts];
    lilv_plugin_get_port_ranges_float (host.plugin, minimum, maximum, defaults);
    for (uint32_t i = 0; i < host.numPorts; ++i)
        if (isnan (defaults[i]))
            defaults[i] = isnan (minimum[i]) ? 0.0f : minimum[i];

    Parameter parameters[maxParameters];
    int numParameters = 0;
    LilvNode* writableKey = uriNode (&host, LV2_PATCH__writable);
    LilvNodes* writable = lilv_world_find_nodes (host.world, pluginNode, writableKey, NULL);
    for (; argument < argc; ++argument)
    {
        char* equals = strchr (argv[argument], '=');
        if (equals == NULL)
            fail ("expected NAME=VALUE: %s", argv[argument]);
        *equals = '\0';
        const char* name = argv[argument];
        const double value = parseNumber (equals + 1, name);
        LilvNode* symbol = lilv_new_string (host.world, name);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (host.plugin, symbol);
        lilv_node_free (symbol);
        if (port != NULL && portIs (&host, port, LV2_CORE__ControlPort) && portIs (&host, port, LV2_CORE__InputPort))
        {
            defaults[lilv_port_get_index (host.plugin, port)] = (float) value;
            continue;
        }
        const LilvNode* parameter = findWritable (&host, writable, name);
        if (parameter == NULL || numParameters == maxParameters)
            fail ("%s has no input control port or writable parameter %s", pluginUri, name);
        parameters[numParameters++] = (Parameter) { lilv_node_as_uri (parameter), value, parameterType (&host, parameter, name) };
    }

    /* patch:Set goes to the atom input designated lv2:control, else to the first atom input. */
    int64_t controlEventPort = -1;
    LilvNode* designationKey = uriNode (&host, LV2_CORE__designation);
    for (uint32_t i = 0; i < host.numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (host.plugin, i);
        if (portIs (&host, port, LV2_ATOM__AtomPort) && portIs (&host, port, LV2_CORE__InputPort))
        {
            LilvNode* designation = lilv_port_get (host.plugin, port, designationKey);
            const int isControl = designation != NULL && lilv_node_is_uri (designation)
                               && strcmp (lilv_node_as_uri (designation), LV2_CORE__control) == 0;
            if (controlEventPort < 0 || isControl)
                controlEventPort = i;
            lilv_node_free (designation);
        }
        if (portIs (&host, port, LV2_CORE__AudioPort) && portIs (&host, port, LV2_CORE__InputPort) && host.numAudioIn < 2)
            host.audioIn[host.numAudioIn++] = i;
    }
    lilv_node_free (designationKey);
    if (numParameters > 0 && controlEventPort < 0)
        fail ("%s has writable parameters but no atom input", pluginUri);
    if (host.numAudioIn == 0)
        fail ("%s has no audio input", pluginUri);

    /* The material: the timed seconds, and a second of programme before them to settle in; or
     * the file to render, padded with silence to whole blocks. */
    const uint32_t settle = ((uint32_t) rate + block - 1) / block * block;
    const uint32_t timed = (uint32_t) (seconds * rate) / block * block;
    uint32_t frames = settle + timed, rendered = 0;
    float* interleaved = NULL;
    if (renderIn != NULL)
    {
        FILE* file = fopen (renderIn, "rb");
        if (file == NULL || fseek (file, 0, SEEK_END) != 0)
            fail ("cannot read %s", renderIn);
        const long bytes = ftell (file);
        rewind (file);
        if (bytes <= 0 || bytes % (2 * (long) sizeof (float)) != 0 || bytes > (1L << 31))
            fail ("%s is not stereo 32-bit float audio", renderIn);
        rendered = (uint32_t) (bytes / (2 * (long) sizeof (float)));
        frames = (rendered + block - 1) / block * block;
        interleaved = calloc ((size_t) frames * 2, sizeof (float));
        if (interleaved == NULL || fread (interleaved, 2 * sizeof (float), rendered, file) != rendered)
            fail ("cannot read %s", renderIn);
        fclose (file);
    }
    float* left = malloc (sizeof (float) * frames);
    float* right = malloc (sizeof (float) * frames);
    float* zeros = calloc (block, sizeof (float));
    if (left == NULL || right == NULL || zeros == NULL)
        fail ("out of memory");
    if (interleaved != NULL)
        for (uint32_t i = 0; i < frames; ++i)
            left[i] = interleaved[2 * i], right[i] = interleaved[2 * i + 1];
    else
        makeProgramme (left, right, frames, rate);
    if (silence)
    {
        memset (left + settle, 0, sizeof (float) * timed);
        memset (right + settle, 0, sizeof (float) * timed);
    }

    host.numInstances = host.numAudioIn == 1 ? 2 : 1;
    for (int k = 0; k < host.numInstances; ++k)
    {
        Instance* in = &host.instances[k];
        in->instance = lilv_plugin_instantiate (host.plugin, rate, features);
        if (in->instance == NULL)
            fail ("%s could not be instantiated", pluginUri);
        memcpy (in->controls, defaults, sizeof (float) * host.numPorts);
        for (uint32_t i = 0; i < host.numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (host.plugin, i);
            const int isInput = portIs (&host, port, LV2_CORE__InputPort);
            void* buffer = NULL;
            if (portIs (&host, port, LV2_CORE__ControlPort))
                buffer = &in->controls[i];
            else if (portIs (&host, port, LV2_CORE__AudioPort) || portIs (&host, port, LV2_CORE__CVPort))
                buffer = isInput ? zeros : (in->audioOut[in->numAudioOut++] = calloc (block, sizeof (float)));
            else if (portIs (&host, port, LV2_ATOM__AtomPort))
            {
                LV2_Atom_Sequence* events = aligned_alloc (8, atomCapacity);
                emptySequence (events, sizeof (LV2_Atom_Sequence_Body), sequenceType);
                if (isInput)
                    in->atomIn[in->numAtomIn++] = events;
                else
                    in->atomOut[in->numAtomOut++] = events;
                if ((int64_t) i == controlEventPort)
                    in->controlEvents = events;
                buffer = events;
            }
            lilv_instance_connect_port (in->instance, i, buffer);
        }
        if (state != NULL)
            lilv_state_restore (state, in->instance, NULL, NULL, 0, features);
        lilv_instance_activate (in->instance);
        if (numParameters > 0)
            writePatchSets (in->controlEvents, &map, parameters, numParameters);
    }

    if (interleaved != NULL)
    {
        for (uint32_t position = 0; position < frames; position += block)
        {
            runBlock (&host, left, right, position);
            for (uint32_t c = 0; c < 2; ++c)
            {
                const float* out = host.numInstances == 2 ? host.instances[c].audioOut[0]
                                                          : host.instances[0].audioOut[host.instances[0].numAudioOut > 1 ? c : 0];
                for (uint32_t i = 0; i < block; ++i)
                    interleaved[2 * (position + i) + c] = out[i];
            }
        }
        FILE* file = fopen (renderOut, "wb");
        if (file == NULL || fwrite (interleaved, 2 * sizeof (float), rendered, file) != rendered || fclose (file) != 0)
            fail ("cannot write %s", renderOut);
        goto release;
    }

    /* Untimed: the parameters arrive and the ramps settle on a second of programme. */
    for (uint32_t position = 0; position < settle; position += block)
        runBlock (&host, left, right, position);

    double* times = malloc (sizeof (double) * (size_t) runs);
    for (int run = 0; run < runs; ++run)
    {
        if (silence && run > 0)
            for (uint32_t position = 0; position < settle; position += block)
                runBlock (&host, left, right, position);
        if (silence)
            for (uint32_t position = settle; position < frames; position += block)
                runBlock (&host, left, right, position);
        const double start = threadSeconds();
        for (uint32_t position = settle; position < frames; position += block)
            runBlock (&host, left, right, position);
        times[run] = threadSeconds() - start;
    }
    qsort (times, (size_t) runs, sizeof (double), compareDoubles);

    /* The output level over the second of programme once more (untimed): a plug-in that does not
     * run, or not as set, shows here. */
    double energy = 0.0;
    int finite = 1;
    uint32_t outputs = 0;
    for (uint32_t position = 0; position < settle; position += block)
    {
        runBlock (&host, left, right, position);
        for (int k = 0; k < host.numInstances; ++k)
            for (uint32_t c = 0; c < host.instances[k].numAudioOut && c < 2; ++c, outputs += block)
                for (uint32_t i = 0; i < block; ++i)
                {
                    const float y = host.instances[k].audioOut[c][i];
                    finite &= isfinite (y);
                    energy += (double) y * y;
                }
    }
    const double outputDb = energy > 0.0 ? 10.0 * log10 (energy / outputs) : -INFINITY;

    /* The latency the plug-in reports, where it has a port for it: the factor a restored state
     * chose shows here. */
    char latency[48] = "";
    if (lilv_plugin_has_latency (host.plugin))
        snprintf (latency, sizeof latency, ", latency %g", host.instances[0].controls[lilv_plugin_get_latency_port_index (host.plugin)]);

    const double audioSeconds = (double) timed / rate;
    printf ("%-45s %6.0f Hz %5u %-10s median %7.3f  best %7.3f  ms per s  (%d x %g s; output %.1f dBFS RMS%s%s)\n",
            pluginUri, rate, block, silence ? "silence" : "programme", 1000.0 * times[(runs - 1) / 2] / audioSeconds,
            1000.0 * times[0] / audioSeconds, runs, audioSeconds, outputDb, latency, host.numInstances == 2 ? ", two mono instances" : "");
    if (! finite)
        fail ("the output was not finite");
    free (times);

release:
    for (int k = 0; k < host.numInstances; ++k)
    {
        Instance* in = &host.instances[k];
        lilv_instance_deactivate (in->instance);
        lilv_instance_free (in->instance);
        for (uint32_t i = 0; i < in->numAudioOut; ++i)
            free (in->audioOut[i]);
        for (uint32_t i = 0; i < in->numAtomIn; ++i)
            free (in->atomIn[i]);
        for (uint32_t i = 0; i < in->numAtomOut; ++i)
            free (in->atomOut[i]);
    }
    for (uint32_t i = 0; i < uridCount; ++i)
        free (uridNames[i]);
    free (interleaved);
    free (zeros);
    free (right);
    free (left);
    if (state != NULL)
        lilv_state_free (state);
    lilv_nodes_free (writable);
    lilv_node_free (writableKey);
    lilv_node_free (pluginNode);
    lilv_world_free (host.world);
    return 0;
}
