// DXF maps built from the class descriptions: markers, codes and their order, copies and the
// cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/book_color.h"
#include "document/dxf_descriptors.h"
#include "document/dxf_map.h"
#include "dxfmap_print.h"
#include "entities/dxf_descriptors.h"
#include "entities/line.h"

using namespace ostrel;
using namespace ostrel::document;

namespace {

// Keys come in the map's own order, so the comparisons in this file fail on a changed order as
// well as on a missing code.
std::vector<int32_t> codes(const DxfMapBase &map) { return map.DxfProperties().Keys(); }

std::vector<std::string> markers(const DxfMap &map)
{
    std::vector<std::string> names;
    for (const auto &s : map.SubClasses()) names.push_back(s.first);
    return names;
}

// Compared position by position, both with the marker's class map in a full DxfMap and with a
// class map built alone. A new dimension style property has to be entered at its exact place. The
// handle code 105 is absent because it belongs to the map itself, ahead of the markers.
const std::vector<int32_t> kDimStyleOrder = {
    4,   171, 170, 273, 148, 143, 274, 286, 285, 179, 275, 79,  90,  342, 41,  141,
    288, 271, 278, 343, 344, 287, 176, 46,  147, 43,  371, 289, 270, 177, 44,  42,
    372, 49,  276, 71,  290, 50,  341, 72,  144, 277, 345, 346, 347, 48,  47,  3,
    45,  40,  173, 340, 281, 75,  175, 282, 76,  69,  178, 295, 140, 280, 174, 73,
    279, 172, 74,  77,  145, 142, 283, 272, 146, 284, 78,  70,  2};

} // namespace

TEST(DxfMapTest, LineRecordHasItsMarkersAndCodesInOrder)
{
    DxfMap map = DxfMap::Create<entities::Line>();
    EXPECT_EQ(map.Name(), "LINE");
    EXPECT_EQ(map.ToString(), "DxfMap:LINE");
    // Codes 5 and 330 stand before the first marker, so they are found on the map and not in a
    // class map.
    EXPECT_EQ(codes(map), (std::vector<int32_t>{5, 330}));
    EXPECT_EQ(markers(map), (std::vector<std::string>{"AcDbEntity", "AcDbLine"}));
    EXPECT_EQ(codes(*map.FindSubClass("AcDbEntity")),
              (std::vector<int32_t>{430, 62, 420, 60, 8, 6, 48, 370, 347, 440}));
    // The order is not numeric: end point, normal, start point, thickness, with the codes of one
    // point kept together.
    EXPECT_EQ(codes(*map.FindSubClass("AcDbLine")),
              (std::vector<int32_t>{11, 21, 31, 210, 220, 230, 10, 20, 30, 39}));
    EXPECT_EQ(map.FindSubClass("acdbline"), nullptr); // markers compare exactly

    // Reference kinds travel with the codes.
    const DxfClassMap &entity = *map.FindSubClass("AcDbEntity");
    EXPECT_EQ(map.DxfProperties().At(330).ReferenceType(), DxfReferenceType::Handle);
    EXPECT_EQ(entity.DxfProperties().At(8).ReferenceType(), DxfReferenceType::Name);
    EXPECT_EQ(entity.DxfProperties().At(430).ReferenceType(), DxfReferenceType::Name);
    EXPECT_EQ(entity.DxfProperties().At(347).ReferenceType(), DxfReferenceType::Handle);
    // One property can answer to several codes: Color has 62 and 420, and its text form lists both
    // before the name. AssignedCode tells which of them this entry stands for.
    EXPECT_EQ(entity.DxfProperties().At(420).ToString(), "62:420:Color");
    EXPECT_EQ(entity.DxfProperties().At(420).AssignedCode(), 420);
}

TEST(DxfMapTest, DimensionStyleWritesItsHandleOn105InTheOverrideOrder)
{
    DxfMap map = DxfMap::Create(DimensionStyleDescriptor());
    EXPECT_EQ(map.Name(), "DIMSTYLE");
    EXPECT_TRUE(map.DxfProperties().ContainsKey(105));
    EXPECT_FALSE(map.DxfProperties().ContainsKey(5));
    // The handle does not just change its code from 5 to 105, it also moves behind 330; a Line has
    // 5 first.
    EXPECT_EQ(codes(map), (std::vector<int32_t>{330, 105}));
    EXPECT_EQ(markers(map),
              (std::vector<std::string>{"AcDbSymbolTableRecord", "AcDbDimStyleTableRecord"}));
    // The marker is still listed although it holds no codes, so a writer that walks the class maps
    // meets it in its place.
    EXPECT_TRUE(map.FindSubClass("AcDbSymbolTableRecord")->DxfProperties().Empty());
    EXPECT_EQ(codes(*map.FindSubClass("AcDbDimStyleTableRecord")), kDimStyleOrder);

    // A class map built alone has to match the one that the full map holds under the same marker.
    DxfClassMap own = DxfClassMap::Create(DimensionStyleDescriptor());
    EXPECT_EQ(own.Name(), "AcDbDimStyleTableRecord");
    EXPECT_EQ(codes(own), kDimStyleOrder);
    // All eight codes from 340 to 347 occur in kDimStyleOrder, so At finds an entry on every turn.
    for (int32_t code = 340; code <= 347; ++code)
        EXPECT_EQ(own.DxfProperties().At(code).ReferenceType(), DxfReferenceType::Handle)
            << code;
    EXPECT_EQ(own.DxfProperties().At(50).ReferenceType(), DxfReferenceType::IsAngle);

    // Every other class keeps 5.
    for (const ClassDescriptor *type : {&LayerDescriptor(), &entities::LineDescriptor(),
                                        &entities::Vertex2DDescriptor(), &AppIdDescriptor()})
        EXPECT_TRUE(DxfMap::Create(*type).DxfProperties().ContainsKey(5)) << type->TypeName;
}

TEST(DxfMapTest, EmptyMarkersCarryTheirCodesIntoTheNextMarker)
{
    // The position codes 10, 20 and 30 appear under AcDb2dVertex, while AcDbVertex stays in the
    // marker list with nothing under it.
    DxfMap vertex = DxfMap::Create(entities::Vertex2DDescriptor());
    EXPECT_EQ(vertex.Name(), "VERTEX");
    EXPECT_EQ(markers(vertex),
              (std::vector<std::string>{"AcDbEntity", "AcDbVertex", "AcDb2dVertex"}));
    EXPECT_TRUE(vertex.FindSubClass("AcDbVertex")->DxfProperties().Empty());
    EXPECT_EQ(codes(*vertex.FindSubClass("AcDb2dVertex")),
              (std::vector<int32_t>{10, 20, 30, 40, 41, 42, 50, 70, 91}));

    // The class's own codes 71 to 74 come first and the carried ones follow, from 10 to 91 in the
    // same order as in the 2D vertex.
    DxfMap face = DxfMap::Create(entities::VertexFaceRecordDescriptor());
    EXPECT_EQ(codes(*face.FindSubClass("AcDbFaceRecord")),
              (std::vector<int32_t>{71, 72, 73, 74, 10, 20, 30, 40, 41, 42, 50, 70, 91}));

    DxfMap layer = DxfMap::Create(LayerDescriptor());
    EXPECT_EQ(layer.Name(), "LAYER");
    EXPECT_EQ(markers(layer),
              (std::vector<std::string>{"AcDbSymbolTableRecord", "AcDbLayerTableRecord"}));
    // The layer's own codes are followed by 70 and 2. The list is used for the full map and for
    // the class map alone, which shows that carrying also works when just one class map is
    // requested.
    const std::vector<int32_t> layerCodes = {62, 420, 430, 6, 370, 347, 290, 390, 70, 2};
    EXPECT_EQ(codes(*layer.FindSubClass("AcDbLayerTableRecord")), layerCodes);
    EXPECT_EQ(codes(DxfClassMap::Create(LayerDescriptor())), layerCodes);
    EXPECT_EQ(DxfClassMap::Create(LayerDescriptor()).ToString(),
              "DxfClassMap:AcDbLayerTableRecord");

    // An empty marker with nothing after it cannot be built.
    try {
        DxfMap::Create(entities::VertexDescriptor());
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidOperation);
    }
}

TEST(DxfMapTest, ClassMapOfAClassWithoutMarkerNeedsAName)
{
    // The base object class has no marker to take a name from, so the request fails with a message
    // that holds the qualified class name.
    try {
        DxfClassMap::Create(CadObjectDescriptor());
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
        EXPECT_STREQ(e.what(), "Ostrel.CadObject is not a dxf subclass");
    }
    // With a name supplied the same class can be built, and it gives the two codes that other
    // records hold ahead of their markers.
    DxfClassMap named = DxfClassMap::Create(CadObjectDescriptor(), "OBJ");
    EXPECT_EQ(named.Name(), "OBJ");
    EXPECT_EQ(codes(named), (std::vector<int32_t>{5, 330}));
}

namespace {

// Code 40 belongs to both rows. In the second row it follows 41, so the clash shows up after other
// codes have already been accepted.
const PropertyDescriptor kTwiceRows[] = {
    {"A", DxfValueKind::Double, {40}},
    {"B", DxfValueKind::Double, {41, 40}},
};
// The base class is given as a function and not as an object, so the chain of descriptors does not
// depend on the order in which static objects are initialised. The local static is built on the
// first call and lives to the end of the program, which keeps the returned reference valid.
const ClassDescriptor &twiceDescriptor()
{
    static const ClassDescriptor d{"Twice", "Ostrel.Tests.Twice", "TWICE",
                                   DxfSubClass{"AcDbTwice", false}, &CadObjectDescriptor,
                                   kTwiceRows};
    return d;
}
// Uses Line's marker again in a class derived from Line, so the chain holds AcDbLine twice. It has
// no rows, which leaves the marker as the cause of the clash.
const ClassDescriptor &twiceMarkerDescriptor()
{
    static const ClassDescriptor d{"TwiceMarker", "Ostrel.Tests.TwiceMarker", "TWICE",
                                   DxfSubClass{"AcDbLine", false}, &entities::LineDescriptor,
                                   {}};
    return d;
}

} // namespace

TEST(DxfMapTest, DuplicateCodesAndMarkersFailAndCacheNothing)
{
    // Entries left by earlier tests in the same process would spoil the zero counts at the end.
    DxfMap::ClearCache();
    DxfClassMap::ClearCache();
    // The unary plus turns the lambdas into plain function pointers; without it they would have
    // three different types and could not share one list.
    for (auto create : {+[] { DxfMap::Create(twiceDescriptor()); },
                        +[] { DxfClassMap::Create(twiceDescriptor()); },
                        +[] { DxfMap::Create(twiceMarkerDescriptor()); }}) {
        try {
            create();
            FAIL();
        } catch (const CadException &e) {
            EXPECT_EQ(e.Kind(), ErrorKind::DuplicateKey);
        }
    }
    // A failed build must leave no half-filled entry that a later Create could hand out.
    EXPECT_EQ(DxfMap::CacheCount(), 0u);
    EXPECT_EQ(DxfClassMap::CacheCount(), 0u);
}

TEST(DxfMapTest, CopiesShareTheBuiltDataAndChangeOnlyThemselves)
{
    DxfMap::ClearCache();
    DxfMap a = DxfMap::Create<entities::Line>();
    DxfMap b = DxfMap::Create<entities::Line>();
    EXPECT_EQ(DxfMap::CacheCount(), 1u);
    // The same property objects as the cache.
    EXPECT_EQ(a.DxfProperties().Find(5), b.DxfProperties().Find(5));
    // Pointer comparison again: the two maps share one class map object until one of them asks to
    // change it.
    EXPECT_EQ(a.FindSubClass("AcDbLine"), b.FindSubClass("AcDbLine"));

    // The map a drops a code and a marker. Afterwards c shows that the cache kept both, and b
    // shows that a copy made earlier kept its codes.
    EXPECT_TRUE(a.DxfProperties().Remove(330));
    EXPECT_TRUE(a.RemoveSubClass("AcDbEntity"));
    EXPECT_EQ(codes(a), (std::vector<int32_t>{5}));
    EXPECT_EQ(markers(a), (std::vector<std::string>{"AcDbLine"}));
    DxfMap c = DxfMap::Create<entities::Line>();
    EXPECT_EQ(codes(c), (std::vector<int32_t>{5, 330}));
    EXPECT_EQ(markers(c), (std::vector<std::string>{"AcDbEntity", "AcDbLine"}));
    EXPECT_EQ(codes(b), (std::vector<int32_t>{5, 330}));

    // A name given to one request does not rename the cached map.
    EXPECT_EQ(DxfMap::Create(entities::LineDescriptor(), "OTHER").Name(), "OTHER");
    EXPECT_EQ(DxfMap::Create<entities::Line>().Name(), "LINE");
}

TEST(DxfMapTest, ClassMapsWithAnObjectCarryItsValuesAndTheCacheNever)
{
    DxfClassMap::ClearCache();
    // Start and end differ in every coordinate, so a mixed-up code shows: 21 must give the end
    // point's Y, 5, and 30 the start point's Z, 3.
    entities::Line line({1, 2, 3}, {4, 5, 6});
    line.SetThickness(0.5);
    DxfClassMap filled = DxfClassMap::Create(line);
    EXPECT_EQ(filled.DxfProperties().At(21).StoredValue(), DxfValue(5.0));
    EXPECT_EQ(filled.DxfProperties().At(30).StoredValue(), DxfValue(3.0));
    EXPECT_EQ(filled.DxfProperties().At(39).StoredValue(), DxfValue(0.5));

    DxfClassMap plain = DxfClassMap::Create<entities::Line>();
    EXPECT_EQ(DxfClassMap::CacheCount(), 1u);
    EXPECT_EQ(codes(plain), codes(filled));
    // The request with an object came first, so a value that had leaked into the cache would
    // appear here.
    for (const auto &e : plain.DxfProperties()) EXPECT_TRUE(e.second->StoredValue().Empty());

    // A copy of a filled map has fresh, empty properties.
    DxfClassMap copy = filled;
    // Code that needs the stored values has to keep the map returned by Create, or refer to it; a
    // copy has the codes without the values.
    EXPECT_TRUE(copy.DxfProperties().At(21).StoredValue().Empty());
    EXPECT_NE(copy.DxfProperties().Find(21), filled.DxfProperties().Find(21));

    // Setting a value on a copy of the cached map leaves the cache as it was.
    DxfClassMap mine = DxfClassMap::Create<entities::Line>();
    // FindMutable is the way to write to a property. The map gets a property of its own to change,
    // so the one shared with the cache and with plain stays empty.
    mine.DxfProperties().FindMutable(39)->SetStoredValue(2.0);
    EXPECT_EQ(mine.DxfProperties().At(39).StoredValue(), DxfValue(2.0));
    EXPECT_TRUE(DxfClassMap::Create<entities::Line>().DxfProperties().At(39).StoredValue().Empty());
    EXPECT_TRUE(plain.DxfProperties().At(39).StoredValue().Empty());
}

TEST(DxfMapTest, AnEmptySubclassWithoutNameAddsNoMarker)
{
    DxfMap map = DxfMap::Create(BookColorDescriptor());
    EXPECT_EQ(map.Name(), "DBCOLOR");
    EXPECT_EQ(codes(map), (std::vector<int32_t>{5, 330}));
    EXPECT_EQ(markers(map), (std::vector<std::string>{"AcDbColor"}));
    EXPECT_EQ(codes(*map.FindSubClass("AcDbColor")), (std::vector<int32_t>{62, 420}));

    BookColor book("RAL$RAL 1000");
    book.SetColor(Color(1, 2, 3));
    // The braces leave the name open, so the map takes it from the class's marker, while the
    // object supplies the values.
    DxfClassMap filled = DxfClassMap::Create(BookColorDescriptor(), {}, &book);
    EXPECT_EQ(filled.Name(), "AcDbColor");
    // Red is the high byte: 1, 2, 3 packs to 0x010203. A true colour has no index, and code 62
    // then holds -1.
    EXPECT_EQ(filled.DxfProperties().At(420).StoredValue(), DxfValue(int32_t(0x010203)));
    EXPECT_EQ(filled.DxfProperties().At(62).StoredValue(), DxfValue(int16_t(-1)));
}

TEST(DxfMapTest, ClassMapsOfAMapCopyChangeOnlyInThatCopy)
{
    DxfMap a = DxfMap::Create<entities::Line>();
    // Asking for a changeable class map gives this copy its own; the second request below returns
    // the same pointer, because nothing is left to separate.
    DxfClassMap *line = a.MutableSubClass("AcDbLine");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->DxfProperties().Remove(39));
    EXPECT_EQ(a.MutableSubClass("AcDbLine"), line);
    DxfMap b = a; // shares a's changed class maps until one of them changes
    EXPECT_TRUE(b.MutableSubClass("AcDbLine")->DxfProperties().Remove(10));
    EXPECT_TRUE(a.RemoveSubClass("AcDbEntity"));
    // The class map is requested again after the copy to b, because the pointer taken earlier may
    // by then lead to one that both maps share.
    EXPECT_TRUE(a.MutableSubClass("AcDbLine")->DxfProperties().Remove(11));

    // Traced: both maps lack 39, which was removed before the copy. After it a lost 11 and b lost
    // 10, so a still has 10 and b still has 11.
    EXPECT_EQ(codes(*a.FindSubClass("AcDbLine")),
              (std::vector<int32_t>{21, 31, 210, 220, 230, 10, 20, 30}));
    EXPECT_EQ(codes(*b.FindSubClass("AcDbLine")),
              (std::vector<int32_t>{11, 21, 31, 210, 220, 230, 20, 30}));
    // AcDbEntity was removed from a after the copy, so b still lists it.
    EXPECT_EQ(markers(b), (std::vector<std::string>{"AcDbEntity", "AcDbLine"}));
    DxfMap fresh = DxfMap::Create<entities::Line>();
    EXPECT_EQ(codes(*fresh.FindSubClass("AcDbLine")),
              (std::vector<int32_t>{11, 21, 31, 210, 220, 230, 10, 20, 30, 39}));
    // The properties themselves stay those of the cache.
    EXPECT_EQ(a.FindSubClass("AcDbLine")->DxfProperties().Find(21),
              fresh.FindSubClass("AcDbLine")->DxfProperties().Find(21));
}
