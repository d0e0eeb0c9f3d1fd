// The host side of the module interface: the host record, text rules, the thread rule and
// document lookup shared by every service table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/mirelkan_api.h"

struct Document;
struct EntityRecord;

constexpr uint64_t kApiTextMax = 16777216;  // text longer than 16 MiB is never valid

// Fills the host record for a caller that asks for flags with room for size bytes; 0 or the
// first failed check (100, 102, 101, 103).
int32_t host_query(uint32_t major, uint32_t minor, uint64_t flags, uint32_t size, HostApi *out);
// The name of a module status code ("KV_E_UNKNOWN" for an unknown one).
const char *status_name(int32_t status);
// 0, or KV_E_WRONG_THREAD when an owner thread is recorded and the caller is another thread.
int32_t api_thread_check();
// Records (or, with false, clears) the calling thread as the owner thread.
void api_thread_set_owner(bool set);
// True when the calling thread is the recorded owner.
bool api_thread_is_owner();
// True while an owner thread is recorded.
bool api_thread_owner_set();
// Strict UTF-8 (RFC 3629) of at most 16 MiB; a null pointer only with length 0.
bool utf8_valid(const char *text, uint64_t length);
// Copies valid text without NUL bytes shorter than the destination and terminates it.
bool api_text_copy(char *destination, size_t destination_size, const char *text, uint64_t length);
// Upper-cased command name of 1..39 letters, digits or "_" into 40 bytes.
bool command_name_normalize(char destination[40], const char *text, uint64_t length);
// The registered Document of an id: 0, 116, 100 for id 0, 106 when not registered.
int32_t api_document(uint64_t document_id, Document **out);
// An application id of 1..31 letters, digits or "_" copied with a terminating NUL.
bool api_identifier_copy(const char *text, uint64_t length, char out[32]);
// The upper-case type name of an entity as module interfaces show it.
const char *api_entity_type_name(const EntityRecord *entity);
// Fills the header of an output record.
void api_header_fill(ApiHeader *header, uint32_t size);
// 0 when an input record's header passes: size, version, reserved (102, 101, 100).
int32_t api_header_check(const ApiHeader *header, uint32_t record_size);
