// Table export for modules: CSV read back by Python's csv module, HTML checked by xmllint, PDF
// checked by qpdf and rendered by pdftoppm, and the refusals that leave the destination alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dxf_read_support.h"
#include "modules_support.h"

namespace {

using modules_test::head;
using modules_test::host;
using modules_test::string_value;

// A file that cannot be opened reads as an empty string, so a missing export shows up as a failed
// comparison and not as an exception. Binary mode keeps the CR LF bytes that the CSV test
// compares.
std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs a command line; answers its exit status and leaves its output in *out.
int run(const std::string &command, std::string *out)
{
    // Standard error joins the same pipe, so a tool's warnings land in *out too. When popen fails,
    // *out keeps its old text.
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    out->clear();
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    // This is the wait status, not the bare exit code: on Linux a command that exits with 1 gives
    // 256 here. Comparing with 0 is the meaningful test.
    return pclose(p);
}

// A table of texts built in the test: rows of cells, every cell a Value.
struct Table {
    // string_value keeps only the pointer to its text, so the characters behind each title and
    // cell must outlive the export.
    std::vector<Value> titles;
    std::vector<std::vector<Value>> rows;
    // One array Value for each row, pointing into the vectors of rows. Changing rows can leave
    // these pointers stale, which is why make() rebuilds them for each export.
    std::vector<Value> row_values;
    Value columns{}, body{};
    // Owns no text or cells: its pointers lead into path, title, titles and row_values, so it is
    // good only while the table lives and stays unchanged.
    TableExportRequest request;
    // The title carries & and angle brackets so that the HTML test can see them escaped.
    std::string path, title = "Loads & <forces>";
    Table(const std::string &destination, uint64_t column_count)
    {
        path = destination;
        for (uint64_t i = 0; i < column_count; ++i) titles.push_back(string_value("Column"));
    }
    // Builds the request bottom up, cells to rows to body, because each level stores the address
    // and count of the one below. The reference returned is to the member, so the next call
    // overwrites it.
    const TableExportRequest &make(uint32_t format, uint32_t replace = 0)
    {
        // Without this a second export from the same table would repeat the rows of the first.
        row_values.clear();
        // The reference matters: r.data() has to point at the table's own row, not at a copy that
        // dies with the loop step.
        for (auto &r : rows) {
            Value v{};
            v.kind = VALUE_ARRAY;
            v.u.array.items = r.data();
            v.u.array.count = r.size();
            row_values.push_back(v);
        }
        columns.kind = VALUE_ARRAY;
        columns.u.array.items = titles.data();
        columns.u.array.count = titles.size();
        body.kind = VALUE_ARRAY;
        body.u.array.items = row_values.data();
        body.u.array.count = row_values.size();
        // head() zeroes the whole record, so it must run before the fields are filled in.
        head(request);
        request.destination = ApiText{path.c_str(), path.size()};
        request.title = ApiText{title.c_str(), title.size()};
        request.columns = columns;
        request.rows = body;
        request.format = format;
        request.replace = replace;
        return request;
    }
    int32_t export_as(uint32_t format, uint32_t replace = 0) { return host().table_export->table_export(&make(format, replace)); }
};

Value number(double x)
{
    Value v{};
    v.kind = VALUE_REAL;
    v.u.real = x;
    return v;
}

// gtest builds a new fixture for each test, so files of the same name in two tests never meet.
struct TableFixture : testing::Test {
    std::string dir = dxftest::temp_dir("table");
    void TearDown() override { dxftest::remove_dir(dir); }
};

TEST_F(TableFixture, CsvQuotesEveryFieldAndEndsRecordsWithCrLf)
{
    Table t(dir + "/t.csv", 3);
    // none stays zeroed, and the test expects it as an empty quoted field.
    Value flag{}, count{}, none{};
    flag.kind = VALUE_BOOL, flag.u.boolean = 1;
    count.kind = VALUE_INT, count.u.integer = -42;
    t.rows.push_back({string_value("a\"b"), flag, count});
    t.rows.push_back({number(0.1), none, string_value("two\nlines, here")});
    ASSERT_EQ(t.export_as(1), KV_OK);
    std::string csv = slurp(t.path);
    // A quote inside a field is doubled, a line feed inside it stays bare, and 0.1 is written with
    // 17 significant digits, enough to read back the same double.
    EXPECT_EQ(csv, "\"Column\",\"Column\",\"Column\"\r\n\"a\"\"b\",\"true\",\"-42\"\r\n"
                   "\"0.10000000000000001\",\"\",\"two\nlines, here\"\r\n");
    std::string out;
    // newline='' stops Python from translating line ends, so the csv module sees the CR LF and the
    // inner line feed as written.
    EXPECT_EQ(run("/usr/bin/python3 -c \"import csv,sys; print(list(csv.reader(open(sys.argv[1], newline=''))))\" '" +
                      t.path + "'",
                  &out),
              0);
    EXPECT_EQ(out, "[['Column', 'Column', 'Column'], ['a\"b', 'true', '-42'], "
                   "['0.10000000000000001', '', 'two\\nlines, here']]\n");
    // replace 0 onto a file refuses and leaves it as it was; replace 1 overwrites.
    t.rows.pop_back();
    EXPECT_EQ(t.export_as(1, 0), KV_E_ALREADY_EXISTS);
    EXPECT_EQ(slurp(t.path), csv);
    EXPECT_EQ(t.export_as(1, 1), KV_OK);
    // One row was removed before this export, so an overwritten file must differ.
    EXPECT_NE(slurp(t.path), csv);
}

TEST_F(TableFixture, HtmlIsOneEscapedPageXmllintAccepts)
{
    Table t(dir + "/t.html", 2);
    t.rows.push_back({string_value("<b>&\"x\"</b>"), string_value("line\nbreak")});
    ASSERT_EQ(t.export_as(2), KV_OK);
    std::string html = slurp(t.path);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(html.rfind("<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                                  "content=\"width=device-width\"><title>", 0), 0u);
    EXPECT_NE(html.find("<title>Loads &amp; &lt;forces&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("<h1>Loads &amp; &lt;forces&gt;</h1><table><thead><tr><th>Column</th><th>Column</th></tr>"
                        "</thead><tbody><tr><td>&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;</td><td>line\nbreak</td></tr>"
                        "</tbody></table></body></html>\n"),
              std::string::npos);
    std::string out;
    EXPECT_EQ(run("xmllint --html --noout '" + t.path + "'", &out), 0) << out;
    // Because run() merges standard error, empty output also means no warnings.
    EXPECT_EQ(out, "");
}

TEST_F(TableFixture, PdfPagesFollowColumnGroupsAndRowHeights)
{
    // 20 columns and no rows: three column groups (8, 8, 4), a page each.
    Table wide(dir + "/wide.pdf", 20);
    ASSERT_EQ(wide.export_as(3), KV_OK);
    std::string pdf = slurp(wide.path);
    EXPECT_EQ(pdf.substr(0, 19), "%PDF-1.4\n%MIRELKAN\n");
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    EXPECT_NE(pdf.find("/Type /Pages /Count 3 /Kids [3 0 R 5 0 R 7 0 R ]"), std::string::npos);
    EXPECT_NE(pdf.find("0.35 w 0.1 0.13 0.17 RG\n"), std::string::npos);
    EXPECT_NE(pdf.find("36 521 m 806 521 l S\n"), std::string::npos);
    EXPECT_EQ(pdf.find(" Tj"), std::string::npos);  // strokes only, never PDF text
    std::string out;
    EXPECT_EQ(run("qpdf --check '" + wide.path + "'", &out), 0) << out;
    EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
    // -gray writes one PGM file a page with a byte for each pixel, which the loop below can count
    // directly.
    EXPECT_EQ(run("pdftoppm -r 20 -gray '" + wide.path + "' '" + dir + "/page'", &out), 0) << out;
    int pages = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("page", 0) == 0) {
            ++pages;
            std::string pgm = slurp(e.path());
            size_t dark = 0;
            // Skipping 200 bytes passes the PGM header, whose ASCII characters are all below 128
            // and would count as dark.
            for (size_t i = pgm.size() > 200 ? 200 : 0; i < pgm.size(); ++i) dark += static_cast<unsigned char>(pgm[i]) < 128;
            EXPECT_GT(dark, 10u) << e.path();  // the title, header and rule are drawn
        }
    EXPECT_EQ(pages, 3);

    // Rows of three-line cells take three lines each: more pages than rows of one line.
    auto page_count = [&](const std::string &cell) {
        Table t(dir + "/rows.pdf", 2);
        for (int i = 0; i < 40; ++i) t.rows.push_back({string_value(cell.c_str()), number(i)});
        int32_t st = t.export_as(3, 1);
        EXPECT_EQ(st, KV_OK);
        std::string info;
        run("pdfinfo '" + t.path + "'", &info);
        // With no "Pages:" line the answer is -1, which fails the checks below; otherwise stoi
        // skips the blanks and stops after the digits.
        size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    };
    int one_line = page_count("one"), three_lines = page_count("one\ntwo\nthree");
    // 40 rows fill one page with 25 and a second with 15. At 45 points only 10 rows fit in the
    // same height, hence four pages.
    EXPECT_EQ(one_line, 2);     // 19 points a row: 25 rows on a page
    EXPECT_EQ(three_lines, 4);  // 45 points a row: rows split over four pages
}

TEST_F(TableFixture, RefusalsLeaveNoFile)
{
    Table t(dir + "/refused.csv", 2);
    Value point{};
    point.kind = VALUE_POINT;
    t.rows.push_back({string_value("x"), point});
    EXPECT_EQ(t.export_as(1), KV_E_UNSUPPORTED);
    t.rows[0][1] = number(NAN);
    EXPECT_EQ(t.export_as(1), KV_E_INVALID_ARGUMENT);
    t.rows[0].pop_back();
    EXPECT_EQ(t.export_as(1), KV_E_INVALID_ARGUMENT);  // a row short of a cell
    t.rows.clear();
    // The rows are gone, so the title is the only thing left to refuse.
    t.titles[1] = number(1);
    EXPECT_EQ(t.export_as(1), KV_E_INVALID_ARGUMENT);  // a title that is not text
    t.titles[1] = string_value("ok");
    EXPECT_EQ(t.export_as(4), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(t.export_as(1, 2), KV_E_INVALID_ARGUMENT);
    // A copy, so the header can be spoiled without touching the table; its pointers still lead to
    // the table's data.
    TableExportRequest r = t.make(1);
    r.header.size = 327;
    EXPECT_EQ(host().table_export->table_export(&r), KV_E_BUFFER_TOO_SMALL);
    r = t.make(1);
    // One above the minor number 20 that host() queries with.
    r.header.abi_minor = 21;
    EXPECT_EQ(host().table_export->table_export(&r), KV_E_ABI_MISMATCH);
    EXPECT_EQ(host().table_export->table_export(nullptr), KV_E_INVALID_ARGUMENT);
    Table too_wide(dir + "/refused.csv", 65);
    EXPECT_EQ(too_wide.export_as(1), KV_E_INVALID_ARGUMENT);
    Table too_many(dir + "/refused.csv", 1);
    for (int i = 0; i < 10001; ++i) too_many.rows.push_back(std::vector<Value>(1, number(i)));
    EXPECT_EQ(too_many.export_as(1), KV_E_INVALID_ARGUMENT);
    // All three tables name this same path, so one check covers every refusal above.
    EXPECT_FALSE(std::filesystem::exists(dir + "/refused.csv"));
    // This leaves 10000 rows, which are accepted: the limit lies exactly between this and the
    // refused 10001.
    too_many.rows.pop_back();
    EXPECT_EQ(too_many.export_as(1), KV_OK);
}

}  // namespace
