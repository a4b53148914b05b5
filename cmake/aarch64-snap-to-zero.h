// Read before every C++ file of the 64-bit ARM build (cmake/aarch64-linux-gnu.cmake). JUCE rounds
// its filters' decaying state to zero on x86 only; our own filters do so on every processor, and
// with this JUCE's do too (they are the references the tests hold ours to), so that the ARM build
// gives the numbers of the x86-64 one.
#pragma once
#define JUCE_SNAP_TO_ZERO(n) if (! (n < -1.0e-8f || n > 1.0e-8f)) n = 0;
