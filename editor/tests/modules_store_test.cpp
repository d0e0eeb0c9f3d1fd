// The module store: revisions and tombstones in the user's store file and in the drawing,
// damage and locks, the records in saved DXF as python3-ezdxf reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/file.h>
#include <unistd.h>

#include "app/document.h"
#include "files/dxf_reader.h"
#include "files/dxf_save.h"
#include "model/drawing.h"
#include "modules/module_host.h"
#include "modules/module_store.h"
#include "modules/value.h"
#include "dxf_read_support.h"
#include "modules_support.h"

namespace {

using modules_test::host;
using modules_test::string_value;

// Reads the bytes as they are. A file that cannot be opened gives an empty string, so callers that
// need the file check for it separately.
std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Each test works in a fresh folder that is both the current folder and the root of the store, so
// nothing carries over between tests on disk. The current folder and the environment belong to the
// process, and TearDown has to put both back.
struct StoreFixture : testing::Test {
    std::string dir = dxftest::temp_dir("store");
    // Taken when the fixture is built, before SetUp changes the folder.
    std::string old_cwd = std::filesystem::current_path();
    Document *doc = new Document;
    uint64_t doc_id = 0, module = 0;
    void SetUp() override
    {
        document_init(doc);
        doc_id = registry_document_id(doc);
        module = modules_test::example_module_id();
        // A relative folder that does not exist yet: made absolute and created on first use.
        std::filesystem::current_path(dir);
        ::setenv("MIRELKAN_API_DATA_DIR", "data/api", 1);
    }
    void TearDown() override
    {
        document_free(doc);
        delete doc;
        std::filesystem::current_path(old_cwd);
        ::unsetenv("MIRELKAN_API_DATA_DIR");
        // Comes last, after the process has left the folder and the document is gone.
        dxftest::remove_dir(dir);
    }
    // Document 0 and transaction 0 select the user's store file. Drawing scope names a document,
    // and its writes need a transaction as well.
    StoreScope user() const { return StoreScope{module, 0, 0}; }
    // expected is the revision the caller believes is stored: 0 for no live record, -1 for any
    // state. The write is refused when it does not match, which is how two writers notice each
    // other.
    int32_t put(const char *key, int64_t expected, const Value &v, StoreScope s, int32_t schema = 7)
    {
        return host().store->store_put(key, std::strlen(key), schema, expected, &v, s);
    }
    // The stored revision, or minus the status of the read.
    int64_t revision(const char *key, StoreScope s, std::string *text = nullptr)
    {
        StoreRecord r;
        int32_t st = host().store->store_get(key, std::strlen(key), sizeof r, &r, s);
        if (st != KV_OK) return -st;
        // Copied before the release, because the text belongs to the record.
        if (text && r.value.kind == VALUE_STRING) text->assign(r.value.u.string.data, r.value.u.string.length);
        int64_t rev = r.revision;
        host().store->store_record_release(&r);
        return rev;
    }
    // The module's name in hexadecimal, two digits a byte: 'e' is 65, 'x' is 78, and so on. This
    // way any name gives a valid file name.
    std::string store_file() const { return dir + "/data/api/6578616d706c65.kvstore"; }  // "example"
};

// Follows one key through its revisions, then checks that refused writes leave no trace, then
// sends one value of each kind through the file and back.
TEST_F(StoreFixture, UserScopeRevisionsTombstonesAndRefusals)
{
    Value a = string_value("alpha");
    ASSERT_EQ(put("k", 0, a, user()), KV_OK);
    EXPECT_TRUE(std::filesystem::exists(store_file()));
    EXPECT_TRUE(std::filesystem::exists(store_file() + ".lock"));
    EXPECT_EQ(std::filesystem::status(store_file() + ".lock").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Seven letters and a byte of value 1. The length is given so that the comparison covers that
    // last byte too.
    EXPECT_EQ(slurp(store_file()).substr(0, 8), std::string("KVSTORE\x01", 8));
    std::string text;
    EXPECT_EQ(revision("k", user(), &text), 1);
    EXPECT_EQ(text, "alpha");
    struct Case {
        const char *what;
        int64_t expected;
        int32_t status;
        int64_t revision_after;
    };
    const Case cases[] = {
        {"expected 0 on a live key", 0, KV_E_BUSY, 1},
        {"expected 1 matches", 1, KV_OK, 2},
        {"expected 1 is stale", 1, KV_E_BUSY, 2},
        {"-1 takes any state", -1, KV_OK, 3},
        {"-2 never matches", -2, KV_E_BUSY, 3},
    };
    // The rows build on each other: the revision goes from 1 to 2 to 3 on the two accepted writes
    // and stays put on the refused ones, so their order cannot be changed.
    for (const Case &c : cases) {
        EXPECT_EQ(put("k", c.expected, a, user()), c.status) << c.what;
        EXPECT_EQ(revision("k", user()), c.revision_after) << c.what;
    }
    // The live revision is 3, so 2 is stale; the next call names the right one.
    EXPECT_EQ(host().store->store_delete("k", 1, 2, user()), KV_E_BUSY);
    EXPECT_EQ(host().store->store_delete("k", 1, 3, user()), KV_OK);
    EXPECT_EQ(revision("k", user()), -KV_E_NOT_FOUND);
    // A tombstone counts as absent for a delete as well, even when any state is accepted.
    EXPECT_EQ(host().store->store_delete("k", 1, -1, user()), KV_E_NOT_FOUND);
    EXPECT_EQ(host().store->store_delete("missing", 7, -1, user()), KV_E_NOT_FOUND);
    // Expected 0 matches a tombstone just as it matches a key that was never written, but the
    // count goes on from the tombstone. A writer that still holds revision 1, 2 or 3 therefore
    // cannot match the new record by accident.
    ASSERT_EQ(put("k", 0, a, user()), KV_OK);
    EXPECT_EQ(revision("k", user()), 5);  // the tombstone held 4

    // Refusals leave the file as it was.
    std::string before = slurp(store_file());
    // The reference is hidden inside an array, so the check must walk the whole value and not just
    // its outer kind.
    Value ref{};
    ref.kind = VALUE_ENTITY_REF;
    ref.u.ref = {doc_id, 1};
    Value list{};
    list.kind = VALUE_ARRAY;
    list.u.array.items = &ref;
    list.u.array.count = 1;
    EXPECT_EQ(put("r", -1, list, user()), KV_E_UNSUPPORTED);
    // One byte over the limit; a key of 128 is accepted further down.
    std::string long_key(129, 'k');
    EXPECT_EQ(put(long_key.c_str(), -1, a, user()), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(put("", -1, a, user()), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(put("k", -1, a, user(), 0), KV_E_INVALID_ARGUMENT);
    // A transaction without a document makes no sense in the user's scope.
    EXPECT_EQ(put("k", -1, a, StoreScope{module, 0, 5}), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(put("k", -1, a, StoreScope{999999, 0, 0}), KV_E_NOT_FOUND);
    // A value that would not read back (text that is not UTF-8) would damage the store for good.
    Value bad = string_value("\xC3(");
    EXPECT_EQ(put("k", -1, bad, user()), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(slurp(store_file()), before);
    std::string key128(128, 'q');
    EXPECT_EQ(put(key128.c_str(), -1, a, user()), KV_OK);

    // A value of every storable kind reads back equal.
    Value items[6] = {};
    items[0].kind = VALUE_BOOL, items[0].u.boolean = 1;
    items[1].kind = VALUE_REAL, items[1].u.real = -2.25;
    items[2].kind = VALUE_POINT, items[2].u.numbers[0] = 1, items[2].u.numbers[2] = 3;
    items[3].kind = VALUE_FACE, items[3].u.face.corner_count = 3, items[3].u.face.edge_flags = 5;
    // The first byte is zero, so the length has to be given and the bytes must not be treated as a
    // C string. The cast is there because the field is a plain char pointer.
    items[4].kind = VALUE_BYTES, items[4].u.string.data = const_cast<char *>("\x00\xff"), items[4].u.string.length = 2;
    double vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // A triangle: three of the four index places count, and the last is filler.
    ValueMeshFace face{{0, 1, 2, 0}, 3, 1};
    items[5].kind = VALUE_MESH;
    items[5].u.mesh = {vertices, 3, &face, 1};
    Value all{};
    all.kind = VALUE_ARRAY;
    all.u.array.items = items;
    all.u.array.count = 6;
    ASSERT_EQ(put("all", -1, all, user()), KV_OK);
    StoreRecord r;
    ASSERT_EQ(host().store->store_get("all", 3, sizeof r, &r, user()), KV_OK);
    EXPECT_EQ(r.schema, 7u);
    ASSERT_EQ(r.value.kind, VALUE_ARRAY);
    ASSERT_EQ(r.value.u.array.count, 6u);
    EXPECT_EQ(r.value.u.array.items[1].u.real, -2.25);
    EXPECT_EQ(r.value.u.array.items[2].u.numbers[2], 3);
    EXPECT_EQ(r.value.u.array.items[3].u.face.edge_flags, 5u);
    EXPECT_EQ(std::string(r.value.u.array.items[4].u.string.data, 2), std::string("\x00\xff", 2));
    // The mesh holds its faces through an untyped pointer, hence the cast.
    EXPECT_EQ(static_cast<const ValueMeshFace *>(r.value.u.array.items[5].u.mesh.faces)[0].index[2], 2u);
    host().store->store_record_release(&r);
    // Releasing also resets the value to null, so a stale pointer is not left in the record.
    EXPECT_EQ(r.value.kind, VALUE_NULL);
    EXPECT_EQ(host().store->store_get("all", 3, 167, &r, user()), KV_E_BUFFER_TOO_SMALL);
}

TEST_F(StoreFixture, DamageIsReportedOnceAndSetAsideWhileLocksRefuseWrites)
{
    Value a = string_value("alpha");
    ASSERT_EQ(put("k", -1, a, user()), KV_OK);
    std::string good = slurp(store_file());

    // Another holder of the lock: writes wait their turn, reads go on.
    int fd = ::open((store_file() + ".lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(put("k", -1, a, user()), KV_E_BUSY);
    EXPECT_EQ(host().store->store_delete("k", 1, -1, user()), KV_E_BUSY);
    EXPECT_EQ(revision("k", user()), 1);
    ::close(fd);

    std::string damaged = good;
    damaged.back() ^= 0x55;
    damaged += '\0';  // bytes left over after the node
    // The first access that meets a damaged file fails and reports it; the bytes are kept beside
    // it and the module's later calls start from an empty store.
    document_registry_activate(doc);
    // Numbers the accesses from 0 to 5 over three kinds of damage with two tries each. Even ones
    // meet the damage with a read and odd ones with a write, so both paths are tested on each
    // file.
    int first = 0;
    // The three files are one with a changed last byte and an extra one, one cut short by a byte,
    // and one with an unknown value in the eighth header byte.
    for (const std::string &bad : {damaged, good.substr(0, good.size() - 1), std::string("KVSTORE\x02", 8) + good.substr(8)}) {
        for (int access = 0; access < 2; ++access) {
            SCOPED_TRACE(first);
            // Written over the store each time, since the try before has already left a good file
            // with "other" in it.
            dxftest::write_file(store_file(), bad);
            int32_t log_before = doc->log_count;
            if (first++ % 2 == 0) EXPECT_EQ(revision("k", user()), -KV_E_IO);
            else EXPECT_EQ(put("k", -1, a, user()), KV_E_IO);
            EXPECT_FALSE(std::filesystem::exists(store_file()));
            EXPECT_EQ(slurp(store_file() + ".damaged"), bad);
            // Exactly one message for one damaged file; the calls after it must add none.
            ASSERT_EQ(doc->log_count, log_before + 1);
            EXPECT_EQ(std::string(doc->message_log[doc->log_count - 1]),
                      "The store of module example could not be read (KV_E_IO); it was moved to " + store_file() +
                          ".damaged and the module's store starts empty.");
            EXPECT_EQ(revision("k", user()), -KV_E_NOT_FOUND);
            // Expected 0 and revision 1 show that the store really starts empty and does not carry
            // on from the damaged file.
            EXPECT_EQ(put("other", 0, a, user()), KV_OK);
            EXPECT_EQ(revision("other", user()), 1);
        }
    }
}

// The read limits hold for the whole file: a write that would leave a file past them is refused
// and the store keeps what it had.
TEST_F(StoreFixture, WritesThatWouldNotReadBackAreRefused)
{
    // One array of 40000 fits. A second beside it would make 80000 values in one file, so the
    // limit has to be checked for the file as a whole and not for each value.
    std::vector<Value> items(40000);
    for (Value &v : items) {
        v = Value{};
        v.kind = VALUE_INT;
    }
    Value big{};
    big.kind = VALUE_ARRAY;
    big.u.array.items = items.data();
    big.u.array.count = items.size();
    ASSERT_EQ(put("first", 0, big, user()), KV_OK);
    std::string before = slurp(store_file());
    EXPECT_EQ(put("second", 0, big, user()), KV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(slurp(store_file()), before);
    EXPECT_EQ(revision("first", user()), 1);
    EXPECT_EQ(revision("second", user()), -KV_E_NOT_FOUND);
    Value a = string_value("alpha");
    // A refusal does not lock the store: a small value still fits beside the first array.
    EXPECT_EQ(put("small", 0, a, user()), KV_OK);
    // A value at the node limit fits alone but not inside its record.
    items.resize(kValueMaxNodes - 1);
    // Taken again after the resize, which may move the storage. With the array itself the value
    // now has exactly kValueMaxNodes nodes, and the record around it takes it past the limit.
    big.u.array.items = items.data();
    big.u.array.count = items.size();
    uint64_t tx = 0;
    ASSERT_EQ(host().transaction->transaction_begin(doc_id, "t", 1, &tx), KV_OK);
    EXPECT_EQ(put("plan", 0, big, StoreScope{module, doc_id, tx}), KV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(host().transaction->transaction_commit(tx), KV_E_TRANSACTION) << "the refused write ended the transaction";
}

// Just numbers above zero are taken. A negative number, zero, text or a missing key gives the
// caller's fallback, 9 here, which none of the stored values equals.
TEST_F(StoreFixture, ReadNumberTakesPositiveNumbersAndFollowsWrites)
{
    Value v{};
    struct Case {
        const char *key;
        uint32_t kind;
        double number;
        const char *text;
        double answer;
    };
    const Case cases[] = {
        {"int", VALUE_INT, 4, nullptr, 4},
        {"real", VALUE_REAL, 2.5, nullptr, 2.5},
        {"negative", VALUE_REAL, -2, nullptr, 9},
        {"zero", VALUE_INT, 0, nullptr, 9},
        {"text", VALUE_STRING, 0, "3", 9},
    };
    for (const Case &c : cases) {
        // A row with text becomes a string value; the others fill in the integer or the real by
        // their kind.
        v = c.text ? string_value(c.text) : Value{};
        if (!c.text) {
            v.kind = c.kind;
            if (c.kind == VALUE_INT) v.u.integer = int64_t(c.number);
            else v.u.real = c.number;
        }
        ASSERT_EQ(put(c.key, -1, v, user()), KV_OK);
        EXPECT_EQ(store_read_number("example", c.key, 9), c.answer) << c.key;
    }
    EXPECT_EQ(store_read_number("example", "missing", 9), 9);
    v = Value{};
    v.kind = VALUE_REAL;
    v.u.real = 6;
    ASSERT_EQ(put("real", -1, v, user()), KV_OK);
    // The same key was read as 2.5 before, so an answer kept from the earlier read would show
    // here.
    EXPECT_EQ(store_read_number("example", "real", 9), 6);
}

// 200 bytes would need 400 hexadecimal digits, while common file systems stop at 255 bytes for a
// name. Such a module gets a short hashed name that starts with 'x'.
TEST_F(StoreFixture, LongModuleNamesGetAHashedFileName)
{
    // A 200-byte name would give a hexadecimal file name past the file-name limit.
    std::string name(200, 'm');
    ::setenv("EXAMPLE_MODULE_MODE", "", 1);
    ::setenv("EXAMPLE_MODULE_NAME", name.c_str(), 1);
    uint64_t id = 0;
    // A copy under another path, loaded while the environment gives it the long name. The name
    // goes back to "example" right after the load.
    std::string path = modules_test::example_copy(dir + "/lib", "long.so");
    ASSERT_EQ(host().module->module_load(path.c_str(), path.size(), &id), KV_OK);
    ::setenv("EXAMPLE_MODULE_NAME", "example", 1);
    Value a = string_value("alpha");
    EXPECT_EQ(put("k", 0, a, StoreScope{id, 0, 0}), KV_OK);
    EXPECT_EQ(revision("k", StoreScope{id, 0, 0}), 1);
    // The same key in the other module's store is untouched: stores are kept apart by module.
    EXPECT_EQ(revision("k", user()), -KV_E_NOT_FOUND);
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir + "/data/api")) {
        std::string f = e.path().filename();
        EXPECT_LE(f.size(), 60u) << f;
        // Hexadecimal names use the digits and a to f, so a leading 'x' cannot be one of them.
        if (f[0] == 'x') ++files;
    }
    EXPECT_EQ(files, 2);  // store and lock
    EXPECT_EQ(host().module->module_unload(id), KV_OK);
}

// Works out the name of a drawing record independently of the store: a 64-bit FNV-1a hash of
// module, zero byte and key. The zero byte keeps pairs such as "ab" with "c" and "a" with "bc"
// apart. A change to the naming would lose the records in files already saved, and this would show
// it.
std::string record_name(const std::string &module, const std::string &key)
{
    std::string bytes = module + std::string(1, '\0') + key;
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    char text[40];
    // 13 characters of prefix, 16 digits and the ending zero make 30, so the buffer is large
    // enough.
    std::snprintf(text, sizeof text, "MIRELKAN_API_%016llX", (unsigned long long)h);
    return text;
}

// Takes a drawing record through abort, commit, saving and reading back, and at the end damages it
// by hand in memory.
TEST_F(StoreFixture, DrawingScopeLivesInTransactionsAndSavedFiles)
{
    Value a = string_value("in the drawing");
    uint64_t tx = 0;
    // Transaction 0 is fine for reading; a write with it is refused below.
    StoreScope reads{module, doc_id, 0};
    // An aborted transaction leaves nothing behind.
    uint64_t kept_before = doc->drawing.kept_count;
    ASSERT_EQ(host().transaction->transaction_begin(doc_id, "t", 1, &tx), KV_OK);
    ASSERT_EQ(put("plan", 0, a, StoreScope{module, doc_id, tx}), KV_OK);
    EXPECT_EQ(revision("plan", reads), 1);  // reads see the working copy
    ASSERT_EQ(host().transaction->transaction_abort(tx), KV_OK);
    // Compares the number of kept objects too, so a record or dictionary left behind by the
    // aborted write would be noticed even though the key no longer reads.
    EXPECT_EQ(doc->drawing.kept_count, kept_before);
    EXPECT_EQ(revision("plan", reads), -KV_E_NOT_FOUND);

    // Without a transaction, or with one of another document, or with a line break in the key.
    EXPECT_EQ(put("plan", 0, a, StoreScope{module, doc_id, 0}), KV_E_INVALID_ARGUMENT);
    ASSERT_EQ(host().transaction->transaction_begin(doc_id, "t", 1, &tx), KV_OK);
    // DXF is a text format with one value a line, so a line break in a key would break the saved
    // file. The refusal also ends the transaction, which is why the next write with the same id
    // fails.
    EXPECT_EQ(put("a\nb", 0, a, StoreScope{module, doc_id, tx}), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(put("plan", 0, a, StoreScope{module, doc_id, tx}), KV_E_TRANSACTION);  // dropped

    ASSERT_EQ(host().transaction->transaction_begin(doc_id, "t", 1, &tx), KV_OK);
    ASSERT_EQ(put("plan", 0, a, StoreScope{module, doc_id, tx}), KV_OK);
    // Expects revision 1 although nothing is committed yet: writes inside a transaction see the
    // ones before them.
    ASSERT_EQ(put("plan", 1, a, StoreScope{module, doc_id, tx}), KV_OK);
    ASSERT_EQ(put("other", 0, a, StoreScope{module, doc_id, tx}), KV_OK);
    // Leaves a tombstone in the drawing and not an absence; it is saved with the file and found
    // again after the reload.
    ASSERT_EQ(host().store->store_delete("other", 5, -1, StoreScope{module, doc_id, tx}), KV_OK);
    ASSERT_EQ(host().transaction->transaction_commit(tx), KV_OK);
    EXPECT_EQ(revision("plan", reads), 2);
    EXPECT_EQ(revision("other", reads), -KV_E_NOT_FOUND);

    std::string path = dir + "/stored.dxf";
    char msg[512] = "";
    ASSERT_TRUE(dxf_save_file_2018(path.c_str(), &doc->drawing, msg, sizeof msg)) << msg;
    int status = 0;
    // The script gets the file and the record name as arguments. It requires a clean audit, then
    // checks the three leading tags, marker, module and key, and joins the 310 chunks to find the
    // same eight-byte header as in the user's file.
    std::string out = dxftest::run_python(dir,
                                          "import sys, ezdxf\n"
                                          "doc = ezdxf.readfile(sys.argv[1])\n"
                                          "a = doc.audit()\n"
                                          "print('audit', 'ok' if not a.has_errors else [e.message for e in a.errors])\n"
                                          "root = doc.rootdict\n"
                                          "x = root[sys.argv[2]]\n"
                                          "print(x.dxftype())\n"
                                          "tags = [(t.code, t.value) for t in x.tags]\n"
                                          "print(tags[0][1], tags[1][1], tags[2][1])\n"
                                          "data = b''.join(v for c, v in tags if c == 310)\n"
                                          "print(data[:8] == b'KVSTORE\\x01')\n",
                                          "'" + path + "' " + record_name("example", "plan"), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "audit ok\nXRECORD\nMIRELKAN_STORE_V1 example plan\nTrue\n");

    // A fresh drawing with no document and no loaded module behind it, so the lookup goes by the
    // module's name and not by an id.
    Drawing *back = new Drawing;
    drawing_init(back);
    ASSERT_TRUE(dxf_read_file(path.c_str(), back, 0, msg, sizeof msg)) << msg;
    Value v{};
    ASSERT_EQ(store_read_drawing(back, "example", "plan", &v), KV_OK);
    ASSERT_EQ(v.kind, VALUE_STRING);
    EXPECT_EQ(std::string(v.u.string.data, v.u.string.length), "in the drawing");
    // The caller owns the value that was read and has to free it.
    value_free(&v);
    EXPECT_EQ(store_read_drawing(back, "example", "other", &v), KV_OK);  // a tombstone reads as null
    EXPECT_EQ(v.kind, VALUE_NULL);
    EXPECT_EQ(store_read_drawing(back, "example", "none", &v), KV_E_NOT_FOUND);
    drawing_free(back);
    delete back;

    // Odd-length hexadecimal is damage; a record of another key under this name is a clash.
    int records = 0;
    for (uint64_t i = 0; i < doc->drawing.kept_count; ++i) {
        // Edits the stored groups directly, which no store call would allow, to make states that
        // could only come from a file.
        DxfGroupList *g = &drawing_kept_edit(&doc->drawing)[i].groups;
        if (!g->count || std::strcmp(g->items[0].value, "XRECORD")) continue;
        if (std::strcmp(dxf_groups_find(g, 3, ""), "plan")) continue;
        ++records;
        for (uint64_t k = 0; k < g->count; ++k)
            if (g->items[k].code == 310) {
                std::string text = g->items[k].value;
                // One more digit leaves half a byte at the end, so the text can no longer be
                // decoded.
                dxf_groups_set(g, k, (text + "0").c_str());
                EXPECT_EQ(revision("plan", reads), -KV_E_IO);
                // Put back before the next step, so that the clash below is due to the key alone.
                dxf_groups_set(g, k, text.c_str());
                break;
            }
        for (uint64_t k = 0; k < g->count; ++k)
            if (g->items[k].code == 3) dxf_groups_set(g, k, "someone else");
        EXPECT_EQ(revision("plan", reads), -KV_E_ALREADY_EXISTS);
    }
    // Two writes of "plan" left one record, so the second replaced the first. It also proves that
    // the loop above really ran its checks.
    EXPECT_EQ(records, 1);
}

}  // namespace
