/*
 * Checks the version resource that the framework loads against the build's version macros and
 * fixed values. The numeric fields, the ordered string table and the module's language are
 * compared separately. Null checks that come before a dereference are asserts, since going on with
 * a null pointer would crash the whole test program.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "framework/resources/resources.h"
#include "quorvex_version.h"

TEST(VersionBlock, FixedFields)
{
    const VersionResource* v = AfxLoadVersionInfo(1);
    ASSERT_NE(v, nullptr);
    // The project's version, as configure_file wrote it.
    const std::array<WORD, 4> version{QUORVEX_VERSION_MAJOR, QUORVEX_VERSION_MINOR, QUORVEX_VERSION_PATCH,
                                      QUORVEX_VERSION_TWEAK};
    EXPECT_EQ(v->fileVersion, version);
    EXPECT_EQ(v->productVersion, version);
    EXPECT_EQ(v->fileFlagsMask, 0x3Fu);
    EXPECT_EQ(v->fileFlags, 0u);
    EXPECT_EQ(v->fileOS, 4u);
    EXPECT_EQ(v->fileType, 1u);
    EXPECT_EQ(v->fileSubtype, 0u);
    EXPECT_EQ(v->fileDateMS, 0u);
    EXPECT_EQ(v->fileDateLS, 0u);
    // The block's name is its language and code page in hex, 0409 and 04B0. As 0x04B0 is 1200, it
    // has to agree with the two translation fields below.
    EXPECT_STREQ(v->stringBlock, "040904B0");
    EXPECT_EQ(v->translationLanguage, 0x0409);
    EXPECT_EQ(v->translationCodePage, 1200);
}

TEST(VersionBlock, StringEntriesInOrder)
{
    const std::pair<std::string, std::string> entries[] = {
        {"CompanyName", ""},
        {"FileDescription", "Quorvex MFC Application"},
        {"FileVersion", QUORVEX_VERSION_COMMAS},
        {"InternalName", "Quorvex"},
        {"LegalCopyright", "Copyright (C) 2026 Quorvex developers"},
        {"LegalTrademarks", ""},
        {"OriginalFilename", "Quorvex.EXE"},
        {"ProductName", "Quorvex Application"},
        {"ProductVersion", QUORVEX_VERSION_COMMAS},
    };
    const VersionResource* v = AfxLoadVersionInfo();
    ASSERT_NE(v, nullptr);
    // An assert, not an expectation: the loop indexes both lists by the same i and would run past
    // a shorter one.
    ASSERT_EQ(v->strings.size(), std::size(entries));
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        EXPECT_EQ(v->strings[i].key, entries[i].first);
        EXPECT_EQ(v->strings[i].value, entries[i].second) << entries[i].first;
    }
}

TEST(VersionBlock, NoOtherVersionBlock)
{
    EXPECT_EQ(AfxLoadVersionInfo(2), nullptr);
}

TEST(ResourceModule, IsInEnglishUnitedStates)
{
    ASSERT_NE(AfxGetResourceHandle(), nullptr);
    EXPECT_EQ(AfxGetResourceHandle()->language, 0x0409);
}
