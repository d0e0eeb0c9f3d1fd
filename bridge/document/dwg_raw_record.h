// The own part of a DWG record of a class the library does not model, kept as read so that a
// file of the same object layout gets it back.
#pragma once

#include "document/acad_version.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel::document {

class CadObject;

struct DwgRawRecord {
    // Bits packed from the most significant bit of the first byte on.
    struct Bits {
        std::vector<uint8_t> Bytes;
        int64_t Count = 0;
    };
    // One reference of the handle data, its code (0 to 5, or 6/8/10/12 for the forms relative to
    // the record's own handle) and the absolute handle it names.
    struct Reference {
        uint8_t Code = 0;
        uint64_t Handle = 0;
    };

    ACadVersion Version = ACadVersion::Unknown;
    // The class's data after the common part, its strings (R2007 on) and its own references.
    Bits Data;
    Bits Text;
    std::vector<Reference> References;
    // The owner as read, written when no collection holds the object.
    uint64_t OwnerHandle = 0;
    // Unknown records owned by this one, which no collection of the document holds.
    std::vector<std::shared_ptr<CadObject>> Owned;

    // Whether records read at one version keep their layout in files of the other: R13 and
    // R14, and R2010 to R2018, share it; the other versions have one of their own.
    static bool SameLayout(ACadVersion a, ACadVersion b)
    {
        auto family = [](ACadVersion v) {
            if (v == ACadVersion::AC1012 || v == ACadVersion::AC1014) return 1;
            if (v == ACadVersion::AC1024 || v == ACadVersion::AC1027 || v == ACadVersion::AC1032) return 3;
            return 10 + static_cast<int>(v);
        };
        return a != ACadVersion::Unknown && family(a) == family(b);
    }
};

} // namespace ostrel::document
