// A write-only stream of the library's writing benchmarks that only counts the bytes written.
#pragma once

#include <cstdint>

#include "io/stream.h"

namespace ostrel_bench {

class CountingStream : public ostrel::io::Stream {
public:
    bool CanRead() const override { return false; }
    bool CanSeek() const override { return false; }
    bool CanWrite() const override { return true; }
    int64_t Length() const override { return size_; }
    int64_t Position() const override { return size_; }
    void SetPosition(int64_t) override {}
    size_t Read(uint8_t *, size_t) override { return 0; }
    void Write(const uint8_t *, size_t count) override { size_ += int64_t(count); }

private:
    int64_t size_ = 0;
};

} // namespace ostrel_bench
