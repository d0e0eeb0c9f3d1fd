// Module forms, progress boxes, menus and overlays, driven from module callbacks with an
// availability test installed (and without one, as a headless run has none).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/document.h"
#include "model/image.h"
#include "model/memory.h"
#include "model/render_sink.h"
#include "modules/form_animation.h"
#include "modules/form_window.h"
#include "modules/module_forms.h"
#include "modules/module_host.h"
#include "modules/module_shell.h"
#include "modules/value.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "dxf_read_support.h"
#include "modules_support.h"
#include "ui_support.h"

namespace {

using modules_test::head;
using modules_test::host;
using modules_test::string_value;

// What the test command does in its callbacks, and what it received.
struct Calls {
    // Run by forms_start. When it is empty the operation simply stays pending.
    std::function<int32_t(uint64_t)> on_start;
    std::function<void(uint64_t, const OperationResult *)> on_child;
    // One entry for each child result that is not a change event, in the order of delivery.
    std::vector<int32_t> statuses;
    std::vector<std::string> events;  // "change:<field>" for intermediate results
    bool keep_running = false;        // the operation outlives a finished job
    // A deep copy that the fixture owns: forms_child frees the old one before it stores the next,
    // and TearDown frees the last.
    Value last_result{};
};
// Points to the running fixture's calls between SetUp and TearDown. The command is registered once
// per process, so its callbacks cannot hold a fixture of their own.
Calls *g_calls;

int32_t forms_start(void *, uint64_t id)
{
    return g_calls->on_start ? g_calls->on_start(id) : KV_PENDING;
}

// Sorts what a child reports into two lists. A pending result with an "event" key is a field
// change and goes to events; anything else goes to statuses and replaces last_result. The test's
// own on_child runs last, so it sees the lists already updated.
int32_t forms_child(void *, uint64_t id, const OperationResult *child)
{
    Calls *c = g_calls;
    const Value &r = child->result;
    const Value *event = r.kind == VALUE_MAP ? value_map_find(r.u.map.entries, r.u.map.count, "event") : nullptr;
    if (child->status == KV_PENDING && event) {
        const Value *field = value_map_find(r.u.map.entries, r.u.map.count, "field");
        c->events.push_back("change:" + std::string(field->u.string.data, field->u.string.length));
    } else {
        c->statuses.push_back(child->status);
        // The previous copy is released first. The copy lets a test read the values after the
        // callback has returned.
        value_free(&c->last_result);
        value_copy(&c->last_result, &r);
    }
    if (c->on_child) {
        auto body = c->on_child;  // the body may replace itself
        body(id, child);
    }
    // A change event must leave the operation pending, since its form is still open. A finished
    // child ends the operation, unless keep_running asks it to go on for further jobs.
    return child->status == KV_PENDING || c->keep_running ? KV_PENDING : KV_OK;
}

bool always(void *, const Document *) { return true; }

// A small builder of map values that owns its texts.
struct MapBuilder {
    std::vector<std::string> keys;
    std::vector<ValueMapEntry> entries;
    // A deque, because entries point into these strings and a deque does not move its elements
    // when it grows at the end. In a vector, short strings would move along with their text and
    // leave the pointers stale.
    std::deque<std::string> texts;
    MapBuilder &text(const char *key, const char *value)
    {
        texts.emplace_back(value);
        Value v{};
        v.kind = VALUE_STRING;
        v.u.string.data = const_cast<char *>(texts.back().c_str());
        v.u.string.length = texts.back().size();
        return add(key, v);
    }
    MapBuilder &number(const char *key, double x)
    {
        Value v{};
        v.kind = VALUE_REAL;
        v.u.real = x;
        return add(key, v);
    }
    MapBuilder &boolean(const char *key, bool on)
    {
        Value v{};
        v.kind = VALUE_BOOL;
        v.u.boolean = on;
        return add(key, v);
    }
    // The key is copied, but the value is stored as given: arrays and texts it points to must
    // outlive the builder's use. Repeated keys are kept, which the duplicate key case needs.
    MapBuilder &add(const char *key, const Value &v)
    {
        texts.emplace_back(key);
        entries.push_back(ValueMapEntry{const_cast<char *>(texts.back().c_str()), texts.back().size(), v});
        return *this;
    }
    // The map is a view of entries, not a copy. A later add may move the vector, so value() has to
    // be taken again after the last change to the builder.
    Value value()
    {
        Value v{};
        v.kind = VALUE_MAP;
        v.u.map.entries = entries.data();
        v.u.map.count = entries.size();
        return v;
    }
};

// The array is lent too: the vector must neither grow nor go away while the Value is in use.
Value array_of(std::vector<Value> &items)
{
    Value v{};
    v.kind = VALUE_ARRAY;
    v.u.array.items = items.data();
    v.u.array.count = items.size();
    return v;
}

// Gives each test a document, a temporary folder, the registered test command and an installed
// interface test. Tests drive the module side through start and show, then work on the
// FormInstance directly and read the outcome from calls.
struct FormsFixture : testing::Test {
    Document *doc = new Document;
    Calls calls;
    std::string dir = dxftest::temp_dir("forms");
    void SetUp() override
    {
        document_init(doc);
        g_calls = &calls;
        if (!module_command_exists("FORMTEST")) {
            CommandRegistration reg;
            head(reg);
            reg.module_id = modules_test::example_module_id();
            reg.name = "FORMTEST";
            reg.name_length = 8;
            reg.start = forms_start;
            reg.child_finished = forms_child;
            ASSERT_EQ(host().command->command_register(&reg), KV_OK);
        }
        ui_available_set_callback(always, nullptr);
    }
    void TearDown() override
    {
        // Operations still open are cancelled and pumped first, so that their last callbacks find
        // calls and the document alive. Only afterwards are these freed and g_calls cleared.
        for (OperationRecord *r = g_operations; r; r = r->next)
            if (!r->finished) host().command->operation_cancel(r->id);
        module_pump();
        ui_available_set_callback(nullptr, nullptr);
        value_free(&calls.last_result);
        document_free(doc);
        delete doc;
        g_calls = nullptr;
        dxftest::remove_dir(dir);
    }
    Document *target = nullptr;  // the document forms are shown for (default: doc)
    uint64_t doc_id() const { return registry_document_id(target ? target : doc); }
    // Starts the command (interactive) running body in its start callback.
    uint64_t start(std::function<int32_t(uint64_t)> body, uint32_t interactive = 1)
    {
        // The body must be in place before operation_start, which runs it before returning. For
        // that reason callers may capture their locals by reference; the next start replaces the
        // body.
        calls.on_start = std::move(body);
        OperationStart req;
        head(req);
        req.module_id = modules_test::example_module_id();
        req.document_id = doc_id();
        req.command = "FORMTEST";
        req.command_length = 8;
        req.interactive = interactive;
        uint64_t id = 0;
        EXPECT_EQ(host().command->operation_start(&req, &id), KV_OK);
        return id;
    }
    // form_show of the map from a start callback; the status, and the form when shown.
    int32_t show(Value map, FormInstance **out = nullptr, uint32_t interactive = 1)
    {
        // The value -1 remains if the callback never ran, so that no real status can be mistaken
        // for it.
        int32_t status = -1;
        start(
            [&](uint64_t id) {
                uint64_t form = 0;
                status = host().ui->form_show(id, &map, &form);
                // A shown form needs its operation to stay pending. A refused one has nothing to
                // wait for, so the operation ends at once.
                return status == KV_OK ? KV_PENDING : KV_OK;
            },
            interactive);
        // The form is looked up by document rather than by id, which works because a document has
        // at most one form. The result is null after a refusal.
        if (out) *out = module_form_of_document(target ? target : doc);
        return status;
    }
};

// Takes the conditions for showing a form away one at a time: no availability test, an operation
// not started interactively, and no window code that draws forms. Each absence must give the same
// status.
TEST_F(FormsFixture, HeadlessOffersNoInterface)
{
    ui_available_set_callback(nullptr, nullptr);
    int on = -1;
    ASSERT_EQ(host().ui->ui_available(doc_id(), &on), KV_OK);
    // The question itself succeeds without an interface; the answer is in the out value.
    EXPECT_EQ(on, 0);
    MapBuilder m;
    m.text("kind", "message");
    EXPECT_EQ(show(m.value()), KV_E_UI_UNAVAILABLE);
    int32_t progress = -1, overlay = -1;
    // Progress boxes and overlays ask for the same availability as forms. They are tried inside a
    // callback because their calls take the id of a running operation.
    start([&](uint64_t id) {
        uint64_t p = 0;
        progress = host().ui->progress_begin(id, "T", 1, "", 0, 0, &p);
        overlay = host().overlay->overlay_set(id, nullptr, 0);
        return KV_OK;
    });
    EXPECT_EQ(progress, KV_E_UI_UNAVAILABLE);
    EXPECT_EQ(overlay, KV_E_UI_UNAVAILABLE);
    ui_available_set_callback(always, nullptr);
    ASSERT_EQ(host().ui->ui_available(doc_id(), &on), KV_OK);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(show(m.value(), nullptr, 0), KV_E_UI_UNAVAILABLE);  // not started interactively
    forms_set_drawn(false);  // nothing draws forms: none is shown
    EXPECT_EQ(show(m.value()), KV_E_UI_UNAVAILABLE);
    forms_set_drawn(true);
    FormInstance *f = nullptr;
    EXPECT_EQ(show(m.value(), &f), KV_OK);
    if (f) form_cancel(f);
}

// Refused maps must leave no form behind, while sizes out of range are corrected instead of
// refused. The rest covers the state of an open form, its cancelling, and the limit of one form
// per document.
TEST_F(FormsFixture, FormMapsAreCheckedAndClamped)
{
    struct Case {
        const char *what;
        std::function<void(MapBuilder &)> build;
        int32_t status;
    };
    // A field must end within the three grid columns: column 3 with span 2 would end at 3 + 2 - 1
    // = 4 and is refused, column 2 ends at 3 and passes. A row must be a whole number, and a
    // choice needs options.
    const Case cases[] = {
        {"duplicate key", [](MapBuilder &m) { m.text("kind", "message").text("kind", "confirm"); }, KV_E_INVALID_ARGUMENT},
        {"empty key", [](MapBuilder &m) { m.text("", "x"); }, KV_E_INVALID_ARGUMENT},
        {"language fr", [](MapBuilder &m) { m.text("language", "fr"); }, KV_E_INVALID_ARGUMENT},
        {"kind animation", [](MapBuilder &m) { m.text("kind", "animation"); }, KV_E_INVALID_ARGUMENT},
        {"theme blue", [](MapBuilder &m) { m.text("theme", "blue"); }, KV_E_INVALID_ARGUMENT},
        {"severity", [](MapBuilder &m) { m.text("severity", "fatal"); }, KV_E_INVALID_ARGUMENT},
        {"input number", [](MapBuilder &m) { m.text("kind", "input").text("type", "number"); }, KV_OK},
        {"input with a bad id", [](MapBuilder &m) { m.text("kind", "input").text("id", "a-b"); }, KV_E_INVALID_ARGUMENT},
        {"unknown type", [](MapBuilder &m) { m.text("kind", "input").text("type", "slider"); }, KV_E_INVALID_ARGUMENT},
        {"column 3 span 2", [](MapBuilder &m) { m.text("kind", "input").number("column", 3).number("span", 2); },
         KV_E_INVALID_ARGUMENT},
        {"column 2 span 2", [](MapBuilder &m) { m.text("kind", "input").number("column", 2).number("span", 2); }, KV_OK},
        {"row 1.5", [](MapBuilder &m) { m.text("kind", "input").number("row", 1.5); }, KV_E_INVALID_ARGUMENT},
        {"choice without options", [](MapBuilder &m) { m.text("kind", "input").text("type", "choice"); },
         KV_E_INVALID_ARGUMENT},
    };
    for (const Case &c : cases) {
        MapBuilder m;
        c.build(m);
        FormInstance *f = nullptr;
        EXPECT_EQ(show(m.value(), &f), c.status) << c.what;
        // A form exists exactly when the map was accepted.
        EXPECT_EQ(f != nullptr, c.status == KV_OK) << c.what;
        if (f) form_cancel(f);
        module_pump();
    }
    MapBuilder sized;
    // The width of 100 is raised to 360 and the height of 5000 cut to 1200.
    sized.text("kind", "message").number("width", 100).number("height", 5000);
    FormInstance *f = nullptr;
    ASSERT_EQ(show(sized.value(), &f), KV_OK);
    EXPECT_EQ(f->width, 360);
    EXPECT_EQ(f->height, 1200);
    FormState state;
    // The caller states the size of its struct; 343 bytes are too few for a FormState.
    EXPECT_EQ(host().ui->form_state(f->form_id, 343, &state), KV_E_BUFFER_TOO_SMALL);
    ASSERT_EQ(host().ui->form_state(f->form_id, sizeof state, &state), KV_OK);
    EXPECT_EQ(state.status, KV_PENDING);
    EXPECT_EQ(state.values.kind, VALUE_MAP);
    // form_state fills in values that the caller has to free.
    value_free(&state.values);
    form_cancel(f);
    module_pump();
    // The cancelling reaches the module through the pump, as a status of its own; the document
    // then has no form and could show another.
    EXPECT_EQ(calls.statuses.back(), KV_CANCELLED);
    EXPECT_EQ(module_form_of_document(doc), nullptr);
    // One form per document.
    int32_t second = -1;
    start([&](uint64_t id) {
        Value map = sized.value();
        uint64_t form = 0;
        EXPECT_EQ(host().ui->form_show(id, &map, &form), KV_OK);
        second = host().ui->form_show(id, &map, &form);
        return KV_PENDING;
    });
    // The first form is still open when the same callback asks for the second. TearDown cancels
    // the open one.
    EXPECT_EQ(second, KV_E_BUSY);
}

// The map's own language wins over LANG. Otherwise LANG decides by its language part, so
// "pt_BR.UTF-8" gives "pt"; a language without texts, such as "de_DE", and an unset LANG give
// "en".
TEST_F(FormsFixture, LanguageComesFromTheMapOrLang)
{
    const char *old = std::getenv("LANG");
    // The text is copied before setenv changes the environment, because the pointer from getenv
    // may not survive that. Later old only tells whether LANG was set at all.
    std::string saved = old ? old : "";
    struct Case {
        const char *lang;  // null: unset
        const char *language;
        const char *expected;
    };
    const Case cases[] = {{"pt_BR.UTF-8", nullptr, "pt"}, {nullptr, nullptr, "en"}, {"es_ES", nullptr, "es"},
                          {"pt_BR", "en", "en"}, {"de_DE", nullptr, "en"}};
    for (const Case &c : cases) {
        if (c.lang) ::setenv("LANG", c.lang, 1);
        else ::unsetenv("LANG");
        MapBuilder m;
        m.text("kind", "message");
        if (c.language) m.text("language", c.language);
        FormInstance *f = nullptr;
        ASSERT_EQ(show(m.value(), &f), KV_OK);
        EXPECT_STREQ(f->language, c.expected) << (c.lang ? c.lang : "unset");
        form_cancel(f);
        module_pump();
    }
    if (old) ::setenv("LANG", saved.c_str(), 1);
    else ::unsetenv("LANG");
}

// Each case opens a one-field form, puts the text in as typing would, and checks either the stored
// value or the refusal with its message.
TEST_F(FormsFixture, TypedTextParsesByFieldType)
{
    struct Case {
        const char *type, *text;
        // The kind and the numbers count only when message is empty; a text in message means that
        // the input must be refused.
        uint32_t kind;
        double x, y, z;
        const char *message;
    };
    // A comma may serve as the decimal sign, but only once and not beside a point. 2e400 is beyond
    // a double, and 9007199254740992 is 2^53, just past the integers accepted. "#00FF7F" is stored
    // as 0x1000000 + 0x00FF7F, which sets it apart from a colour number; of those, 256 is too
    // large while -1 and 0 pass as reals. An empty number is a null value, not an error.
    const Case cases[] = {
        {"number", "1,5", VALUE_REAL, 1.5, 0, 0, ""},
        {"number", "1,5,2", 0, 0, 0, 0, "Invalid number"},
        {"number", "1.000,5", 0, 0, 0, 0, "Invalid number"},
        {"number", "", VALUE_NULL, 0, 0, 0, ""},
        {"number", "2e400", 0, 0, 0, 0, "Invalid number"},
        {"integer", "12  ", VALUE_INT, 12, 0, 0, ""},
        {"integer", "12.5", 0, 0, 0, 0, "Invalid integer"},
        {"integer", "9007199254740992", 0, 0, 0, 0, "Invalid integer"},
        {"color", "#00FF7F", VALUE_INT, double(0x100FF7F), 0, 0, ""},
        {"color", "#00FG7F", 0, 0, 0, 0, "Invalid color"},
        {"color", "256", 0, 0, 0, 0, "Invalid color"},
        {"color", "-1", VALUE_REAL, -1, 0, 0, ""},
        {"color", "0", VALUE_REAL, 0, 0, 0, ""},
        {"point", "3,4", VALUE_POINT, 3, 4, 0, ""},
        {"point", " 1 , 2 , 3 ", VALUE_POINT, 1, 2, 3, ""},
        {"point", "1,2,3,4", 0, 0, 0, 0, "Expected x,y[,z] in WCS"},
        {"point", "1,inf", 0, 0, 0, 0, "Invalid point"},
        {"text", "free text", VALUE_STRING, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        MapBuilder m;
        m.text("kind", "input").text("type", c.type);
        FormInstance *f = nullptr;
        ASSERT_EQ(show(m.value(), &f), KV_OK) << c.type;
        int32_t st = form_set_field_text(f, 0, c.text);
        const Value &v = f->slots[0].value;
        if (c.message[0]) {
            EXPECT_EQ(st, KV_E_INVALID_ARGUMENT) << c.type << " " << c.text;
            EXPECT_STREQ(f->slots[0].message, c.message) << c.type << " " << c.text;
        } else {
            EXPECT_EQ(st, KV_OK) << c.type << " " << c.text << ": " << f->slots[0].message;
            EXPECT_EQ(v.kind, c.kind) << c.type << " " << c.text;
            if (c.kind == VALUE_REAL) {
                EXPECT_EQ(v.u.real, c.x) << c.text;
            }
            if (c.kind == VALUE_INT) {
                // The largest integer here, 0x100FF7F, fits a double exactly, so comparing as
                // doubles loses nothing.
                EXPECT_EQ(double(v.u.integer), c.x) << c.text;
            }
            if (c.kind == VALUE_POINT) {
                EXPECT_EQ(v.u.numbers[0], c.x);
                EXPECT_EQ(v.u.numbers[1], c.y);
                EXPECT_EQ(v.u.numbers[2], c.z);
            }
        }
        form_cancel(f);
        module_pump();
    }
}

// An exclusive minimum refuses the bound itself, and a grid is judged by more than its number of
// rows.
TEST_F(FormsFixture, RangesAndGridLimits)
{
    MapBuilder excl;
    excl.text("kind", "input").text("type", "number").number("min", 0).boolean("min_exclusive", true);
    FormInstance *f = nullptr;
    ASSERT_EQ(show(excl.value(), &f), KV_OK);
    // With a minimum of 0 and min_exclusive the text "0" parses but is out of range, while "0.001"
    // passes.
    EXPECT_EQ(form_set_field_text(f, 0, "0"), KV_E_INVALID_ARGUMENT);
    EXPECT_STREQ(f->slots[0].message, "Value outside allowed range");
    EXPECT_EQ(form_set_field_text(f, 0, "0.001"), KV_OK);
    form_cancel(f);
    module_pump();

    // A grid of 60 columns: 300 rows are refused, and 1024 rows of 16 columns pass.
    auto grid = [&](int columns, int rows) {
        std::vector<MapBuilder> cols;
        // All builders exist before the first value() is taken: the column values point into them,
        // and a growing vector would move them.
        cols.resize(size_t(columns));
        std::vector<Value> col_values;
        for (auto &c : cols) {
            c.text("type", "integer");
            col_values.push_back(c.value());
        }
        Value zero{};
        zero.kind = VALUE_INT;
        std::vector<Value> cells(size_t(columns), zero);
        Value row = array_of(cells);
        // Every row lends the same cell array. That is enough here, because the map is only read
        // while the form is made.
        std::vector<Value> rows_v(size_t(rows), row);
        MapBuilder m;
        m.text("kind", "input").text("type", "stringgrid").add("columns", array_of(col_values)).add("value", array_of(rows_v));
        FormInstance *g = nullptr;
        int32_t st = show(m.value(), &g);
        if (g) form_cancel(g);
        module_pump();
        return st;
    };
    // The refused grid has 60 x 300 = 18,000 cells. The accepted one has more rows but only 16 x
    // 1024 = 16,384 cells.
    EXPECT_EQ(grid(60, 300), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(grid(16, 1024), KV_OK);
}

// Submitting checks more than typing does: required fields first, then paths, with their extension
// and the question before a file is replaced.
TEST_F(FormsFixture, SubmitChecksRequiredFieldsPathsAndExtensions)
{
    struct Case {
        const char *language, *message;
    };
    const Case cases[] = {{"en", "Required value"}, {"pt", "Valor obrigatório"}, {"es", "Valor obligatorio"}};
    for (const Case &c : cases) {
        MapBuilder first, second;
        first.text("id", "name");
        // The required field is the second one and lies on tab 2, so the refused submit has to
        // move both the focus and the visible tab to reach it.
        second.text("id", "note").boolean("required", true).number("tab", 2);
        std::vector<Value> fields = {first.value(), second.value()};
        MapBuilder m;
        m.text("language", c.language).add("fields", array_of(fields));
        FormInstance *f = nullptr;
        ASSERT_EQ(show(m.value(), &f), KV_OK);
        EXPECT_EQ(form_set_field_text(f, 1, ""), KV_OK);  // empty passes while edited
        // A refused submit leaves the form open with the message, in the form's language, at the
        // field concerned. "name" stays empty too, but it is not required and does not stop the
        // second submit.
        EXPECT_EQ(form_submit(f, true), KV_E_INVALID_ARGUMENT);
        EXPECT_STREQ(f->slots[1].message, c.message);
        EXPECT_EQ(f->focused, 1);
        EXPECT_EQ(f->active_tab, 2);
        ASSERT_EQ(form_set_field_text(f, 1, "done"), KV_OK);
        ASSERT_EQ(form_submit(f, true), KV_OK);
        module_pump();
        EXPECT_EQ(calls.statuses.back(), KV_OK);
        const Value &r = calls.last_result;
        ASSERT_EQ(r.kind, VALUE_MAP);
        // The result map is keyed by field id.
        const Value *note = value_map_find(r.u.map.entries, r.u.map.count, "note");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(std::string(note->u.string.data), "done");
    }

    // A save-file field asks for a second accept before replacing a file.
    std::string existing = dir + "/plan.dxf";
    dxftest::write_file(existing, "0\nEOF\n");
    std::vector<Value> exts = {string_value(".dxf")};
    MapBuilder save;
    save.text("kind", "file").boolean("save", true).add("extensions", array_of(exts)).text("language", "pt");
    FormInstance *f = nullptr;
    ASSERT_EQ(show(save.value(), &f), KV_OK);
    ASSERT_EQ(form_set_field_text(f, 0, existing.c_str()), KV_OK);
    // The first submit only asks. The path is remembered as confirmed, and the following check of
    // the same path passes.
    EXPECT_EQ(form_submit(f, true), KV_E_INVALID_ARGUMENT);
    EXPECT_STREQ(f->slots[0].message, "Arquivo existente. Confirme novamente para substituir.");
    EXPECT_EQ(form_field_check_path(f, 0), KV_OK);  // the same path accepted again
    std::string upper = dir + "/new.DXF", dwg = dir + "/new.DWG", bare = dir + "/new";
    // A wrong extension is refused and so is a path without any. Further down "new.DXF" passes
    // against ".dxf", so upper and lower case count as equal; that file does not exist, and
    // nothing is asked.
    ASSERT_EQ(form_set_field_text(f, 0, dwg.c_str()), KV_OK);
    EXPECT_EQ(form_field_check_path(f, 0), KV_E_INVALID_ARGUMENT);
    EXPECT_STREQ(f->slots[0].message, "Extensão de arquivo não permitida");
    ASSERT_EQ(form_set_field_text(f, 0, bare.c_str()), KV_OK);
    EXPECT_EQ(form_field_check_path(f, 0), KV_E_INVALID_ARGUMENT);
    ASSERT_EQ(form_set_field_text(f, 0, existing.c_str()), KV_OK);  // edited: asks again
    EXPECT_EQ(form_field_check_path(f, 0), KV_E_INVALID_ARGUMENT);
    ASSERT_EQ(form_set_field_text(f, 0, upper.c_str()), KV_OK);
    EXPECT_EQ(form_submit(f, true), KV_OK);
    module_pump();
    EXPECT_EQ(calls.statuses.back(), KV_OK);
}

// Follows one form through assignments made by the module, which may change a field's definition
// as well as its value, then through typed input and the answers a form can end with.
TEST_F(FormsFixture, AssignmentsEventsAndAnswers)
{
    std::vector<Value> options = {string_value("x"), string_value("y")};
    MapBuilder choice, text;
    choice.text("id", "pick").text("type", "choice").add("options", array_of(options)).text("value", "x");
    text.text("id", "name");
    std::vector<Value> fields = {choice.value(), text.value()};
    MapBuilder m;
    m.boolean("notify_changes", true).add("fields", array_of(fields));
    FormInstance *f = nullptr;
    ASSERT_EQ(show(m.value(), &f), KV_OK);

    std::vector<Value> new_options = {string_value("a"), string_value("b")};
    MapBuilder update;
    // The value "c" is not among the new options, so the whole update is refused. The field must
    // keep its old options too, not just its old value.
    update.add("options", array_of(new_options)).text("value", "c");
    Value u = update.value();
    EXPECT_EQ(host().ui->form_set_field(f->form_id, "pick", 4, &u), KV_E_INVALID_ARGUMENT);
    const Value *kept = form_key(f->slots[0].definition, "options");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(kept->u.array.items[0].u.string.data), "x");
    // "value" was added last, so it is the back entry. The map is then taken again and this time
    // replaces options and value together.
    update.entries.back().value = string_value("b");
    u = update.value();
    ASSERT_EQ(host().ui->form_set_field(f->form_id, "pick", 4, &u), KV_OK);
    EXPECT_EQ(std::string(form_key(f->slots[0].definition, "options")->u.array.items[0].u.string.data), "a");
    EXPECT_EQ(std::string(f->slots[0].value.u.string.data), "b");
    // A plain value instead of a map sets only the field's value, and it too must be one of the
    // current options. A field id that the form does not have gives KV_E_NOT_FOUND instead.
    Value unknown = string_value("z");
    EXPECT_EQ(host().ui->form_set_field(f->form_id, "pick", 4, &unknown), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(host().ui->form_set_field(f->form_id, "none", 4, &unknown), KV_E_NOT_FOUND);

    // form_set_field posts no change event; typing does.
    Value name = string_value("set by the module");
    ASSERT_EQ(host().ui->form_set_field(f->form_id, "name", 4, &name), KV_OK);
    module_pump();
    // The pump would have delivered an event by now, so the empty list shows that none was queued.
    EXPECT_TRUE(calls.events.empty());
    ASSERT_EQ(form_set_field_text(f, 1, "typed"), KV_OK);
    module_pump();
    ASSERT_EQ(calls.events.size(), 1u);
    EXPECT_EQ(calls.events[0], "change:name");
    EXPECT_TRUE(calls.statuses.empty());  // the form is still open
    form_cancel(f);
    module_pump();
    EXPECT_EQ(calls.statuses.back(), KV_CANCELLED);

    // A confirm answered No completes with false.
    MapBuilder confirm;
    confirm.text("kind", "confirm").text("buttons", "yes_no");
    ASSERT_EQ(show(confirm.value(), &f), KV_OK);
    // The false argument is the No button. The form completes with KV_OK and a false value, which
    // sets No apart from a cancelled form.
    ASSERT_EQ(form_submit(f, false), KV_OK);
    module_pump();
    EXPECT_EQ(calls.statuses.back(), KV_OK);
    EXPECT_EQ(calls.last_result.kind, VALUE_BOOL);
    EXPECT_EQ(calls.last_result.u.boolean, 0u);
}

// An update is a job that finishes only when a frame with it has been drawn. This keeps a module
// from running ahead of the screen: it waits for the job before it sends the next update.
TEST_F(FormsFixture, ProgressBoxesWaitForAFrame)
{
    // Without this forms_child would end the operation when the first update job completes, and
    // the box has to live on for the second.
    calls.keep_running = true;
    uint64_t box = 0, op = 0;
    std::vector<int32_t> updates;
    int32_t long_title = -1, second_box = -1;
    op = start([&](uint64_t id) {
        // A title of 256 bytes is refused and starts no box, so the next progress_begin can still
        // succeed. The lengths given there are bytes: "Análise" has 7 letters and 8 bytes.
        std::string title(256, 't');
        long_title = host().ui->progress_begin(id, title.c_str(), title.size(), "", 0, 1, &box);
        EXPECT_EQ(host().ui->progress_begin(id, "Análise", 8, "Cálculo", 8, 1, &box), KV_OK);
        second_box = host().ui->progress_begin(id, "Again", 5, "", 0, 1, &box);
        uint64_t job = 0;
        updates.push_back(host().ui->progress_update(id, box, "half", 4, &job, 0.5));
        // The first update is still waiting for its frame, so this one is busy. The fraction 1.5
        // below is refused as an argument although the box is busy as well, so the range is
        // checked first.
        updates.push_back(host().ui->progress_update(id, box, "more", 4, &job, 0.6));
        updates.push_back(host().ui->progress_update(id, box, "bad", 3, &job, 1.5));
        return KV_PENDING;
    });
    EXPECT_EQ(long_title, KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(second_box, KV_E_BUSY);
    EXPECT_EQ(updates, (std::vector<int32_t>{KV_OK, KV_E_BUSY, KV_E_INVALID_ARGUMENT}));
    ProgressItem *item = progress_of_document(doc);
    ASSERT_NE(item, nullptr);
    // The two refused updates left the fraction of the accepted one alone.
    EXPECT_EQ(item->fraction, 0.5);
    // Captions are cut to 55 bytes before a character that would not fit whole.
    ProgressItem cut{};
    // 54 letters and the two bytes of "é" make 56, one more than fits, so "é" goes as a whole. The
    // empty title is replaced by a default one.
    std::snprintf(cut.text, sizeof cut.text, "%s", (std::string(54, 'a') + "\xC3\xA9tude").c_str());
    char title[64], text[64];
    progress_box_captions(&cut, title, text);
    EXPECT_STREQ(title, "Progresso");
    EXPECT_EQ(std::string(text), std::string(54, 'a'));
    // 53 letters and "é" make exactly 55 bytes, so here the character stays and only "z" is cut.
    std::snprintf(cut.title, sizeof cut.title, "%s", (std::string(53, 'b') + "\xC3\xA9z").c_str());
    progress_box_captions(&cut, title, text);
    EXPECT_EQ(std::string(title), std::string(53, 'b') + "\xC3\xA9");
    // After a frame the update job completes and the next update is accepted; ending the box
    // with that update pending cancels it.
    int32_t ended = -1;
    calls.on_child = [&](uint64_t id, const OperationResult *) {
        // Clears itself so that the result of the cancelled second update does not run it again.
        // The code goes on from the copy that forms_child made.
        calls.on_child = nullptr;
        uint64_t job = 0;
        updates.push_back(host().ui->progress_update(id, box, "", 0, &job, 0.75));
        int cancel = -1;
        host().ui->progress_cancel_requested(id, box, &cancel);
        updates.push_back(cancel);
        ended = host().ui->progress_end(id, box);
    };
    // The cancel request is set before the pump, so that the callback finds it. The drawn frame is
    // what completes the first update.
    progress_request_cancel(item);
    progress_frame_drawn(item);
    module_pump();
    EXPECT_EQ(updates.size(), 5u);
    EXPECT_EQ(updates[3], KV_OK);
    EXPECT_EQ(updates[4], 1);  // the module reads the cancel request
    EXPECT_EQ(ended, KV_OK);
    // The first status is the update that was drawn, the second the one cancelled by the end of
    // the box. keep_running lets the operation outlive both.
    EXPECT_EQ(calls.statuses, (std::vector<int32_t>{KV_OK, KV_CANCELLED}));
    EXPECT_EQ(progress_of_document(doc), nullptr);
    EXPECT_TRUE(operation_is_running(op));
}

Value menu_items(std::vector<MapBuilder> &levels, std::vector<std::vector<Value>> &arrays, int depth)
{
    // One item per level, each opening the next; the deepest one runs a command.
    levels.resize(size_t(depth) + 1);
    arrays.resize(size_t(depth) + 1);
    // Built from the deepest level upwards: an item takes the address and count of the next
    // level's array, which must be filled by then.
    for (int d = depth; d >= 0; --d) {
        MapBuilder &item = levels[size_t(d)];
        item.text("label", "Level");
        if (d == depth) item.text("command", "LINE");
        else item.add("items", array_of(arrays[size_t(d) + 1]));
        arrays[size_t(d)] = {item.value()};
    }
    return array_of(arrays[0]);
}

// Checks the limits on depth and on the number of menus, then that a menu registered again under
// its id keeps its place, and at last the removal.
TEST_F(FormsFixture, MenusAreLimitedAndReplacedInPlace)
{
    const uint64_t module = modules_test::example_module_id();
    // The builders end with this call, yet the menu's texts are read further down, so
    // menu_register has to keep its own copy.
    auto reg = [&](const char *id, int depth) {
        std::vector<MapBuilder> levels;
        std::vector<std::vector<Value>> arrays;
        Value items = menu_items(levels, arrays, depth);
        MapBuilder m;
        m.text("id", id).text("title", id).add("items", items);
        Value v = m.value();
        return host().ui->menu_register(module, &v);
    };
    // Menus may already be registered, so positions and counts are taken relative to this number.
    int before = module_menu_count();
    ASSERT_EQ(reg("m1", 0), KV_OK);
    EXPECT_EQ(reg("deep", 4), KV_E_INVALID_ARGUMENT);  // a fourth submenu level
    ASSERT_EQ(reg("m2", 3), KV_OK);
    {
        // Its three submenu levels cascade in the menu bar, four levels deep.
        UiFixture ui;
        module_shell_install();
        menu_open_title(ui.app, menubar_title_count() - 1, false);
        // The title has opened the first level; each step opens the only row of the level before,
        // which makes 1 + 3 = 4 open levels.
        for (int32_t level = 0; level < 3; ++level) menu_open_sub(ui.app, level, 0);
        EXPECT_EQ(ui.app->ui.menu.depth, 4);
        UiRect rects[kMenuLevels];
        menus_layout(ui.app, rects);
        EXPECT_GT(rects[3].w, 0);
        menu_open_sub(ui.app, 3, 0);  // the deepest row runs its command and opens nothing
        EXPECT_EQ(ui.app->ui.menu.depth, 4);
        menus_close(ui.app);
        g_shell_module_hooks = ShellModuleHooks{};  // later tests in this process get a plain shell
        module_shell_attach(nullptr);
    }
    ASSERT_EQ(reg("m3", 0), KV_OK);
    ASSERT_EQ(reg("m4", 0), KV_OK);
    // Four menus are the most this module may have. Registering "m2" again still passes, since it
    // needs no further place.
    EXPECT_EQ(reg("m5", 0), KV_E_BUSY);
    ASSERT_EQ(reg("m2", 0), KV_OK);  // replaced in place
    EXPECT_EQ(module_menu_count(), before + 4);
    // The second position still belongs to "m2". Its new definition has depth 0, so the old
    // submenus must be gone.
    EXPECT_STREQ(module_menu_at(before + 1)->menu_id, "m2");
    EXPECT_EQ(module_menu_at(before + 1)->root->child, nullptr);
    const ModuleMenuNode *root = module_menu_at(before)->root;
    // Items get command numbers from 10000 upwards, and a number leads back to its item.
    EXPECT_GE(root->id, 10000);
    EXPECT_EQ(module_menu_find_item(root->id), root);
    EXPECT_STREQ(root->items[0].command, "LINE");
    for (const char *id : {"m1", "m2", "m3", "m4"}) EXPECT_EQ(host().ui->menu_remove(module, id, 2), KV_OK);
    EXPECT_EQ(host().ui->menu_remove(module, "m1", 2), KV_E_NOT_FOUND);
    // An id with a space is refused as an argument before any search, unlike the well-formed "m1",
    // which is just not there any more.
    EXPECT_EQ(host().ui->menu_remove(module, "bad id", 6), KV_E_INVALID_ARGUMENT);
}

TEST_F(FormsFixture, OverlaysAndReportUrls)
{
    // One more than the 1024 entities an overlay accepts.
    std::vector<ApiEntity> lines(1025);
    for (ApiEntity &e : lines) {
        host().entity->entity_record_init(API_ENTITY_LINE, sizeof e, &e);
        // Moves the end point away from the start, so that each line has a length to draw.
        e.data.line.end[0] = 1;
    }
    int32_t too_many = -1, some = -1;
    start([&](uint64_t id) {
        too_many = host().overlay->overlay_set(id, lines.data(), 1025);
        some = host().overlay->overlay_set(id, lines.data(), 3);
        return KV_PENDING;
    });
    EXPECT_EQ(too_many, KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(some, KV_OK);
    int drawn = 0;
    RenderSink sink{};
    sink.user = &drawn;
    // The lambda captures nothing, because the sink takes a plain function pointer; the counter
    // travels through user. Overlays are expected in colour 4.
    sink.on_segment = [](int32_t colour, uint8_t, uint64_t, void *user, Vec3, Vec3) {
        EXPECT_EQ(colour, 4);
        ++*static_cast<int *>(user);
    };
    form_draw_picks(doc, &sink);
    // Three segments come from the accepted call; the refused one before it left nothing.
    EXPECT_EQ(drawn, 3);

    std::string report = dir + "/section report.html";
    dxftest::write_file(report, "<html></html>");
    Application *app = new Application();
    document_init(&app->active_document);
    report_open_browser(app, report.c_str());
    std::string log;
    // Joins the whole message log, so the URL may stand in any of its lines. The space in the file
    // name has become %20.
    for (int i = 0; i < app->active_document.log_count; ++i) log += std::string(app->active_document.message_log[i]) + "\n";
    EXPECT_NE(log.find("Report URL: file://" + dir + "/section%20report.html"), std::string::npos) << log;
    document_free(&app->active_document);
    delete app;
}

}  // namespace

namespace {

// A form window drawn into a software renderer, answered by keys, typed text and clicks.
TEST_F(FormsFixture, FormWindowDrawsAndAnswersKeysAndClicks)
{
    UiFixture ui;
    // The form has to belong to the window's own document, not the fixture's. start and show both
    // go through target.
    target = &ui.app->active_document;
    MapBuilder size, flag;
    size.text("id", "size").text("type", "number").text("title", "Size");
    flag.text("id", "flag").text("type", "checkbox");
    std::vector<Value> fields = {size.value(), flag.value()};
    MapBuilder m;
    m.text("title", "Beam").boolean("notify_changes", true).add("fields", array_of(fields));
    FormInstance *f = nullptr;
    ASSERT_EQ(show(m.value(), &f), KV_OK);
    ASSERT_NE(f, nullptr);
    // Drawing also lays out the form: form_window_rect answers from the last frame, with -1 for
    // the window and a field's index for its box.
    form_window_draw(ui.app, f);
    int32_t win[4], box[4], check[4];
    ASSERT_TRUE(form_window_rect(-1, win));
    ASSERT_TRUE(form_window_rect(0, box));
    ASSERT_TRUE(form_window_rect(1, check));
    EXPECT_EQ(win[0], (900 - win[2]) / 2);  // centred
    EXPECT_GE(win[3], 150);
    EXPECT_TRUE(ui.row_has_ink(win[1] + win[3] - 24, win[0] + win[2] - 218, win[0] + win[2] - 122, 0));  // OK
    EXPECT_TRUE(ui.row_has_ink(box[1] + 2, box[0] + 2, box[0] + box[2] - 2, 0));

    // Letters in a number field: Enter keeps the form with the message and the typed text.
    form_window_key(ui.app, f, SDLK_TAB, 0);
    EXPECT_EQ(f->focused, 0);
    form_window_draw(ui.app, f);
    form_window_install_hooks();
    form_window_text(ui.app, f, "abcd");
    form_window_key(ui.app, f, SDLK_BACKSPACE, 0);  // the form's text loses its "d", the command line nothing
    EXPECT_STREQ(form_window_edit_buffer(), "abc");
    EXPECT_STREQ(ui.app->active_document.command_line, "");
    // The letters do not parse as a number, so Enter submits nothing and the typed text stays for
    // correction.
    form_window_key(ui.app, f, SDLK_RETURN, 0);
    EXPECT_TRUE(calls.statuses.empty());
    EXPECT_STREQ(f->slots[0].message, "Invalid number");
    EXPECT_STREQ(form_window_edit_buffer(), "abc");
    // Ctrl+A selects the whole text, so the typing that follows replaces "abc" instead of adding
    // to it.
    form_window_key(ui.app, f, 'a', KMOD_LCTRL);
    form_window_text(ui.app, f, "12.5");
    EXPECT_STREQ(form_window_edit_buffer(), "12.5");

    // A click on the checkbox posts one change event (the edit is committed first).
    form_window_draw(ui.app, f);
    form_window_click(ui.app, f, check[0] + 5, check[1] + 5, true);
    form_window_click(ui.app, f, check[0] + 5, check[1] + 5, false);
    module_pump();
    // Leaving the number field may post a change of its own, so only the last event is compared.
    EXPECT_EQ(f->focused, 1);
    EXPECT_EQ(f->slots[1].value.u.boolean, 1u);
    ASSERT_FALSE(calls.events.empty());
    EXPECT_EQ(calls.events.back(), "change:flag");

    // Tab wraps to the number, then the OK button submits the values.
    form_window_key(ui.app, f, SDLK_TAB, 0);
    EXPECT_EQ(f->focused, 0);
    form_window_draw(ui.app, f);
    // The point lies in the middle of the button checked above, which spans 218 to 122 pixels from
    // the right edge. No pump follows, so the click itself has to deliver the result.
    form_window_click(ui.app, f, win[0] + win[2] - 170, win[1] + win[3] - 24, true);
    ASSERT_EQ(calls.statuses.size(), 1u);
    EXPECT_EQ(calls.statuses.back(), KV_OK);
    const Value &r = calls.last_result;
    ASSERT_EQ(r.kind, VALUE_MAP);
    const Value *v = value_map_find(r.u.map.entries, r.u.map.count, "size");
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->u.real, 12.5);

    // Esc, the close box and Cancel cancel; a confirm box answers No from its No button.
    struct Exit {
        int32_t key, dx, dy;  // a key, or a click at the window's right edge less dx, top plus dy
    };
    // The second row hits the close box in the title bar. The third has a negative dy, which
    // counts from the bottom edge: 24 pixels above it stands Cancel.
    const Exit exits[] = {{SDLK_ESCAPE, 0, 0}, {0, 20, 15}, {0, 60, -24}};
    for (const Exit &e : exits) {
        ASSERT_EQ(show(m.value(), &f), KV_OK);
        form_window_draw(ui.app, f);
        ASSERT_TRUE(form_window_rect(-1, win));
        if (e.key) form_window_key(ui.app, f, e.key, 0);
        else form_window_click(ui.app, f, win[0] + win[2] - e.dx, e.dy > 0 ? win[1] + e.dy : win[1] + win[3] + e.dy, true);
        EXPECT_EQ(calls.statuses.back(), KV_CANCELLED) << e.key << " " << e.dx;
    }
    MapBuilder confirm;
    confirm.text("kind", "confirm").text("text", "Replace?").text("language", "pt");
    ASSERT_EQ(show(confirm.value(), &f), KV_OK);
    form_window_draw(ui.app, f);
    ASSERT_TRUE(form_window_rect(-1, win));
    // This is where OK stands in a form with fields; a confirm box has No at the same place, and
    // answers with false instead of being cancelled.
    form_window_click(ui.app, f, win[0] + win[2] - 170, win[1] + win[3] - 24, true);
    EXPECT_EQ(calls.statuses.back(), KV_OK);
    EXPECT_EQ(calls.last_result.kind, VALUE_BOOL);
    EXPECT_EQ(calls.last_result.u.boolean, 0u);

    // A point input starts picking: the banner shows instead of the window, and Esc cancels it.
    MapBuilder point;
    point.text("kind", "input").text("type", "point");
    ASSERT_EQ(show(point.value(), &f), KV_OK);
    // -1 means that the form's only input is being picked in the drawing. 0 means that the window
    // shows, and 1 in the point field test that the first field picks.
    ASSERT_EQ(f->pick_state, -1);
    // The earlier windows are wiped, so that ink in the middle row could only come from this
    // frame.
    ui.clear(0);
    form_window_draw(ui.app, f);
    EXPECT_TRUE(ui.row_has_ink(80, 22, 400, 0));
    EXPECT_FALSE(ui.row_has_ink(300, 100, 800, 0));
    form_window_key(ui.app, f, SDLK_ESCAPE, 0);
    EXPECT_EQ(calls.statuses.back(), KV_CANCELLED);
}

// Picks in the active document's view of 900 x 500 pixels at 5 pixels a unit: a LINE from
// (10, 10) to (30, 10) and a POLYLINE (50, 20), (70, 20), (70, 40).
struct PickScene {
    UiFixture ui;
    Document *d;
    uint64_t line = 0, pline = 0;
    PickScene()
    {
        // The view is fixed here, so that the pixel arithmetic in sx and sy holds. Object snap is
        // off because it could pull a pick to an end point.
        d = &ui.app->active_document;
        d->view_width = 900;
        d->view_height = 500;
        d->osnap_on = 0;
        d->pan_x = d->pan_y = 0;
        d->view_scale = 5;
        EntityRecord l = entity_init(ENTITY_LINE, 0);
        l.p0 = Vec3{10, 10, 0};
        l.p1 = Vec3{30, 10, 0};
        // The handles are kept because picks are compared by handle, not by position in the list.
        line = entity_list_append(&d->drawing.entities, l)->handle;
        EntityRecord p = entity_init(ENTITY_POLYLINE, 0);
        p.vertices = static_cast<Vertex4 *>(mem_alloc_checked(3 * sizeof(Vertex4)));
        p.vertex_count = 3;
        p.vertices[0] = Vertex4{50, 20, 0, 0};
        p.vertices[1] = Vertex4{70, 20, 0, 0};
        p.vertices[2] = Vertex4{70, 40, 0, 0};
        pline = entity_list_append(&d->drawing.entities, p)->handle;
    }
    // World to window pixels at 5 pixels a unit. The vertical axis is turned over, as screen rows
    // count downwards: the point (100, 50) is pixel (500, 556 - 250) = (500, 306).
    static int32_t sx(double x) { return int32_t(x * 5); }
    static int32_t sy(double y) { return int32_t(556 - y * 5); }
    // A press at one pixel and the release at another.
    void drag(FormInstance *f, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        form_window_click(ui.app, f, x0, y0, true);
        // The motion between press and release is what lets the form tell a drag from a click.
        form_window_motion(ui.app, f, x1, y1);
        form_window_click(ui.app, f, x1, y1, false);
    }
};

// Before the first pick the value is not a list yet; that counts as nothing selected.
uint64_t selection_count(const FormInstance *f)
{
    return f->pick_selection.kind == VALUE_ENTITY_REF_LIST ? f->pick_selection.u.refs.count : 0;
}

// Covers an entity input from the miss to the result: the filter, the tolerance around a line, and
// the part of a polyline that was hit.
TEST_F(FormsFixture, EntityInputSubmitsAtTheFirstMatchingClick)
{
    PickScene scene;
    target = scene.d;
    // A filter of LINE: the polyline misses with the message and picking goes on.
    Value filter_items[1] = {string_value("line")};
    Value filter{};
    filter.kind = VALUE_ARRAY;
    filter.u.array.items = filter_items;
    filter.u.array.count = 1;
    MapBuilder only_lines;
    only_lines.text("kind", "input").text("type", "entity").add("filter", filter);
    FormInstance *f = nullptr;
    ASSERT_EQ(show(only_lines.value(), &f), KV_OK);
    ASSERT_EQ(f->pick_state, -1);
    // Two pixels from a polyline corner, so without the filter this would be a hit. The miss
    // leaves the form picking.
    form_window_click(scene.ui.app, f, PickScene::sx(70) + 2, PickScene::sy(20), true);
    EXPECT_EQ(f->pick_state, -1);
    EXPECT_STREQ(f->slots[0].message, "Select a matching entity");
    EXPECT_TRUE(calls.statuses.empty());
    // Three pixels beside the line still count as a hit, and the first match submits without
    // Enter.
    form_window_click(scene.ui.app, f, PickScene::sx(20), PickScene::sy(10) + 3, true);
    ASSERT_EQ(calls.statuses.size(), 1u);
    const Value *v = value_map_find(calls.last_result.u.map.entries, calls.last_result.u.map.count, "value");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, VALUE_ENTITY_REF);
    EXPECT_EQ(v->u.ref.handle, scene.line);
    // The picked point is reported with the entity. A LINE has no numbered parts, so "subentity"
    // is left out.
    EXPECT_NE(value_map_find(calls.last_result.u.map.entries, calls.last_result.u.map.count, "point"), nullptr);
    EXPECT_EQ(value_map_find(calls.last_result.u.map.entries, calls.last_result.u.map.count, "subentity"), nullptr);

    // Near a polyline vertex: subentity {"vertex", 2}; away from the vertices, the segment.
    struct Case {
        double x, y;
        const char *kind;
        int64_t index;
    };
    // Vertices and segments count from 1. (70.2, 20.3) lies within two pixels of the second vertex
    // (70, 20), (60, 20.2) on the stretch from (50, 20) to (70, 20), and (70.1, 32) on the one
    // from there up to (70, 40).
    const Case cases[] = {{70.2, 20.3, "vertex", 2}, {60, 20.2, "segment", 1}, {70.1, 32, "segment", 2}};
    for (const Case &c : cases) {
        MapBuilder m;
        m.text("kind", "input").text("type", "entity");
        ASSERT_EQ(show(m.value(), &f), KV_OK);
        form_window_click(scene.ui.app, f, PickScene::sx(c.x), PickScene::sy(c.y), true);
        ASSERT_EQ(calls.statuses.back(), KV_OK) << c.kind;
        const Value &r = calls.last_result;
        v = value_map_find(r.u.map.entries, r.u.map.count, "value");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->u.ref.handle, scene.pline);
        const Value *sub = value_map_find(r.u.map.entries, r.u.map.count, "subentity");
        ASSERT_NE(sub, nullptr) << c.kind;
        const Value *kind = value_map_find(sub->u.map.entries, sub->u.map.count, "kind");
        const Value *index = value_map_find(sub->u.map.entries, sub->u.map.count, "index");
        EXPECT_EQ(std::string(kind->u.string.data, kind->u.string.length), c.kind) << c.x << "," << c.y;
        EXPECT_EQ(index->u.integer, c.index) << c.x << "," << c.y;
    }
}

// The direction of a drag decides its meaning: left to right takes only what lies wholly inside,
// right to left also what it touches. Very short drags count as clicks, and Shift removes instead
// of adding.
TEST_F(FormsFixture, SelectionPickTakesClicksWindowsAndCrossings)
{
    PickScene scene;
    target = scene.d;
    MapBuilder m;
    m.text("kind", "input").text("type", "selection");
    FormInstance *f = nullptr;
    ASSERT_EQ(show(m.value(), &f), KV_OK);
    ASSERT_EQ(f->pick_state, -1);
    int32_t lx = PickScene::sx(20), ly = PickScene::sy(10);
    struct Step {
        const char *what;
        int32_t x0, y0, x1, y1;
        bool shift;
        uint64_t count;  // entities selected after the step
    };
    // The steps share one form, so each count builds on the one before. The line covers x 50 to
    // 150, so a 7 pixel window cannot hold it. The polyline covers x 250 to 350 and y 356 to 456:
    // the window from (240, 340) to (360, 470) holds it whole, and the later drags cover only part
    // of it.
    const Step steps[] = {
        {"7 px on the line make a window that holds nothing", lx, ly, lx + 7, ly, false, 0},
        {"4 px on the line pick like a click", lx, ly, lx + 4, ly, false, 1},
        {"the line clicked again stays once", lx, ly, lx + 2, ly + 2, false, 1},
        {"a window around the polyline", 240, 340, 360, 470, false, 2},
        {"a window over part of the polyline adds nothing", 300, 400, 360, 470, false, 2},
        {"a crossing from the right with Shift removes it", 360, 470, 300, 400, true, 1},
    };
    for (const Step &s : steps) {
        // The form reads Shift from SDL's modifier state, which is shared by the whole process; it
        // is reset after the loop so that later clicks are plain.
        SDL_SetModState(s.shift ? KMOD_LSHIFT : KMOD_NONE);
        scene.drag(f, s.x0, s.y0, s.x1, s.y1);
        EXPECT_EQ(selection_count(f), s.count) << s.what;
    }
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(scene.d->drawing.entities.items[1].selected, 0);  // the drawing's own selection is untouched
    scene.ui.clear(0);
    form_window_draw(scene.ui.app, f);
    // Row 112 is where the banner is expected after the frame was wiped to colour 0.
    EXPECT_TRUE(scene.ui.row_has_ink(112, 22, 600, 0));  // the selection banner
    // A selection has no natural last pick, so Enter ends it.
    form_window_key(scene.ui.app, f, SDLK_RETURN, 0);
    ASSERT_EQ(calls.statuses.size(), 1u);
    EXPECT_EQ(calls.statuses.back(), KV_OK);
    const Value *v = value_map_find(calls.last_result.u.map.entries, calls.last_result.u.map.count, "value");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->kind, VALUE_ENTITY_REF_LIST);
    ASSERT_EQ(v->u.refs.count, 1u);
    EXPECT_EQ(static_cast<const EntityRef *>(v->u.refs.items)[0].handle, scene.line);
}

// Unlike the input form that starts in picking mode, this form opens as a window, hides while its
// point field picks, and comes back afterwards in each of the three ways to end a pick.
TEST_F(FormsFixture, PointFieldPicksFromItsButtonAndComesBack)
{
    PickScene scene;
    target = scene.d;
    MapBuilder at;
    at.text("id", "at").text("type", "point").text("title", "Base");
    std::vector<Value> fields = {at.value()};
    MapBuilder m;
    m.add("fields", array_of(fields));
    FormInstance *f = nullptr;
    ASSERT_EQ(show(m.value(), &f), KV_OK);
    ASSERT_EQ(f->pick_state, 0);
    int32_t box[4];
    form_window_draw(scene.ui.app, f);
    ASSERT_TRUE(form_window_rect(0, box));
    // The right 32 pixels start picking; Esc returns with the value unchanged.
    form_window_click(scene.ui.app, f, box[0] + box[2] - 10, box[1] + 5, true);
    // The window gives way to the drawing. Esc now ends the pick only, so no status reaches the
    // module.
    EXPECT_EQ(f->pick_state, 1);
    form_window_key(scene.ui.app, f, SDLK_ESCAPE, 0);
    EXPECT_EQ(f->pick_state, 0);
    EXPECT_EQ(f->slots[0].value.kind, VALUE_NULL);
    EXPECT_TRUE(calls.statuses.empty());
    // Typed coordinates and Enter fill the field; the form shows again.
    form_window_draw(scene.ui.app, f);
    form_window_click(scene.ui.app, f, box[0] + box[2] - 10, box[1] + 5, true);
    ASSERT_EQ(f->pick_state, 1);
    // While picking, typed text is taken as coordinates, here x = 3 and y = 4.
    form_window_text(scene.ui.app, f, "3,4");
    form_window_key(scene.ui.app, f, SDLK_RETURN, 0);
    EXPECT_EQ(f->pick_state, 0);
    ASSERT_EQ(f->slots[0].value.kind, VALUE_POINT);
    EXPECT_DOUBLE_EQ(f->slots[0].value.u.numbers[0], 3);
    EXPECT_DOUBLE_EQ(f->slots[0].value.u.numbers[1], 4);
    // A press in the drawing takes the point under the cursor.
    form_window_draw(scene.ui.app, f);
    form_window_click(scene.ui.app, f, box[0] + box[2] - 10, box[1] + 5, true);
    // Window pixel (500, 306) stands for x = 500 / 5 = 100 and y = (556 - 306) / 5 = 50.
    form_window_click(scene.ui.app, f, 500, 306, true);
    EXPECT_EQ(f->pick_state, 0);
    EXPECT_NEAR(f->slots[0].value.u.numbers[0], 100, 1e-9);
    EXPECT_NEAR(f->slots[0].value.u.numbers[1], 50, 1e-9);
    EXPECT_TRUE(calls.statuses.empty());
}

}  // namespace

namespace {

Value int_value(int64_t n)
{
    Value v{};
    value_set_int(&v, n);
    return v;
}

// A grid of a number column, a text column and a read-only text column, rows 10 b x, 9 B y, 100 a z.
struct GridDefinition {
    // All builders and vectors are members because the final map only points into them: form to
    // fields, fields to field, field to columns and rows, rows to cells. The object must stay
    // alive and in place while a form is made from it.
    MapBuilder number, name, id, field, form;
    std::vector<Value> columns, rows, fields;
    std::vector<std::vector<Value>> cells;
    explicit GridDefinition(double height = 220)
    {
        number.text("title", "N").text("type", "number");
        name.text("title", "Name");
        id.text("title", "Id").boolean("readonly", true);
        columns = {number.value(), name.value(), id.value()};
        cells = {{int_value(10), string_value("b"), string_value("x")},
                 {int_value(9), string_value("B"), string_value("y")},
                 {int_value(100), string_value("a"), string_value("z")}};
        // The cells are complete before their rows are lent, since changing cells later would
        // leave the rows pointing to old storage.
        for (auto &row : cells) rows.push_back(array_of(row));
        field.text("id", "g").text("type", "stringgrid").add("columns", array_of(columns)).add("value", array_of(rows));
        field.boolean("allow_insert", true).boolean("allow_delete", true).number("height", height);
        fields = {field.value()};
        form.add("fields", array_of(fields)).boolean("notify_changes", true);
    }
};

// Joins one column's cells as displayed, top to bottom, so "10,9,100" shows content and row order
// in one comparison.
std::string column_texts(const FormFieldSlot *s, int32_t column)
{
    std::string out;
    char cell[64];
    for (int32_t r = 0; r < form_grid_rows(s); ++r) {
        form_grid_cell_text(s, r, column, cell, sizeof cell);
        if (r) out += ',';
        out += cell;
    }
    return out;
}

// A paste is all or nothing: size, read-only columns and number texts are checked before any cell
// changes, so a refusal leaves the grid as it was.
TEST_F(FormsFixture, StringGridPastesAndRefusesOutsideItsBounds)
{
    GridDefinition g;
    FormInstance *f = nullptr;
    ASSERT_EQ(show(g.form.value(), &f), KV_OK);
    FormFieldSlot *s = &f->slots[0];
    struct Case {
        const char *text;
        int32_t row, column;
        int32_t status;
        const char *message, *numbers, *names;
    };
    // The cases share one form, so the last one expects what the fourth stored. Three lines from
    // row 2 do not fit three rows, and the line break at the end of the fourth text adds no row.
    // The tab after "e" makes a second, empty cell that would land in the read-only column. Pasted
    // numbers are reals and show as "7.000000", unlike the integers given at first.
    const Case cases[] = {
        {"1\tq\n2\tr\n3\ts", 2, 0, KV_E_INVALID_ARGUMENT, "Paste exceeds grid bounds", "10,9,100", "b,B,a"},
        {"5\tp\tw", 0, 0, KV_E_INVALID_ARGUMENT, "Column is read-only", "10,9,100", "b,B,a"},
        {"x", 0, 0, KV_E_INVALID_ARGUMENT, "Invalid number", "10,9,100", "b,B,a"},
        {"7\tk\r\n8\tm\n", 1, 0, KV_OK, "", "10,7.000000,8.000000", "b,k,m"},
        {"e\t", 0, 1, KV_E_INVALID_ARGUMENT, "Column is read-only", "10,7.000000,8.000000", "b,k,m"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(form_grid_paste(f, 0, c.row, c.column, c.text), c.status) << c.text;
        EXPECT_STREQ(s->message, c.message) << c.text;
        EXPECT_EQ(column_texts(s, 0), c.numbers) << c.text;
        EXPECT_EQ(column_texts(s, 1), c.names) << c.text;
    }
    // In Portuguese the refusal is the form's language.
    form_cancel(f);
    module_pump();
    GridDefinition pt;
    pt.form.text("language", "pt");
    ASSERT_EQ(show(pt.form.value(), &f), KV_OK);
    EXPECT_EQ(form_grid_paste(f, 0, 0, 2, "w"), KV_E_INVALID_ARGUMENT);
    EXPECT_STREQ(f->slots[0].message, "A coluna é somente leitura");
}

// Drives the grid only through window input. The header is 24 pixels high, the row numbers take 36
// pixels at the left and the first column is 130 wide; the click positions are made of these.
TEST_F(FormsFixture, StringGridSortsResizesInsertsAndCopiesFromTheWindow)
{
    UiFixture ui;
    GridDefinition g;
    FormInstance *f = nullptr;
    ASSERT_EQ(show(g.form.value(), &f), KV_OK);
    FormFieldSlot *s = &f->slots[0];
    form_window_draw(ui.app, f);
    int32_t box[4];
    ASSERT_TRUE(form_window_rect(0, box));
    EXPECT_TRUE(ui.row_has_ink(box[1] + 24 + 12, box[0] + 2, box[0] + 30, 0));  // row numbers
    auto press = [&](int32_t x, int32_t y, int32_t clicks) {
        // form_window_click has no argument for the number of clicks and reads it from the
        // interface state, so it is set before the press.
        ui.app->ui.last_clicks = clicks;
        form_window_click(ui.app, f, x, y, true);
        form_window_click(ui.app, f, x, y, false);
    };
    // A double click on a header sorts by that column: numbers by value, texts byte by byte.
    press(box[0] + 36 + 20, box[1] + 8, 2);
    // Sorting as text would have given 10, 100, 9. In the name column "B" comes before "a" because
    // its byte is smaller, and whole rows move: the numbers follow their names to 9, 100, 10.
    EXPECT_EQ(column_texts(s, 0), "9,10,100");
    press(box[0] + 36 + 130 + 20, box[1] + 8, 2);
    EXPECT_EQ(column_texts(s, 1), "B,a,b");
    EXPECT_EQ(column_texts(s, 0), "9,100,10");

    // A border dragged 500 pixels to the right stops at 600.
    int32_t border = box[0] + 36 + 130;
    ui.app->ui.last_clicks = 1;
    // One pixel beside the border still grabs it. The new width would be 130 + 500 = 630.
    form_window_click(ui.app, f, border + 1, box[1] + 8, true);
    form_window_motion(ui.app, f, border + 501, box[1] + 8);
    form_window_click(ui.app, f, border + 501, box[1] + 8, false);
    EXPECT_EQ(s->column_widths[0], 600);
    // The width is set back because the cell clicks below count on 130 pixels.
    s->column_widths[0] = 130;

    // A click on the first cell, Shift+Down extends the selection; the copy is the rows' texts.
    form_window_draw(ui.app, f);
    press(box[0] + 36 + 20, box[1] + 24 + 10, 1);
    EXPECT_EQ(f->focused, 0);
    EXPECT_EQ(s->grid_row, 0);
    // Shift moves the current row and leaves the anchor, so the selection spans rows 0 to 1.
    form_window_key(ui.app, f, SDLK_DOWN, KMOD_LSHIFT);
    EXPECT_EQ(s->grid_row, 1);
    EXPECT_EQ(s->anchor_row, 0);
    char *copied = form_grid_copy_text(s);
    ASSERT_NE(copied, nullptr);
    // One column of two rows gives one text per line, without a line feed at the end. The caller
    // frees the copy.
    EXPECT_STREQ(copied, "9\n100");
    std::free(copied);

    // Insert adds a row with a change event, and does nothing at 1024 rows.
    size_t events = calls.events.size();
    form_window_key(ui.app, f, SDLK_INSERT, 0);
    module_pump();
    // The grid had three rows. The event shows that the module learns of an inserted row as of any
    // other edit.
    EXPECT_EQ(form_grid_rows(s), 4);
    EXPECT_GT(calls.events.size(), events);
    // Fills the grid to its limit, so that one more row would exceed the 1024 allowed.
    std::vector<std::vector<Value>> many(1024, std::vector<Value>{int_value(1), string_value("a"), string_value("b")});
    std::vector<Value> rows;
    for (auto &row : many) rows.push_back(array_of(row));
    Value big = array_of(rows);
    ASSERT_EQ(form_set_field_value(f, 0, &big, false), KV_OK);
    form_window_key(ui.app, f, SDLK_INSERT, 0);
    EXPECT_EQ(form_grid_rows(s), 1024);

    // A letter typed on a number cell replaces its text; Enter refuses it and keeps editing.
    form_window_key(ui.app, f, SDLK_HOME, 0);
    form_window_text(ui.app, f, "x");
    EXPECT_STREQ(form_window_edit_buffer(), "x");
    // The refused text stays in the editor, so the first Esc has an edit to drop and only the
    // second reaches the form.
    form_window_key(ui.app, f, SDLK_RETURN, 0);
    EXPECT_STREQ(s->message, "Invalid number");
    EXPECT_STREQ(form_window_edit_buffer(), "x");
    form_window_key(ui.app, f, SDLK_ESCAPE, 0);
    EXPECT_TRUE(calls.statuses.empty());  // Esc left the cell, not the form
    form_window_key(ui.app, f, SDLK_ESCAPE, 0);
    EXPECT_EQ(calls.statuses.back(), KV_CANCELLED);
}

}  // namespace

namespace {

// Checks the window's arithmetic: fewer fields than the height allows make it shrink, too many
// make rows shrink to their least height, and a box without a title gets one from its severity.
TEST_F(FormsFixture, FormGeometryTitlesAndAnswerButtons)
{
    // Five short fields in a form 580 high: only as tall as the rows, header and footer.
    {
        UiFixture ui;
        std::vector<MapBuilder> defs(5);
        std::vector<Value> fields;
        for (int i = 0; i < 5; ++i) {
            char id[8];
            std::snprintf(id, sizeof id, "f%d", i);
            // The builder copies the id, so the local buffer may be reused by the next turn.
            defs[i].text("id", id);
            fields.push_back(defs[i].value());
        }
        MapBuilder m;
        m.add("fields", array_of(fields)).number("height", 580);
        FormInstance *f = nullptr;
        ASSERT_EQ(show(m.value(), &f), KV_OK);
        form_window_draw(ui.app, f);
        int32_t win[4];
        ASSERT_TRUE(form_window_rect(-1, win));
        // Five rows of 56, the header of 42 and the footer of 46 make 368, less than the 580 asked
        // for.
        EXPECT_EQ(win[3], 5 * 56 + 42 + 46);
        form_cancel(f);
        module_pump();
    }
    // Too tall for a window 300 high: the grid row shrinks to 100, the list row to 72, the text
    // row keeps its 50.
    {
        UiFixture ui(900, 300);
        // The grid and the list both ask for 400 pixels in an interface only 300 high, so both
        // must give way.
        GridDefinition g(400);
        MapBuilder list, text;
        Value options_items[2] = {string_value("a"), string_value("b")};
        Value options{};
        options.kind = VALUE_ARRAY;
        options.u.array.items = options_items;
        options.u.array.count = 2;
        list.text("id", "l").text("type", "list").number("height", 400).number("row", 1).add("options", options);
        text.text("id", "t").number("height", 50).number("row", 2);
        g.fields = {g.field.value(), list.value(), text.value()};
        MapBuilder m;
        m.add("fields", array_of(g.fields));
        FormInstance *f = nullptr;
        ASSERT_EQ(show(m.value(), &f), KV_OK);
        form_window_draw(ui.app, f);
        int32_t boxes[3][4];
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(form_window_rect(i, boxes[i]));
        // Each box is its row less 26 pixels for the field's title: 100, 72 and 50 leave 74, 46
        // and 24.
        EXPECT_EQ(boxes[0][3], 100 - 26);
        EXPECT_EQ(boxes[1][3], 72 - 26);
        EXPECT_EQ(boxes[2][3], 50 - 26);
        form_cancel(f);
        module_pump();
    }
    // Titles of untitled boxes by severity, kind and language.
    struct Title {
        const char *kind, *severity, *language, *title;
    };
    // A severity decides the title when there is one. Without it a message is named as
    // information, and a confirm box carries the program's name.
    const Title titles[] = {{"message", "error", "en", "Error"},    {"message", "error", "pt", "Erro"},
                            {"message", "", "pt", "Informação"},      {"message", "warning", "es", "Aviso"},
                            {"confirm", "", "en", "MIRELKAN"}};
    for (const Title &t : titles) {
        MapBuilder m;
        m.text("kind", t.kind).text("language", t.language).text("text", "Something happened");
        if (t.severity[0]) m.text("severity", t.severity);
        FormInstance *f = nullptr;
        ASSERT_EQ(show(m.value(), &f), KV_OK);
        char title[64];
        form_window_title(f, title, sizeof title);
        EXPECT_STREQ(title, t.title) << t.kind << " " << t.severity << " " << t.language;
        form_cancel(f);
        module_pump();
    }
    // A confirm box with "ok_cancel": OK answers true where Yes/No would stand No.
    UiFixture ui;
    MapBuilder confirm;
    confirm.text("kind", "confirm").text("text", "Go on?").text("buttons", "ok_cancel");
    FormInstance *f = nullptr;
    ASSERT_EQ(show(confirm.value(), &f), KV_OK);
    form_window_draw(ui.app, f);
    int32_t win[4];
    ASSERT_TRUE(form_window_rect(-1, win));
    int32_t row = win[1] + win[3] - 24, right = win[0] + win[2];
    // The pixel at right - 330 lies beside the buttons and gives the background colour; a row has
    // ink where it differs from that.
    EXPECT_FALSE(ui.row_has_ink(row, right - 320, right - 232, ui.pixel(right - 330, row)));  // no Yes
    EXPECT_TRUE(ui.row_has_ink(row, right - 214, right - 126, ui.pixel(right - 330, row)));   // OK
    form_window_click(ui.app, f, win[0] + win[2] - 170, win[1] + win[3] - 24, true);
    EXPECT_EQ(calls.statuses.back(), KV_OK);
    EXPECT_EQ(calls.last_result.u.boolean, 1u);
}

// Runs the same fields with and without wheel scrolling; all three lend one option array, which
// the forms only read.
TEST_F(FormsFixture, RadioDropDownAndWheel)
{
    UiFixture ui;
    Value options_items[3] = {string_value("red"), string_value("green"), string_value("blue")};
    Value options{};
    options.kind = VALUE_ARRAY;
    options.u.array.items = options_items;
    options.u.array.count = 3;
    MapBuilder radio, drop, list;
    radio.text("id", "r").text("type", "choice").text("presentation", "radio").add("options", options);
    drop.text("id", "d").text("type", "choice").add("options", options);
    // The low height shows fewer than the three options, or the wheel would have nothing to
    // scroll.
    list.text("id", "l").text("type", "list").add("options", options).number("height", 72);
    std::vector<Value> fields = {radio.value(), drop.value(), list.value()};
    for (bool wheel : {true, false}) {
        MapBuilder m;
        m.add("fields", array_of(fields)).boolean("wheel_scroll", wheel);
        FormInstance *f = nullptr;
        ASSERT_EQ(show(m.value(), &f), KV_OK);
        form_window_draw(ui.app, f);
        int32_t r[4], d[4], l[4];
        ASSERT_TRUE(form_window_rect(0, r));
        ASSERT_TRUE(form_window_rect(1, d));
        ASSERT_TRUE(form_window_rect(2, l));
        // The third disc, then Left steps back to the second.
        form_window_click(ui.app, f, r[0] + 2 * (r[2] / 3) + 5, r[1] + 10, true);
        // The discs share the box width in three equal parts, so the third begins at two thirds.
        EXPECT_EQ(std::string(f->slots[0].value.u.string.data, f->slots[0].value.u.string.length), "blue");
        // An arrow key both moves and chooses: the value changes without a click.
        form_window_key(ui.app, f, SDLK_LEFT, 0);
        EXPECT_EQ(std::string(f->slots[0].value.u.string.data, f->slots[0].value.u.string.length), "green");
        // The "v" button opens the list under the box; its second row chooses "green".
        form_window_click(ui.app, f, d[0] + d[2] - 10, d[1] + 5, true);
        form_window_draw(ui.app, f);
        // The list's rows are 24 pixels high and begin under the box, so 24 + 10 falls into the
        // second. The frame before is needed because it lays out the opened list.
        form_window_click(ui.app, f, d[0] + 20, d[1] + d[3] + 24 + 10, true);
        ASSERT_EQ(f->slots[1].value.kind, VALUE_STRING);
        EXPECT_EQ(std::string(f->slots[1].value.u.string.data, f->slots[1].value.u.string.length), "green");
        // The wheel over the list scrolls it one option a notch, unless the form says no.
        form_window_draw(ui.app, f);
        // The wheel counts as handled even when the form has scrolling switched off; only the
        // position tells the two apart.
        EXPECT_TRUE(form_window_wheel(ui.app, f, l[0] + 10, l[1] + 10, -1));
        EXPECT_EQ(f->slots[2].scroll, wheel ? 1 : 0);
        form_cancel(f);
        module_pump();
    }
}

}  // namespace

namespace {

// Labels, banners and cells of Portuguese forms are cut between characters, never inside one.
TEST(FormTextFit, CutsPortugueseTextBetweenCharacters)
{
    // With 239 letters in front, "ç" takes bytes 240 and 241.
    std::string banner(239, 'a');
    banner += "ção";  // the 240-byte limit of a banner falls inside "ç"
    struct Case {
        const char *text;
        size_t size;
        int32_t chars;
        const char *expected;
    };
    // size counts bytes with the closing zero, chars counts characters, and the stricter one
    // decides. "Informaç" is 8 characters in 9 bytes. With size 3 there is room for two bytes: "N"
    // takes one, and "ã" would need two more. The banner gets room for 240 bytes, so its "ç" is
    // dropped and 239 letters remain.
    const Case cases[] = {
        {"Informação", 64, 8, "Informaç"},
        {"Informação", 64, 9, "Informaçã"},
        {"Não", 64, 2, "Nã"},
        {"Não", 3, 64, "N"},  // "ã" needs two bytes and only one is left
        {"ação", 64, 0, ""},
        {banner.c_str(), 241, INT32_MAX, nullptr},
    };
    for (const Case &c : cases) {
        char out[256];
        form_text_fit(out, c.size, c.text, c.chars);
        if (c.expected) {
            EXPECT_STREQ(out, c.expected) << c.text << " " << c.chars;
        } else {
            EXPECT_EQ(std::string(out), std::string(239, 'a'));
        }
        // Whatever is left ends on a whole character.
        size_t n = std::strlen(out), lead = n;
        while (lead > 0 && (uint8_t(out[lead - 1]) & 0xC0) == 0x80) --lead;
        // lead now stands just after the first byte of the last character, as continuation bytes
        // match 10xxxxxx. That first byte tells the length of the character, and as many bytes
        // must really be there: for "ã" it is 0xC3, which means two.
        if (lead > 0 && (uint8_t(out[lead - 1]) & 0x80)) {
            uint8_t b = uint8_t(out[lead - 1]);
            size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            EXPECT_EQ(n - (lead - 1), need) << c.text;
        }
    }
    // Grid cells in a short buffer.
    Value cell = string_value("ação");
    // Two bytes and the closing zero: "a" fits, and "ç" would need a third.
    char out[3];
    value_format_cell(&cell, 6, out, sizeof out);
    EXPECT_STREQ(out, "a");
}

// An option title longer than a label holds is cut before the character that does not fit.
TEST_F(FormsFixture, OptionLabelsAreCutBetweenCharacters)
{
    std::string title = std::string(126, 'a') + "ção";  // byte 127 falls inside "ç"
    MapBuilder option;
    option.text("value", "v").text("title", title.c_str());
    std::vector<Value> options = {option.value()};
    MapBuilder choice;
    choice.text("id", "c").text("type", "choice").add("options", array_of(options));
    std::vector<Value> fields = {choice.value()};
    MapBuilder m;
    m.add("fields", array_of(fields));
    FormInstance *f = nullptr;
    ASSERT_EQ(show(m.value(), &f), KV_OK);
    Value v{};
    // The label holds 127 bytes and the closing zero. After 126 letters one byte is left, too
    // little for "ç".
    char label[128];
    ASSERT_TRUE(form_list_option(&v, f, &f->slots[0], 0, label));
    // form_list_option hands out the option's value as well; the caller frees it.
    value_free(&v);
    EXPECT_EQ(std::string(label), std::string(126, 'a'));
}

}  // namespace

namespace {

// A "file" form opens the file dialog instead of its window; the dialog lists what the field's
// extensions allow and answers the form; closing it cancels the form.
TEST_F(FormsFixture, FileFormsAnswerThroughTheFileDialog)
{
    UiFixture ui;
    target = &ui.app->active_document;
    // The hooks connect the shared file dialog to the form, so they must be in place before the
    // first frame opens it.
    form_window_install_hooks();
    for (const char *name : {"notes.txt", "plan.dxf"}) {
        FILE *f = std::fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("x", f);
        std::fclose(f);
    }
    // The extension is given in upper case and must still match "notes.txt".
    Value extension_items[1] = {string_value(".TXT")};
    Value extensions{};
    extensions.kind = VALUE_ARRAY;
    extensions.u.array.items = extension_items;
    extensions.u.array.count = 1;
    MapBuilder m;
    m.text("kind", "file").add("extensions", extensions);
    FormInstance *f = nullptr;
    ASSERT_EQ(show(m.value(), &f), KV_OK);
    // Drawing a file form opens the dialog; there is no separate call for it.
    form_window_draw(ui.app, f);
    ASSERT_TRUE(ui.app->ui.file_dialog_open);
    FileDialogState *fd = &ui.app->ui.file_dialog;
    // Marks the dialog as answering a form field rather than one of the program's own commands.
    EXPECT_TRUE(fd->module_field);
    std::snprintf(fd->folder_path, sizeof fd->folder_path, "%s", dir.c_str());
    // The dialog does not notice that its folder was replaced from outside, so the list is read
    // again.
    filedlg_refresh(ui.app);
    std::vector<std::string> files;
    for (int32_t i = 0; i < fd->entry_count; ++i)
        if (!fd->entries[i].is_folder) files.push_back(fd->entries[i].name);
    EXPECT_EQ(files, std::vector<std::string>{"notes.txt"});
    // A missing file keeps the dialog with the field's message; an existing one answers.
    std::snprintf(fd->name, sizeof fd->name, "missing.txt");
    // Accepting goes through the field's own checks, so the refusal shows up in the dialog's
    // message and the dialog stays open.
    filedlg_accept(ui.app);
    EXPECT_TRUE(ui.app->ui.file_dialog_open);
    EXPECT_STREQ(fd->message, "Select an existing file");
    std::snprintf(fd->name, sizeof fd->name, "notes.txt");
    filedlg_accept(ui.app);
    EXPECT_FALSE(ui.app->ui.file_dialog_open);
    ASSERT_EQ(calls.statuses.size(), 1u);
    EXPECT_EQ(calls.statuses.back(), KV_OK);
    const Value *v = value_map_find(calls.last_result.u.map.entries, calls.last_result.u.map.count, "value");
    ASSERT_NE(v, nullptr);
    // The answer is the full path, put together from the dialog's folder and the name.
    EXPECT_EQ(std::string(v->u.string.data, v->u.string.length), dir + "/notes.txt");

    // Closing the dialog cancels a folder form.
    MapBuilder folder;
    folder.text("kind", "folder");
    ASSERT_EQ(show(folder.value(), &f), KV_OK);
    form_window_draw(ui.app, f);
    ASSERT_TRUE(ui.app->ui.file_dialog_open);
    EXPECT_TRUE(fd->folder);
    // For the module, closing the dialog is the same as cancelling a form.
    file_dialog_close(ui.app);
    EXPECT_EQ(calls.statuses.back(), KV_CANCELLED);
    filedlg_release(ui.app);
}

}  // namespace

namespace {

// Lends the string's bytes without copying; the string must outlive the Value. The const is cast
// away only because the struct has one pointer type for all uses.
Value bytes_of(const std::string &data)
{
    Value v{};
    v.kind = VALUE_BYTES;
    v.u.string.data = const_cast<char *>(data.data());
    v.u.string.length = data.size();
    return v;
}

template <typename T>
void put(std::string &out, const T &value)
{
    // Appends the value as it lies in memory, so T must be a plain number type and the byte order
    // is the machine's.
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// A point is six doubles, the position and then the displacement at full phase, 48 bytes in all.
std::string point_bytes(std::initializer_list<std::array<double, 6>> points)
{
    std::string out;
    for (const auto &p : points)
        for (double d : p) put(out, d);
    return out;
}

// A primitive is five 4-byte numbers, 20 bytes: up to four point indices and a colour. The tests
// put 0xFFFFFFFF in c for a segment and repeat c in d for a face of three points.
std::string primitive_bytes(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int32_t colour)
{
    std::string out;
    put(out, a);
    put(out, b);
    put(out, c);
    put(out, d);
    put(out, colour);
    return out;
}

TEST_F(FormsFixture, AnimationDescriptionsAreCheckedAndLeaveTheDrawingAsItWas)
{
    UiFixture ui;
    Document *d = &ui.app->active_document;
    target = d;
    EntityRecord l = entity_init(ENTITY_LINE, 0);
    l.p1 = Vec3{1, 0, 0};
    entity_list_append(&d->drawing.entities, l);
    MapBuilder form;
    form.text("kind", "message").text("text", "Running");
    FormInstance *f = nullptr;
    // The form starts as a plain message; setting the field "$animation" turns it into an
    // animation.
    ASSERT_EQ(show(form.value(), &f), KV_OK);
    std::string points = point_bytes({{0, 0, 0, 10, 0, 0}, {1, 0, 0, 10, 5, 0}, {1, 1, 0, 0, 0, 0}});
    std::string segment = primitive_bytes(0, 1, 0xFFFFFFFFu, 0, 3), face = primitive_bytes(0, 1, 2, 2, 5);
    // One byte short of a whole point.
    std::string short_points = points.substr(0, 47);
    std::string huge(24000000, '\0');  // 500,000 points: past the 16 MiB a value may hold
    struct Case {
        const char *what;
        const std::string *points, *primitives;
        double period;  // 0: a string period
        bool shaded;
        int32_t status;
    };
    const Case cases[] = {
        {"a period of 50 ms", &points, &segment, 50, false, KV_E_INVALID_ARGUMENT},
        {"points of 47 bytes", &short_points, &segment, 2400, false, KV_E_INVALID_ARGUMENT},
        {"points past the value limit", &huge, &segment, 2400, false, KV_E_INVALID_ARGUMENT},
        {"a face without shaded", &points, &face, 2400, false, KV_E_INVALID_ARGUMENT},
        {"a face, shaded", &points, &face, 1000, true, KV_OK},
        {"a string period", &points, &segment, 0, false, KV_OK},
    };
    for (const Case &c : cases) {
        MapBuilder m;
        m.text("kind", "animation").add("points", bytes_of(*c.points)).add("primitives", bytes_of(*c.primitives));
        if (c.period > 0) m.number("period_ms", c.period);
        else m.text("period_ms", "fast");
        if (c.shaded) m.boolean("shaded", true);
        Value map = m.value();
        char kind_before[24];
        // The kind is copied because the call may change it. After a refusal the form must be what
        // it was before, a message at first.
        std::snprintf(kind_before, sizeof kind_before, "%s", f->kind);
        EXPECT_EQ(host().ui->form_set_field(f->form_id, "$animation", 10, &map), c.status) << c.what;
        if (c.status != KV_OK) EXPECT_STREQ(f->kind, kind_before) << c.what;
        else EXPECT_STREQ(f->kind, "animation") << c.what;
    }
    // A string period plays at 2400 ms: the far end of the cycle at 1200 ms.
    f->animation_start = 0;
    // The start of 0 counts as not started: the first call takes 5000 as the beginning and gives
    // phase 0. Then 6200 is 1200 ms later, half of the 2400 ms cycle, and the phase is 1.
    EXPECT_DOUBLE_EQ(form_animation_phase(f, 5000), 0);
    EXPECT_DOUBLE_EQ(form_animation_phase(f, 6200), 1);

    // Phase 0 shows the positions, phase 1 the positions plus the displacements; the drawing,
    // its layers, undo history, change stamp and view mode come back as they were.
    uint64_t layers = d->drawing.layer_count, entities = d->drawing.entities.count, stamp = d->drawing.change_stamp;
    // Taken before the first frame together with the counts, to be compared after each restore.
    const EntityChunks items = d->drawing.entities.items;  // the chunk table, compared below
    int32_t view_mode = d->view_mode;
    int32_t undo_steps = d->undo.undo_count, redo_steps = d->undo.redo_count;
    for (double phase : {0.0, 1.0}) {
        f->animation_factor = phase;
        AnimationFrameSave save;
        // Puts a view with the animated entities in place of the drawing and keeps in save what is
        // needed to undo that. Each successful build needs its restore before the document is used
        // again.
        ASSERT_TRUE(animation_view_build(d, f, &save));
        ASSERT_EQ(d->drawing.entities.count, entities + 1);
        ASSERT_EQ(d->drawing.layer_count, layers + 1);
        EXPECT_STREQ(d->drawing.layers[layers].name, "$ANIMATION_VIEW");
        // The animated line comes after the drawing's own records, so its index is the old count.
        const EntityRecord &a = d->drawing.entities.items[entities];
        EXPECT_EQ(a.type, ENTITY_LINE);
        // The first point moves from x = 0 by 10 times the phase. The second goes from (1, 0) to
        // (1 + 10, 5) = (11, 5) at phase 1.
        EXPECT_DOUBLE_EQ(a.p0.x, 10 * phase);
        EXPECT_DOUBLE_EQ(a.p1.x, 1 + 10 * phase);
        EXPECT_DOUBLE_EQ(a.p1.y, 5 * phase);
        animation_frame_restore(d, &save);
        EXPECT_EQ(d->drawing.entities.items, items);
        EXPECT_EQ(d->drawing.entities.count, entities);
        EXPECT_EQ(d->drawing.layer_count, layers);
        EXPECT_EQ(d->drawing.change_stamp, stamp);
        EXPECT_EQ(d->view_mode, view_mode);
        EXPECT_EQ(d->undo.undo_count, undo_steps);
        EXPECT_EQ(d->undo.redo_count, redo_steps);
        for (uint64_t i = 0; i < d->drawing.layer_count; ++i) EXPECT_STRNE(d->drawing.layers[i].name, "$ANIMATION_VIEW");
    }

    // isolate_results: during the frame only the supports of the analysis view and no module
    // overlay; both come back afterwards.
    ApiEntity mark;
    host().entity->entity_record_init(API_ENTITY_LINE, sizeof mark, &mark);
    mark.data.line.end[0] = 1;
    ASSERT_EQ(host().document->document_set_overlay(doc_id(), &mark, 1), KV_OK);
    int mask = 0, load_case = 0;
    // The bits 32, 4 and 1 add up to the 37 expected after the frame; during it only 32 is left.
    ASSERT_EQ(host().document->document_set_display_options(doc_id(), 32 | 4 | 1, INT_MIN, &mask, &load_case), KV_OK);
    MapBuilder isolated;
    isolated.text("kind", "animation").add("points", bytes_of(points)).add("primitives", bytes_of(segment));
    isolated.boolean("isolate_results", true);
    Value isolated_map = isolated.value();
    ASSERT_EQ(host().ui->form_set_field(f->form_id, "$animation", 10, &isolated_map), KV_OK);
    AnimationFrameSave save;
    ASSERT_TRUE(animation_view_build(d, f, &save));
    int32_t shown_mask = 0;
    ASSERT_TRUE(document_display_options(&d->drawing, &shown_mask, nullptr));
    EXPECT_EQ(shown_mask, 32);
    // The overlay is only hidden for the frame, not deleted; after the restore it is there again.
    EXPECT_EQ(document_overlay_current(d), nullptr);
    animation_frame_restore(d, &save);
    ASSERT_TRUE(document_display_options(&d->drawing, &shown_mask, nullptr));
    EXPECT_EQ(shown_mask, 37);
    EXPECT_NE(document_overlay_current(d), nullptr);
    // The animation keeps buffers between frames, which are given back when no more frames follow.
    animation_buffers_release();
    // Esc ends the animation.
    form_window_key(ui.app, f, SDLK_ESCAPE, 0);
    EXPECT_EQ(calls.statuses.back(), KV_CANCELLED);
}

// A section whose axis change is -2 times its axis flips its ring once the phase passes 0.5.
TEST(AnimationSections, RingFlipsPastHalfAPhase)
{
    Document *doc = new Document;
    document_init(doc);
    // A ring of three points around the x axis through the origin, their own displacement large.
    std::string points = point_bytes({{0, 0, 1, 9, 9, 9}, {0, 1, 0, 9, 9, 9}, {0, -1, 0, 9, 9, 9}});
    std::string lines = primitive_bytes(0, 1, 0xFFFFFFFFu, 0, 1);
    std::string section;
    // A section record starts with the first point of its ring and the number of points, followed
    // by 13 doubles.
    put(section, uint32_t(0));
    put(section, uint32_t(3));
    // The axis is (1, 0, 0) and its change (-2, 0, 0), so at a given phase its x is 1 - 2 x phase:
    // 0.5 at phase 0.25, but -0.5 at 0.75. With the axis turned round, the ring point (0, 0, 1)
    // lands at z = -1.
    for (double v : {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, -2.0, 0.0, 0.0, 0.0}) put(section, v);
    MapBuilder m;
    m.text("kind", "animation").add("points", bytes_of(points)).add("primitives", bytes_of(lines));
    m.add("sections", bytes_of(section));
    // A zeroed form with only the parts the view reads, the definition and the factor. It never
    // went through form_show, so it is freed directly and not cancelled.
    FormInstance *f = static_cast<FormInstance *>(std::calloc(1, sizeof(FormInstance)));
    f->definition = m.value();  // lent: the builder owns it
    struct Case {
        double phase, z;  // the first ring point's z
    };
    for (const Case &c : {Case{0.25, 1}, Case{0.75, -1}}) {
        f->animation_factor = c.phase;
        AnimationFrameSave save;
        ASSERT_TRUE(animation_view_build(doc, f, &save));
        const EntityRecord &a = doc->drawing.entities.items[doc->drawing.entities.count - 1];
        // x stays 0 at either phase, so the section places the point and its own displacement of 9
        // is not applied.
        EXPECT_NEAR(a.p0.x, 0, 1e-12) << c.phase;
        EXPECT_NEAR(a.p0.z, c.z, 1e-12) << c.phase;
        animation_frame_restore(doc, &save);
    }
    animation_buffers_release();
    std::free(f);
    document_free(doc);
    delete doc;
}

// The frames keep their view while the drawing stays the same, and see every change made to it
// between two frames: in a full chunk of records, in the last one, and a record added.
TEST(AnimationSections, FramesSeeTheDrawingChangeBetweenThem)
{
    Document *doc = new Document;
    document_init(doc);
    // 300 records reach past one chunk, so index 10 lies in a full chunk and index 290 in the
    // last, partly filled one.
    for (int i = 0; i < 300; ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p1 = Vec3{double(i), 1, 0};
        entity_list_append(&doc->drawing.entities, e);
    }
    std::string points = point_bytes({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}});
    std::string lines = primitive_bytes(0, 1, 0xFFFFFFFFu, 0, 2);
    MapBuilder m;
    m.text("kind", "animation").add("points", bytes_of(points)).add("primitives", bytes_of(lines));
    FormInstance *f = static_cast<FormInstance *>(std::calloc(1, sizeof(FormInstance)));
    f->definition = m.value();  // lent: the builder owns it
    // One complete frame: build, check, restore. The check sees the view, while the edits between
    // two frames are made to the real drawing.
    auto frame = [&](double phase, std::function<void(const EntityList &)> check) {
        f->animation_factor = phase;
        AnimationFrameSave save;
        ASSERT_TRUE(animation_view_build(doc, f, &save));
        check(doc->drawing.entities);
        animation_frame_restore(doc, &save);
    };
    frame(0, [](const EntityList &v) { EXPECT_EQ(v.count, 301u); });
    doc->drawing.entities.items[290].colour = 6;  // the last chunk: the view is kept
    frame(0.25, [](const EntityList &v) {
        EXPECT_EQ(v.items[290].colour, 6);
        // Index 300 is the animated line behind the 300 records; at phase 0.25 its start has moved
        // by a quarter of 1.
        EXPECT_DOUBLE_EQ(v.items[300].p0.x, 0.25);
    });
    doc->drawing.entities.items[10].colour = 5;  // a full, shared chunk: made again
    frame(1, [](const EntityList &v) {
        ASSERT_EQ(v.count, 301u);
        EXPECT_EQ(v.items[10].colour, 5);
        EXPECT_EQ(v.items[290].colour, 6);
        EXPECT_DOUBLE_EQ(v.items[300].p0.x, 1);
    });
    EntityRecord added = entity_init(ENTITY_CIRCLE, 0);
    entity_list_append(&doc->drawing.entities, added);
    // The added circle takes index 300, which pushes the animated line to 301 and the count to
    // 302.
    frame(0.5, [](const EntityList &v) {
        ASSERT_EQ(v.count, 302u);
        EXPECT_EQ(v.items[300].type, ENTITY_CIRCLE);
        EXPECT_DOUBLE_EQ(v.items[301].p0.x, 0.5);
    });
    // After the last restore the drawing has its 300 lines and the circle, with the edited colour
    // still in place.
    EXPECT_EQ(doc->drawing.entities.count, 301u);
    EXPECT_EQ(doc->drawing.entities.items[290].colour, 6);
    animation_buffers_release();
    std::free(f);
    document_free(doc);
    delete doc;
}

}  // namespace

namespace {

// Ctrl+C and the Copy button put a message's text, or the focused field's text, on the clipboard.
TEST_F(FormsFixture, CopyPutsTheFormOnTheClipboard)
{
    UiFixture ui;
    target = &ui.app->active_document;
    MapBuilder message;
    message.text("kind", "message").text("text", "Line 1\nLine 2");
    FormInstance *f = nullptr;
    ASSERT_EQ(show(message.value(), &f), KV_OK);
    form_window_draw(ui.app, f);
    // Empties the clipboard, so that text left from before cannot pass for the copy.
    SDL_SetClipboardText("");
    form_window_key(ui.app, f, 'c', KMOD_LCTRL);
    char *clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "Line 1\nLine 2");
    // SDL allocates the returned text and the caller frees it with SDL_free.
    SDL_free(clip);
    form_cancel(f);
    module_pump();

    MapBuilder shown;
    shown.text("id", "shown").text("type", "readonly").text("value", "ação 12");
    std::vector<Value> fields = {shown.value()};
    MapBuilder m;
    m.add("fields", array_of(fields)).number("width", 800);
    ASSERT_EQ(show(m.value(), &f), KV_OK);
    // The Copy button takes the text of the focused field, so the focus has to be on the field
    // before the click.
    form_window_key(ui.app, f, SDLK_TAB, 0);
    form_window_draw(ui.app, f);
    int32_t win[4];
    ASSERT_TRUE(form_window_rect(-1, win));
    form_window_click(ui.app, f, win[0] + 60, win[1] + win[3] - 24, true);
    clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "ação 12");
    SDL_free(clip);
}

}  // namespace

namespace {

// A multiline field of two visible lines: PageUp and Up move the caret by lines in its column and
// scroll it into view; Enter adds a line feed; a click puts the caret under the pointer and a
// drag selects.
TEST_F(FormsFixture, MultilineCaretMovesByLinesAndStaysInView)
{
    UiFixture ui;
    target = &ui.app->active_document;
    form_window_install_hooks();
    std::string text;
    // Builds "line0" to "line11", with line feeds between them but none at the end.
    for (int i = 0; i < 12; ++i) text += (i ? "\nline" : "line") + std::to_string(i);
    MapBuilder notes;
    // The height of 68 less the 26 of the title leaves room for two lines.
    notes.text("id", "notes").text("type", "multiline").text("value", text.c_str()).number("height", 68);
    std::vector<Value> fields = {notes.value()};
    MapBuilder m;
    m.add("fields", array_of(fields));
    FormInstance *f = nullptr;
    ASSERT_EQ(show(m.value(), &f), KV_OK);
    form_window_key(ui.app, f, SDLK_TAB, 0);
    form_window_draw(ui.app, f);
    FormFieldSlot *s = &f->slots[0];
    const TextFieldRegistry *tf = &ui.app->ui.text_fields;
    EXPECT_EQ(tf->caret, text.size());
    form_window_key(ui.app, f, SDLK_PAGEUP, 0);
    EXPECT_EQ(s->scroll, 2);  // line 3 is the last of the two in view
    // The caret keeps its column where it can: it came from column 6, but "line3" has only 5
    // characters, so it stops at the line's end.
    EXPECT_EQ(tf->caret, text.find("line3") + 5);
    form_window_key(ui.app, f, SDLK_UP, KMOD_LSHIFT);
    EXPECT_EQ(s->scroll, 2);
    EXPECT_EQ(tf->caret, text.find("line2") + 5);
    EXPECT_EQ(tf->anchor, text.find("line3") + 5);  // Shift keeps the anchor
    form_window_key(ui.app, f, SDLK_RETURN, 0);
    // The first 11 bytes are the two top lines, which the line feed typed further down must not
    // touch.
    EXPECT_EQ(std::string(form_window_edit_buffer()).substr(0, 11), "line0\nline1");
    EXPECT_TRUE(calls.statuses.empty());  // Enter in a multiline field does not submit
    form_window_draw(ui.app, f);
    int32_t box[4];
    ASSERT_TRUE(form_window_rect(0, box));
    form_window_click(ui.app, f, box[0] + 4 + 8 * 2, box[1] + 3 + 5, true);
    form_window_click(ui.app, f, box[0] + 4 + 8 * 2, box[1] + 3 + 5, false);
    // The caret is a byte offset into the whole text, so the start of the first visible line is
    // found by passing as many line feeds as lines are scrolled away.
    std::string edit = form_window_edit_buffer();
    size_t start = 0;
    for (int32_t line = 0; line < s->scroll; ++line) start = edit.find('\n', start) + 1;
    EXPECT_EQ(tf->caret, start + 2);
    // A drag from there selects up to the character under the pointer.
    form_window_click(ui.app, f, box[0] + 4 + 8 * 2, box[1] + 3 + 5, true);
    form_window_motion(ui.app, f, box[0] + 4 + 8 * 4, box[1] + 3 + 5);
    form_window_click(ui.app, f, box[0] + 4 + 8 * 4, box[1] + 3 + 5, false);
    // The press sets the anchor and the motion moves only the caret. Characters are 8 pixels wide,
    // so going from 2 to 4 widths selects two.
    EXPECT_EQ(tf->anchor, start + 2);
    EXPECT_EQ(tf->caret, start + 4);
}

}  // namespace

namespace {

// A report's text view: Ctrl+A and Ctrl+C copy it all; clicks choose lines (Shift extends) and
// Ctrl+C copies those; Ctrl+F finds, showing only the lines that hold the text; Esc leaves find
// mode before it cancels the form.
TEST_F(FormsFixture, TextViewFindsSelectsAndCopiesLines)
{
    UiFixture ui;
    target = &ui.app->active_document;
    form_window_install_hooks();
    MapBuilder report;
    report.text("kind", "report").text("text", "alpha\nbeta\ngamma\nalphabet");
    FormInstance *f = nullptr;
    ASSERT_EQ(show(report.value(), &f), KV_OK);
    form_window_draw(ui.app, f);
    int32_t win[4];
    ASSERT_TRUE(form_window_rect(-1, win));
    // The middle of the k-th drawn row: rows are 20 pixels high and start 42 + 34 below the
    // window's top. It counts rows on screen, not lines of the text, which matters once find hides
    // some.
    auto line_y = [&](int32_t k) { return win[1] + 42 + 34 + 20 * k + 10; };
    auto clipboard = [] {
        char *clip = SDL_GetClipboardText();
        std::string text = clip ? clip : "";
        SDL_free(clip);
        return text;
    };
    form_window_key(ui.app, f, 'a', KMOD_LCTRL);
    form_window_key(ui.app, f, 'c', KMOD_LCTRL);
    // Compared with the full text, so the line feeds must survive as well.
    EXPECT_EQ(clipboard(), "alpha\nbeta\ngamma\nalphabet");
    // The second line, then Shift on the third: both on the selection fill, and copied.
    form_window_click(ui.app, f, win[0] + 40, line_y(1), true);
    form_window_click(ui.app, f, win[0] + 40, line_y(1), false);
    SDL_SetModState(KMOD_LSHIFT);
    form_window_click(ui.app, f, win[0] + 40, line_y(2), true);
    form_window_click(ui.app, f, win[0] + 40, line_y(2), false);
    SDL_SetModState(KMOD_NONE);
    ui.clear(0);
    form_window_draw(ui.app, f);
    // Measured near the right edge, beyond the short texts, where only the row's fill can show.
    EXPECT_EQ(ui.pixel(win[0] + win[2] - 30, line_y(2)), 0x365D85u);  // the selection fill
    EXPECT_NE(ui.pixel(win[0] + win[2] - 30, line_y(0)), 0x365D85u);
    form_window_key(ui.app, f, 'c', KMOD_LCTRL);
    EXPECT_EQ(clipboard(), "beta\ngamma");
    // Find: "alph" leaves the first and the last line; the second row drawn is "alphabet".
    form_window_key(ui.app, f, 'f', KMOD_LCTRL);
    form_window_text(ui.app, f, "alph");
    form_window_draw(ui.app, f);
    form_window_click(ui.app, f, win[0] + 40, line_y(1), true);
    form_window_click(ui.app, f, win[0] + 40, line_y(1), false);
    form_window_key(ui.app, f, 'c', KMOD_LCTRL);
    EXPECT_EQ(clipboard(), "alphabet");
    // Esc leaves find mode, the second Esc cancels.
    form_window_key(ui.app, f, 'f', KMOD_LCTRL);
    // The find mode is on again at this point, so the first Esc has something to leave other than
    // the form.
    form_window_key(ui.app, f, SDLK_ESCAPE, 0);
    EXPECT_TRUE(calls.statuses.empty());
    form_window_key(ui.app, f, SDLK_ESCAPE, 0);
    ASSERT_FALSE(calls.statuses.empty());
    EXPECT_EQ(calls.statuses.back(), KV_CANCELLED);
}

// Forms in theme "light" or "dark" draw flat frames and boxes in their own colours under the
// old-school interface, and in the interface's colours 9 and 7 under another interface theme.
TEST_F(FormsFixture, FormThemesColourFlatWindowsAndBoxes)
{
    struct Case {
        int32_t interface_theme;
        const char *theme;
        uint32_t panel, box, text;
    };
    // In the third row the interface has its own dark theme, so the form's colours come from there
    // and not from the form's theme "dark", whose values stand in the second row.
    const Case cases[] = {
        {THEME_OLD_SCHOOL, "light", 0xF1F3F5, 0xFFFFFF, 0x22252A},
        {THEME_OLD_SCHOOL, "dark", 0x24282E, 0x323841, 0xE9EDF2},
        {THEME_DARK, "dark", 0x303030, 0x242424, 0xF2F2F2},
    };
    for (const Case &c : cases) {
        // Each case needs an interface of its own, because the theme is chosen when it is built.
        UiFixture ui(900, 600, c.interface_theme);
        target = &ui.app->active_document;
        MapBuilder name;
        name.text("id", "name").text("type", "text").text("value", "WWWW");
        std::vector<Value> fields = {name.value()};
        MapBuilder m;
        m.text("title", "Themed").text("theme", c.theme).add("fields", array_of(fields));
        FormInstance *f = nullptr;
        ASSERT_EQ(show(m.value(), &f), KV_OK);
        // Under another interface theme the form has no text colour of its own and the function
        // gives 0.
        EXPECT_EQ(form_text_color(ui.app, f) & 0xFFFFFF, c.interface_theme == THEME_OLD_SCHOOL ? int32_t(c.text) : 0);
        form_window_draw(ui.app, f);
        int32_t win[4], box[4];
        ASSERT_TRUE(form_window_rect(-1, win));
        ASSERT_TRUE(form_window_rect(0, box));
        EXPECT_EQ(ui.pixel(win[0], win[1] + 50), 0x707B8Cu) << c.theme;  // the flat outline
        EXPECT_EQ(ui.pixel(win[0] + 5, win[1] + 40), c.panel) << c.theme;
        // Close to the bottom edge of the box, below the text, so the pixel shows the plain fill.
        EXPECT_EQ(ui.pixel(box[0] + box[2] / 2, box[1] + box[3] - 3), c.box) << c.theme;
        // Looks for a single pixel in exactly the text colour within the first letters; the wide
        // "W" gives it many chances.
        bool ink = false;
        for (int32_t x = box[0] + 5; x < box[0] + 40 && !ink; ++x)
            for (int32_t y = box[1] + 5; y < box[1] + 19 && !ink; ++y) ink = ui.pixel(x, y) == c.text;
        EXPECT_TRUE(ink) << c.theme << ": the value in the text colour";
        // The close button "X" at the right of the flat title bar cancels.
        form_window_click(ui.app, f, win[0] + win[2] - 20, win[1] + 18, true);
        EXPECT_EQ(calls.statuses.back(), KV_CANCELLED);
    }
}

// A tile shows its picture scaled into the box (or at its own size with fit "native") centred
// at the top, with its caption; without a picture its alternative text.
TEST_F(FormsFixture, TilesDrawTheirPictureAndCaption)
{
    UiFixture ui;
    target = &ui.app->active_document;
    std::vector<unsigned char> red(10 * 10 * 4);
    // Four bytes per pixel: full red, no green or blue, and fully opaque.
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 1] = 0, red[i + 2] = 0, red[i + 3] = 255;
    std::string png = dir + "/tile.png";
    ASSERT_TRUE(save_png(png.c_str(), 10, 10, red.data()));
    for (const char *fit : {"", "native"}) {
        MapBuilder tile;
        tile.text("id", "t").text("type", "tile").text("image", png.c_str()).text("caption", "Section");
        // Without the key the picture is scaled; with "native" it keeps its 10 pixels.
        if (fit[0]) tile.text("fit", fit);
        std::vector<Value> fields = {tile.value()};
        MapBuilder m;
        m.add("fields", array_of(fields));
        FormInstance *f = nullptr;
        ASSERT_EQ(show(m.value(), &f), KV_OK) << fit;
        // The tile of the pass before must not count as drawn by this one.
        ui.clear(0);
        form_window_draw(ui.app, f);
        int32_t box[4];
        ASSERT_TRUE(form_window_rect(0, box));
        // The picture grows only by whole factors and leaves 24 pixels for the caption. A box 300
        // wide and 120 high would give min(96 / 10, 300 / 10) x 10 = 90 pixels.
        int32_t side = fit[0] ? 10 : std::min((box[3] - 24) / 10, box[2] / 10) * 10;
        int32_t left = box[0] + (box[2] - side) / 2;
        EXPECT_EQ(ui.pixel(left + 1, box[1] + 1), 0xFF0000u) << fit;
        // Two opposite corners are red and the pixel just past the right edge is not, which fixes
        // both the size and the centring.
        EXPECT_EQ(ui.pixel(left + side - 2, box[1] + side - 2), 0xFF0000u) << fit;
        EXPECT_NE(ui.pixel(left + side + 1, box[1] + side / 2), 0xFF0000u) << fit;
        // The caption's row is compared with a pixel further right, past the end of the short
        // text.
        EXPECT_TRUE(ui.row_has_ink(box[1] + box[3] - 14, box[0] + 5, box[0] + 60, ui.pixel(box[0] + 70, box[1] + box[3] - 14)));
        form_cancel(f);
        module_pump();
    }
}

// An open drop-down list: Down chooses the next option, Esc closes the list and keeps the form;
// only the next Esc cancels it.
TEST_F(FormsFixture, OpenDropDownTakesKeys)
{
    UiFixture ui;
    target = &ui.app->active_document;
    Value items[3] = {string_value("red"), string_value("green"), string_value("blue")};
    Value options{};
    options.kind = VALUE_ARRAY;
    options.u.array.items = items;
    options.u.array.count = 3;
    MapBuilder drop;
    drop.text("id", "d").text("type", "choice").add("options", options).text("value", "red");
    std::vector<Value> fields = {drop.value()};
    MapBuilder m;
    m.add("fields", array_of(fields));
    FormInstance *f = nullptr;
    ASSERT_EQ(show(m.value(), &f), KV_OK);
    form_window_draw(ui.app, f);
    int32_t d[4];
    ASSERT_TRUE(form_window_rect(0, d));
    form_window_click(ui.app, f, d[0] + d[2] - 10, d[1] + 5, true);
    // The frame after the click lays out the opened list before keys are sent to it.
    form_window_draw(ui.app, f);
    form_window_key(ui.app, f, SDLK_DOWN, 0);
    ASSERT_EQ(f->slots[0].value.kind, VALUE_STRING);
    EXPECT_EQ(std::string(f->slots[0].value.u.string.data, f->slots[0].value.u.string.length), "green");
    form_window_key(ui.app, f, SDLK_ESCAPE, 0);
    // The open list took the first Esc. The choice made with Down is kept, as closing does not
    // undo it.
    EXPECT_TRUE(calls.statuses.empty());
    form_window_key(ui.app, f, SDLK_ESCAPE, 0);
    ASSERT_FALSE(calls.statuses.empty());
    EXPECT_EQ(calls.statuses.back(), KV_CANCELLED);
}

}  // namespace

namespace {

// Tab steps over fields of other tabs and disabled fields; when the only enabled fields lie on
// another tab the focus stays where it was.
TEST_F(FormsFixture, TabSkipsOtherTabsAndDisabledFields)
{
    UiFixture ui;
    target = &ui.app->active_document;
    MapBuilder a, off, rule, other, d;
    a.text("id", "a").text("value", "y");
    // The second field is enabled only while "a" holds "x". It holds "y", so the field is skipped.
    rule.text("field", "a").text("equals", "x");
    off.text("id", "off").add("enabled_when", rule.value());
    other.text("id", "other").number("tab", 1);
    d.text("id", "d");
    std::vector<Value> fields = {a.value(), off.value(), other.value(), d.value()};
    MapBuilder m;
    m.add("fields", array_of(fields));
    FormInstance *f = nullptr;
    ASSERT_EQ(show(m.value(), &f), KV_OK);
    form_window_draw(ui.app, f);
    std::vector<int32_t> focus;
    for (int k = 0; k < 3; ++k) {
        form_window_key(ui.app, f, SDLK_TAB, 0);
        focus.push_back(f->focused);
    }
    // From no focus to field 0, then past the disabled field 1 and field 2 on the other tab to
    // field 3, then round to 0. Shift+Tab wraps the other way, from 0 back to 3.
    EXPECT_EQ(focus, (std::vector<int32_t>{0, 3, 0}));
    form_window_key(ui.app, f, SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(f->focused, 3);
    form_cancel(f);
    module_pump();

    MapBuilder only, locked;
    only.text("id", "only").number("tab", 1);
    // A read-only number cannot take the focus, and the other field lies on tab 1. The search for
    // a next field therefore finds none and has to end after one round.
    locked.text("id", "locked").text("type", "number").boolean("readonly", true);
    std::vector<Value> elsewhere = {locked.value(), only.value()};
    MapBuilder n;
    n.add("fields", array_of(elsewhere));
    ASSERT_EQ(show(n.value(), &f), KV_OK);
    form_window_draw(ui.app, f);
    int32_t before = f->focused;
    form_window_key(ui.app, f, SDLK_TAB, 0);
    EXPECT_EQ(f->focused, before);
}

}  // namespace
