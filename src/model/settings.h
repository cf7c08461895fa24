// The three settings files of the working folder: defaults.def (checksummed),
// elements.def and miscdata.def, each the little-endian image of one record.
#pragma once

#include <cstdint>
#include <string>

#include "model/model.h"

class Ui;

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

// Reads the three files from `folder` ("" = the working folder). Returns 0
// when the program must not start; the user has then been told.
int ReadSettings(Model& m, Ui& ui, const std::string& folder = "");

// Writes the three files into `folder`. Each file is written to a temporary
// file beside it and renamed over the old one, so a file is always either
// the old or the new whole. Failures are not reported. Returns 1.
int WriteSettings(Model& m, const std::string& folder = "");
