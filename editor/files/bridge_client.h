// Binding of the conversion library kv_ostrel by name at run time.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kBridgePathSize = 2048;
constexpr size_t kBridgeVersionSize = 128;
constexpr int32_t kBridgeCandidateCount = 3;

// Entry points of the library, as it exports them.
typedef int (*KvOstrelVersionFn)(char *text, size_t size);
typedef int (*KvOstrelConvertFn)(const char *input, const char *output, char *msg, size_t msg_size);
typedef int (*KvOstrelConvertOptionsFn)(const char *input, const char *output, int version, int binary,
                                        int expected_version, char *msg, size_t msg_size);

// The process's binding: tried at most once, never unbound.
struct BridgeState {
    uint8_t tried;
    KvOstrelConvertFn convert;
    KvOstrelConvertOptionsFn convert_options;  // may be absent
    char path[kBridgePathSize];                // the library that was bound
};

extern BridgeState bridge_state;

// The libraries tried, in order: ZELPA_OSTREL_LIBRARY, then kv_ostrel.so beside the program and
// ostrel/kv_ostrel.so below its folder (never the current working folder). Answers how many.
int32_t bridge_candidates(char out[kBridgeCandidateCount][kBridgePathSize]);
// Binds the first candidate whose version entry answers 1; later calls return at once.
void bridge_load();
// True when kv_ostrel_convert is bound (binds on the first call).
bool bridge_available();
