// Helpers shared by the tests: temporary folders and whole-file access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/model.h"

// A fresh empty folder, removed with its contents at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Makes a folder the working folder for the scope and restores the old one.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& folder);
    ~ScopedWorkingFolder();

private:
    std::string old_;
};

// Sets an environment variable for the scope and gives it back its old value
// (or unsets it) at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool hadValue_ = false;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);
// The project's source folder, wherever the build folder lies.
std::string SourceDir();
// The folder of checked-in test data (tests/fixtures; VORDA_TEST_DATA overrides it).
std::string TestDataDir();
// The folder of third-party TIFFs with their MANIFEST.md (tests/fixtures/corpus; VORDA_CORPUS overrides it).
std::string CorpusDir();

// A model with its store and work buffers allocated and cleared as at start-up.
std::unique_ptr<Model> NewClearedModel();

// True when the environment asks that no test be skipped (VORDA_REQUIRE_ALL_TESTS=1, as CI sets it).
bool RequireAllTests();

// Skips a test whose tool, daemon, corpus or locale is missing, or fails it when every test is required,
// so that a missing package cannot hide a test. `why` may chain with <<.
#define VORDA_SKIP_MISSING(why)                                           \
    do {                                                                  \
        if (RequireAllTests()) FAIL() << "required but missing: " << why; \
        GTEST_SKIP() << why;                                              \
    } while (0)
