// Document file commands: save names and formats, the module-data upgrade, failures that leave
// the document alone, and the recent-file list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

#include "app/command_state.h"
#include "app/document.h"
#include "app/document_files.h"
#include "files/dxf_reader.h"
#include "files/file_dispatch.h"
#include "files_support.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/file_op_guard.h"
#include "model/memory.h"

using app_test::exists;
using app_test::read_file;
using app_test::write_file;
using files_test::ConverterEnv;
using files_test::TempDir;

namespace {

// A document with its own temporary configuration folder, so the recent-file list is written there
// and not into the user's. It starts with one line, which gives a save something to write. The
// destructor body frees the document's contents before the members, and with them the folder, go
// away.
struct DocFixture {
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    TempDir dir;
    DocFixture()
    {
        document_init(doc.get());
        str_copy_bounded(doc->config_folder, sizeof doc->config_folder, dir.path.c_str());
        entity_list_append(&doc->drawing.entities, entity_init(ENTITY_LINE, 0));
    }
    ~DocFixture() { document_free(doc.get()); }
    // An empty log gives an empty string, so no index of -1 is formed.
    std::string last_log() const { return doc->log_count ? doc->message_log[doc->log_count - 1] : ""; }
    // The document stores resolved paths, so an expected path has to be resolved too before
    // comparing, as the temporary folder may be reached through a link. The file should exist by
    // then.
    std::string real(const std::string &path) const
    {
        char out[kPathSize];
        path_realpath(path.c_str(), out);
        return out;
    }
};

// A small ASCII DXF in pairs of lines, a group code and then its value: one point at 1, 2, 0 on
// layer 0. It has no header and so names no version.
const char kR12[] = "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n1\n20\n2\n30\n0\n0\nENDSEC\n0\nEOF\n";

std::string recent_txt(const DocFixture &f)
{
    return read_file(f.dir / "recent.txt");
}

}  // namespace

// Saves under different names and checks file, log, path, stamps and recent list together, since a
// successful save has to update them all.
TEST(DocumentSave, NamesFormatsAndState)
{
    // Version 0 takes 2018. An extension is added unless the name already has the fitting one:
    // "x.txt" becomes "x.txt.dxf", while "UPPER.DXF" stays, so case does not matter. A DWG is
    // written as 2018 even though the row asks for 1015.
    struct Case {
        const char *given;
        int32_t format, version;
        const char *written;
        const char *log_tail;  // "[format, version / code]"
    } cases[] = {
        {"plan", 1, 0, "plan.dxf", "[DXF ASCII, 2018 / AC1032]"},
        {"x.txt", 1, 1015, "x.txt.dxf", "[DXF ASCII, 2000 / AC1015]"},
        {"UPPER.DXF", 1, 1009, "UPPER.DXF", "[DXF ASCII, R12 / AC1009]"},
        {"sheet", 2, 1015, "sheet.dwg", "[DWG, 2018 / AC1032]"},
        {"bin.dxf", 5, 1018, "bin.dxf", "[DXF binary, 2004 / AC1018]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        DocFixture f;
        ConverterEnv env;
        Document *doc = f.doc.get();
        // Moves the drawing's stamp on so that the document counts as changed; the comparison
        // after the save then shows that the save recorded the new stamp.
        doc->drawing.change_stamp = ++doc->revision;
        ASSERT_TRUE(document_save_as(doc, (f.dir / c.given).c_str(), c.format, c.version)) << f.last_log();
        std::string written = f.dir / c.written;
        EXPECT_TRUE(exists(written));
        // Where an extension was added, nothing may be left under the name as it was given.
        if (std::string(c.written) != c.given) {
            EXPECT_FALSE(exists(f.dir / c.given));
        }
        EXPECT_EQ(f.last_log(), "Saved: " + written + " " + c.log_tail);
        EXPECT_EQ(std::string(doc->file_path), f.real(written));
        EXPECT_EQ(doc->file_format, c.format);
        EXPECT_EQ(doc->saved_stamp, doc->drawing.change_stamp);
        EXPECT_EQ(recent_txt(f), f.real(written) + "\n");
    }
}

// SAVE picks format and version: the document's own for its own file, else the preferences;
// a ".dxf" name never gets DWG content; module data is not lost to R12.
TEST(DocumentSave, FormatAndVersionChoice)
{
    DocFixture f;
    ConverterEnv env;
    Document *doc = f.doc.get();
    std::string own = f.dir / "own.dxf";
    write_file(own, kR12);
    str_copy_bounded(doc->file_path, sizeof doc->file_path, f.real(own).c_str());
    // The recorded format says DWG while the name ends in .dxf. The save must follow the name, so
    // the format turns to 1 and the converter is not called, yet the recorded version 1015 still
    // applies.
    doc->file_format = 2;
    doc->file_version = 1015;
    ASSERT_TRUE(document_save(doc, nullptr)) << f.last_log();
    EXPECT_NE(read_file(own).find("AC1015"), std::string::npos);
    EXPECT_EQ(doc->file_format, 1);
    EXPECT_EQ(env.calls(), "");

    // From here the preferences ask for R12, which differs from the document's 1015, so the
    // version in each file tells which of the two was used.
    doc->options.save_format = 1;
    doc->options.save_dxf_version = 1009;
    // The same file spelled with an extra "/./". It must still count as the document's own file,
    // which needs a comparison of resolved paths.
    std::string own_again = f.dir.path + "/./own.dxf";
    ASSERT_TRUE(document_save(doc, own_again.c_str())) << f.last_log();
    EXPECT_NE(read_file(own).find("AC1015"), std::string::npos) << "own file saved in the preferences' version";

    std::string other = f.dir / "other.dxf";
    ASSERT_TRUE(document_save(doc, other.c_str())) << f.last_log();
    EXPECT_NE(read_file(other).find("AC1009"), std::string::npos);

    // The name alone selects DWG here, against a preference for ASCII DXF, and the converter is
    // asked for 1032 and not for the preferred 1009.
    std::string dwg = f.dir / "other.DWG";
    ASSERT_TRUE(document_save(doc, dwg.c_str())) << f.last_log();
    EXPECT_EQ(doc->file_format, 2);
    EXPECT_NE(env.calls().find(" 1032 0 0\n"), std::string::npos);

    // A kept record that carries module data. Its presence must raise the version for kept.dxf
    // from the preferred 1009 to 1032, and the log has to tell the user so.
    KeptRecord k{};
    str_copy_bounded(k.section, sizeof k.section, "OBJECTS");
    dxf_groups_push(&k.groups, 0, "XRECORD");
    dxf_groups_push(&k.groups, 5, "1F0");
    dxf_groups_push(&k.groups, 1, "MIRELKAN_STORE_V1");
    drawing_append_kept(&doc->drawing, k);
    std::string kept = f.dir / "kept.dxf";
    ASSERT_TRUE(document_save(doc, kept.c_str())) << f.last_log();
    EXPECT_NE(read_file(kept).find("AC1032"), std::string::npos);
    EXPECT_EQ(f.last_log(), "DXF upgraded to 2018 to preserve project data (Qoralis sections, materials and loads).");
    EXPECT_EQ(doc->file_version, 1032);
}

// A failed open, save or export leaves the drawing, path, stamps and recent files as they were.
TEST(DocumentFiles, FailuresChangeNothing)
{
    DocFixture f;
    ConverterEnv env("fail");
    Document *doc = f.doc.get();
    std::string known = f.dir / "known.dxf";
    write_file(known, kR12);
    ASSERT_TRUE(document_open(doc, known.c_str(), 0, 0));
    // Changes the drawing after the open, so it differs from its saved state. A failure that
    // wrongly marked the document as saved would then show in the last check of the loop.
    entity_list_append(&doc->drawing.entities, entity_init(ENTITY_LINE, 0));
    doc->drawing.change_stamp = ++doc->revision;
    std::string path_before = doc->file_path, recent_before = recent_txt(f);
    uint64_t stamp = doc->drawing.change_stamp, saved = doc->saved_stamp;
    uint64_t count = doc->drawing.entities.count;
    // The operations are lambdas without captures, so one table can hold opens, saves and an
    // export as plain function pointers. A null message means that the text is not compared, just
    // the severity.
    struct Case {
        const char *name;
        bool (*run)(Document *, const std::string &);
        std::string path;
        const char *message;
        int32_t severity;
    } cases[] = {
        {"open of a missing file", [](Document *d, const std::string &p) { return document_open(d, p.c_str(), 0, 0); },
         f.dir / "missing.dxf", "Cannot access input file: No such file or directory", KV_E_IO},
        {"open refused by the converter",
         [](Document *d, const std::string &p) { return document_open(d, p.c_str(), 0, 0); }, known + ".dwg",
         "Fake converter refused the file.", KV_E_IO},
        {"save into a missing folder",
         [](Document *d, const std::string &p) { return document_save_as(d, p.c_str(), 1, 0); },
         f.dir / "no/such/plan.dxf", nullptr, KV_E_IO},
        {"save with an overlong name",
         [](Document *d, const std::string &p) { return document_save_as(d, p.c_str(), 1, 0); }, std::string(2043, 'a'),
         "Invalid or overlong drawing filename.", KV_E_INVALID_ARGUMENT},
        {"export", [](Document *d, const std::string &p) { return document_export(d, p.c_str()); }, f.dir / "part.stl",
         nullptr, KV_E_INVALID_ARGUMENT},
    };
    // The file must exist, or the second row would fail on access and never reach the converter
    // that is to refuse it.
    write_file(known + ".dwg", "whatever");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, as a severity left by the row before could hide a failure that sets
        // none.
        doc->pending_severity = 0;
        EXPECT_FALSE(c.run(doc, c.path));
        if (c.message) {
            EXPECT_EQ(f.last_log().rfind(c.message, 0), 0u) << f.last_log();
        }
        EXPECT_EQ(doc->pending_severity, c.severity);
        EXPECT_EQ(std::string(doc->file_path), path_before);
        EXPECT_EQ(doc->drawing.change_stamp, stamp);
        EXPECT_EQ(doc->saved_stamp, saved);
        EXPECT_EQ(doc->drawing.entities.count, count);
        EXPECT_EQ(recent_txt(f), recent_before);
        EXPECT_TRUE(document_is_modified(doc));
    }
}

// Opening records the format by extension and content.
TEST(DocumentFiles, OpenRecordsTheFormat)
{
    DocFixture f;
    ConverterEnv env;
    Document *doc = f.doc.get();
    struct Case {
        const char *file;
        std::string content;
        int32_t format;
        const char *kind;
    } cases[] = {
        {"PLAN.DWG", "whatever", 2, "DWG"},
        {"plan.bin", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), 5, "DXF binary"},
        {"plan.dxf", kR12, 1, "DXF ASCII"},
        // Imports name their own kind and save as DXF.
        {"part.stl",
         "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
         "endsolid t\n",
         1, "STL"},
        {"shape.SVG",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\">"
         "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" stroke=\"black\"/></svg>",
         1, "SVG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = f.dir / c.file;
        write_file(path, c.content);
        ASSERT_TRUE(document_open(doc, path.c_str(), 0, 0)) << f.last_log();
        EXPECT_EQ(doc->file_format, c.format);
        EXPECT_EQ(doc->saved_stamp, doc->drawing.change_stamp);
        // Of the kinds listed, the two imports are those that begin with S. Their log line closes
        // the bracket right after the kind, as in "[STL] (", while a drawing goes on with its
        // version, as in "[DWG, ".
        const bool import = c.kind[0] == 'S';
        std::string opened = "Opened " + path + " [" + c.kind + (import ? "] (" : ", ");
        bool found = false;
        // Searches the whole log and not just its last line, because an open may log more after
        // this message.
        for (int i = 0; i < doc->log_count; ++i) found |= std::string(doc->message_log[i]).rfind(opened, 0) == 0;
        EXPECT_TRUE(found) << f.last_log();
    }
}

// Works with four files and a limit of three, so the last open has to push out the oldest entry.
// The list is checked through recent.txt as well as in memory.
TEST(RecentFiles, OneEntryPerPathNewestFirstWithinTheLimit)
{
    DocFixture f;
    Document *doc = f.doc.get();
    doc->options.recent_limit = 3;
    std::string p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = f.dir / ("d" + std::to_string(i) + ".dxf");
        write_file(p[i], kR12);
    }
    ASSERT_TRUE(document_open(doc, p[0].c_str(), 0, 0));
    // Opening the same file twice must leave a single entry.
    ASSERT_TRUE(document_open(doc, p[0].c_str(), 0, 0));
    EXPECT_EQ(recent_txt(f), f.real(p[0]) + "\n");
    for (int i = 1; i < 4; ++i) ASSERT_TRUE(document_open(doc, p[i].c_str(), 0, 0));
    EXPECT_EQ(recent_txt(f), f.real(p[3]) + "\n" + f.real(p[2]) + "\n" + f.real(p[1]) + "\n");
    // A path given another way is the same file.
    std::string relative_dots = f.dir.path + "/./d1.dxf";
    // An entry that is already listed moves to the front and nothing is dropped: d3, d2, d1
    // becomes d1, d3, d2.
    ASSERT_TRUE(document_open(doc, relative_dots.c_str(), 0, 0));
    EXPECT_EQ(recent_txt(f), f.real(p[1]) + "\n" + f.real(p[3]) + "\n" + f.real(p[2]) + "\n");

    // Loading takes the lines in order, drops blanks, duplicates and CRs, and stops at the limit.
    write_file(f.dir / "recent.txt", "/a.dxf\r\n\n/b.dxf\n/a.dxf\n/c.dxf\n/d.dxf\n");
    // None of these paths needs to exist, so loading keeps the text of a line without looking for
    // the file. With a limit of three, a, b and c are taken and d is left out.
    recent_files_load(doc, f.dir.path.c_str());
    ASSERT_EQ(doc->recent_count, 3);
    EXPECT_STREQ(doc->recent_files[0], "/a.dxf");
    EXPECT_STREQ(doc->recent_files[1], "/b.dxf");
    EXPECT_STREQ(doc->recent_files[2], "/c.dxf");

    // Lowering the limit takes effect at the next add, which cuts both the list in memory and the
    // file to one entry.
    doc->options.recent_limit = 1;
    recent_files_add(doc, p[0].c_str());
    EXPECT_EQ(doc->recent_count, 1);
    EXPECT_EQ(recent_txt(f), f.real(p[0]) + "\n");
}

// An open may take longer the more drawing its file holds: DWG and binary DXF hold several times
// the drawing of an ASCII file of their size.
TEST(DocumentFiles, OpenTimeLimitFollowsTheFileSize)
{
    // The limits are multiples of 15 seconds. An ASCII file of 300 MiB has passed the 256 MiB step
    // once and gets 2 x 15000 = 30000, while a DWG of 45 MiB already gets 3 x 15000. The last row
    // shows the ceiling: however large the file, the factor stops at 1001.
    const struct {
        uint64_t bytes;
        int route;
        long long ms;
    } cases[] = {
        {0, 1, 15000},
        {(uint64_t(256) << 20) - 1, 1, 15000},
        {uint64_t(300) << 20, 1, 30000},
        {uint64_t(15) << 20, 2, 15000},
        {uint64_t(45) << 20, 2, 45000},
        {uint64_t(40) << 20, 5, 45000},
        {uint64_t(1) << 50, 2, 15000LL * 1001},
    };
    for (const auto &c : cases) EXPECT_EQ(drawing_open_limit_ms(c.bytes, c.route), c.ms) << c.bytes << " " << c.route;
}

// A DXF read on its own takes the time limit of an open of its size; inside an open the open's
// limit stands. The progress callback sees the limit at the read's first check and stops it
// there, so the large (sparse) file is never read.
TEST(DocumentFiles, DxfReadTimeLimitFollowsTheFileSize)
{
    TempDir dir;
    const std::string path = dir.path + "/large.dxf";
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Extends the empty file to 300 MiB without writing data, so it has the size that gives 30000
    // ms but takes up hardly any disk space.
    ASSERT_EQ(ftruncate(fileno(f), (off_t)(uint64_t(300) << 20)), 0);
    std::fclose(f);
    // Static because the callback is a lambda without captures, which can use a static local but
    // not an ordinary one.
    static int64_t seen_limit;
    file_op_set_progress_callback(
        [](void *, const char *, int64_t) {
            seen_limit = file_op_guard.deadline - file_op_guard.start;
            // Zero asks the operation to stop, which is why both reads below fail with the message
            // for a cancelled read.
            return 0;
        },
        nullptr);
    Drawing d;
    drawing_init(&d);
    char msg[256] = "";
    seen_limit = 0;
    EXPECT_FALSE(dxf_read_file(path.c_str(), &d, 0, msg, sizeof msg));
    EXPECT_EQ(seen_limit, 30000);
    EXPECT_STREQ(msg, "Reading DXF cancelled. The current drawing and existing destination were preserved.");
    // Cleared again so that the value of the first read cannot be taken for that of the second.
    seen_limit = 0;
    file_op_begin("Opening drawing", 90000);
    EXPECT_FALSE(dxf_read_file(path.c_str(), &d, 0, msg, sizeof msg));
    // Closes the outer operation even though the read failed; begin and end have to stay paired.
    file_op_end(false, nullptr, 0);
    EXPECT_EQ(seen_limit, 90000);
    // The callback is global and cancels whatever asks it, so leaving it set would stop the file
    // operations of later tests.
    file_op_set_progress_callback(nullptr, nullptr);
    EXPECT_EQ(d.entities.count, 0u);
    drawing_free(&d);
}
