#include <gtest/gtest.h>

#include "core/ModuleFiles.h"
#include "support/ChildProcess.h"

TEST(ModuleFiles, ProgramFolderIsTheFolderOfTheRunningProgram) {
    std::wstring folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_EQ(folder, TestProgramFolder());
}

TEST(ModuleFiles, LibrariesLoadOnlyFromTheProgramFolder) {
    // A system library is found on the search path, but not beside the program.
    EXPECT_EQ(LoadLibraryBesideProgram(L"version.dll"), nullptr);
    EXPECT_EQ(LoadLibraryBesideProgram(L"NoSuchLibrary.dll"), nullptr);
    EXPECT_EQ(LoadLibraryBesideProgram(nullptr), nullptr);
}
