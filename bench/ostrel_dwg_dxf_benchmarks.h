// The four benchmarks of a generated drawing: its DWG objects section written and read back in
// two versions (argument 0 the older, 1 the newer), and the same drawing written and read as
// binary DXF (R2018), in MB/s with the peak memory.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ostrel_binary_dxf.h"
#include "ostrel_dwg_section_support.h"

namespace ostrel_bench {

// The names the four benchmarks are registered under.
struct DwgDxfBenchmarkNames {
    std::string DwgWrite, DwgRead, DxfWrite, DxfRead;
};

// Registers the four benchmarks of the drawing that document() makes once; returns true, for a
// namespace-scope initialiser.
inline bool registerDwgDxfBenchmarks(const DwgDxfBenchmarkNames &names,
                                     const std::shared_ptr<ostrel::document::CadDocument> &(*document)(),
                                     ostrel::document::ACadVersion older, ostrel::document::ACadVersion newer)
{
    using ostrel::document::ACadVersion;
    const auto versionOf = [older, newer](const benchmark::State &state) { return state.range(0) ? newer : older; };

    benchmark::RegisterBenchmark(names.DwgWrite.c_str(), [=](benchmark::State &state) {
        const ACadVersion version = versionOf(state);
        size_t bytes = 0;
        for (auto _ : state)
            bytes = writeSection(*document(), version).Bytes.size();
        state.SetLabel(ostrel::dwg::VersionName(version));
        state.SetBytesProcessed(int64_t(bytes) * state.iterations());
        state.counters["MB"] = double(bytes) / 1e6;
        state.counters["peak_rss_MB"] = peakMegabytes();
    })->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

    benchmark::RegisterBenchmark(names.DwgRead.c_str(), [=](benchmark::State &state) {
        const ACadVersion version = versionOf(state);
        const Section s = writeSection(*document(), version);
        const auto &source = document();
        size_t entities = 0;
        for (auto _ : state) {
            auto doc = readSection(s, *source, version, true);
            entities = doc->ModelSpace()->Entities().Count();
            benchmark::DoNotOptimize(entities);
        }
        state.SetLabel(ostrel::dwg::VersionName(version));
        state.SetBytesProcessed(int64_t(s.Bytes.size()) * state.iterations());
        state.counters["entities_built"] = double(entities);
        state.counters["peak_rss_MB"] = peakMegabytes();
    })->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

    const auto writeDxf = [document] { return writeBinaryDxf(document(), ACadVersion::AC1032); };

    benchmark::RegisterBenchmark(names.DxfWrite.c_str(), [=](benchmark::State &state) {
        size_t bytes = 0;
        for (auto _ : state)
            bytes = writeDxf().size();
        state.SetBytesProcessed(int64_t(bytes) * state.iterations());
        state.counters["MB"] = double(bytes) / 1e6;
        state.counters["peak_rss_MB"] = peakMegabytes();
    })->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

    benchmark::RegisterBenchmark(names.DxfRead.c_str(), [=](benchmark::State &state) {
        const std::vector<uint8_t> bytes = writeDxf();
        size_t entities = 0;
        for (auto _ : state) {
            auto doc = readDxf(bytes);
            entities = doc->ModelSpace()->Entities().Count();
            benchmark::DoNotOptimize(entities);
        }
        state.SetBytesProcessed(int64_t(bytes.size()) * state.iterations());
        state.counters["entities_built"] = double(entities);
        state.counters["peak_rss_MB"] = peakMegabytes();
    })->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
    return true;
}

} // namespace ostrel_bench
