/*
 * Loads Corvane.dll and checks that two exports resolve to the same addresses by plain name and by
 * ordinal.
 */
#include <gtest/gtest.h>
#include <windows.h>

TEST(CorvaneExports, ExportsAreFoundByUndecoratedNameAndOrdinal) {
    HMODULE dll = ::LoadLibraryW(L"Corvane.dll");
    ASSERT_NE(dll, nullptr);
    auto byName1 = ::GetProcAddress(dll, "CreateLoggingImpl");
    auto byName2 = ::GetProcAddress(dll, "CreateSetupAppImpl");
    EXPECT_NE(byName1, nullptr);
    EXPECT_NE(byName2, nullptr);
    // MAKEINTRESOURCEA puts the ordinal in the pointer's low word, so no string is read.
    EXPECT_EQ(byName1, ::GetProcAddress(dll, MAKEINTRESOURCEA(1)));
    EXPECT_EQ(byName2, ::GetProcAddress(dll, MAKEINTRESOURCEA(2)));
    ::FreeLibrary(dll);
}
