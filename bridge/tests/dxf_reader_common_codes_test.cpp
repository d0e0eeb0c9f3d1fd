// The common entity codes: the readers of the frequent kinds leave them to the common codes
// without a look at their own class maps, and the colour index goes straight onto the entity.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/color.h"
#include "document/dxf_map.h"
#include "dxf/reader/dxf_entity_dispatch.h"
#include "dxf/reader/dxf_entity_readers.h"
#include "entities/arc.h"
#include "entities/attribute.h"
#include "entities/circle.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/point.h"
#include "entities/text_entity.h"
#include "entity_section_support.h"

namespace {

using namespace ostrel;
using Read = entity_read_test::SectionRead;

} // namespace

// A code the shortcut passes by must not be one the kind's own maps would have taken (multiline
// texts take no shortcut: their map holds 430), and the codes handed straight to the object
// codes must not be in the entity map.
TEST(DxfCommonEntityCodes, NoClassMapOfTheShortcutKindsHoldsThem)
{
    const document::ClassDescriptor *kinds[] = {
        &entities::Line::DxfDescriptor(),         &entities::Point::DxfDescriptor(),
        &entities::Circle::DxfDescriptor(),       &entities::Arc::DxfDescriptor(),
        &entities::LwPolyline::DxfDescriptor(),   &entities::Insert::DxfDescriptor(),
        &entities::TextEntity::DxfDescriptor(),
        &entities::AttributeEntity::DxfDescriptor(), &entities::AttributeDefinition::DxfDescriptor(),
    };
    for (const document::ClassDescriptor *kind : kinds) {
        const document::DxfMap map = document::DxfMap::Create(*kind);
        ASSERT_NE(map.FindSubClass("AcDbEntity"), nullptr) << map.Name();
        for (const auto &[marker, classMap] : map.SubClasses()) {
            for (const auto &entry : classMap->DxfProperties()) {
                if (marker == "AcDbEntity")
                    EXPECT_TRUE(entry.first != 5 && entry.first != 100 && entry.first != 102 &&
                                entry.first != 330 && entry.first != 1001)
                        << map.Name() << " " << entry.first;
                else
                    EXPECT_FALSE(dxf::IsCommonEntityCode(entry.first)) << map.Name() << " " << marker << " " << entry.first;
            }
        }
    }
    // An arc's own map holds the two angles alone (its reader sends every other code to the
    // circle's).
    const document::DxfMap arc = document::DxfMap::Create<entities::Arc>();
    EXPECT_EQ(arc.FindSubClass("AcDbArc")->DxfProperties().Keys(), (std::vector<int32_t>{50, 51}));
}

// The loop hands the common codes of a kind marked as leaving them straight on: its reader must
// take none of them.
TEST(DxfCommonEntityCodes, ReadersMarkedAsLeavingThemTakeNone)
{
    const int codes[] = {5, 6, 8, 48, 60, 62, 67, 100, 102, 330, 347, 370, 420, 430, 440, 1001};
    std::string text;
    for (int code : codes) text += std::to_string(code) + "\n" + (code == 1001 ? "ACAD" : "1F") + "\n";
    text += "0\nEOF\n";
    size_t marked = 0;
    for (const char *name : {"ARC", "CIRCLE", "INSERT", "LINE", "LWPOLYLINE", "POINT", "TEXT", "VERTEX"}) {
        const dxf::EntityDispatchRow *row = dxf::FindEntityDispatchRow(name);
        ASSERT_NE(row, nullptr) << name;
        if (!row->LeavesCommonCodes) continue;
        ++marked;
        auto doc = doc_test::NewDocument(0x1000);
        io::DxfDocumentBuilder builder(document::ACadVersion::AC1015, *doc, dxf::DxfReaderConfiguration{});
        auto reader = ostrel_test::textReader(text);
        dxf::DxfEntitiesSectionReader section(*reader, builder);
        auto tmpl = row->MakeTemplate();
        document::DxfMap map = document::DxfMap::Create(row->Descriptor());
        for (int code : codes) {
            reader->ReadNext();
            ASSERT_EQ(reader->Code(), code);
            EXPECT_FALSE(row->Reader(section, *tmpl, map, {})) << name << " " << code;
        }
    }
    EXPECT_GT(marked, 0u);
}

TEST(DxfCommonEntityCodes, ColourIndexBesideTrueColourAndRefused)
{
    struct Case {
        std::vector<std::pair<int, std::string>> colour;
        document::Color expected;
        bool refused;
    };
    const document::Color truecolour = document::Color::FromDxfTrueColor(0x102030);
    const Case cases[] = {
        {{{62, "5"}}, document::Color(int16_t(5)), false},
        {{{62, "257"}}, document::Color(int16_t(257)), false},
        // An index after a true colour is kept as the colour's stored index.
        {{{420, std::to_string(0x102030)}, {62, "7"}}, truecolour.WithStoredIndex(7), false},
        {{{62, "7"}, {420, std::to_string(0x102030)}}, truecolour.WithStoredIndex(7), false},
        // Refused indices leave the colour as it was and are named.
        {{{62, "3"}, {62, "-1"}}, document::Color(int16_t(3)), true},
        {{{62, "258"}}, entities::Line().GetColor(), true},
    };
    for (const Case &c : cases) {
        entity_read_test::Groups groups{{0, "LINE"}, {5, "20"}, {100, "AcDbEntity"}, {8, "0"}};
        groups.insert(groups.end(), c.colour.begin(), c.colour.end());
        groups.insert(groups.end(), {{100, "AcDbLine"}, {10, "1"}, {11, "2"}});
        Read r(groups);
        auto entities = r.build();
        ASSERT_EQ(entities.size(), 1u) << c.colour.back().second;
        auto line = std::dynamic_pointer_cast<entities::Line>(entities[0]);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetColor(), c.expected) << c.colour.back().second;
        EXPECT_EQ(line->GetColor().StoredIndex(), c.expected.StoredIndex()) << c.colour.back().second;
        EXPECT_EQ(line->StartPoint().X, 1) << c.colour.back().second;
        EXPECT_EQ(r.warnings().size(), c.refused ? 1u : 0u) << c.colour.back().second;
    }
}
