/*
 * Loads and saves the program's settings as fixed-size byte images with fields at fixed offsets.
 * Decoding keeps the whole image next to the named fields, and encoding lays the fields back over
 * it, so bytes without a field survive a load and save. ReadSettings insists on a complete
 * defaults file with a matching checksum, supplies fallbacks for the other two files, and ends
 * with BoundSettings to bring values into range. WriteSettings refreshes the checksum before
 * encoding and passes each buffer to WriteFileReplacing, which resolves links and then chooses
 * between a rename and an overwrite in place.
 */
#include "model/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/byte_order.h"
#include "model/output_file.h"

namespace {

void Put32(uint8_t* p, uint32_t v) { PutLe32(p, v); }
uint32_t Get32(const uint8_t* p) { return GetLe32(p); }
// Signed values travel through the unsigned type with their bits unchanged, so -1 is stored as all
// ones and comes back as -1.
void PutI32(uint8_t* p, int32_t v) { PutLe32(p, uint32_t(v)); }
int32_t GetI32(const uint8_t* p) { return int32_t(GetLe32(p)); }
void PutI16(uint8_t* p, int16_t v) { PutLe16(p, uint16_t(v)); }
int16_t GetI16(const uint8_t* p) { return int16_t(GetLe16(p)); }
void PutF32(uint8_t* p, float v) { PutLeF32(p, v); }
float GetF32(const uint8_t* p) { return GetLeF32(p); }
// Elements take four bytes each whatever T is: element 1 of the array at offset 612 lies at 616.
// GetArray must use the same spacing.
template <class T, std::size_t N>
void PutArray(uint8_t* p, const std::array<T, N>& a) {
    for (std::size_t i = 0; i < N; ++i) Put32(p + 4 * i, uint32_t(a[i]));
}
template <class T, std::size_t N>
void GetArray(const uint8_t* p, std::array<T, N>& a) {
    for (std::size_t i = 0; i < N; ++i) a[i] = T(Get32(p + 4 * i));
}

// An empty folder gives the bare name, relative to the current directory; "a" and "a/" both give
// "a/name".
std::string PathIn(const std::string& folder, const char* name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Reads up to `size` bytes; returns the count read, or -1 when the file does
// not open or cannot be read.
long ReadUpTo(const std::string& path, uint8_t* buf, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t got = 0;
    // A single read may deliver less than asked, so the loop runs until the buffer is full or the
    // file ends. A count below `size` therefore means a short file, while extra bytes in a longer
    // file go unreported.
    while (got < size) {
        const ssize_t n = ::read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return -1;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    return long(got);
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written counts as failure; retrying it could loop forever.
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows a chain of symbolic links from `path` to the file it names (which
// need not exist yet). False for a loop or an unreadable link.
bool ResolveLinks(std::string path, std::string& target) {
    constexpr int kMaxLinks = 40;  // the system's own limit on a path's links
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // A missing name ends the chain successfully, so a link to a file that does not exist
            // yet leads to that file being created.
            if (errno != ENOENT) return false;
            target = path;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = path;
            return true;
        }
        // The reported size is only a hint, as some file systems give 0 for links, hence the extra
        // 256 bytes. readlink adds no terminator and cuts silently, so a result that fills the
        // offered space is refused as possibly truncated.
        std::vector<char> buf(std::size_t(std::max<off_t>(st.st_size, 0)) + 256);
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
        if (n < 0 || std::size_t(n) >= buf.size() - 1) return false;
        std::string link(buf.data(), std::size_t(n));
        // A relative link counts from the folder holding the link, not from the current directory:
        // "/a/b" pointing to "c" leads to "/a/c".
        path = (!link.empty() && link[0] == '/') ? link : FolderOf(path) + "/" + link;
    }
    return false;
}

// Overwrites a file that has other hard links in place, so every name keeps
// naming the same file. The settings files have fixed sizes, so the new bytes
// go into the blocks the old ones held.
bool WriteInPlace(const std::string& path, const uint8_t* data, std::size_t size) {
    // The file is opened without truncation, so its blocks stay allocated while the new bytes go
    // over them.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // The truncation comes after the write and drops the tail of a file that was longer than
    // `size`.
    bool ok = WriteAll(fd, data, size) && ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0;
    // close stands first in the expression so that it runs even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

}  // namespace

// Replaces or creates the file that `path` finally leads to, so a symbolic link stays a link.
// False means that a link, the file's type, its permissions or a write stood in the way.
bool WriteFileReplacing(const std::string& path, const uint8_t* data, std::size_t size) {
    std::string target;
    if (!ResolveLinks(path, target)) return false;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists) {
        if (!S_ISREG(old.st_mode)) return false;
        // No write bit at all is a read-only file, for the superuser too.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
        // A rename needs write permission on the folder only, so the permission of the file itself
        // has to be asked for here.
        if (::access(target.c_str(), W_OK) != 0) return false;
        // A rename would give this name a new file and leave the other hard links on the old one.
        if (old.st_nlink > 1) return WriteInPlace(target, data, size);
    }

    OutputFile out(target);
    if (!out.Open()) return false;
    // The new file takes over the old one's owner, group and mode. If owner and group cannot both
    // be set, the owner alone is tried (a group of -1 means unchanged), and failure there is
    // accepted. The mode comes after the owner because changing the owner can clear the set-user
    // and set-group bits. After a failed Write this is skipped and Commit removes the temporary.
    if (out.Write(data, size) && exists) {
        // The owner can be kept only by the superuser or when it is ours anyway.
        if (::fchown(out.Fd(), old.st_uid, old.st_gid) != 0) (void)!::fchown(out.Fd(), old.st_uid, gid_t(-1));
        if (::fchmod(out.Fd(), old.st_mode & 07777) != 0) out.Fail(std::strerror(errno));
    }
    return out.Commit();
}

namespace {

constexpr int kMinFontPoints = 6;
constexpr int kMaxFontPoints = 200;
constexpr int kMaxMarginMm = 100;         // more than a third of the sheet's long side
constexpr int kMaxWindowCoord = 32767;    // the window system's coordinate range
constexpr int kMaxRowsPerDataPoint = 10;  // MaxRes raw files
constexpr int kMaxLinesPerColumn = 2;     // HighRes raw files

// A size that is too small takes the given fallback, not the minimum: with 11 as fallback, 0 and 5
// become 11, 6 stays, and 500 becomes 200.
void BoundFont(int32_t& points, int32_t belowMinimum) {
    if (points < kMinFontPoints) points = belowMinimum;
    if (points > kMaxFontPoints) points = kMaxFontPoints;
}

}  // namespace

// `out` must have room for kDefaultsSize bytes. The offsets must agree with those in
// DecodeDefaults, since no shared table ties the two together.
void EncodeDefaults(const DefaultsRecord& r, uint8_t* out) {
    // The image has to go first because the fields are written over it. Gaps such as the four
    // bytes at 664 keep what was loaded.
    std::memcpy(out, r.image.data(), kDefaultsSize);
    std::memcpy(out + 0, r.szLastFolder, sizeof r.szLastFolder);
    Put32(out + 576, r.crBackground);
    Put32(out + 580, r.crAxis);
    Put32(out + 584, r.crText);
    Put32(out + 588, r.crSpare1);
    Put32(out + 592, r.crSpare2);
    Put32(out + 596, r.crShadedRegion);
    Put32(out + 600, r.crHighlightRegion);
    Put32(out + 604, r.crHorizontalLines);
    Put32(out + 608, r.crVerticalLines);
    PutArray(out + 612, r.bPlotRatio);
    PutI32(out + 652, r.bDisplayRadiographData);
    PutI32(out + 656, r.bCorrectCameraSignal);
    PutI32(out + 660, r.bCorrectCountTime);
    PutI32(out + 668, r.bShowWarnings);
    PutArray(out + 672, r.nPlotElement);
    PutArray(out + 712, r.nPlotDivisor);
    PutArray(out + 752, r.nPlotSmooth);
    PutI32(out + 800, r.nFontElementNames);
    PutI32(out + 804, r.nFontHorizontalScale);
    PutI32(out + 808, r.nFontDepthValues);
    PutArray(out + 812, r.nPlotNorm);
    PutArray(out + 860, r.nPlotMode);
    PutArray(out + 900, r.crPlot);
    PutI32(out + 940, r.bCountsPerSecond);
    PutI32(out + 976, r.nWindowX);
    PutI32(out + 980, r.nWindowY);
    PutI32(out + 984, r.nWindowWidth);
    PutI32(out + 988, r.nWindowHeight);
    PutI16(out + 1000, r.nMarginLeft);
    PutI16(out + 1002, r.nMarginRight);
    PutI16(out + 1004, r.nMarginTop);
    PutI16(out + 1006, r.nMarginBottom);
    // The stored checksum is written as it stands, so callers must bring it up to date beforehand.
    Put32(out + kChecksumOffset, r.nChecksum);
}

// Takes the values as they are: the checksum comparison and the range limits are left to
// ReadSettings.
void DecodeDefaults(const uint8_t* in, DefaultsRecord& r) {
    std::memcpy(r.image.data(), in, kDefaultsSize);
    std::memcpy(r.szLastFolder, in, sizeof r.szLastFolder);
    // The file may hold a folder without a terminator; forcing one keeps later string reads inside
    // the array.
    r.szLastFolder[sizeof r.szLastFolder - 1] = '\0';
    r.crBackground = Get32(in + 576);
    r.crAxis = Get32(in + 580);
    r.crText = Get32(in + 584);
    r.crSpare1 = Get32(in + 588);
    r.crSpare2 = Get32(in + 592);
    r.crShadedRegion = Get32(in + 596);
    r.crHighlightRegion = Get32(in + 600);
    r.crHorizontalLines = Get32(in + 604);
    r.crVerticalLines = Get32(in + 608);
    GetArray(in + 612, r.bPlotRatio);
    r.bDisplayRadiographData = GetI32(in + 652);
    r.bCorrectCameraSignal = GetI32(in + 656);
    r.bCorrectCountTime = GetI32(in + 660);
    r.bShowWarnings = GetI32(in + 668);
    GetArray(in + 672, r.nPlotElement);
    GetArray(in + 712, r.nPlotDivisor);
    GetArray(in + 752, r.nPlotSmooth);
    r.nFontElementNames = GetI32(in + 800);
    r.nFontHorizontalScale = GetI32(in + 804);
    r.nFontDepthValues = GetI32(in + 808);
    GetArray(in + 812, r.nPlotNorm);
    GetArray(in + 860, r.nPlotMode);
    GetArray(in + 900, r.crPlot);
    r.bCountsPerSecond = GetI32(in + 940);
    r.nWindowX = GetI32(in + 976);
    r.nWindowY = GetI32(in + 980);
    r.nWindowWidth = GetI32(in + 984);
    r.nWindowHeight = GetI32(in + 988);
    r.nMarginLeft = GetI16(in + 1000);
    r.nMarginRight = GetI16(in + 1002);
    r.nMarginTop = GetI16(in + 1004);
    r.nMarginBottom = GetI16(in + 1006);
    r.nChecksum = Get32(in + kChecksumOffset);
}

// Fields cover only bytes 0 to 15, 73180 to 73199 and 73524 to 73531. Everything between comes
// from the image, so a block must keep its image for the file to keep its other contents.
void EncodeMiscData(const MiscDataBlock& b, uint8_t* out) {
    std::memcpy(out, b.image.data(), kMiscDataSize);
    PutI32(out + 0, b.bShowRadiograph);
    PutI32(out + 4, b.bShowOptical);
    PutI32(out + 8, b.bShowCoreName);
    PutI32(out + 12, b.bShowSectionName);
    PutF32(out + 73180, b.fXrfStartCoord);
    PutF32(out + 73184, b.fXrfEndCoord);
    PutF32(out + 73188, b.fOpticalStartCoord);
    PutF32(out + 73192, b.fOpticalEndCoord);
    PutF32(out + 73196, b.fOpticalStepSize);
    PutI32(out + 73524, b.nRowsPerDataPoint);
    PutI32(out + 73528, b.nLinesPerColumn);
}

void DecodeMiscData(const uint8_t* in, MiscDataBlock& b) {
    std::memcpy(b.image.data(), in, kMiscDataSize);
    b.bShowRadiograph = GetI32(in + 0);
    b.bShowOptical = GetI32(in + 4);
    b.bShowCoreName = GetI32(in + 8);
    b.bShowSectionName = GetI32(in + 12);
    b.fXrfStartCoord = GetF32(in + 73180);
    b.fXrfEndCoord = GetF32(in + 73184);
    b.fOpticalStartCoord = GetF32(in + 73188);
    b.fOpticalEndCoord = GetF32(in + 73192);
    b.fOpticalStepSize = GetF32(in + 73196);
    b.nRowsPerDataPoint = GetI32(in + 73524);
    b.nLinesPerColumn = GetI32(in + 73528);
}

// Adds the low four bits of each byte ahead of the checksum field: 0x1F, 0x20 and 0x03 give 15 + 0
// + 3 = 18. Since the field itself is outside the sum, storing the result does not alter it.
uint32_t ChecksumBytes(const uint8_t* image) {
    uint32_t sum = 0;
    for (int i = 0; i < kChecksumOffset; ++i) sum += image[i] & 0x0F;
    return sum;
}

// Encoding first makes the sum cover the current field values as well as image bytes that have no
// field. The old nChecksum has no influence.
uint32_t DefaultsChecksum(const DefaultsRecord& r) {
    uint8_t bytes[kDefaultsSize];
    EncodeDefaults(r, bytes);
    return ChecksumBytes(bytes);
}

void SetFirstRunDefaults(DefaultsRecord& r) {
    r = DefaultsRecord{};
    r.crBackground = MakeColour(255, 255, 255);
    r.crAxis = MakeColour(0, 0, 255);
    r.crText = MakeColour(0, 0, 0);
    r.crSpare1 = r.crSpare2 = MakeColour(0, 128, 0);
    r.crShadedRegion = MakeColour(192, 192, 192);
    r.crHighlightRegion = MakeColour(128, 0, 128);
    r.crHorizontalLines = MakeColour(0, 128, 0);
    r.crVerticalLines = MakeColour(255, 0, 255);
    r.nFontElementNames = 9;
    r.nFontHorizontalScale = 6;
    r.nFontDepthValues = 8;
    r.nWindowX = 5;
    r.nWindowY = 5;
    r.nWindowWidth = 1000;
    r.nWindowHeight = 700;
    r.bDisplayRadiographData = 0;
    r.nMarginLeft = 7;
    r.nMarginRight = 10;
    r.nMarginTop = 5;
    r.nMarginBottom = 10;
    // Must stay last, as it sums the values set above.
    r.nChecksum = DefaultsChecksum(r);
}

const char* SettingsMessage(SettingsResult r) {
    switch (r) {
        case SettingsResult::kOk:
            return "";
        case SettingsResult::kCouldNotOpenDefaults:
            return "Could not open defaults file: - 'defaults.def'";
        case SettingsResult::kErrorReadingDefaults:
            return "Error reading defaults file: - 'defaults.def'";
    }
    // Reached only by a value outside the enumeration; it still yields a valid empty string.
    return "";
}

bool DefaultsFileMissing(const std::string& folder) {
    const std::string path = PathIn(folder, kDefaultsFile);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    // Only a file that does not exist counts as missing. One that exists but cannot be opened
    // gives false here, and ReadSettings then reports it.
    return errno == ENOENT;
}

// Corrects both records in place so that later code can rely on the ranges. Depending on the
// field, a bad value moves to the nearest limit or is replaced by a fixed one. The checksum is not
// renewed here; WriteSettings does that.
void BoundSettings(DefaultsRecord& d, MiscDataBlock& misc) {
    for (int p = 0; p < kMaxPlots; ++p) {
        // 1-based element columns; 0 = none, as at every start.
        if (d.nPlotElement[p] < 0 || d.nPlotElement[p] > kMaxElements) d.nPlotElement[p] = 0;
        if (d.nPlotDivisor[p] < 0 || d.nPlotDivisor[p] > kMaxElements) d.nPlotDivisor[p] = 0;
        d.nPlotSmooth[p] = std::clamp(d.nPlotSmooth[p], 0, kMaxPoints);
        // Only the low 24 bits are kept: 0xFF123456 becomes 0x00123456.
        d.crPlot[p] &= 0x00FFFFFFu;
    }
    BoundFont(d.nFontElementNames, 11);
    BoundFont(d.nFontHorizontalScale, 8);
    BoundFont(d.nFontDepthValues, 8);
    // Margins go to the nearest limit: -3 becomes 0 and 150 becomes 100.
    for (int16_t* mm : {&d.nMarginLeft, &d.nMarginRight, &d.nMarginTop, &d.nMarginBottom})
        *mm = int16_t(std::clamp<int>(*mm, 0, kMaxMarginMm));
    for (uint32_t* c : {&d.crBackground, &d.crAxis, &d.crText, &d.crSpare1, &d.crSpare2, &d.crShadedRegion,
                        &d.crHighlightRegion, &d.crHorizontalLines, &d.crVerticalLines})
        *c &= 0x00FFFFFFu;
    // Widened to 64 bits first, because the absolute value of the lowest 32-bit integer does not
    // fit in 32 bits.
    const bool placeOk =
        std::abs(int64_t(d.nWindowX)) <= kMaxWindowCoord && std::abs(int64_t(d.nWindowY)) <= kMaxWindowCoord;
    const bool sizeOk = d.nWindowWidth > 0 && d.nWindowWidth <= kMaxWindowCoord && d.nWindowHeight > 0 &&
                        d.nWindowHeight <= kMaxWindowCoord;
    // Position and size are replaced together: a width of 0 also discards a valid position, and
    // the window gets 5, 5, 1000 and 700.
    if (!placeOk || !sizeOk) {
        DefaultsRecord first;
        SetFirstRunDefaults(first);
        d.nWindowX = first.nWindowX;
        d.nWindowY = first.nWindowY;
        d.nWindowWidth = first.nWindowWidth;
        d.nWindowHeight = first.nWindowHeight;
    }

    // Infinities and NaN become 0; a finite coordinate is kept whatever its size.
    for (float* f : {&misc.fXrfStartCoord, &misc.fXrfEndCoord, &misc.fOpticalStartCoord,
                     &misc.fOpticalEndCoord, &misc.fOpticalStepSize})
        if (!std::isfinite(*f)) *f = 0;
    // An invalid count is replaced, not clamped: both 0 and 11 become 5.
    if (misc.nRowsPerDataPoint < 1 || misc.nRowsPerDataPoint > kMaxRowsPerDataPoint)
        misc.nRowsPerDataPoint = 5;
    if (misc.nLinesPerColumn < 1 || misc.nLinesPerColumn > kMaxLinesPerColumn) misc.nLinesPerColumn = 2;
}

// Only the defaults file can make this fail. If it cannot be opened, `m` is unchanged; if it is
// short or its checksum differs, m.defaults already holds the decoded, unbounded values while the
// elements and misc data are untouched.
SettingsResult ReadSettings(Model& m, const std::string& folder) {
    // Zeroed so that a short file still decodes from defined bytes.
    uint8_t bytes[kDefaultsSize] = {};
    const long got = ReadUpTo(PathIn(folder, kDefaultsFile), bytes, kDefaultsSize);
    if (got < 0) return SettingsResult::kCouldNotOpenDefaults;
    DecodeDefaults(bytes, m.defaults);
    // The sum is taken over the bytes as read, not over a fresh encoding, because decoding may
    // have changed the last byte of the folder name.
    if (got < kDefaultsSize || ChecksumBytes(bytes) != m.defaults.nChecksum)
        return SettingsResult::kErrorReadingDefaults;

    // Without a readable elements file, the first byte of each 16-byte entry (offsets 0, 16, 32
    // and so on) is set to 1 and the other bytes stay as they are.
    if (ReadUpTo(PathIn(folder, kElementsFile), m.elements.elementEntry.data(), kElementTableSize) < 0)
        for (int i = 0; i < kElementTableSize; i += 16) m.elements.elementEntry[i] = 1;

    std::vector<uint8_t> misc(kMiscDataSize);
    EncodeMiscData(m.misc, misc.data());  // a short file keeps what is not delivered
    const long miscGot = ReadUpTo(PathIn(folder, kMiscDataFile), misc.data(), kMiscDataSize);
    // Also correct after a failed open: the buffer then still holds the encoding of the current
    // values.
    DecodeMiscData(misc.data(), m.misc);
    // Anything but a full-length file switches all four display flags on, even if a short file
    // delivered values for them.
    if (miscGot != kMiscDataSize) {
        m.misc.bShowRadiograph = 1;
        m.misc.bShowOptical = 1;
        m.misc.bShowCoreName = 1;
        m.misc.bShowSectionName = 1;
    }
    // Has to follow both decodes, since it corrects what they brought in.
    BoundSettings(m.defaults, m.misc);
    return SettingsResult::kOk;
}

// The three files are independent of each other: a failure with one does not stop the attempts at
// the next. `m` is not const because its checksum is updated.
int WriteSettings(Model& m, const std::string& folder) {
    // Must precede the encoding, which copies nChecksum unchanged; a stale value would make the
    // next ReadSettings reject the file.
    m.defaults.nChecksum = DefaultsChecksum(m.defaults);
    uint8_t defaults[kDefaultsSize];
    EncodeDefaults(m.defaults, defaults);
    WriteFileReplacing(PathIn(folder, kDefaultsFile), defaults, kDefaultsSize);
    WriteFileReplacing(PathIn(folder, kElementsFile), m.elements.elementEntry.data(), kElementTableSize);
    std::vector<uint8_t> misc(kMiscDataSize);
    EncodeMiscData(m.misc, misc.data());
    WriteFileReplacing(PathIn(folder, kMiscDataFile), misc.data(), kMiscDataSize);
    return 1;
}

// The values are passed by position, so their order must follow the members of ScannerCoordinates.
ScannerCoordinates GetScannerCoordinates(const MiscDataBlock& b) {
    return {b.fXrfStartCoord, b.fXrfEndCoord, b.fOpticalStartCoord, b.fOpticalEndCoord, b.fOpticalStepSize};
}

// Changes the fields only; the block's image follows when the data is next encoded and decoded.
// Values are not checked here, as BoundSettings does that on loading.
void SetScannerCoordinates(MiscDataBlock& b, const ScannerCoordinates& c) {
    b.fXrfStartCoord = c.fXrfStartCoord;
    b.fXrfEndCoord = c.fXrfEndCoord;
    b.fOpticalStartCoord = c.fOpticalStartCoord;
    b.fOpticalEndCoord = c.fOpticalEndCoord;
    b.fOpticalStepSize = c.fOpticalStepSize;
}
