// The library's four entry points with C linkage; nothing else is exported.
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>

#include "document/cad_document.h"
#include "exports/binary_dxf_repair.h"
#include "exports/conversion_core.h"
#include "io/encoding.h"

// Unmangled names let a C caller find the entry points, and default visibility keeps them exported
// even when the library is built with hidden symbols.
#define KV_OSTREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#ifdef NDEBUG
constexpr const char *kBuildKind = "release";
#else
constexpr const char *kBuildKind = "debug";
#endif

// The code pages the files name are prepared once for the character-set converter.
void InitialiseOnce()
{
    static std::once_flag once;
    // Failures are swallowed inside the lambda, so the flag counts as done and later calls don't
    // try again; an exception leaving it would make the next caller repeat the work.
    std::call_once(once, [] {
        try {
            ostrel::io::Encoding::Default();
            ostrel::io::Encoding::GetEncoding(1252);
        } catch (...) {
        }
    });
}

} // namespace

using namespace ostrel::exports;

// Success is 1 here, while the inspect entry point returns 0 for it.
KV_OSTREL_EXPORT int kv_ostrel_version(char *text, size_t size)
{
    try {
        InitialiseOnce();
        Exports::Message(std::string("Ostrel 3.8.35 / ") + kBuildKind + " / ABI 1", text, size);
        return 1;
    } catch (...) {
        return -1;
    }
}

KV_OSTREL_EXPORT int kv_ostrel_convert_options(const char *input, const char *output, int version, int binary,
                                               int expected_version, char *reply, size_t reply_size)
{
    // No exception may cross the C boundary, so whatever escapes becomes -1.
    try {
        InitialiseOnce();
        return Exports::ConvertCore(input, output, reply, reply_size, version, binary != 0, expected_version);
    } catch (...) {
        return -1;
    }
}

KV_OSTREL_EXPORT int kv_ostrel_convert(const char *input, const char *output, char *reply, size_t reply_size)
{
    // Needs no try of its own, since the function it forwards to catches everything.
    return kv_ostrel_convert_options(input, output, 0, 0, 0, reply, reply_size);
}

KV_OSTREL_EXPORT int kv_ostrel_inspect(const char *path, char *reply, size_t reply_size)
{
    try {
        InitialiseOnce();
        // The inner try turns a failure into reply text in the short form; the outer one covers a
        // failure while that text is made, when only the -1 tells of it.
        try {
            const auto document = Exports::Read(Exports::AbsolutePath(Exports::Text(path)));
            Exports::Message(Exports::InspectionReport(*document), reply, reply_size);
            return 0;
        } catch (...) {
            Exports::Message(Exports::Describe(std::current_exception(), false), reply, reply_size);
            return -1;
        }
    } catch (...) {
        return -1;
    }
}
