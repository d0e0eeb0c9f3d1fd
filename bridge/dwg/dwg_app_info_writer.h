// The application-information section "AcDb:AppInfo" (R2004 and later): fixed texts that
// name this library.
#pragma once

#include "dwg/dwg_section_io.h"
#include "dwg/dwg_stream_writer.h"

#include <memory>

namespace ostrel::dwg {

class DwgAppInfoWriter : public DwgSectionIO {
public:
    // The library's version in four parts.
    static constexpr const char *kVersion = "3.8.35.0";

    DwgAppInfoWriter(document::ACadVersion version, std::shared_ptr<io::Stream> stream);

    std::string SectionName() const override { return DwgSectionDefinition::AppInfo; }
    void Write();

private:
    std::unique_ptr<DwgStreamWriterBase> _writer;
    io::Bytes _emptyArr = io::Bytes(16, 0);
};

} // namespace ostrel::dwg
