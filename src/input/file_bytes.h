// The one way the readers take a file into memory, and the one way they find
// a file of a section folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "model/model.h"

// The head of a file, or the file whole, in memory at its own offsets, in a
// buffer the caller keeps for the next read. Only regular files are opened:
// a FIFO or a device would block the reader or never end. Load reads the
// whole file with one read call; LoadHead only its head, after which
// LoadRest reads the remainder, or ReadInto copies any part of the file into
// a buffer of the reader's own, so a large image passes through a small
// buffer rather than a copy of the file; LoadPrefix takes the first bytes
// as the whole file. (Mapping the file would spare the copy, but a file
// that is cut short or whose share goes away while mapped stops the program.)
class FileBytes {
public:
    enum class Result { Ok, CannotOpen, NoMemory };
    static constexpr std::size_t kHeadBytes = 64 * 1024;

    explicit FileBytes(HeapArray<uint8_t>& buffer) : buffer_(buffer) {}
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() { Close(); }

    Result Load(const std::string& path) { return Open(path, SIZE_MAX, false); }
    Result LoadHead(const std::string& path) { return Open(path, kHeadBytes, false); }
    Result LoadPrefix(const std::string& path, std::size_t bytes) { return Open(path, bytes, true); }
    // False when the memory for the whole file cannot be had.
    bool LoadRest();
    // Copies `bytes` at file offset `offset` to dst; false when the file
    // does not reach that far (it may have become shorter).
    bool ReadInto(uint64_t offset, std::size_t bytes, uint8_t* dst);
    // Copies up to `bytes` at file offset `offset` to dst; the count copied,
    // fewer where the file ends.
    std::size_t ReadSome(uint64_t offset, std::size_t bytes, uint8_t* dst);
    bool Whole() const { return resident == size; }
    const uint8_t* data() const { return buffer_.data(); }
    const char* text() const { return reinterpret_cast<const char*>(buffer_.data()); }

    // The size of the file; every bounds check uses it. Bytes [0, resident)
    // are in memory.
    std::size_t size = 0;
    std::size_t resident = 0;

private:
    Result Open(const std::string& path, std::size_t headBytes, bool prefixOnly);
    bool Reserve(std::size_t bytes);
    std::size_t ReadAt(std::size_t offset, std::size_t bytes, uint8_t* dst);
    void Close();
    HeapArray<uint8_t>& buffer_;
    int fd_ = -1;
};

// A file name in ASCII lower case, for matching names regardless of case.
std::string LowerAscii(std::string s);

// The regular file of a folder whose name is `name` regardless of case
// (scanners on other systems may write the names in capitals): the exact
// name first, else the first match by sorted name. Empty when there is none.
std::string FindFileNoCase(const std::string& folder, std::string_view name);
