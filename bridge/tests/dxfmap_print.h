// Readable test output for dynamic values.
#pragma once

#include <ostream>

#include "document/dxf_value.h"

namespace ostrel::document {

inline void PrintTo(const DxfValue &value, std::ostream *os)
{
    *os << value.TypeName() << "(" << value.ToString() << ")";
}

} // namespace ostrel::document
