// Denormal numbers are flushed to zero wherever the engine runs, on 64-bit ARM as on x86-64:
// arithmetic on them is many times slower on most processors, and a filter's decaying state
// would otherwise pass through them after every stretch of signal. JUCE's ScopedNoDenormals sets
// MXCSR's flush-to-zero and denormals-are-zero bits on x86-64 and FPCR's FZ bit on ARM.
#include "plugin/dsp/ToneEngine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{
    // A product far below the smallest normal number, made at run time so that no constant
    // folding decides it.
    float subnormalProduct()
    {
        volatile float small = 1.0e-20f, smaller = 1.0e-20f;
        return small * smaller;
    }

    float subnormalTimesOne()
    {
        volatile float subnormal = 1.0e-40f, one = 1.0f;
        return subnormal * one;
    }
}

TEST (Denormals, FlushedInsideScopedNoDenormalsAndNotAfter)
{
    // areDenormalsDisabled reads those bits of the status register.
    ASSERT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
    ASSERT_NE (subnormalProduct(), 0.0f) << "denormals are already flushed outside the scope";

    {
        juce::ScopedNoDenormals noDenormals;
        EXPECT_TRUE (juce::FloatVectorOperations::areDenormalsDisabled());
        EXPECT_EQ (subnormalProduct(), 0.0f) << "a denormal result is kept";
        EXPECT_EQ (subnormalTimesOne(), 0.0f) << "a denormal operand is kept";
    }

    EXPECT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
    EXPECT_NE (subnormalProduct(), 0.0f);
}

TEST (Denormals, NoneLeaveTheEngine)
{
    constexpr int blockSize = 512;
    ToneEngine engine;
    engine.prepare (48000.0, blockSize, 2);
    engine.setTargets ({ 50.0f, 50.0f, 0.5f, 5.0f, 15.0f });

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, (i % 2 == 0 ? 1.0f : -1.0f) * FLT_MIN * std::exp2 (-(float) (i % 20) - 1.0f));

        juce::dsp::AudioBlock<float> audio (buffer);
        engine.process (audio);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_NE (std::fpclassify (buffer.getSample (c, i)), FP_SUBNORMAL)
                    << "block " << block << ", channel " << c << ", sample " << i << ": " << buffer.getSample (c, i);
    }
}
