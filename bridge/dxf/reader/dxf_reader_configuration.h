// Settings of the DXF reader.
#pragma once

#include "io/cad_configuration.h"

namespace ostrel::dxf {

class DxfReaderConfiguration : public io::CadReaderConfiguration {
public:
    // Empty the process-wide cache of DXF maps when the reader is disposed.
    bool ClearCache = true;
    // Add the default entries of a new drawing after the build.
    bool CreateDefaults = false;
};

} // namespace ostrel::dxf
