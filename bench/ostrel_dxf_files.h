// Generated DXF files of the library's reading benchmarks: an ASCII file and its binary twin
// written in /tmp by one group writer, removed when the pair is destroyed (at exit).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "dxf/writer/dxf_stream_writer.h"
#include "io/encoding.h"
#include "io/stream.h"

namespace ostrel_bench {

// Writes groups until the stream holds about `target` bytes.
using WriteGroups = void (*)(ostrel::dxf::IDxfStreamWriter &writer, const ostrel::io::Stream &stream,
                             int64_t target);

struct DxfFilePair {
    std::string ascii, binary;

    // /tmp/<stem>_<pid>.dxf and /tmp/<stem>_<pid>_bin.dxf.
    DxfFilePair(const std::string &stem, WriteGroups write, int64_t target)
    {
        using namespace ostrel;
        const std::string base = "/tmp/" + stem + "_" + std::to_string(getpid());
        ascii = base + ".dxf";
        binary = base + "_bin.dxf";
        {
            auto s = std::make_shared<io::FileStream>(ascii, io::FileMode::Create, io::FileAccess::Write);
            dxf::DxfAsciiWriter w(s, io::Encoding::Default());
            write(w, *s, target);
        }
        {
            auto s = std::make_shared<io::FileStream>(binary, io::FileMode::Create, io::FileAccess::Write);
            dxf::DxfBinaryWriter w(s, io::Encoding::Default());
            write(w, *s, target);
        }
    }
    ~DxfFilePair()
    {
        std::remove(ascii.c_str());
        std::remove(binary.c_str());
    }
    DxfFilePair(const DxfFilePair &) = delete;
    DxfFilePair &operator=(const DxfFilePair &) = delete;
};

} // namespace ostrel_bench
