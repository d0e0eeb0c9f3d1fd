// Layout templates: the paper-space record, the last active viewport (by either handle) and the
// two UCSs, each only when found.
#include <gtest/gtest.h>

#include "builder_support.h"
#include "document/block_record.h"
#include "document/ucs.h"
#include "entities/viewport.h"
#include "io/templates/cad_entity_template.h"
#include "io/templates/layout_templates.h"
#include "io/templates/table_entry_templates.h"

using namespace builder_test;

TEST(LayoutTemplate, ReferencesResolveWhenFoundAndSilentlyOtherwise)
{
    Fixture f;
    auto record = std::make_shared<document::BlockRecord>("*Paper_Space0");
    f.builder.add(std::make_shared<CadTableEntryTemplate<document::BlockRecord>>(record), 0x20);
    auto viewport = f.builder.add(std::make_shared<CadEntityTemplateT<entities::Viewport>>(), 0x21);
    auto base = std::make_shared<document::UCS>("Base");
    f.builder.add(std::make_shared<CadUcsTemplate>(base), 0x22);
    auto named = std::make_shared<document::UCS>("Named");
    f.builder.add(std::make_shared<CadUcsTemplate>(named), 0x23);

    auto t = f.builder.add(std::make_shared<CadLayoutTemplate>(std::make_shared<document::Layout>("Sheet")), 0x10);
    t->PaperSpaceBlockHandle = 0x20;
    t->ActiveViewportHandle = 0x21;
    t->BaseUcsHandle = 0x22;
    t->NamesUcsHandle = 0x23;
    t->Build(f.builder);
    auto layout = t->Typed();
    EXPECT_EQ(layout->AssociatedBlock(), record);
    EXPECT_EQ(record->GetLayout(), layout);
    EXPECT_EQ(layout->LastActiveViewport(), viewport->Typed());
    EXPECT_EQ(layout->BaseUCS(), base);
    EXPECT_EQ(layout->GetUCS(), named);

    // DXF gives the last active viewport only through code 331; handles of other kinds or of
    // nothing leave the layout as it was.
    auto dxf = f.builder.add(std::make_shared<CadLayoutTemplate>(std::make_shared<document::Layout>("Other")), 0x11);
    dxf->LasActiveViewportHandle = 0x21;
    dxf->PaperSpaceBlockHandle = 0x22;
    dxf->BaseUcsHandle = 0x99;
    dxf->Build(f.builder);
    EXPECT_EQ(dxf->Typed()->LastActiveViewport(), viewport->Typed());
    EXPECT_EQ(dxf->Typed()->BaseUCS(), nullptr);
    EXPECT_TRUE(f.builder.messages.empty());
}
