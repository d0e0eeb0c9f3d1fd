// Module commands, operations, the scheduler and events, driven the way a module drives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/document.h"
#include "modules/module_host.h"
#include "modules_support.h"

namespace {

using modules_test::head;
using modules_test::host;

// What a test command does in its callbacks and what it saw.
struct Script {
    // Registry id of the fixture's document. Each request built by start() or start_child()
    // carries it.
    uint64_t document = 0;
    std::string child_command;  // started from the start callback when set
    // Makes the start callback read the child's result itself, which takes the place of the later
    // delivery.
    bool read_child_result = false;
    bool chain_children = false;  // every delivery starts another child
    bool wait_for_event = false;
    // Subscription that event_wait is called on. A test that sets wait_for_event has to fill this
    // in before it starts the command.
    uint64_t listener = 0;
    // Callbacks append here in the order they run, so a test can compare the whole sequence and
    // not just the end state.
    std::vector<std::string> trace;
    std::vector<int32_t> child_statuses;
    uint64_t last_child = 0;
    // Stays at -1 until on_finished runs, so a missing finished callback can be told from one that
    // reported KV_OK.
    int32_t finished_status = -1;
};

// The callbacks ignore their context argument and reach the running test through this pointer. It
// points into the fixture from SetUp to TearDown, so no operation that could still call back may
// outlive that span.
Script *g_script;

// Starts a command under the given parent operation. The id begins at 0, so on_start can test
// last_child for zero before it reads a result. The request borrows the characters of command,
// which must stay alive for the length of the call.
uint64_t start_child(uint64_t parent, const std::string &command)
{
    OperationStart req;
    head(req);
    req.module_id = modules_test::example_module_id();
    req.document_id = g_script->document;
    req.parent_id = parent;
    req.command = command.c_str();
    req.command_length = command.size();
    uint64_t id = 0;
    int32_t st = host().command->operation_start(&req, &id);
    g_script->trace.push_back("child start " + std::to_string(st));
    return id;
}

// The start callback of the parent commands. Which steps run depends on the script, and the trace
// entries at the start and end let a test prove that a delivery did not cut in between.
int32_t on_start(void *, uint64_t id)
{
    Script *s = g_script;
    s->trace.push_back("start");
    if (!s->child_command.empty()) s->last_child = start_child(id, s->child_command);
    // The child must already have finished here for the read to give its final status. That holds
    // for OPTEST_CHILD, which completes in its own start callback.
    if (s->read_child_result && s->last_child) {
        OperationResult r;
        host().command->operation_result(s->last_child, sizeof r, &r);
        s->trace.push_back("read " + std::to_string(r.status));
        host().command->operation_result_release(&r);
    }
    if (s->wait_for_event) {
        uint64_t job = 0;
        // A timeout of 0 asks for the default wait, which EventWaitTimesOutAfterThirtySeconds pins
        // at 30000 on the host clock.
        s->trace.push_back("wait " + std::to_string(host().event->event_wait(id, s->listener, 0, &job)));
    }
    s->trace.push_back("start returns");
    // Pending keeps the operation open after the callback returns, so it lasts until a test
    // completes or cancels it, or TearDown does.
    return KV_PENDING;
}

// Runs once for each child the scheduler delivers. It releases the child's record here so that the
// sweep can free it, and it keeps the parent pending whatever the child's status was.
int32_t on_child_finished(void *, uint64_t id, const OperationResult *child)
{
    Script *s = g_script;
    s->trace.push_back("delivered");
    s->child_statuses.push_back(child->status);
    int32_t release = host().command->operation_release(child->id);
    // Success is left out of the trace, so the exact sequences the tests compare stay short and
    // any "release" entry means a refusal.
    if (release != KV_OK) s->trace.push_back("release " + std::to_string(release));
    // With chain_children set the new child finishes at once and is due for delivery again, so the
    // chain has no end of its own and just the scheduler's round limit stops a pass.
    if (s->chain_children) s->last_child = start_child(id, s->child_command);
    return KV_PENDING;
}

void on_finished(void *, uint64_t, int32_t status)
{
    g_script->finished_status = status;
}

// Finishes inside its start callback and touches no script, which is why OPTEST_CHILD can stay
// registered from one test to the next.
int32_t child_done(void *, uint64_t)
{
    return KV_OK;
}

// Registers a command for the example module and hands back the host's status unchecked, so the
// conflict tests can use it for refusals too. A null child callback is accepted at registration;
// it matters when a child of that command finishes.
int32_t register_command(const char *name, CommandStartCallback start, CommandChildFinishedCallback child,
                         CommandFinishedCallback finished = nullptr)
{
    CommandRegistration reg;
    head(reg);
    reg.module_id = modules_test::example_module_id();
    reg.name = name;
    reg.name_length = std::strlen(name);
    reg.start = start;
    reg.child_finished = child;
    reg.finished = finished;
    return host().command->command_register(&reg);
}

// Gives each test a fresh document and script, while the command registry and the operation list
// belong to the process and carry over. SetUp therefore clears old registrations, and TearDown
// ends whatever the test left running.
struct HostFixture : testing::Test {
    Document *doc = new Document;
    Script script;
    void SetUp() override
    {
        document_init(doc);
        g_script = &script;
        script.document = registry_document_id(doc);
        // TearDown leaves the commands registered, so from the second test on these names would
        // conflict. The status is ignored because the first test finds nothing to remove.
        for (const char *name : {"OPTEST_PARENT", "OPTEST_LONE"})
            host().command->command_unregister(modules_test::example_module_id(), name, std::strlen(name));
        ASSERT_EQ(register_command("OPTEST_PARENT", on_start, on_child_finished, on_finished), KV_OK);
        // Same start callback as the parent command but without a child callback, for the case
        // where nobody can take the delivery.
        ASSERT_EQ(register_command("OPTEST_LONE", on_start, nullptr, on_finished), KV_OK);
        if (!module_command_exists("OPTEST_CHILD")) {
            ASSERT_EQ(register_command("OPTEST_CHILD", child_done, nullptr), KV_OK);
        }
    }
    void TearDown() override
    {
        // Cancelling calls on_finished, so g_script must still be set here. The walk reads r->next
        // after the cancel and so relies on the cancelled record staying linked until a later
        // sweep.
        for (OperationRecord *r = g_operations; r; r = r->next)
            if (!r->finished) host().command->operation_cancel(r->id);
        // Pumped while the document and the script still exist, because deliveries and the sweep
        // may touch both.
        module_pump();
        document_free(doc);
        delete doc;
        g_script = nullptr;
    }
    // Starts a top-level command, with no parent id, and checks the status against expect. A
    // mismatch is recorded without stopping the test. Module commands here take the null argument;
    // a built-in needs VALUE_MAP.
    uint64_t start(const char *command, int32_t expect = KV_OK, uint32_t argument_kind = VALUE_NULL)
    {
        OperationStart req;
        head(req);
        req.argument.kind = argument_kind;
        req.module_id = modules_test::example_module_id();
        req.document_id = script.document;
        req.command = command;
        req.command_length = std::strlen(command);
        uint64_t id = 0;
        EXPECT_EQ(host().command->operation_start(&req, &id), expect) << command;
        return id;
    }
    // Folds two kinds of answer into one number: the operation's own status as it is, or the
    // status of a failed lookup negated. So KV_E_NOT_FOUND would be an operation that ended that
    // way, and -KV_E_NOT_FOUND an id that no longer resolves.
    int32_t status_of(uint64_t id)
    {
        OperationResult r;
        int32_t st = host().command->operation_result(id, sizeof r, &r);
        if (st != KV_OK) return -st;
        // Copied out first, since the result is handed back to the host before the return.
        int32_t status = r.status;
        host().command->operation_result_release(&r);
        return status;
    }
};

// Names are compared after the command line's own folding, so case, aliases and a leading
// underscore cannot be used to shadow an existing command.
TEST_F(HostFixture, RegistrationConflictsWithBuiltInsAliasesAndItself)
{
    struct Case {
        const char *name;
        int32_t status;
    };
    const Case cases[] = {
        {"LINE", KV_E_COMMAND_CONFLICT},          // built-in
        {"l", KV_E_COMMAND_CONFLICT},             // alias of LINE
        {"_FOO", KV_E_COMMAND_CONFLICT},          // the command line strips the underscore
        {"OPTEST_PARENT", KV_E_COMMAND_CONFLICT}, // registered already
        {"opt-dash", KV_E_INVALID_ARGUMENT},
    };
    for (const Case &c : cases) EXPECT_EQ(register_command(c.name, on_start, nullptr), c.status) << c.name;
    uint64_t count = host().command->command_count();
    const uint64_t id = modules_test::example_module_id();
    // Registered in capitals and removed in lower case: the lookup ignores case. The second
    // removal below then finds nothing.
    EXPECT_EQ(host().command->command_unregister(id, "optest_lone", 11), KV_OK);
    EXPECT_EQ(host().command->command_count(), count - 1);
    EXPECT_EQ(host().command->command_unregister(id, "OPTEST_LONE", 11), KV_E_NOT_FOUND);
    EXPECT_EQ(register_command("optest_lone", on_start, nullptr, on_finished), KV_OK);
    CommandInfo info;
    ASSERT_EQ(host().command->command_find("optest_lone", 11, sizeof info, &info), KV_OK);
    // Registered in lower case just above, yet reported in capitals, so the host stores the folded
    // name.
    EXPECT_EQ(std::string(info.name, info.name_length), "OPTEST_LONE");
    EXPECT_EQ(info.module_id, id);
    ASSERT_EQ(host().command->command_find("line", 4, sizeof info, &info), KV_OK);
    // Module id 0 marks a built-in command.
    EXPECT_EQ(info.module_id, 0u);
    ASSERT_EQ(host().command->command_info_at(0, sizeof info, &info), KV_OK);
    // Valid indexes run from 0 to count - 1, so the count itself is the first one past the end.
    EXPECT_EQ(host().command->command_info_at(host().command->command_count(), sizeof info, &info), KV_E_NOT_FOUND);
}

// The first command returns pending and holds the document, so a second top-level start is refused
// until the first ends. The rest follows one id through its life: running, cancelled but still
// readable, then released and gone.
TEST_F(HostFixture, OneTopLevelOperationPerDocument)
{
    uint64_t first = start("OPTEST_PARENT");
    start("OPTEST_LONE", KV_E_BUSY);
    EXPECT_EQ(status_of(first), KV_PENDING);
    // A record can be released once its operation has ended; the same call succeeds after the
    // cancel below.
    EXPECT_EQ(host().command->operation_release(first), KV_E_BUSY) << "still running";
    EXPECT_EQ(host().command->operation_cancel(first), KV_OK);
    EXPECT_EQ(status_of(first), KV_CANCELLED);
    EXPECT_EQ(script.finished_status, KV_CANCELLED);
    EXPECT_EQ(host().command->operation_release(first), KV_OK);
    EXPECT_EQ(status_of(first), -KV_E_NOT_FOUND);
    start("NOSUCHCOMMAND", KV_E_NOT_FOUND);
}

// The child is finished before operation_start returns to the callback, yet its delivery waits
// until that callback is over. A module can therefore store the child's id before it hears about
// the child.
TEST_F(HostFixture, ChildFinishedInsideTheCallbackIsDeliveredOnceAfterIt)
{
    script.child_command = "OPTEST_CHILD";
    uint64_t parent = start("OPTEST_PARENT");
    // "delivered" comes last although the child ended before "start returns". It is already in the
    // trace when start() comes back, so the pass runs within operation_start.
    const std::vector<std::string> expected = {"start", "child start 0", "start returns", "delivered"};
    EXPECT_EQ(script.trace, expected);
    EXPECT_EQ(script.child_statuses, std::vector<int32_t>{KV_OK});
    // A further pass must find nothing left to deliver.
    module_pump();
    EXPECT_EQ(script.child_statuses.size(), 1u);
    EXPECT_EQ(status_of(parent), KV_PENDING);
    EXPECT_EQ(status_of(script.last_child), -KV_E_NOT_FOUND) << "released in the callback, freed after the pass";
}

// Reading a finished child's result counts as receiving it, so the parent is not told a second
// time.
TEST_F(HostFixture, ChildReadInsideTheCallbackIsNotDeliveredAgain)
{
    script.child_command = "OPTEST_CHILD";
    script.read_child_result = true;
    start("OPTEST_PARENT");
    EXPECT_EQ(script.trace.back(), "start returns");
    EXPECT_TRUE(script.child_statuses.empty());
}

// With no callback to take the child, the parent could wait for ever. The host ends it instead,
// and its finished callback still gets the status.
TEST_F(HostFixture, ParentWithoutChildFinishedEndsUnsupported)
{
    script.child_command = "OPTEST_CHILD";
    uint64_t parent = start("OPTEST_LONE");
    EXPECT_EQ(status_of(parent), KV_E_UNSUPPORTED);
    EXPECT_EQ(script.finished_status, KV_E_UNSUPPORTED);
}

// A built-in started as an operation has nobody to answer its prompts. If it still waits for input
// once its map is used up, the host cancels the command and the run ends with an error.
TEST_F(HostFixture, BuiltInRunTakesAMapAndEndsWhenItsCommandWaits)
{
    start("LINE", KV_E_INVALID_ARGUMENT);  // a built-in run takes a map
    uint64_t run = start("LINE", KV_OK, VALUE_MAP);
    EXPECT_EQ(status_of(run), KV_E_INVALID_ARGUMENT) << "not interactive, and LINE still waits";
    EXPECT_EQ(doc->command_name[0], 0) << "the command was cancelled";
    // The run has already ended, so there is nothing to resume.
    EXPECT_EQ(host().command->operation_resume(run, nullptr), KV_E_BUSY);
}

// Each delivery starts another child that finishes at once, so a pass without a limit would not
// return. After two passes of 256 deliveries there have been 1 + 512 = 513 starts, one of them
// still undelivered.
TEST_F(HostFixture, SchedulerPassStopsAfter256Rounds)
{
    script.child_command = "OPTEST_CHILD";
    script.chain_children = true;
    start("OPTEST_PARENT");
    EXPECT_EQ(script.child_statuses.size(), 256u) << "the pass of operation_start";
    module_pump();
    EXPECT_EQ(script.child_statuses.size(), 512u);
    for (const std::string &t : script.trace) EXPECT_EQ(t.find("release"), std::string::npos) << t;
    uint64_t live = 0;
    // Counts the records still linked for this document. Without the sweep there would be over
    // 500; the parent and the last child or two are what may remain.
    for (OperationRecord *r = g_operations; r; r = r->next) live += r->document_id == script.document;
    EXPECT_LT(live, 4u) << "released children are freed by the sweep";
}

// The parent is live throughout the first half, so each refusal there is due to the call itself
// and not to an unknown id.
TEST_F(HostFixture, OperationEntriesCheckTheirRecords)
{
    uint64_t parent = start("OPTEST_PARENT");
    OperationContext ctx;
    EXPECT_EQ(host().command->operation_context(parent, sizeof ctx, &ctx), KV_E_NOT_FOUND) << "outside a callback";
    // The size is checked before the id is looked up: one byte short changes the answer for the
    // same operation.
    EXPECT_EQ(host().command->operation_context(parent, sizeof ctx - 1, &ctx), KV_E_BUFFER_TOO_SMALL);
    // Pending is no final status, so an operation cannot be completed with it.
    EXPECT_EQ(host().command->operation_complete(parent, KV_PENDING, nullptr), KV_E_INVALID_ARGUMENT);
    Value result = modules_test::string_value("done");
    // Unlike operation_context, completing is allowed from outside a callback, which lets a module
    // finish work later.
    EXPECT_EQ(host().command->operation_complete(parent, KV_OK, &result), KV_OK);
    OperationResult r;
    ASSERT_EQ(host().command->operation_result(parent, sizeof r, &r), KV_OK);
    EXPECT_EQ(r.status, KV_OK);
    EXPECT_STREQ(r.result.u.string.data, "done");
    host().command->operation_result_release(&r);
    EXPECT_EQ(host().command->operation_complete(parent, KV_OK, nullptr), KV_E_NOT_FOUND) << "finished";
    OperationStart req;
    head(req);
    // The request is otherwise ready to be read, so the newer minor number alone causes the
    // refusal. With 20 put back, the short size is what gets reported.
    req.header.abi_minor = 21;
    uint64_t id;
    EXPECT_EQ(host().command->operation_start(&req, &id), KV_E_ABI_MISMATCH);
    req.header.abi_minor = 20;
    req.header.size = 199;
    EXPECT_EQ(host().command->operation_start(&req, &id), KV_E_BUFFER_TOO_SMALL);
}

// The words after the command name arrive as typed, with both spaces kept, and the child's result
// reaches the parent within the same command_line_execute call.
TEST_F(HostFixture, TypedModuleCommandGetsItsWords)
{
    testing::internal::CaptureStdout();
    command_line_execute(doc, "example one  two");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("example: words \"one  two\""), std::string::npos) << out;
    EXPECT_NE(out.find("example: child finished KV_OK \"child done\""), std::string::npos) << out;
    command_line_execute(doc, "ERASE");
    EXPECT_EQ(out.find("example: finished"), std::string::npos) << "parked on its event wait";
}

// Events: queues, overflow, masks and waits.

uint64_t fake_now;
// Takes the place of the host clock so that timeouts can be crossed exactly and without sleeping.
uint64_t fake_clock()
{
    return fake_now;
}

// 300 posts go into a queue that holds 256, so the oldest 300 - 256 = 44 are dropped. The reader
// learns of the gap first, from an overflow record carrying that number, and then gets the kept
// events in order.
TEST_F(HostFixture, QueueKeepsTheNewest256AndReportsTheDropped)
{
    uint64_t listener = 0;
    ASSERT_EQ(host().event->event_subscribe(modules_test::example_module_id(), script.document, 1, &listener), KV_OK);
    for (int i = 0; i < 300; ++i) module_event_post_document(doc, 1);
    EventRecord rec;
    ASSERT_EQ(host().event->event_next(listener, sizeof rec, &rec), KV_OK);
    EXPECT_EQ(rec.kind, MODULE_EVENT_OVERFLOW);
    EXPECT_EQ(rec.details.u.integer, 44);
    EXPECT_EQ(rec.document_id, script.document);
    uint64_t overflow_sequence = rec.sequence;
    host().event->event_record_release(&rec);
    ASSERT_EQ(host().event->event_next(listener, sizeof rec, &rec), KV_OK);
    EXPECT_EQ(rec.kind, MODULE_EVENT_CHANGED);
    // If the first post has sequence s, the last has s + 299 and the overflow record s + 300. The
    // dropped ones are s to s + 43, so the oldest kept is s + 44.
    EXPECT_EQ(rec.sequence, overflow_sequence - 300 + 44) << "the oldest kept event";
    // Starts at 1 because the oldest kept event was already taken above.
    int kept = 1;
    while (host().event->event_next(listener, sizeof rec, &rec) == KV_OK) ++kept;
    EXPECT_EQ(kept, 256);
    // An empty queue answers pending; a listener that is gone answers not found.
    EXPECT_EQ(host().event->event_next(listener, sizeof rec, &rec), KV_PENDING);
    EXPECT_EQ(host().event->event_unsubscribe(listener), KV_OK);
    EXPECT_EQ(host().event->event_next(listener, sizeof rec, &rec), KV_E_NOT_FOUND);
}

TEST_F(HostFixture, SubscriptionMasksAndDocuments)
{
    const uint64_t module = modules_test::example_module_id();
    uint64_t id = 0;
    // The seven low bits, 127 together, are the valid ones. 0 asks for nothing, 128 is the first
    // unknown bit, and 255 is refused because it holds that bit beside the valid ones.
    for (uint64_t mask : {0ull, 128ull, 255ull})
        EXPECT_EQ(host().event->event_subscribe(module, 0, mask, &id), KV_E_INVALID_ARGUMENT) << mask;
    EXPECT_EQ(host().event->event_subscribe(module, 0, 127, nullptr), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(host().event->event_subscribe(module, 999999, 1, &id), KV_E_DOCUMENT_CLOSED);
    EXPECT_EQ(host().event->event_subscribe(999999, 0, 1, &id), KV_E_NOT_FOUND);
    uint64_t all = 0, mine = 0;
    ASSERT_EQ(host().event->event_subscribe(module, 0, 127, &all), KV_OK);
    ASSERT_EQ(host().event->event_subscribe(module, script.document, 64, &mine), KV_OK);
    // Posted with document 0. The listener on document 0 hears it; the one tied to a document does
    // not, although its mask names a single valid bit.
    module_event_post(MODULE_EVENT_STORE_CHANGED, 0, 3, nullptr);
    EventRecord rec;
    EXPECT_EQ(host().event->event_next(all, sizeof rec, &rec), KV_OK);
    EXPECT_EQ(host().event->event_next(mine, sizeof rec, &rec), KV_PENDING) << "user-scope events have no document";
    host().event->event_unsubscribe(all);
    host().event->event_unsubscribe(mine);
}

TEST_F(HostFixture, EventWaitTimesOutAfterThirtySeconds)
{
    // Set before the command starts because the deadline is counted from the clock at the time of
    // the wait: 1000 + 30000 = 31000. At 30999 nothing may arrive, at 31000 the timeout does.
    fake_now = 1000;
    g_host_clock = fake_clock;
    ASSERT_EQ(host().event->event_subscribe(modules_test::example_module_id(), script.document, 1, &script.listener),
              KV_OK);
    script.wait_for_event = true;
    uint64_t op = start("OPTEST_PARENT");
    // Entry 0 is "start", so the wait's status is entry 1.
    EXPECT_EQ(script.trace[1], "wait 0");
    fake_now = 1000 + 29999;
    module_pump();
    EXPECT_TRUE(script.child_statuses.empty());
    start("OPTEST_LONE", KV_OK);  // a parked operation does not block the document
    fake_now = 1000 + 30000;
    module_pump();
    EXPECT_EQ(script.child_statuses, std::vector<int32_t>{KV_E_TIMEOUT});
    // The timeout ends the wait and not the operation, which is still pending for its module to
    // decide.
    EXPECT_EQ(status_of(op), KV_PENDING);
    uint64_t job = 0;
    EXPECT_EQ(host().event->event_wait(op, script.listener, 1000, &job), KV_E_NOT_FOUND) << "outside a callback";
    host().event->event_unsubscribe(script.listener);
    // The clock is a global of the host, so it is put back before other tests rely on real time.
    g_host_clock = nullptr;
}

// Tries three waits on one listener. 86400000 is 24 * 60 * 60 * 1000, a day in milliseconds, and
// is still allowed; one more is not. The last wait has a fine timeout but meets the listener's
// pending one. The refused first call must not occupy the listener, or the second would fail too.
int32_t wait_too_long(void *, uint64_t id)
{
    uint64_t job = 0;
    g_script->child_statuses.push_back(host().event->event_wait(id, g_script->listener, 86400001, &job));
    g_script->child_statuses.push_back(host().event->event_wait(id, g_script->listener, 86400000, &job));
    g_script->child_statuses.push_back(host().event->event_wait(id, g_script->listener, 5, &job));
    return KV_PENDING;
}

TEST_F(HostFixture, EventWaitLimitsAndOneWaitPerListener)
{
    ASSERT_EQ(host().event->event_subscribe(modules_test::example_module_id(), script.document, 1, &script.listener),
              KV_OK);
    // SetUp does not know this name, so the test clears an earlier registration itself.
    host().command->command_unregister(modules_test::example_module_id(), "OPTEST_WAIT", 11);
    ASSERT_EQ(register_command("OPTEST_WAIT", wait_too_long, on_child_finished), KV_OK);
    start("OPTEST_WAIT");
    EXPECT_EQ(script.child_statuses, (std::vector<int32_t>{KV_E_INVALID_ARGUMENT, KV_OK, KV_E_BUSY}));
    // The list holds the statuses of the wait calls up to here. Emptied, it shows just what the
    // pump delivers.
    script.child_statuses.clear();
    EXPECT_EQ(host().event->event_unsubscribe(script.listener), KV_OK);
    module_pump();
    EXPECT_EQ(script.child_statuses, std::vector<int32_t>{KV_CANCELLED}) << "the wait ends with its listener";
}

}  // namespace
