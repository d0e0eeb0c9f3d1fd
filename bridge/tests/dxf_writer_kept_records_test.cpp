// Records of classes the library does not model, kept with their groups as read: references are
// written with the handles their objects have when the file is written, a reference to an object
// gone from the drawing as a null handle with a notice, and the objects a record owns go with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "dxf_writer_support.h"
#include "entities/line.h"
#include "entities/unknown_entity.h"

namespace {

using namespace ostrel;
using namespace dxfw_test;
using document::ACadVersion;
using document::DxfKeptGroup;

std::shared_ptr<document::DxfClass> ClassOf(const std::string &name, const std::string &cpp, bool entity)
{
    auto c = std::make_shared<document::DxfClass>();
    c->DxfName = name;
    c->CppClassName = cpp;
    c->ApplicationName = "Ostrel Tests";
    c->SetIsAnEntity(entity);
    return c;
}

std::string hex(uint64_t h)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(h));
    return text;
}

DxfKeptGroup Plain(int code, document::DxfValue value) { return {code, std::move(value), false, {}}; }

DxfKeptGroup Link(int code, const std::shared_ptr<document::CadObject> &target)
{
    return {code, document::DxfValue(target ? target->Handle() : uint64_t(0)), true, target};
}

} // namespace

TEST(DxfWriterKeptRecords, ReferencesFollowTheirObjectsAndOwnedObjectsGoAlong)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto kept = std::make_shared<entities::Line>();
    auto gone = std::make_shared<entities::Line>();
    doc->ModelSpace()->Entities().Add(kept);
    doc->ModelSpace()->Entities().Add(gone);

    auto settingsClass = ClassOf("OSTREL_SETTINGS", "OstrelSettings", false);
    auto settings = std::make_shared<document::UnknownNonGraphicalObject>(settingsClass);
    settings->Kept.ReadVersion = ACadVersion::AC1032;
    settings->Kept.Groups = {Plain(100, "OstrelSettings"), Plain(1, "inner")};

    auto plane = std::make_shared<entities::UnknownEntity>(ClassOf("OSTREL_PLANE", "OstrelPlane", true));
    plane->Kept.ReadVersion = ACadVersion::AC1027;
    plane->Kept.Groups = {Plain(100, "OstrelPlane"), Plain(40, 2.5), Link(340, kept), Link(340, gone),
                          Link(360, settings), Link(340, nullptr)};
    doc->ModelSpace()->Entities().Add(plane);
    settings->SetOwner(plane.get());
    plane->Kept.Owned.push_back(settings);
    doc->AddCadObject(settings);

    // The line and the settings get other handles, the other line leaves the drawing.
    doc->ModelSpace()->Entities().Remove(gone);
    doc->RestoreHandles();
    const uint64_t keptHandle = kept->Handle();

    const Written written = Write(doc);
    const auto groups = Groups(written.bytes);
    const auto planes = Records(Section(groups, "ENTITIES"), "OSTREL_PLANE");
    ASSERT_EQ(planes.size(), 1u);
    const std::vector<Group> own(std::find(planes[0].begin(), planes[0].end(), Group{100, "OstrelPlane"}),
                                 planes[0].end());
    EXPECT_EQ(own, (std::vector<Group>{{100, "OstrelPlane"}, {40, "2.5"}, {340, hex(keptHandle)}, {340, "0"},
                                       {360, hex(settings->Handle())}, {340, "0"}}));
    size_t notices = 0;
    for (const auto &n : written.notifications)
        notices += n.Message() == "OSTREL_PLANE with handle " + std::to_string(plane->Handle()) +
                                    ": 1 reference names an object no longer in the drawing; written as null handles.";
    EXPECT_EQ(notices, 1u);

    // The owned object is written once, with its owner and groups.
    const auto inner = Records(Section(groups, "OBJECTS"), "OSTREL_SETTINGS");
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_NE(std::find(inner[0].begin(), inner[0].end(), Group{330, hex(plane->Handle())}), inner[0].end());
    EXPECT_NE(std::find(inner[0].begin(), inner[0].end(), Group{1, "inner"}), inner[0].end());

    // A file older than the one read leaves the plane out with its notice.
    doc->Header()->SetVersion(ACadVersion::AC1024);
    const Written older = Write(doc);
    EXPECT_TRUE(Records(Section(Groups(older.bytes), "ENTITIES"), "OSTREL_PLANE").empty());
    bool named = false;
    for (const auto &n : older.notifications)
        named |= n.Message().find("Entity OSTREL_PLANE with handle") != std::string::npos &&
                 n.Message().find("is left out") != std::string::npos;
    EXPECT_TRUE(named);
}
