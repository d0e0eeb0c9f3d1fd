// Geometry math, case-insensitive names, code pages and the stream reader of the library.
#include "io/encoding.h"
#include "io/number_format.h"
#include "io/stream_io.h"
#include "io/strings.h"
#include "math/geometry.h"
#include "math/transform.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace ostrel;
using namespace ostrel::math;

namespace {

// Gives spread-out, repeatable coordinates; z cycles through 1 to 7. For i = 10 the point is (5,
// -0.5, 4).
std::vector<XYZ> Points(size_t n)
{
    std::vector<XYZ> p;
    p.reserve(n);
    for (size_t i = 0; i < n; ++i)
        p.emplace_back(i * 0.5, i * 0.25 - 3, 1.0 + (i % 7));
    return p;
}

void BM_TransformPoints(benchmark::State &state)
{
    const auto pts = Points(static_cast<size_t>(state.range(0)));
    const Transform t(XYZ(1, 2, 3), XYZ(2, 2, 2), XYZ(0.3, 0.2, 0.1));
    for (auto _ : state) {
        // Summing one coordinate makes the loop depend on the transformed points while adding only
        // one addition per point to the measured time.
        double sum = 0;
        for (const XYZ &p : pts)
            sum += t.ApplyTransform(p).X;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransformPoints)->Arg(1000000);

void BM_DecomposeAndTurnNormal(benchmark::State &state)
{
    // The matrix combines a rotation with a uniform scale of 2, so the Transform built from it in
    // the loop has both to separate. It is made once, outside the timing.
    const Matrix4 m = Matrix4::CreateFromAxisAngle(XYZ(1, 2, 3), 0.7) * Matrix4::CreateScale(2.0);
    for (auto _ : state) {
        const Transform t(m);
        benchmark::DoNotOptimize(Matrix4::CreateRotationMatrix(t.EulerRotation()) * XYZ::AxisZ);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecomposeAndTurnNormal);

void BM_ArcVertexes(benchmark::State &state)
{
    // One call asks for 256 vertexes on an arc whose normal is tilted off the z axis. The item
    // count below is multiplied by the same 256, so the two numbers must change together.
    for (auto _ : state)
        benchmark::DoNotOptimize(CurveExtensions::PolygonalVertexes(256, XYZ(1, 2, 0), 0.1, 2.5, 3.0,
                                                                    XYZ(0.2, 0.3, 1)));
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ArcVertexes);

void BM_NameCompare(benchmark::State &state)
{
    // The names of a pair differ only in letter case, as in Layer_walls_7 and LAYER_WALLS_7. They
    // are equal when case is ignored, so a comparison cannot stop early at a mismatch.
    std::vector<std::string> a, b;
    for (int i = 0; i < 100000; ++i) {
        a.push_back("Layer_walls_" + std::to_string(i));
        b.push_back("LAYER_WALLS_" + std::to_string(i));
    }
    for (auto _ : state) {
        size_t equal = 0;
        for (size_t i = 0; i < a.size(); ++i)
            equal += io::EqualsIgnoreCase(a[i], b[i]) ? 1 : 0;
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_NameCompare);

void BM_NameHash(benchmark::State &state)
{
    std::vector<std::string> a;
    // The escapes are the two UTF-8 bytes of an accented e, so hashing also meets text outside
    // ASCII. A hex escape swallows hex digits that follow it; here the next letter is t, which
    // ends it.
    for (int i = 0; i < 100000; ++i)
        a.push_back("Calque_\xC3\xA9tage_" + std::to_string(i));
    for (auto _ : state) {
        // The hashes are folded together with XOR so that none of them can be dropped as unused.
        size_t h = 0;
        for (const auto &s : a)
            h ^= io::NameHash{}(s);
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_NameHash);

// Repeats a 33-byte phrase until the size is reached, so the result can be longer than asked:
// 1048576 bytes take 31776 copies, or 1048608 bytes. Callers therefore count with size() and not
// with the requested number. Both non-ASCII characters, the accented e and the euro sign, exist in
// Windows-1252.
std::string Text(size_t bytes)
{
    std::string s;
    while (s.size() < bytes)
        s += "Mur porteur \xC3\xA9paisseur 20 cm \xE2\x82\xAC ";
    return s;
}

void BM_Encode1252(benchmark::State &state)
{
    const std::string text = Text(1 << 20);
    const auto e = io::TextEncoding::Windows1252();
    for (auto _ : state)
        benchmark::DoNotOptimize(e->GetBytes(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Encode1252);

void BM_Decode1252(benchmark::State &state)
{
    const auto e = io::TextEncoding::Windows1252();
    // The rate below counts encoded bytes. The phrase shrinks from 33 bytes in UTF-8 to 30 in
    // Windows-1252, so this figure and that of the encoding benchmark use different units of text.
    const auto bytes = e->GetBytes(Text(1 << 20));
    for (auto _ : state)
        benchmark::DoNotOptimize(e->GetString(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Decode1252);

void BM_IconvRoundTrip1251(benchmark::State &state)
{
    std::string text;
    // Cyrillic letters take two bytes in UTF-8 and one in code page 1251, so both directions
    // change the length of the text. The rate counts the UTF-8 size once per round trip.
    while (text.size() < (1 << 20))
        text += "\xD0\xA1\xD1\x82\xD0\xB5\xD0\xBD\xD0\xB0 wall 20 ";
    const auto e = io::Encoding::GetEncoding(1251);
    for (auto _ : state)
        benchmark::DoNotOptimize(e->GetString(e->GetBytes(text)));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IconvRoundTrip1251);

void BM_StreamReadInt(benchmark::State &state)
{
    // 4 MiB, read as 1048576 four-byte integers. The fill repeats the byte values 0 to 255.
    std::vector<uint8_t> bytes(4 << 20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    io::StreamIO s(bytes);
    const int64_t count = static_cast<int64_t>(bytes.size() / 4);
    for (auto _ : state) {
        // Without the rewind the second iteration would start at the end of the data.
        s.SetPosition(0);
        // The sum is 64 bits wide, so adding about a million 32-bit values cannot overflow it.
        int64_t sum = 0;
        for (int64_t i = 0; i < count; ++i)
            sum += s.ReadInt();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_StreamReadInt);

void BM_FormatDouble(benchmark::State &state)
{
    std::vector<double> v;
    // The values run from -5000 to about 32109.63 and change sign near i = 13474, so signs,
    // different digit counts and fractions all occur.
    for (int i = 0; i < 100000; ++i)
        v.push_back(i * 0.3711 - 5000);
    for (auto _ : state) {
        // The string starts empty in each iteration, so its growth is timed along with the
        // formatting.
        std::string out;
        for (double d : v)
            io::AppendDouble(out, d);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_FormatDouble);

} // namespace

BENCHMARK_MAIN();
