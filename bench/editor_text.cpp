// Text layout with the shipped CXF stroke fonts: 10,000 TEXT entities of 20 characters.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/cxf_font.h"
#include "model/entity.h"
#include "model/memory.h"

namespace {

constexpr int kTexts = 10000;
constexpr int kChars = 20;

// Finds build/fonts from the benchmark's own folder (build/bench).
void set_font_dir() {
    char exe[PATH_MAX];
    // readlink writes no terminator, so one byte of the buffer is held back for the zero stored at
    // exe[n]. On failure the font folder stays unset, and the callers' own font checks decide
    // whether to go on.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;
    exe[n] = 0;
    char *slash = strrchr(exe, '/');
    // Cutting after the slash keeps it, so /b/bench/prog becomes /b/bench/ and then /b/bench/../.
    if (slash) slash[1] = 0;
    std::string dir = std::string(exe) + "../";
    font_dir_set(dir.c_str());
}

// 10,000 TEXT records of 20 characters: letters, digits, Latin-1 and the diameter sign.
std::vector<EntityRecord> make_texts() {
    static const char *const pieces[] = {"A", "b", "7", " ", "\u00E9", "\u00D8", "\u2300", "%", "x", "\u00B0",
                                         "M", "q", "\u00C4", "3", "-", "\u00B1", "W", "k", "0", "Z"};
    std::vector<EntityRecord> out;
    unsigned seed = 12345;
    for (int i = 0; i < kTexts; i++) {
        EntityRecord e = entity_init(ENTITY_TEXT, 0);
        std::string s;
        for (int c = 0; c < kChars; c++) {
            // The fixed seed and unsigned wraparound give the same texts on each call, so runs
            // stay comparable. The index comes from the high bits because the low bits of such a
            // generator repeat with short periods. The modulus 20 must match the number of pieces.
            seed = seed * 1103515245u + 12345u;
            s += pieces[(seed >> 16) % 20];
        }
        entity_set_text(&e, s.c_str());
        entity_set_style(&e, "Standard.cxf");
        out.push_back(e);
    }
    return out;
}

// Totals over all iterations of a run, not reset between them; the per-text figure therefore
// divides by iterations times texts.
struct Counter {
    uint64_t segments;
    double checksum;
};

void count_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b) {
    Counter *c = static_cast<Counter *>(user);
    c->segments++;
    // Mixing in coordinates from both ends makes the result depend on the emitted geometry, not
    // just on the number of calls.
    c->checksum += a.x + b.y;
}

void BM_LayoutTexts(benchmark::State &state) {
    set_font_dir();
    if (!font_available("Standard.cxf")) {
        state.SkipWithError("fonts/Standard.cxf is missing; build the mirelkan_data target first");
        return;
    }
    // Built before the timed loop, so making the records is not measured.
    std::vector<EntityRecord> texts = make_texts();
    Counter counter{};
    for (auto _ : state) {
        for (const EntityRecord &e : texts)
            cxf_text_emit("Standard.cxf", e.text, count_segment, &counter, e.text_height, 1.0);
        benchmark::DoNotOptimize(counter.checksum);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
    // kIsRate makes the library divide this total by the measured time.
    state.counters["chars/s"] = benchmark::Counter((double)state.iterations() * kTexts * kChars,
                                                    benchmark::Counter::kIsRate);
    state.counters["segments/text"] = (double)counter.segments / (double)(state.iterations() * kTexts);
}
BENCHMARK(BM_LayoutTexts)->Unit(benchmark::kMillisecond);

void BM_MeasureTexts(benchmark::State &state) {
    set_font_dir();
    if (!font_available("Standard.cxf")) {
        state.SkipWithError("fonts/Standard.cxf is missing");
        return;
    }
    std::vector<EntityRecord> texts = make_texts();
    for (auto _ : state) {
        double sum = 0;
        for (const EntityRecord &e : texts) sum += cxf_text_half_width("Standard.cxf", e.text, e.text_height);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_MeasureTexts)->Unit(benchmark::kMillisecond);

// Glyph lookup alone: the font's index against a linear scan of its glyphs.
void BM_GlyphLookup(benchmark::State &state) {
    set_font_dir();
    const CxfFont *f = cxf_font_load("Standard.cxf");
    if (!f) {
        state.SkipWithError("fonts/Standard.cxf is missing");
        return;
    }
    const bool linear = state.range(0) != 0;
    std::vector<uint32_t> codes;
    // Since 37 and 224 share no factor, each run of 224 steps visits every code from 0x20 to 0xFF
    // once, in scattered order: i = 7 gives 259 % 224 = 35, hence 0x43.
    for (int i = 0; i < kTexts * kChars / 10; i++) codes.push_back(0x20 + (uint32_t)(i * 37) % 0xE0);
    codes.push_back(0x2300);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t c : codes) {
            const CxfGlyph *g = nullptr;
            if (linear) {
                // Stops at the first match; a code the font lacks costs a full pass over the
                // glyphs.
                for (uint64_t i = 0; i < f->glyph_count && !g; i++)
                    if ((uint32_t)f->glyphs[i].code == c) g = &f->glyphs[i];
            } else {
                g = cxf_font_glyph(f, c);
            }
            // A missing glyph adds zero. Reading the count through the pointer ties the sum to the
            // lookup's result.
            sum += g ? g->segment_count : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)codes.size());
    state.SetLabel(linear ? "linear scan" : "index");
}
BENCHMARK(BM_GlyphLookup)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
