// The character coding of ACIS solid-model text in DXF, and cutting SAT/SAB data at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::io::AcisTextCodec {

// Maps each character 33..158 to 159 - c; its own inverse. Text is handled per UTF-8 code
// point; code points outside the range are kept.
std::optional<std::string> Decode(const std::optional<std::string> &text);
std::string Decode(const std::string &text);
std::vector<uint8_t> Decode(const std::vector<uint8_t> &bytes);

// Whether the text is coded: decided by its first character above 32; a digit means plain.
bool IsEncoded(const std::optional<std::string> &text);

// The data up to and including the first end marker (markers tried in a fixed order), and
// the rest after it.
std::vector<uint8_t> TrimAtAcisEnd(const std::vector<uint8_t> &bytes, std::vector<uint8_t> &rest);
std::vector<uint8_t> TrimAtAcisEnd(const std::vector<uint8_t> &bytes);

} // namespace ostrel::io::AcisTextCodec
