// File format versions and file kinds.
#pragma once

#include <cstdint>

namespace ostrel::document {

// The file format versions, named by their $ACADVER code; comparisons use these numbers.
enum class ACadVersion : int16_t {
    Unknown = -1,
    MC0_0 = 0,
    AC1_2 = 1,
    AC1_4 = 2,
    AC1_50 = 3,
    AC2_10 = 4,
    AC1002 = 5,
    AC1003 = 6,
    AC1004 = 7,
    AC1006 = 8,
    AC1009 = 9,
    AC1012 = 19,
    AC1014 = 21,
    AC1015 = 23,
    AC1018 = 25,
    AC1021 = 27,
    AC1024 = 29,
    AC1027 = 31,
    AC1032 = 33,
};

// The kind of file a document came from or goes to.
enum class CadFileFormat : int32_t {
    Unknown = 0,
    DWG = 1,
    DXF = 2,
};

} // namespace ostrel::document
