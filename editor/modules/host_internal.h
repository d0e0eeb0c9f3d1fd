// The module host's own records and the calls between its parts (loading, commands and
// operations, the scheduler, events, the document registry).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "model/entity.h"
#include "modules/mirelkan_api.h"

struct Document;
struct Drawing;
struct UndoHistory;

constexpr uint32_t kMaxLiveOperations = 4096;   // operations and jobs together
constexpr uint32_t kMaxOperationAncestors = 31;
constexpr uint32_t kSchedulerRounds = 256;
constexpr uint32_t kMaxListeners = 128;
constexpr int32_t kMaxQueuedEvents = 256;
constexpr uint64_t kEventWaitDefaultMs = 30000;
constexpr uint64_t kEventWaitMaxMs = 86400000;
constexpr size_t kModulePathSize = 2048;
constexpr size_t kCommandNameBytes = 40;
constexpr size_t kInitialTextSize = 2048;

// One loaded (or loading) module.
struct ModuleRecord {
    ModuleRecord *next;
    uint64_t id;
    void *library;
    uint8_t loading;
    uint8_t unloading;
    uint8_t failed;  // an exception left its code: no more calls into it, unloaded when idle
    ModuleInfo info;
    ModuleListing listing;
};

// One registered module command; records live until the exit handler.
struct CommandRecord {
    std::atomic<CommandRecord *> next;
    std::atomic<uint8_t> active;
    CommandRegistration registration;  // name and description point at the copies below
    char name[kCommandNameBytes];
    char *description;
};

// An operation (a module command or a built-in run) or a job.
struct OperationRecord {
    OperationRecord *next;
    uint64_t id;
    ApiHeader start_header;
    uint64_t module_id, document_id, parent_id;
    const char *command_text;
    uint64_t command_length;
    uint32_t inputs_only, interactive;
    Value argument;
    char name[kCommandNameBytes];
    char initial_text[kInitialTextSize];
    CommandRecord *command;  // null for a built-in run or a job
    int32_t status;
    int32_t pending_status;
    uint8_t builtin;
    uint8_t finished, finishing;
    uint8_t feeding;
    uint8_t in_callback;
    uint8_t delivered;
    uint8_t completion_pending;
    uint8_t working_copy_swapped;
    uint8_t undo_or_redo;
    uint8_t snapshot_taken;
    uint8_t release_requested;
    uint8_t typed;
    uint8_t transaction_open_at_callback;
    uint8_t intermediate_result;
    uint8_t parked;
    uint8_t job;         // a job of its parent operation, not a command
    uint8_t event_wait;  // the job is an event wait
    Drawing *drawing_snapshot;
    UndoHistory *undo_snapshot;  // the document's history before a built-in run
    Value result;
};

// The module host's record of one registered Document.
struct DocumentRegistryRecord {
    DocumentRegistryRecord *next;
    Document *document;
    uint64_t document_id;
    uint64_t transaction_id;
    uint64_t stamp_at_begin;
    Drawing *working_copy;
    uint32_t nesting;
    uint8_t modified;
    uint8_t swapped_in;
    uint8_t store_changed;
    uint8_t redraw_requested;
    uint8_t closing;
    char name[256];
    EntityList overlay;  // module overlay geometry, shown while overlay_stamp is current
    uint64_t overlay_stamp;
    int32_t analysis_mask, load_case;
    uint8_t analysis_mask_set, load_case_set;
};

// Process-wide counters that stand in for locks.
struct HostCounters {
    int32_t callback_depth;  // module code runs
    int32_t pump_depth;      // a scheduler pass runs
    int32_t builtin_count;   // a built-in command runs for a module
    uint8_t shutting_down;
};
extern HostCounters g_host;

// Raises the callback depth for the lifetime of the scope.
struct CallbackScope {
    CallbackScope() { ++g_host.callback_depth; }
    ~CallbackScope() { --g_host.callback_depth; }
    CallbackScope(const CallbackScope &) = delete;
    CallbackScope &operator=(const CallbackScope &) = delete;
};

// Marks a module failed: an exception left its code (what names the callback). The failure is
// logged with the module's name in log (null: the active document); modules_unload_failed takes
// it out.
void module_mark_failed(uint64_t module_id, const char *what, Document *log);
bool module_failed(uint64_t module_id);
// Unloads every failed module once no module code runs: its unfinished operations end with
// KV_E_INTERNAL, then it goes as module_unload takes a module out.
void modules_unload_failed();

// Calls module code with the callback depth raised. An exception thrown out of it stops here,
// at the C boundary, instead of ending the program: the module is marked failed and false is
// answered. A failed module is not called again.
template <class F>
bool module_call(uint64_t module_id, const char *what, Document *log, F &&call)
{
    if (module_failed(module_id)) return false;
    CallbackScope scope;
    try {
        call();
        return true;
    } catch (...) {
        module_mark_failed(module_id, what, log);
        return false;
    }
}

// True when no counter is raised and the caller is the owner thread.
bool host_idle();
// Monotonic milliseconds; g_host_clock, when set, stands in for the clock (tests).
uint64_t host_clock_ms();
extern uint64_t (*g_host_clock)();

// Loading (module_loader.cpp).
extern ModuleRecord *g_modules;
ModuleRecord *module_find(uint64_t module_id);
int32_t module_listing_by_id(uint64_t module_id, ModuleListing *out);
int32_t module_check(uint64_t module_id);
int32_t module_load(const char *path, uint64_t length, uint64_t *out_id);
int32_t module_unload(uint64_t module_id);
int32_t module_count(uint64_t *out);
int32_t module_info_at(uint64_t index, uint32_t size, ModuleListing *out);
void module_exit_handler();
bool module_file_basename_equal(const char *a, const char *b);

// Commands and operations (module_operations.cpp).
extern OperationRecord *g_operations;
uint64_t command_count();
int32_t command_info_at(uint64_t index, uint32_t size, CommandInfo *out);
int32_t command_find(const char *name, uint64_t length, uint32_t size, CommandInfo *out);
int32_t command_register(const CommandRegistration *registration);
int32_t command_unregister(uint64_t module_id, const char *name, uint64_t length);
int32_t operation_start(const OperationStart *request, uint64_t *out_id);
int32_t operation_result(uint64_t id, uint32_t size, OperationResult *out);
int32_t operation_cancel(uint64_t id);
void operation_result_release(OperationResult *result);
int32_t operation_resume(uint64_t id, const Value *input);
int32_t operation_context(uint64_t id, uint32_t size, OperationContext *out);
int32_t operation_complete(uint64_t id, int32_t status, const Value *result);
int32_t operation_release(uint64_t id);
CommandRecord *module_command_find(const char *upper_name);
void module_commands_deactivate(uint64_t module_id);
int32_t operation_context_internal(uint64_t id, OperationContext *out);
bool operation_is_running(uint64_t id);
OperationRecord *operation_find(uint64_t id);
// Puts a record with its id at the head of the list.
void operation_link(OperationRecord *r);
uint64_t operation_live_count();
uint64_t operation_next_id();  // 0 when the counter is exhausted
void operation_record_free(OperationRecord *r);  // the caller has unlinked it
void commands_free_all();
void operations_free_all();

// The scheduler (module_scheduler.cpp).
int32_t job_create(uint64_t operation_id, uint64_t *out_job_id, bool needs_ui);
int32_t job_complete(uint64_t job_id, int32_t status, const Value *result);
void operation_finish(OperationRecord *r, int32_t status);
void operation_scheduler_run();
bool operation_transaction_allowed(Document *doc);
void operation_park(uint64_t operation_id, uint64_t job_id);
// Runs a scheduler pass when the host is idle.
void scheduler_run_when_idle();

// Built-in command runs for modules (builtin_runs.cpp).
int32_t operation_builtin_run(OperationRecord *r);
int32_t operation_feed_input(OperationRecord *r, const Value *input);
// Commits or rolls back a finishing built-in run; may change the status it finishes with.
void builtin_run_finish(OperationRecord *r, int32_t *status);
bool document_swap_working_copy(Document *doc, bool inward, bool keep_changes);

// Events (module_events.cpp).
int32_t event_subscribe(uint64_t module_id, uint64_t document_id, uint64_t mask, uint64_t *out_id);
int32_t event_unsubscribe(uint64_t listener_id);
int32_t event_next(uint64_t listener_id, uint32_t size, EventRecord *out);
void event_record_release(EventRecord *record);
int32_t event_wait(uint64_t operation_id, uint64_t listener_id, uint64_t timeout_ms, uint64_t *out_job_id);
void module_event_post(uint64_t kind, uint64_t document_id, uint64_t revision, const Value *details);
void event_waits_poll();
void module_listeners_remove(uint64_t module_id);
void events_free_all();
void event_waits_remove_job(uint64_t job_id);

// The document registry (document_registry.cpp).
extern DocumentRegistryRecord *g_documents;
DocumentRegistryRecord *registry_find_id(uint64_t document_id);
uint64_t registry_document_id(const Document *doc);  // 0 when not registered
Document *registry_active_document();                // null when none is registered
bool transaction_is_open(const Document *doc);        // a working copy exists (swapped in or not)

// Transactions (transactions.cpp).
DocumentRegistryRecord *registry_find_transaction(uint64_t transaction_id);
// Ends the record's transaction (drops the working copy) unless it is swapped in.
void transaction_end(DocumentRegistryRecord *r);
int32_t transaction_begin(uint64_t document_id, const char *name, uint64_t length, uint64_t *out);
int32_t transaction_commit(uint64_t transaction_id);
int32_t transaction_abort(uint64_t transaction_id);
int32_t document_undo_redo(uint64_t document_id, bool redo);
int32_t document_set_overlay(uint64_t document_id, const ApiEntity *items, uint64_t count);
int32_t document_set_display_options(uint64_t document_id, uint32_t mask, int32_t load_case, int *out_mask,
                                     int *out_load_case);

// The store's access to drawings (module_store.cpp).
// The drawing reads see: the working copy while a transaction is open; 0, 100, 106, 116.
int32_t document_read_drawing(uint64_t document_id, Drawing **out);
// The working copy of an open transaction on that document; another document drops the
// transaction (100); 110 when there is none.
int32_t transaction_drawing_for_write(uint64_t transaction_id, uint64_t document_id, Drawing **out);
// Status 0 marks the transaction written (its commit posts the store event); any other status
// drops it and is returned.
int32_t transaction_mark_written(uint64_t transaction_id, int32_t status);
