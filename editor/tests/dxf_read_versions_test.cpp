// Whether an output version can hold a drawing: the refusal order and messages.
#include <gtest/gtest.h>

#include "files/dxf_versions.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/layouts.h"

#include <string>

namespace {

// Folds the verdict and the message into one string: a refusal gives the message alone, an
// acceptance gives "ok" plus whatever the buffer holds.
std::string check(const Drawing &d, int version)
{
    // Seeded with text so that an acceptance which leaves the buffer untouched gives "okx" and
    // fails the comparison with "ok".
    char msg[256] = "x";
    bool ok = check_dxf_downgrade(&d, version, msg, sizeof msg);
    return ok ? std::string("ok") + msg : std::string(msg);
}

void add(Drawing *d, EntityRecord e)
{
    entity_list_append(&d->entities, e);
}

} // namespace

TEST(DxfVersionsDowngrade, RefusalsByVersion)
{
    Drawing d;
    drawing_init(&d);
    EXPECT_EQ(check(d, 1009), "ok");
    // The drawing is still empty, so this refusal comes from the version number alone.
    EXPECT_EQ(check(d, 1016), "Unsupported DXF output version.");
    char msg[128];
    ASSERT_TRUE(layout_create(&d, "Sheet", msg, sizeof msg));
    EXPECT_EQ(check(d, 1014), "ok");  // left out with a notice by the save
    EXPECT_EQ(check(d, 1015), "ok");
    drawing_free(&d);

    drawing_init(&d);
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.linetype_scale = 0.5;
    add(&d, e);
    EXPECT_EQ(check(d, 1009),
              "DXF R12 cannot preserve per-entity linetype scale; choose R13 or newer. Destination preserved.");
    EXPECT_EQ(check(d, 1012), "ok");
    add(&d, entity_init(ENTITY_SPLINE, 0));
    EXPECT_EQ(check(d, 1012), "ok");
    // The scaled line is still in the drawing beside the spline, so only the start of the message
    // is compared, whichever entity it names.
    EXPECT_EQ(check(d, 1009).find("DXF R12 cannot preserve"), 0u);
    drawing_free(&d);

    drawing_init(&d);
    d.source_version = 1027;
    add(&d, entity_init(ENTITY_PROXY, 0));
    EXPECT_EQ(check(d, 1024), "DXF 2010 cannot preserve opaque imported entity; choose 2013 or newer. Destination preserved.");
    // Same entity, but with no source version: 1027, the version advised just before, is now
    // refused too.
    d.source_version = 0;
    EXPECT_EQ(check(d, 1027), "DXF 2013 cannot preserve opaque imported entity; choose 2018 or newer. Destination preserved.");
    drawing_free(&d);

    // An insert's closing SEQEND, kept as read, is structure that every version holds.
    drawing_init(&d);
    // As with the proxy above, the target is older than the source; here the SEQEND record makes
    // the difference.
    d.source_version = 1027;
    EntityRecord seqend = entity_init(ENTITY_PROXY, 0);
    seqend.preserved = preserved_new("SEQEND");
    dxf_groups_push(&seqend.preserved->groups, 0, "SEQEND");
    add(&d, entity_init(ENTITY_INSERT, 0));
    add(&d, seqend);
    EXPECT_EQ(check(d, 1015), "ok");
    drawing_free(&d);

    drawing_init(&d);
    layer_ensure(&d, std::string(31, 'L').c_str(), 7);
    EXPECT_EQ(check(d, 1009), "ok");
    // Only 9 bytes long, so the space causes the refusal, not the 31-byte limit that the previous
    // name just meets.
    layer_ensure(&d, "has space", 7);
    EXPECT_EQ(check(d, 1009),
              "R12 symbol names must fit 31 bytes without spaces/reserved characters: has space. Rename it or choose R13+.");
    KeptRecord k{};
    str_copy_bounded(k.section, sizeof k.section, "OBJECTS");
    dxf_groups_push(&k.groups, 0, "XRECORD");
    dxf_groups_push(&k.groups, 1, "MIRELKAN_STORE_V1");
    drawing_append_kept(&d, k);
    EXPECT_EQ(dxf_store_min_version(&d), 1014);
    // The layer with a space is still present, but R13 is not held to the R12 name rule, so the
    // stored record decides.
    EXPECT_EQ(check(d, 1012), "DXF R13 cannot preserve project module data (Qoralis sections, materials and loads); "
                              "choose R14 or newer. Destination preserved.");
    drawing_free(&d);
}
