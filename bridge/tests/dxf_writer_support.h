// Helpers of the DXF writer tests: a small document made by hand, the written file and its
// groups.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/tables.h"
#include "dxf/writer/dxf_writer.h"
#include "ezdxf_support.h"
#include "io/stream.h"

namespace dxfw_test {

using namespace ostrel;

// A document with the nine tables and their default entries and the root dictionary.
inline std::shared_ptr<document::CadDocument> NewDocument(
    document::ACadVersion version = document::ACadVersion::AC1032)
{
    using namespace document;
    auto doc = std::make_shared<CadDocument>(false);
    doc->SetHeader(std::make_shared<CadHeader>(*doc));
    doc->Header()->SetVersion(version);
    AppIdsTable::Create(*doc)->CreateDefaultEntries();
    LineTypesTable::Create(*doc)->CreateDefaultEntries();
    LayersTable::Create(*doc)->CreateDefaultEntries();
    TextStylesTable::Create(*doc)->CreateDefaultEntries();
    UCSTable::Create(*doc);
    ViewsTable::Create(*doc);
    DimensionStylesTable::Create(*doc)->CreateDefaultEntries();
    VPortsTable::Create(*doc)->CreateDefaultEntries();
    BlockRecordsTable::Create(*doc)->CreateDefaultEntries();
    doc->SetRootDictionary(CadDictionary::CreateRoot());
    return doc;
}

struct Written {
    std::string bytes;
    std::vector<io::NotificationEventArgs> notifications;
};

// The file the writer makes of the document, with every notification it raised.
inline Written Write(const std::shared_ptr<document::CadDocument> &doc, bool binary = false,
                     dxf::DxfWriterConfiguration config = {})
{
    Written out;
    auto stream = std::make_shared<io::MemoryStream>();
    config.CloseStream = false;
    dxf::DxfWriter writer(stream, doc, binary);
    writer.SetConfiguration(config);
    writer.OnNotification.Add([&out](const void *, const io::NotificationEventArgs &e) {
        out.notifications.push_back(e);
    });
    writer.Write();
    const std::vector<uint8_t> bytes = stream->ToArray();
    out.bytes.assign(bytes.begin(), bytes.end());
    return out;
}

struct Group {
    int code;
    std::string value;
    bool operator==(const Group &) const = default;
    friend void PrintTo(const Group &g, std::ostream *os) { *os << g.code << "/" << g.value; }
};

// The groups of an ASCII DXF text.
inline std::vector<Group> Groups(const std::string &text)
{
    std::vector<Group> out;
    size_t at = 0;
    auto line = [&](std::string &s) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        s = text.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string code, value;
    while (line(code) && line(value)) out.push_back({std::stoi(code), value});
    return out;
}

// The groups of the records named `name` (from their group 0 up to the next group 0).
inline std::vector<std::vector<Group>> Records(const std::vector<Group> &groups,
                                               const std::string &name)
{
    std::vector<std::vector<Group>> out;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].code != 0 || groups[i].value != name) continue;
        std::vector<Group> record{groups[i]};
        for (size_t j = i + 1; j < groups.size() && groups[j].code != 0; ++j)
            record.push_back(groups[j]);
        out.push_back(std::move(record));
    }
    return out;
}

// The groups of a section's body.
inline std::vector<Group> Section(const std::vector<Group> &groups, const std::string &name)
{
    std::vector<Group> out;
    for (size_t i = 0; i + 1 < groups.size(); ++i) {
        if (!(groups[i] == Group{0, "SECTION"}) || !(groups[i + 1] == Group{2, name})) continue;
        for (size_t j = i + 2; j < groups.size() && !(groups[j] == Group{0, "ENDSEC"}); ++j)
            out.push_back(groups[j]);
        break;
    }
    return out;
}

inline bool HasCode(const std::vector<Group> &groups, int code)
{
    for (const auto &g : groups)
        if (g.code == code) return true;
    return false;
}

} // namespace dxfw_test

namespace dxfw_test {

// The body of one section written by TSection on a document and a prepared holder.
template <class TSection>
std::vector<Group> SectionBody(document::CadDocument &doc, io::CadObjectHolder &holder,
                               const dxf::DxfWriterConfiguration &config = {},
                               std::vector<std::string> *messages = nullptr)
{
    auto stream = std::make_shared<io::MemoryStream>();
    dxf::DxfAsciiWriter writer(stream, io::Encoding::Default());
    writer.SetWriteOptional(config.WriteOptionalValues);
    TSection section(writer, doc, holder, config);
    section.OnNotification.Add([messages](const void *, const io::NotificationEventArgs &e) {
        if (messages) messages->push_back(e.Message());
    });
    section.Write();
    writer.Flush();
    const std::vector<uint8_t> bytes = stream->ToArray();
    std::vector<Group> groups = Groups(std::string(bytes.begin(), bytes.end()));
    // Without 0 SECTION, 2 name and 0 ENDSEC.
    return std::vector<Group>(groups.begin() + 2, groups.end() - 1);
}

// The groups between a record's 100 AcDbEntity (included) and its first kind marker.
inline std::vector<Group> EntityHead(const std::vector<Group> &record)
{
    std::vector<Group> out;
    bool in = false;
    for (const auto &g : record) {
        if (g.code == 100 && g.value == "AcDbEntity") in = true;
        else if (g.code == 100 && in) break;
        if (in) out.push_back(g);
    }
    return out;
}

} // namespace dxfw_test

namespace dxfw_test {

// An ezdxf script that defines check(path{params}): it reads the file and audits it, runs the
// body (indented four blanks, with doc, a = the auditor and msp at hand) and prints
// "path OK <error count> <fields...>" with the fields of the Python expressions joined by
// blanks (texts without blanks), then each audit error indented by four blanks. A file ezdxf
// cannot read prints "path READ <kind> <message>". Calls follow as "check('...')\n" lines.
inline std::string EzdxfAuditScript(const std::string &body, const std::string &fields,
                                    const std::string &params = "")
{
    return "import ezdxf\nfrom collections import Counter\n"
           "def check(path" + params + "):\n"
           "    try:\n"
           "        doc = ezdxf.readfile(path)\n"
           "    except Exception as e:\n"
           "        print(path, 'READ', type(e).__name__, str(e).replace(' ', '_')); return\n"
           "    a = doc.audit()\n"
           "    msp = doc.modelspace()\n" +
           body + "    print(path, 'OK', len(a.errors)" + (fields.empty() ? "" : ", " + fields) + ")\n"
           "    for e in a.errors: print('   ', e.message)\n";
}

struct EzdxfAudit {
    bool ran = false;                                      // python3-ezdxf answered
    std::map<std::string, std::vector<std::string>> rows;  // per file read: its fields
};

// Runs an EzdxfAuditScript. A file ezdxf cannot read, an audit error or a row whose error
// count is not 0 fails the calling test; the rows of the files read are returned.
inline EzdxfAudit RunEzdxfAudit(const std::string &script)
{
    EzdxfAudit audit;
    const std::string out = ostrel_test::runPython(script);
    audit.ran = !out.empty();
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("    ", 0) == 0) {
            ADD_FAILURE() << "audit: " << line;
            continue;
        }
        std::istringstream f(line);
        std::string path, status, errors;
        f >> path >> status >> errors;
        if (status != "OK") {
            ADD_FAILURE() << line;
            continue;
        }
        EXPECT_EQ(errors, "0") << path;
        std::vector<std::string> &fields = audit.rows[path];
        for (std::string field; f >> field;) fields.push_back(field);
    }
    return audit;
}

} // namespace dxfw_test
