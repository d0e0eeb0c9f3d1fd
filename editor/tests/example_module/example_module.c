/* An example module written against the module interface header alone: it registers a
 * command that prints its words, starts a child operation and waits for the next drawing
 * change, printing everything it receives; one that draws through a transaction and one that
 * runs a built-in command; one that shows a progress box until it is cancelled, in a menu of
 * its own when EXAMPLE_MODULE_MODE is "menu". EXAMPLE_MODULE_MODE otherwise picks a misbehaviour for the
 * loader tests and EXAMPLE_MODULE_NAME another module name. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mirelkan_api.h"

/* Drives the host through the HostApi table that kv_plugin_init receives and keeps in g_host, so
   nothing else here can run before that function has stored it. Each command is a start callback
   that returns a final status, or KV_PENDING while a child, form or progress job is outstanding;
   the matching child-finished callback then picks up the result and decides whether to go on
   waiting. File-level ids carry the state from one callback to the next. Results are reported as
   lines on stdout, flushed after printing so that they reach a pipe promptly. */
static const HostApi *g_host;
static uint64_t g_module_id;
/* Starts as an empty string rather than NULL so that mode_is can pass it to strcmp at once. An
   empty mode equals none of the tested names, which gives the ordinary behaviour. */
static const char *g_mode = "";
/* Static because ModuleInfo is given a pointer to it, which has to stay valid after kv_plugin_init
   returns. */
static char g_name[256] = "example";
static int g_shutdowns;

/* Per running EXAMPLE operation: what is still outstanding. */
static uint64_t g_listener;
/* Filled by operation_start and reset to 0 once the child has reported, so nonzero means still
   outstanding. g_wait follows the same rule for the event wait. */
static uint64_t g_child;
static uint64_t g_wait;
/* Saved by example_start because example_child_finished subscribes to this document but receives
   no context of its own. */
static uint64_t g_document;

static int mode_is(const char *m)
{
    return strcmp(g_mode, m) == 0;
}

/* Prints a value recursively: a map calls back into this function for each entry, so nested maps
   come out as nested braces. A map of a = 1 and b = "x" prints as {a: 1, b: "x"}. Kinds without a
   case print their number instead of their content. */
static void print_value(const Value *v)
{
    switch (v->kind) {
    case VALUE_NULL: printf("null"); break;
    case VALUE_INT: printf("%lld", (long long)v->u.integer); break;
    /* The text is bounded by its stored length, not by a terminator. The cast is needed because
       the precision argument of printf is an int. */
    case VALUE_STRING: printf("\"%.*s\"", (int)v->u.string.length, v->u.string.data); break;
    case VALUE_MAP: {
        uint64_t i;
        printf("{");
        for (i = 0; i < v->u.map.count; ++i) {
            /* The separator goes before every entry but the first, so an empty map prints as {}. */
            printf("%s%.*s: ", i ? ", " : "", (int)v->u.map.entries[i].key_length, v->u.map.entries[i].key);
            print_value(&v->u.map.entries[i].value);
        }
        printf("}");
        break;
    }
    default: printf("kind %u", v->kind); break;
    }
}

/* Finishes inside its own start callback: the result goes out through operation_complete, because
   the returned status has no room for a value. KV_PENDING then tells the host that the return
   itself carries no outcome. */
static int32_t child_start(void *user, uint64_t id)
{
    Value result;
    (void)user;
    memset(&result, 0, sizeof result);
    result.kind = VALUE_STRING;
    result.u.string.data = (char *)"child done";
    /* Counts the characters of "child done" without the terminator: 5 + 1 + 4. */
    result.u.string.length = 10;
    g_host->command->operation_complete(id, KV_OK, &result);
    return KV_PENDING;
}

/* Prints the argument, starts EXAMPLECHILD and stays pending, leaving the rest to
   example_child_finished. If the context or the child cannot be had, that status ends the
   operation at once. */
static int32_t example_start(void *user, uint64_t id)
{
    OperationContext ctx;
    OperationStart child;
    int32_t st;
    (void)user;
    st = g_host->command->operation_context(id, sizeof ctx, &ctx);
    if (st != KV_OK) return st;
    printf("example: words ");
    print_value(&ctx.argument);
    printf("\n");
    /* Zeroing first leaves the fields not set below, such as the child's argument, at zero instead
       of stack garbage. */
    memset(&child, 0, sizeof child);
    child.header.size = sizeof child;
    child.header.abi_major = KV_ABI_MAJOR;
    child.header.abi_minor = KV_ABI_MINOR;
    child.module_id = g_module_id;
    child.document_id = ctx.document_id;
    /* Naming this operation as the parent ties the child to it, so that its end is reported to
       example_child_finished. */
    child.parent_id = id;
    child.command = "EXAMPLECHILD";
    child.command_length = 12;
    st = g_host->command->operation_start(&child, &g_child);
    printf("example: child start %d\n", st);
    fflush(stdout);
    g_document = ctx.document_id;
    return st == KV_OK ? KV_PENDING : st;
}

/* The child's result, then the next change of the drawing (waited for as a parked job). */
static int32_t example_child_finished(void *user, uint64_t id, const OperationResult *child)
{
    (void)user;
    /* The callback serves two stages in turn, told apart by id. The child's end subscribes to
       changes and starts a wait; the wait is itself reported as a finished operation and comes
       back through the same callback. */
    if (child->id == g_child) {
        int32_t st;
        printf("example: child finished %.*s ", (int)child->status_name_length, child->status_name);
        print_value(&child->result);
        printf("\n");
        /* Cleared before the wait starts, so that from here on g_wait alone keeps the operation
           pending. */
        g_child = 0;
        st = g_host->event->event_subscribe(g_module_id, g_document, MODULE_EVENT_CHANGED, &g_listener);
        /* Needs the listener id that event_subscribe has just written, so it runs only when
           subscribing succeeded; otherwise the subscription's status is the one printed and
           returned. */
        if (st == KV_OK) st = g_host->event->event_wait(id, g_listener, 0, &g_wait);
        printf("example: event wait %d\n", st);
        if (st != KV_OK) return st;
    } else if (child->id == g_wait) {
        printf("example: event %.*s ", (int)child->status_name_length, child->status_name);
        print_value(&child->result);
        printf("\n");
        g_wait = 0;
        /* One change is enough: the subscription is dropped as soon as the wait has delivered its
           event. */
        g_host->event->event_unsubscribe(g_listener);
    }
    /* Comes after the printing, since the name and result are read through child. */
    g_host->command->operation_release(child->id);
    fflush(stdout);
    /* The condition groups as (g_child || g_wait). After the child's end g_wait is set, which
       gives KV_PENDING; after the event both are 0, which gives KV_OK and finishes EXAMPLE. */
    return g_child || g_wait ? KV_PENDING : KV_OK;
}

static void example_finished(void *user, uint64_t id, int32_t status)
{
    (void)user;
    (void)id;
    printf("example: finished %d\n", status);
    fflush(stdout);
}

/* Prints a running count instead of a fixed line, so a second call in the same process would show
   as "shutdown 2". */
static void example_shutdown(void *user)
{
    (void)user;
    ++g_shutdowns;
    printf("example: shutdown %d\n", g_shutdowns);
    fflush(stdout);
}

/* One transaction adding a LINE, a bulged POLYLINE and a quad MESH. */
static int32_t draw_start(void *user, uint64_t id)
{
    /* Every step below runs only while st is KV_OK, so the first failure skips the remaining adds
       and the commit, and its status is what gets printed and returned. All the work is done
       before returning, so this command needs no child callback. */
    OperationContext ctx;
    ApiEntity e;
    EntityRef ref;
    uint64_t tx = 0;
    /* Each vertex starts with its x, y and z; the 0.5 after the first one's coordinates is what
       bends the segment from (0,0) to (10,0). */
    ApiVertex vertices[3] = {{0, 0, 0, 0.5, 0, 0}, {10, 0, 0, 0, 0, 0}, {10, 10, 0, 0, 0, 0}};
    /* Twelve doubles make four vertices of three coordinates each, which is why vertex_count below
       is 4 and not 12. */
    double mesh_vertices[12] = {0, 0, 0, 5, 0, 0, 5, 5, 1, 0, 5, 1};
    /* The first four numbers index mesh_vertices, joining all four vertices into a single quad. */
    ApiMeshFace face = {{0, 1, 2, 3}, 4, 0};
    int32_t st;
    (void)user;
    st = g_host->command->operation_context(id, sizeof ctx, &ctx);
    if (st == KV_OK) st = g_host->transaction->transaction_begin(ctx.document_id, "example drawing", 15, &tx);
    if (st == KV_OK) {
        g_host->entity->entity_record_init(API_ENTITY_LINE, sizeof e, &e);
        /* Only the end point is written; the start stays as entity_record_init left it. */
        e.data.line.end[0] = 20;
        e.data.line.end[1] = 5;
        st = g_host->entity->entity_add(tx, &e, &ref);
    }
    if (st == KV_OK) {
        /* The same record is reused for each entity, so it is initialised again to drop the fields
           of the previous type. */
        g_host->entity->entity_record_init(API_ENTITY_POLYLINE, sizeof e, &e);
        /* The record points at the local array instead of holding the vertices, so the array must
           outlive the entity_add call. The mesh arrays below follow the same rule. */
        e.data.polyline.vertices = vertices;
        e.data.polyline.vertex_count = 3;
        st = g_host->entity->entity_add(tx, &e, &ref);
    }
    if (st == KV_OK) {
        g_host->entity->entity_record_init(API_ENTITY_MESH, sizeof e, &e);
        e.data.mesh.vertices = mesh_vertices;
        e.data.mesh.vertex_count = 4;
        e.data.mesh.faces = &face;
        e.data.mesh.face_count = 1;
        st = g_host->entity->entity_add(tx, &e, &ref);
    }
    if (st == KV_OK) st = g_host->transaction->transaction_commit(tx);
    printf("example: drew %d\n", st);
    fflush(stdout);
    return st;
}

/* A built-in LINE run fed with two points and Enter. */
static int32_t run_start(void *user, uint64_t id)
{
    OperationContext ctx;
    OperationStart run;
    Value inputs[3];
    ValueMapEntry entry;
    uint64_t child = 0;
    int32_t st;
    (void)user;
    st = g_host->command->operation_context(id, sizeof ctx, &ctx);
    if (st != KV_OK) return st;
    /* Zeroing does part of the work: inputs[0] becomes the point (0,0) without further
       assignments, and inputs[2] stays blank to serve as the Enter. The line therefore runs from
       (0,0) to (3,4). */
    memset(inputs, 0, sizeof inputs);
    inputs[0].kind = VALUE_POINT;
    inputs[1].kind = VALUE_POINT;
    inputs[1].u.numbers[0] = 3;
    inputs[1].u.numbers[1] = 4;
    /* Wraps the inputs in a map with the single key "inputs", which is passed as the argument of
       the LINE operation. */
    memset(&entry, 0, sizeof entry);
    entry.key = (char *)"inputs";
    entry.key_length = 6;
    entry.value.kind = VALUE_ARRAY;
    entry.value.u.array.items = inputs;
    entry.value.u.array.count = 3;
    memset(&run, 0, sizeof run);
    run.header.size = sizeof run;
    run.header.abi_major = KV_ABI_MAJOR;
    run.header.abi_minor = KV_ABI_MINOR;
    run.module_id = g_module_id;
    run.document_id = ctx.document_id;
    run.parent_id = id;
    run.command = "LINE";
    run.command_length = 4;
    run.argument.kind = VALUE_MAP;
    run.argument.u.map.entries = &entry;
    run.argument.u.map.count = 1;
    st = g_host->command->operation_start(&run, &child);
    /* The child's id is not kept, because this operation starts just one child and
       run_child_finished reads the id from the result it is given. */
    return st == KV_OK ? KV_PENDING : st;
}

/* Prints how many entities the "created" entry refers to, if the result is a map that has one, and
   ends EXAMPLERUN with the child's own status, so a failed or cancelled LINE is passed on as such. */
static int32_t run_child_finished(void *user, uint64_t id, const OperationResult *child)
{
    uint64_t i;
    (void)user;
    (void)id;
    printf("example: run %.*s", (int)child->status_name_length, child->status_name);
    if (child->result.kind == VALUE_MAP)
        for (i = 0; i < child->result.u.map.count; ++i)
            if (strcmp(child->result.u.map.entries[i].key, "created") == 0)
                printf(" created %llu", (unsigned long long)child->result.u.map.entries[i].value.u.refs.count);
    printf("\n");
    fflush(stdout);
    g_host->command->operation_release(child->id);
    return child->status;
}

/* EXAMPLEPROGRESS: a cancellable progress box updated once a frame until Cancel is pressed. */
static uint64_t g_progress;

/* One turn of the progress loop: progress_update starts a job whose end calls
   progress_child_finished, which calls this again. The fraction is the same 0.4 each time, so the
   loop ends on a cancel or a failed update, not on completion. */
static int32_t progress_next(uint64_t id)
{
    uint64_t job = 0;
    int32_t st = g_host->ui->progress_update(id, g_progress, "Working", 7, &job, 0.4);
    return st == KV_OK ? KV_PENDING : st;
}

/* Opens the box and hands over to progress_next for the first turn; g_progress must be set by
   progress_begin before that. A refused box ends the command with the refusal's status. */
static int32_t progress_start(void *user, uint64_t id)
{
    int32_t st;
    (void)user;
    st = g_host->ui->progress_begin(id, "Example progress", 16, "Working", 7, 1, &g_progress);
    printf("example: progress %s\n", st == KV_OK ? "shown" : "refused");
    fflush(stdout);
    return st == KV_OK ? progress_next(id) : st;
}

static int32_t progress_child_finished(void *user, uint64_t id, const OperationResult *child)
{
    /* Starts at 0 so that the loop goes on unless the host reports a cancel. */
    int cancel = 0;
    (void)user;
    (void)child;
    g_host->ui->progress_cancel_requested(id, g_progress, &cancel);
    if (!cancel) return progress_next(id);
    printf("example: progress cancel requested\n");
    fflush(stdout);
    /* The box is closed before the operation ends, while its id still belongs to a running
       operation. */
    g_host->ui->progress_end(id, g_progress);
    return KV_CANCELLED;
}

/* EXAMPLEFORM: a form with one text field; prints what it answered. */
static int32_t form_start(void *user, uint64_t id)
{
    /* The form is built from the inside out: f describes the text field, field wraps f as a map,
       top holds the form's entries and form wraps top. The containers hold pointers to these
       locals, so they must stay in scope until form_show has returned. */
    Value field, form, fields;
    ValueMapEntry f[2], top[3];
    uint64_t form_id = 0;
    int32_t st;
    (void)user;
    memset(f, 0, sizeof f);
    memset(top, 0, sizeof top);
    memset(&field, 0, sizeof field);
    memset(&form, 0, sizeof form);
    memset(&fields, 0, sizeof fields);
    f[0].key = (char *)"id", f[0].key_length = 2;
    f[0].value.kind = VALUE_STRING, f[0].value.u.string.data = (char *)"name", f[0].value.u.string.length = 4;
    f[1].key = (char *)"title", f[1].key_length = 5;
    f[1].value.kind = VALUE_STRING, f[1].value.u.string.data = (char *)"Name", f[1].value.u.string.length = 4;
    field.kind = VALUE_MAP, field.u.map.entries = f, field.u.map.count = 2;
    top[0].key = (char *)"fields", top[0].key_length = 6;
    /* An array value takes a pointer and a count, so the address of the single field serves as an
       array of one. */
    top[0].value.kind = VALUE_ARRAY, top[0].value.u.array.items = &field, top[0].value.u.array.count = 1;
    top[1].key = (char *)"height", top[1].key_length = 6;
    top[1].value.kind = VALUE_INT, top[1].value.u.integer = 200;
    top[2].key = (char *)"title", top[2].key_length = 5;
    top[2].value.kind = VALUE_STRING, top[2].value.u.string.data = (char *)"Example form";
    top[2].value.u.string.length = 12;
    form.kind = VALUE_MAP, form.u.map.entries = top, form.u.map.count = 3;
    st = g_host->ui->form_show(id, &form, &form_id);
    printf("example: form %d\n", (int)st);
    fflush(stdout);
    return st == KV_OK ? KV_PENDING : st;
}

/* Serves both EXAMPLEFORM and EXAMPLETABS. A report that is still pending keeps the operation
   waiting; otherwise the answers are printed and the form's status becomes the operation's status. */
static int32_t form_child_finished(void *user, uint64_t id, const OperationResult *child)
{
    uint64_t i;
    (void)user;
    (void)id;
    if (child->status == KV_PENDING) return KV_PENDING;
    printf("example: form answered %d", (int)child->status);
    if (child->result.kind == VALUE_MAP) {
        for (i = 0; i < child->result.u.map.count; ++i) {
            /* Strings print as key=text, booleans as key=true or key=false, and arrays as their
               item count, so two rows give key=[2]. Values of other kinds are passed over
               silently. */
            if (child->result.u.map.entries[i].value.kind == VALUE_STRING)
                printf(" %s=%.*s", child->result.u.map.entries[i].key,
                       (int)child->result.u.map.entries[i].value.u.string.length,
                       child->result.u.map.entries[i].value.u.string.data);
            else if (child->result.u.map.entries[i].value.kind == VALUE_BOOL)
                printf(" %s=%s", child->result.u.map.entries[i].key,
                       child->result.u.map.entries[i].value.u.boolean ? "true" : "false");
            else if (child->result.u.map.entries[i].value.kind == VALUE_ARRAY)
                printf(" %s=[%llu]", child->result.u.map.entries[i].key,
                       (unsigned long long)child->result.u.map.entries[i].value.u.array.count);
        }
    }
    printf("\n");
    fflush(stdout);
    return child->status == KV_OK ? KV_OK : child->status;
}

/* EXAMPLETABS: a form of two tabs; the first holds a radio choice, a list, a checkbox and a
 * string grid, the footer a button; prints the answered values. */
static Value text_value(const char *text)
{
    /* The result borrows the text without copying it, so the text must live as long as the value.
       Its length leaves out the terminator. */
    Value v;
    memset(&v, 0, sizeof v);
    v.kind = VALUE_STRING;
    v.u.string.data = (char *)text;
    v.u.string.length = strlen(text);
    return v;
}

/* Stores the value by plain struct copy: later changes to the caller's v do not reach the entry,
   but any array that v points to is shared. */
static void entry(ValueMapEntry *e, const char *key, Value v)
{
    e->key = (char *)key;
    e->key_length = strlen(key);
    e->value = v;
}

/* Keeps a pointer to entries, so that array must outlive the returned map, and count must not
   exceed the entries filled in. array_value has the same rule for its items. */
static Value map_value(ValueMapEntry *entries, uint64_t count)
{
    Value v;
    memset(&v, 0, sizeof v);
    v.kind = VALUE_MAP;
    v.u.map.entries = entries;
    v.u.map.count = count;
    return v;
}

static Value array_value(Value *items, uint64_t count)
{
    Value v;
    memset(&v, 0, sizeof v);
    v.kind = VALUE_ARRAY;
    v.u.array.items = items;
    v.u.array.count = count;
    return v;
}

static Value int_value(int64_t n)
{
    Value v;
    memset(&v, 0, sizeof v);
    v.kind = VALUE_INT;
    v.u.integer = n;
    return v;
}

static int32_t tabs_start(void *user, uint64_t id)
{
    /* Each field has its own entry array, since the maps made from them point back at these arrays
       until form_show returns. The sizes match the counts passed to map_value below, so adding an
       entry means changing both. */
    ValueMapEntry radio[5], list[5], check[3], grid[5], button[4], other[4], top[5], col[2][2];
    Value kinds[2], grades[2], columns[2], cells[2][2], rows[2], fields[6], tabs[2], form;
    uint64_t form_id = 0;
    int32_t st;
    (void)user;
    memset(radio, 0, sizeof radio);
    memset(list, 0, sizeof list);
    memset(check, 0, sizeof check);
    memset(grid, 0, sizeof grid);
    memset(button, 0, sizeof button);
    memset(other, 0, sizeof other);
    memset(top, 0, sizeof top);
    memset(col, 0, sizeof col);
    kinds[0] = text_value("beam"), kinds[1] = text_value("column");
    grades[0] = text_value("S235"), grades[1] = text_value("S355");
    entry(&radio[0], "id", text_value("kind"));
    entry(&radio[1], "type", text_value("choice"));
    entry(&radio[2], "presentation", text_value("radio"));
    entry(&radio[3], "options", array_value(kinds, 2));
    entry(&radio[4], "value", text_value("beam"));
    entry(&list[0], "id", text_value("grade"));
    entry(&list[1], "type", text_value("list"));
    entry(&list[2], "options", array_value(grades, 2));
    /* The rows put the list, the checkbox and the grid at 1, 2 and 3; the radio choice gives no
       row. */
    entry(&list[3], "row", int_value(1));
    entry(&list[4], "value", text_value("S235"));
    entry(&check[0], "id", text_value("check"));
    entry(&check[1], "type", text_value("checkbox"));
    entry(&check[2], "row", int_value(2));
    entry(&col[0][0], "title", text_value("Member"));
    entry(&col[0][1], "type", text_value("string"));
    entry(&col[1][0], "title", text_value("Length"));
    entry(&col[1][1], "type", text_value("number"));
    columns[0] = map_value(col[0], 2), columns[1] = map_value(col[1], 2);
    /* Cells follow the order of the columns: "B1" goes under Member and 6 under Length. Every row
       needs as many cells as there are columns, here two. */
    cells[0][0] = text_value("B1"), cells[0][1] = int_value(6);
    cells[1][0] = text_value("C1"), cells[1][1] = int_value(3);
    rows[0] = array_value(cells[0], 2), rows[1] = array_value(cells[1], 2);
    entry(&grid[0], "id", text_value("members"));
    entry(&grid[1], "type", text_value("stringgrid"));
    entry(&grid[2], "columns", array_value(columns, 2));
    entry(&grid[3], "value", array_value(rows, 2));
    entry(&grid[4], "row", int_value(3));
    entry(&button[0], "id", text_value("calc"));
    entry(&button[1], "type", text_value("button"));
    /* A boolean has no helper, so the value is written out as a compound literal; its first two
       parts depend on the member order of Value. */
    entry(&button[2], "footer", (Value){VALUE_BOOL, 0, {.boolean = 1}});
    entry(&button[3], "title", text_value("Calculate"));
    entry(&other[0], "id", text_value("note"));
    /* Tab numbers count from 0, so 1 places this field on "Notes", the second entry of tabs. The
       fields above give no tab and land on the first. */
    entry(&other[1], "tab", int_value(1));
    entry(&other[2], "title", text_value("Note"));
    entry(&other[3], "value", text_value("second tab"));
    fields[0] = map_value(radio, 5), fields[1] = map_value(list, 5), fields[2] = map_value(check, 3);
    fields[3] = map_value(grid, 5), fields[4] = map_value(button, 4), fields[5] = map_value(other, 4);
    tabs[0] = text_value("Member"), tabs[1] = text_value("Notes");
    entry(&top[0], "fields", array_value(fields, 6));
    entry(&top[1], "tabs", array_value(tabs, 2));
    entry(&top[2], "title", text_value("Member check"));
    entry(&top[3], "width", int_value(640));
    entry(&top[4], "height", int_value(560));
    form = map_value(top, 5);
    st = g_host->ui->form_show(id, &form, &form_id);
    printf("example: tabs %d\n", (int)st);
    fflush(stdout);
    return st == KV_OK ? KV_PENDING : st;
}

/* EXAMPLEANIM: a form turned into an animation of 1,000 segments in a ring; prints the
 * drawing's revision, entity and layer counts and flags before and after. */
static uint64_t g_anim_document;

/* Called before and after the animation with the same g_anim_document, so that the two lines can
   be compared for any change to the drawing. */
static void print_drawing_state(const char *when)
{
    DocumentInfo info;
    LayerInfo layer;
    int32_t found;
    /* If document_info fails, the line shows zeros instead of stack garbage. */
    memset(&info, 0, sizeof info);
    g_host->document->document_info(g_anim_document, sizeof info, &info);
    /* Only the returned status is of interest, and it is printed as it is: animation_layer is a
       status code, not a yes or no. The layer record itself is not read. */
    found = g_host->layer->layer_find(g_anim_document, "$ANIMATION_VIEW", 15, sizeof layer, &layer);
    printf("example: anim %s revision=%llu entities=%llu layers=%llu flags=%u animation_layer=%d\n", when,
           (unsigned long long)info.revision, (unsigned long long)info.entity_count,
           (unsigned long long)info.layer_count, (unsigned)info.flags, (int)found);
    fflush(stdout);
}

static int32_t anim_start(void *user, uint64_t id)
{
    OperationContext ctx;
    ValueMapEntry top[2], anim[4];
    Value form, description;
    /* Static storage keeps some 68 kB off the stack: 1001 × 48 bytes of points and 1000 × 20 bytes
       of primitives. It also outlasts this call, and a later run overwrites it. */
    static double points[1001][6];
    static unsigned char primitives[1000][20];
    uint64_t form_id = 0;
    int32_t st, i;
    (void)user;
    st = g_host->command->operation_context(id, sizeof ctx, &ctx);
    if (st != KV_OK) return st;
    /* Must be set before print_drawing_state, which reads the document from it. */
    g_anim_document = ctx.document_id;
    print_drawing_state("before");
    memset(top, 0, sizeof top);
    memset(anim, 0, sizeof anim);
    entry(&top[0], "kind", text_value("message"));
    entry(&top[1], "text", text_value("Animating"));
    form = map_value(top, 2);
    /* The form has to exist first, because the animation is attached through the form_id written
       here. */
    st = g_host->ui->form_show(id, &form, &form_id);
    if (st != KV_OK) return st;
    /* Runs to 1000 inclusive so that the last point falls back on the first and closes the ring.
       The first three numbers lie on a circle of radius 40 about (50,50); the next three point
       outwards with length 20. For i = 250 the row is about 50, 90, 0, 0, 20, 0. */
    for (i = 0; i <= 1000; ++i) {
        double a = 6.283185307179586 * i / 1000;
        points[i][0] = 50 + 40 * cos(a), points[i][1] = 50 + 40 * sin(a), points[i][2] = 0;
        points[i][3] = 20 * cos(a), points[i][4] = 20 * sin(a), points[i][5] = 0;
    }
    for (i = 0; i < 1000; ++i) {
        uint32_t r[4];
        int32_t colour = 1;
        /* Segment i joins points i and i + 1, so the last one, 999, uses point 1000; this is why
           there is one more point than segments. */
        r[0] = (uint32_t)i, r[1] = (uint32_t)i + 1, r[2] = 0xFFFFFFFFu, r[3] = 0;
        /* Packs each 20-byte record as four 32-bit numbers and then the colour at offset 16.
           Copying bytes avoids writing integers through a char buffer that may not be aligned for
           them. */
        memcpy(primitives[i], r, 16);
        memcpy(primitives[i] + 16, &colour, 4);
    }
    entry(&anim[0], "kind", text_value("animation"));
    entry(&anim[1], "period_ms", int_value(800));
    memset(&anim[2].value, 0, sizeof anim[2].value);
    /* Sets just the key, handing the entry its own zeroed value back; the value is filled in
       below. */
    entry(&anim[2], "points", anim[2].value);
    anim[2].value.kind = VALUE_BYTES;
    anim[2].value.u.string.data = (char *)points;
    anim[2].value.u.string.length = sizeof points;
    /* Copies the finished points value to take over its VALUE_BYTES kind, then replaces data and
       length. The points entry must therefore be complete before this line. */
    entry(&anim[3], "primitives", anim[2].value);
    anim[3].value.u.string.data = (char *)primitives;
    anim[3].value.u.string.length = sizeof primitives;
    description = map_value(anim, 4);
    st = g_host->ui->form_set_field(form_id, "$animation", 10, &description);
    printf("example: anim %d\n", (int)st);
    fflush(stdout);
    return st == KV_OK ? KV_PENDING : st;
}

/* Stays pending until the form has a final status, then prints the drawing's state a second time
   to pair with the "before" line from anim_start. */
static int32_t anim_child_finished(void *user, uint64_t id, const OperationResult *child)
{
    (void)user;
    (void)id;
    if (child->status == KV_PENDING) return KV_PENDING;
    printf("example: anim answered %d\n", (int)child->status);
    print_drawing_state("after");
    return child->status == KV_OK ? KV_OK : child->status;
}

/* Builds a menu with one item that names EXAMPLEPROGRESS. The host's answer is printed and not
   returned, so a refused menu does not stop the module from loading. */
static void register_menu(void)
{
    Value items[1], menu;
    ValueMapEntry item[2], top[3];
    memset(items, 0, sizeof items);
    memset(item, 0, sizeof item);
    memset(top, 0, sizeof top);
    memset(&menu, 0, sizeof menu);
    item[0].key = (char *)"label", item[0].key_length = 5;
    item[0].value.kind = VALUE_STRING, item[0].value.u.string.data = (char *)"Progress", item[0].value.u.string.length = 8;
    item[1].key = (char *)"command", item[1].key_length = 7;
    item[1].value.kind = VALUE_STRING, item[1].value.u.string.data = (char *)"EXAMPLEPROGRESS";
    item[1].value.u.string.length = 15;
    items[0].kind = VALUE_MAP, items[0].u.map.entries = item, items[0].u.map.count = 2;
    top[0].key = (char *)"id", top[0].key_length = 2;
    top[0].value.kind = VALUE_STRING, top[0].value.u.string.data = (char *)"example", top[0].value.u.string.length = 7;
    top[1].key = (char *)"title", top[1].key_length = 5;
    top[1].value.kind = VALUE_STRING, top[1].value.u.string.data = (char *)"Example", top[1].value.u.string.length = 7;
    top[2].key = (char *)"items", top[2].key_length = 5;
    top[2].value.kind = VALUE_ARRAY, top[2].value.u.array.items = items, top[2].value.u.array.count = 1;
    menu.kind = VALUE_MAP, menu.u.map.entries = top, menu.u.map.count = 3;
    printf("example: menu %d\n", (int)g_host->ui->menu_register(g_module_id, &menu));
    fflush(stdout);
}

/* Fills in the registration shared by all the commands. The child and finished callbacks may be
   NULL, as for EXAMPLECHILD and EXAMPLEDRAW, which start no children of their own. */
static int32_t register_command(const char *name, CommandStartCallback start, CommandChildFinishedCallback child,
                                CommandFinishedCallback finished)
{
    CommandRegistration reg;
    memset(&reg, 0, sizeof reg);
    reg.header.size = sizeof reg;
    reg.header.abi_major = KV_ABI_MAJOR;
    reg.header.abi_minor = KV_ABI_MINOR;
    reg.module_id = g_module_id;
    reg.name = name;
    reg.name_length = strlen(name);
    reg.description = "Example module command";
    reg.description_length = strlen(reg.description);
    reg.start = start;
    reg.child_finished = child;
    reg.finished = finished;
    return g_host->command->command_register(&reg);
}

int32_t kv_plugin_init(const HostApi *host, uint64_t module_id, ModuleInfo *info)
{
    const char *mode = getenv("EXAMPLE_MODULE_MODE");
    const char *name = getenv("EXAMPLE_MODULE_NAME");
    /* The host table and module id are stored first because register_command and register_menu use
       both, and g_mode must be set before the first mode_is call. */
    g_host = host;
    g_module_id = module_id;
    g_mode = mode ? mode : "";
    /* Copies at most 255 characters and a terminator, cutting a longer name short. Without the
       variable the name stays "example". */
    if (name) snprintf(g_name, sizeof g_name, "%s", name);
    /* Fails with a bare 5 before info is filled in or any command is registered. */
    if (mode_is("init5")) return 5;
    info->name = g_name;
    /* In this mode the name pointer is still set but its length is 0, so the loader sees an empty
       name. */
    info->name_length = mode_is("noname") ? 0 : strlen(g_name);
    info->version = "1.0";
    info->version_length = 3;
    info->shutdown = example_shutdown;
    /* Overwrites the minor version in the header; in the other modes the header is left as the
       host passed it. */
    if (mode_is("minor21")) info->header.abi_minor = 21;
    if (!mode_is("nocommands")) {
        register_command("EXAMPLE", example_start, example_child_finished, example_finished);
        register_command("EXAMPLECHILD", child_start, NULL, NULL);
        register_command("EXAMPLEDRAW", draw_start, NULL, NULL);
        register_command("EXAMPLERUN", run_start, run_child_finished, NULL);
        register_command("EXAMPLEPROGRESS", progress_start, progress_child_finished, NULL);
        register_command("EXAMPLEFORM", form_start, form_child_finished, NULL);
        register_command("EXAMPLETABS", tabs_start, form_child_finished, NULL);
        register_command("EXAMPLEANIM", anim_start, anim_child_finished, NULL);
    }
    /* Runs after the commands are registered, so the command named by the menu item has already
       been submitted. */
    if (mode_is("menu")) register_menu();
    printf("example: loaded as module %llu\n", (unsigned long long)module_id);
    fflush(stdout);
    return KV_OK;
}

/* Answers the host's question before a save: mode "busysave" refuses every document with
   KV_E_BUSY, and any other mode agrees. */
int32_t kv_plugin_prepare_save(uint64_t document_id)
{
    (void)document_id;
    return mode_is("busysave") ? KV_E_BUSY : KV_OK;
}
