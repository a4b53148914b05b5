/*
 * Loads a file's version block once, then checks its fixed binary header, its translation pair and
 * each named string, the last under a path built from the expected language and code page. A
 * missing entry or a second translation ends the function there, while a differing value is
 * recorded and the checks go on.
 */
#pragma once
// A Windows file's version information as Windows reads it (the version API behind Explorer's
// properties sheet and the installers' version checks), checked against what it should say.
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <windows.h>

#include <utility>
#include <vector>

struct ExpectedVersionInformation
{
    DWORD fileVersionMS, fileVersionLS, productVersionMS, productVersionLS, fileType;
    WORD language, codePage;
    std::vector<std::pair<const char*, const char*>> strings; // of the translation's string table
};

inline void expectVersionInformation (const juce::File& file, const ExpectedVersionInformation& expected)
{
    const auto path = file.getFullPathName();
    DWORD handle = 0;
    const auto size = GetFileVersionInfoSizeW (path.toWideCharPointer(), &handle);
    ASSERT_GT (size, 0u) << path;
    // The queries below return pointers into this buffer, so it must outlive them.
    juce::HeapBlock<char> info (size);
    ASSERT_TRUE (GetFileVersionInfoW (path.toWideCharPointer(), 0, size, info));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE (VerQueryValueW (info, L"\\", reinterpret_cast<void**> (&fixed), &length));
    EXPECT_EQ (fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ (fixed->dwFileVersionMS, expected.fileVersionMS);
    EXPECT_EQ (fixed->dwFileVersionLS, expected.fileVersionLS);
    EXPECT_EQ (fixed->dwProductVersionMS, expected.productVersionMS);
    EXPECT_EQ (fixed->dwProductVersionLS, expected.productVersionLS);
    EXPECT_EQ (fixed->dwFileType, expected.fileType);

    WORD* translation = nullptr;
    ASSERT_TRUE (VerQueryValueW (info, L"\\VarFileInfo\\Translation", reinterpret_cast<void**> (&translation), &length));
    // The length is in bytes: 4 means exactly one pair of 16-bit language and code page.
    ASSERT_EQ (length, 4u);
    EXPECT_EQ (translation[0], expected.language);
    EXPECT_EQ (translation[1], expected.codePage);

    // Four hex digits each: 0x0409 and 1200 (0x04B0) end up as 040904B0.
    const auto table = "\\StringFileInfo\\" + juce::String::toHexString (expected.language).paddedLeft ('0', 4)
                       + juce::String::toHexString (expected.codePage).paddedLeft ('0', 4) + "\\";
    for (const auto& [field, value] : expected.strings)
    {
        // Upper-casing comes before the join, so the field name keeps its case.
        const auto query = table.toUpperCase() + field;
        wchar_t* text = nullptr;
        ASSERT_TRUE (VerQueryValueW (info, query.toWideCharPointer(), reinterpret_cast<void**> (&text), &length)) << field;
        EXPECT_EQ (juce::String (text), value) << field;
    }
}
