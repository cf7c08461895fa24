// The three settings files of the working folder: defaults.def (checksummed),
// elements.def and miscdata.def, each the little-endian image of one record.
#pragma once

#include <cstdint>
#include <string>

#include "model/model.h"

inline constexpr const char* kDefaultsFile = "defaults.def";
inline constexpr const char* kElementsFile = "elements.def";
inline constexpr const char* kMiscDataFile = "miscdata.def";
inline constexpr int kChecksumOffset = 1012;

// Caption of the two defaults-file messages.
inline constexpr const char* kSupportCaption =
    "Vorda Plot - please report this to your core lab's Vorda Plot support";

// Byte images of the records, field by field at their offsets.
void EncodeDefaults(const DefaultsRecord& r, uint8_t* out /* kDefaultsSize */);
void DecodeDefaults(const uint8_t* in /* kDefaultsSize */, DefaultsRecord& r);
void EncodeMiscData(const MiscDataBlock& b, uint8_t* out /* kMiscDataSize */);
void DecodeMiscData(const uint8_t* in /* kMiscDataSize */, MiscDataBlock& b);

// Sum of the low four bits of bytes 0..1011 of a byte image.
uint32_t ChecksumBytes(const uint8_t* image);
// The checksum of the record as it would be written.
uint32_t DefaultsChecksum(const DefaultsRecord& r);

// First-run values of the defaults record (all other bytes zero), checksum set.
void SetFirstRunDefaults(DefaultsRecord& r);

// What reading the settings came to.
enum class SettingsResult {
    kOk,
    kCouldNotOpenDefaults,  // defaults.def missing or not readable
    kErrorReadingDefaults,  // defaults.def short or its checksum wrong
};

// The message to show for a result (empty for kOk); it goes with
// kSupportCaption and the stop icon.
const char* SettingsMessage(SettingsResult r);

// True only when defaults.def does not exist in `folder` (a first run); a
// file that exists but cannot be read is no first run.
bool DefaultsFileMissing(const std::string& folder = "");

// Reads the three files from `folder` ("" = the working folder). Anything but
// kOk means the program must not start; the caller tells the user.
// Every field that later becomes a size, an index or a count is brought into
// range (see BoundSettings).
SettingsResult ReadSettings(Model& m, const std::string& folder = "");

// Brings the fields read from the files into the ranges the program can use:
// plot element and divisor within the element table (else none), smoothing
// within a section's points, font sizes 6..200 points (below 6 the usual
// replacements, above 200 clamped), margins 0..100 mm, a window rectangle
// that is not a usable size replaced by the first-run one, colours without a
// high byte, and the two raw strides within their known values (else New's).
void BoundSettings(DefaultsRecord& d, MiscDataBlock& misc);

// Writes the three files into `folder`. Each file is written whole or not at
// all: a symlink is followed and its target written (the link stays), the
// new file gets the old one's mode and owner, a file that is read-only or
// not writable is left as it is, and a file with more than one hard link is
// overwritten in place so that every name keeps seeing it. Failures are not
// reported. Returns 1.
int WriteSettings(Model& m, const std::string& folder = "");

// Writes a file whole or not at all. Symlinks are followed so the link's
// target gets the new bytes: a temporary file beside the target, flushed,
// given the old file's mode and owner, then renamed over it. A target that
// is not a regular file, is read-only or cannot be written is left alone
// (false).
bool WriteFileReplacing(const std::string& path, const uint8_t* data, std::size_t size);

// The scanner coordinates of the last core details, which New clears but
// miscdata.def keeps from one run to the next.
struct ScannerCoordinates {
    float fXrfStartCoord = 0;
    float fXrfEndCoord = 0;
    float fOpticalStartCoord = 0;
    float fOpticalEndCoord = 0;
    float fOpticalStepSize = 0;
};
ScannerCoordinates GetScannerCoordinates(const MiscDataBlock& b);
void SetScannerCoordinates(MiscDataBlock& b, const ScannerCoordinates& c);
