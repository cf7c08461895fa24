/*
 * Reads regular files through a descriptor into a buffer the caller owns, and finds a file in a
 * folder whatever the case of its name. Open reads the head and sets size and resident; the
 * descriptor stays open afterwards only while resident is below size. LoadRest, ReadInto and
 * ReadSome go by these two counts to choose between buffer and descriptor, so a successful open
 * has to come first.
 */
#include "input/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tone/grey_map.h"

namespace fs = std::filesystem;

void FileBytes::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FileBytes::Reserve(std::size_t bytes) {
    if (buffer_.size() >= bytes) return true;
    if (!buffer_.allocate(bytes)) return false;
    AdviseLargeImage(buffer_.data(), bytes);
    return true;
}

// Reads up to `bytes` at `offset` into dst; fewer only when the file ends first.
std::size_t FileBytes::ReadAt(std::size_t offset, std::size_t bytes, uint8_t* dst) {
    std::size_t got = 0;
    while (got < bytes) {
        // pread may return less than asked, so the loop continues at offset + got; it leaves the
        // descriptor's own position alone.
        const ssize_t n = ::pread(fd_, dst + got, bytes - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        // End of file and a read error both stop here; callers see only a short count.
        if (n <= 0) break;
        got += std::size_t(n);
    }
    return got;
}

FileBytes::Result FileBytes::Open(const std::string& path, std::size_t headBytes, bool prefixOnly) {
    // Not blocking on open: a FIFO would wait for a writer. Anything but a
    // regular file is refused right after.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return Result::CannotOpen;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        Close();
        return Result::CannotOpen;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    uint64_t expected = uint64_t(st.st_size);
    // Capping expected makes size equal the prefix, so Whole() holds and the rest is never read.
    if (prefixOnly) expected = std::min<uint64_t>(expected, headBytes);
    if (expected > 0) {
        if (expected > SIZE_MAX / 2) {
            Close();
            return Result::NoMemory;
        }
        // With LoadHead, a 200000-byte file gives want = 65536: resident becomes 65536, size
        // 200000, and the descriptor stays open.
        const std::size_t want = std::min(std::size_t(expected), headBytes);
        if (!Reserve(want)) {
            Close();
            return Result::NoMemory;
        }
        resident = ReadAt(0, want, buffer_.data());
        // A file cut short while it is read is what was read.
        size = resident < want ? resident : std::size_t(expected);
    }
    if (Whole()) Close();
    return Result::Ok;
}

bool FileBytes::LoadRest() {
    if (Whole()) return true;
    // The buffer grows to the whole file: what it held is read again with the rest.
    if (buffer_.size() < size) {
        if (!Reserve(size)) return false;
        resident = 0;
    }
    // Should the file have shrunk since Open, size drops to what was really read, keeping later
    // bounds checks within the buffer.
    size = resident + ReadAt(resident, size - resident, buffer_.data() + resident);
    resident = size;
    Close();
    return true;
}

bool FileBytes::ReadInto(uint64_t offset, std::size_t bytes, uint8_t* dst) {
    // Comparing with size - offset avoids the wraparound that offset + bytes could suffer.
    if (offset > size || bytes > size - offset) return false;
    // A range reaching past resident is read entirely from the file, even if its start is in
    // memory.
    if (offset + bytes <= resident) {
        std::memcpy(dst, buffer_.data() + offset, bytes);
        return true;
    }
    if (fd_ < 0) return false;
    return ReadAt(std::size_t(offset), bytes, dst) == bytes;
}

std::size_t FileBytes::ReadSome(uint64_t offset, std::size_t bytes, uint8_t* dst) {
    if (offset >= size) return 0;
    bytes = std::min<uint64_t>(bytes, size - offset);
    if (offset + bytes <= resident) {
        std::memcpy(dst, buffer_.data() + offset, bytes);
        return bytes;
    }
    if (fd_ < 0) return 0;
    return ReadAt(std::size_t(offset), bytes, dst);
}

std::string LowerAscii(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string FindFileNoCase(const std::string& folder, std::string_view name) {
    std::error_code ec;
    const fs::path exact = fs::path(folder) / std::string(name);
    if (fs::is_regular_file(exact, ec)) return exact.string();
    const std::string wanted = LowerAscii(std::string(name));
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && LowerAscii(it->path().filename().string()) == wanted)
            found.push_back(it->path());
    if (found.empty()) return {};
    // Directory order is unspecified, so taking the smallest path makes the choice repeatable.
    return std::min_element(found.begin(), found.end())->string();
}
