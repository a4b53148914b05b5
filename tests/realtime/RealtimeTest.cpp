// Proves that processing a block neither allocates, nor takes a lock, nor logs, once the
// processor is prepared, also while it takes over a chain at another oversampling factor and
// while it matches the loudness of Bypass: everything the audio thread does here is counted.
#include <gtest/gtest.h>

#include "Lv2Features.h"
#include "ProcessorHelpers.h"
#include "lv2/Lv2Instance.h"
#include "plugin/SettingFlags.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{
thread_local bool watching = false;
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };

void noteAllocation()
{
    if (watching)
        ++allocations;
}
} // namespace

void* operator new (std::size_t size)
{
    noteAllocation();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

#if defined(__GLIBC__)
// On glibc the C allocator and the mutexes can be watched too, by interposing them.
#include <dlfcn.h>
#include <pthread.h>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}
void* calloc (size_t n, size_t size)
{
    noteAllocation();
    return __libc_calloc (n, size);
}
void* realloc (void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const auto real = reinterpret_cast<int (*) (pthread_mutex_t*)> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (watching)
        ++locks;
    return real (mutex);
}
}
#endif

namespace
{
struct CountingLogger : juce::Logger
{
    std::atomic<int> messages { 0 };
    void logMessage (const juce::String&) override { ++messages; }
};

constexpr auto set = zephintest::setPlain;

struct Setting
{
    const char* id;
    float min, max;
};
const Setting settings[] {
    { inputID, -30.0f, 20.0f }, { bodyID, 0.0f, 100.0f }, { mainID, 0.0f, 100.0f }, { punchID, 0.0f, 1.0f },
    { outputID, -30.0f, 20.0f }, { air1ID, 0.0f, 10.0f }, { clipDrive1ID, 0.0f, 30.0f }, { bypassID, 0.0f, 1.0f },
};
} // namespace

TEST (Realtime, ProcessingAllocatesNothingTakesNoLockAndLogsNothing)
{
    for (int channels : { 2, 1 })
    {
        PluginProcessor processor;
        zephintest::setLayout (processor, channels);
        processor.prepareToPlay (48000.0, 512);

        CountingLogger logger;
        juce::Logger::setCurrentLogger (&logger);

        juce::AudioBuffer<float> buffer (channels, 2048);
        juce::MidiBuffer midi;
        juce::Random random (42);
        const int lengths[] { 512, 1, 333, 2048, 64, 511 };

        // The probe must work: allocating while watched is counted.
        watching = true;
        void* volatile probe = ::operator new (16);
        ::operator delete (probe);
        juce::CriticalSection lock;
        lock.enter();
        lock.exit();
        watching = false;
        ASSERT_GE (allocations.exchange (0), 1);
#if defined(__GLIBC__)
        ASSERT_EQ (locks.exchange (0), 1);
#endif

        for (int block = 0; block < 400; ++block)
        {
            // Automation arrives between blocks, as from the host's other threads.
            const auto& s = settings[(size_t) block % std::size (settings)];
            set (processor, s.id, s.min + random.nextFloat() * (s.max - s.min));

            const int length = lengths[(size_t) block % std::size (lengths)];
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (c, i, block % 7 == 0 ? 0.0f : random.nextFloat() * 2.0f - 1.0f);
            // Now and then another plug-in's damage: samples that are not numbers, or so large
            // that the engine has to start again from silence.
            if (block % 11 == 5)
                buffer.setSample (0, length / 2, std::numeric_limits<float>::quiet_NaN());
            if (block % 13 == 8)
                buffer.setSample (channels - 1, length - 1, 1.0e30f);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, length);

            // Now and then a new oversampling choice, made on another thread: the audio thread
            // takes the new chain over while it plays. And a stretch rendered offline.
            if (block % 100 == 30)
            {
                const OversamplingChoice choices[] { { 8, 16 }, { 1, OversamplingChoice::sameAsPlaying }, { 2, 8 }, { 4, 4 } };
                processor.setOversampling (choices[(size_t) block / 100]);
            }
            processor.setNonRealtime (block >= 320 && block < 360);
            // "Match loudness" on for half of each hundred blocks: measuring, matching the dry
            // signal under Bypass and gliding back as it goes off.
            if (block % 50 == 20)
                processor.variableTree.setProperty (settingFlags::matchLoudness, block % 100 < 50, nullptr);

            // A stretch of blocks under the host's own bypass switch.
            const bool hostBypassed = block % 100 >= 60 && block % 100 < 80;
            watching = true;
            if (hostBypassed)
                processor.processBlockBypassed (view, midi);
            else
                processor.processBlock (view, midi);
            watching = false;
        }

        // A track gone silent: the processor comes to rest, matching, then a parameter's move and
        // the sound's return wake it.
        processor.variableTree.setProperty (settingFlags::matchLoudness, true, nullptr);
        buffer.clear();
        juce::AudioBuffer<float> silentBlock (buffer.getArrayOfWritePointers(), channels, 2048);
        watching = true;
        for (int block = 0; block < 150; ++block)
        {
            silentBlock.clear(); // the block before left its output here
            processor.processBlock (silentBlock, midi);
        }
        watching = false;
        EXPECT_TRUE (processor.isResting()) << channels << " channel(s)";

        set (processor, clipDrive1ID, 3.0f);
        watching = true;
        silentBlock.clear();
        processor.processBlock (silentBlock, midi);
        silentBlock.setSample (0, 100, 0.5f);
        processor.processBlock (silentBlock, midi);
        watching = false;
        EXPECT_FALSE (processor.isResting());

        juce::Logger::setCurrentLogger (nullptr);

        EXPECT_EQ (allocations.load(), 0) << channels << " channel(s)";
        EXPECT_EQ (locks.load(), 0) << channels << " channel(s)";
        EXPECT_EQ (logger.messages.load(), 0);
    }
}

// The LV2 instance's run: the host's control ports read and applied, the host's bypass, its
// free-wheeling flag taking the offline oversampling path and back, and the latency port, buffers
// apart, in place or crossed, blocks of any length, longer than announced too.
TEST (Realtime, Lv2RunAllocatesNothingAndTakesNoLock)
{
    using namespace zephin::lv2;
    UridMap map;
    Instance instance (48000.0, 512, &map.feature);
    std::array<float, numParameters> controls {};
    float enabledValue = 1.0f, latencyValue = -1.0f, freeWheelingValue = 0.0f;
    juce::AudioBuffer<float> in (2, 1500), out (2, 1500);
    for (uint32_t p = 0; p < (uint32_t) numParameters; ++p)
        instance.connect (firstParameterPort + p, &controls[p]);
    instance.connect (enabledPort, &enabledValue);
    instance.connect (latencyPort, &latencyValue);
    instance.connect (freeWheelingPort, &freeWheelingValue);
    // Offline at another factor than playing: the flag moves the audio between two paths.
    {
        const juce::ScopedLock held (instance.getMessageLock());
        instance.getProcessor().setOversampling ({ 2, 16 });
    }
    instance.activate();
    allocations = 0;
    locks = 0;

    juce::Random random (7);
    const uint32_t lengths[] { 512, 1500, 1, 333, 64, 0, 511 };
    for (int block = 0; block < 300; ++block)
    {
        const auto& s = settings[(size_t) block % std::size (settings)];
        controls[(size_t) block % std::size (settings)] = s.min + random.nextFloat() * (s.max - s.min);
        enabledValue = block % 100 >= 60 && block % 100 < 80 ? 0.0f : 1.0f;
        freeWheelingValue = block % 100 >= 30 && block % 100 < 70 ? 1.0f : 0.0f; // an export, under the bypass too
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < in.getNumSamples(); ++i)
                in.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        // Apart, in place, and in place with the channels crossed, as hosts may connect them.
        for (int c = 0; c < 2; ++c)
        {
            instance.connect (audioInputs[c], in.getWritePointer (c));
            const auto arrangement = block % 3;
            instance.connect (audioOutputs[c], arrangement == 0 ? out.getWritePointer (c) : in.getWritePointer (arrangement == 1 ? c : 1 - c));
        }
        watching = true;
        instance.run (lengths[(size_t) block % std::size (lengths)]);
        watching = false;
        if (block % 10 == 0)
            instance.publishPortValues(); // the message thread, between blocks
    }
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
    EXPECT_GT (latencyValue, 0.0f);
    instance.deactivate();
}
