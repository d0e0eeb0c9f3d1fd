// The document header: the file version and the handle seed ($HANDSEED).
#pragma once

#include <cstdint>
#include <string>

#include "document/acad_version.h"

namespace ostrel::document {

// The system variables of a document.
class CadHeader {
public:
    CadHeader() = default;
    explicit CadHeader(ACadVersion version) : version_(version) {}

    ACadVersion Version() const { return version_; }
    void SetVersion(ACadVersion version) { version_ = version; }

    // The next free handle; kept above every registered handle.
    uint64_t HandleSeed() const { return handleSeed_; }
    void SetHandleSeed(uint64_t seed) { handleSeed_ = seed; }

    // The text form of the header.
    std::string ToString() const { return {}; }

private:
    ACadVersion version_ = ACadVersion::AC1032;
    uint64_t handleSeed_ = 1;
};

} // namespace ostrel::document
