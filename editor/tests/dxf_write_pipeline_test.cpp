// The save pipeline end to end: every version of the demonstration drawing, read back by the
// editor and audited by ezdxf.
#include <gtest/gtest.h>

#include <memory>

#include "app/demo.h"
#include "app/document.h"
#include "dxf_write_support.h"
#include "files/dxf_versions.h"

using namespace dxfwrite;

namespace {

// Ties document_init and document_free to a scope, so the document is also released when a failed
// ASSERT leaves the test early.
struct DemoDoc {
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    DemoDoc()
    {
        document_init(doc.get());
        demo_drawing_build(doc.get());
    }
    ~DemoDoc() { document_free(doc.get()); }
};

} // namespace

TEST(DxfWritePipeline, DemoInEveryVersion)
{
    DemoDoc demo;
    const Drawing *d = &demo.doc->drawing;
    ASSERT_EQ(d->entities.count, 18u);
    std::string dir = dxftest::temp_dir("dxfsave");
    for (int v : kDxfVersions) {
        SCOPED_TRACE(dxf_version_name(v));
        std::string path = dir + "/demo-" + std::to_string(v) + ".dxf";
        bool ok = false;
        std::string msg = save(d, path, v, &ok);
        ASSERT_TRUE(ok) << msg;
        EXPECT_EQ(msg, "");
        char vmsg[256] = "";
        // The validator runs on the finished file before the reader does, so a fault in the file's
        // structure is reported apart from a fault in reading it.
        EXPECT_TRUE(dxf_validate_staged(path.c_str(), v, vmsg, sizeof vmsg)) << vmsg;
        TestDrawing back;
        char rmsg[256] = "";
        ASSERT_TRUE(dxf_read_file(path.c_str(), &back.d, 0, rmsg, sizeof rmsg)) << rmsg;
        EXPECT_EQ(back.d.entities.count, 18u);
        EXPECT_EQ(type_counts(&back.d), type_counts(d));
        EXPECT_EQ(back.d.source_version, v);
        std::string audit = ezdxf_audit(path);
        // The audit has to say OK and must not mention ERROR; the whole answer is printed if
        // either check fails.
        EXPECT_NE(audit.find("OK"), std::string::npos) << audit;
        EXPECT_EQ(audit.find("ERROR"), std::string::npos) << audit;
        // Each file is deleted within the loop because std::remove takes away a directory only
        // when it is empty.
        std::remove(path.c_str());
    }
    std::remove(dir.c_str());
}
