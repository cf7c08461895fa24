/*
 * Gives the tests scoped changes to process-wide state, whole-file access, test data lookup and a
 * ready model. The guard classes change state in the constructor and undo it in the destructor, so
 * guards over the same state must end in reverse order, as nested scopes do. The folder lookups
 * prefer an environment variable and fall back to the source tree.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vorda-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so tmpl holds the real name only after it succeeds.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::string& folder) : old_(fs::current_path().string()) {
    fs::current_path(folder);
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
    std::error_code ec;
    fs::current_path(old_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        old_ = old;
        hadValue_ = true;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    // hadValue_ tells a variable that was set but empty from one that was not set.
    if (hadValue_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool FileExists(const std::string& path) { return fs::exists(path); }

std::string SourceDir() { return VORDA_SOURCE_DIR; }

std::string TestDataDir() {
    const char* d = std::getenv("VORDA_TEST_DATA");
    return d ? d : SourceDir() + "/tests/fixtures";
}

std::string CorpusDir() {
    const char* d = std::getenv("VORDA_CORPUS");
    // The fallback goes through TestDataDir, so VORDA_TEST_DATA moves the corpus too.
    return d ? d : TestDataDir() + "/corpus";
}

std::unique_ptr<Model> NewClearedModel() {
    auto m = std::make_unique<Model>();
    if (!AllocateModel(*m)) ADD_FAILURE() << "the model could not be allocated";
    ClearModel(*m);
    return m;
}

bool RequireAllTests() {
    const char* v = std::getenv("VORDA_REQUIRE_ALL_TESTS");
    return v && std::string(v) == "1";
}
