// Helpers for the group-stream tests: streams over literal bytes and readers over them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/reader/dxf_stream_reader.h"
#include "io/encoding.h"
#include "io/stream.h"

namespace ostrel_test {

inline std::shared_ptr<ostrel::io::MemoryStream> bytesStream(std::string_view bytes)
{
    return std::make_shared<ostrel::io::MemoryStream>(
        std::vector<uint8_t>(bytes.begin(), bytes.end()), false);
}

inline std::unique_ptr<ostrel::dxf::DxfTextReader>
textReader(std::string_view text, std::shared_ptr<const ostrel::io::Encoding> encoding = nullptr)
{
    return std::make_unique<ostrel::dxf::DxfTextReader>(
        bytesStream(text), encoding ? encoding : ostrel::io::Encoding::Default());
}

// The sentinel followed by the given group bytes.
inline std::string binaryFile(std::string_view groups)
{
    return std::string(ostrel::dxf::BinarySentinel) + std::string(groups);
}

} // namespace ostrel_test
