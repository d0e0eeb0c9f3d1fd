// Hatch, multiline, viewport, OLE frame, shape and image templates: boundary entities, vertex
// records decoded while read, viewport references, the OLE payload and shape styles.
#include <gtest/gtest.h>

#include <cstring>

#include "builder_support.h"
#include "document/dimension_style.h"
#include "document/layer.h"
#include "document/mline_style.h"
#include "document/raster_objects.h"
#include "document/text_style.h"
#include "entities/line.h"
#include "entities/raster_image.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "io/templates/cad_table_template.h"
#include "io/templates/cad_hatch_template.h"
#include "io/templates/cad_leader_template.h"
#include "io/templates/cad_mline_template.h"
#include "io/templates/cad_ole2frame_template.h"
#include "io/templates/cad_viewport_template.h"

using namespace builder_test;
using LineTemplate = CadEntityTemplateT<entities::Line>;

TEST(HatchTemplate, PathsInOrderWithTheEntitiesFound)
{
    Fixture f;
    auto a = f.builder.add(std::make_shared<LineTemplate>(), 0x11);
    auto b = f.builder.add(std::make_shared<LineTemplate>(), 0x12);
    auto hatch = f.builder.add(std::make_shared<CadHatchTemplate>(), 0x10);
    // The first path gets no handles on purpose: a path without entities must still reach the
    // hatch and keep its place.
    auto first = std::make_shared<CadHatchTemplate::CadBoundaryPathTemplate>();
    auto second = std::make_shared<CadHatchTemplate::CadBoundaryPathTemplate>();
    // The handles run against the order of registration, with an unknown one (0x99) and a repeat
    // of 0x12 among them.
    for (uint64_t h : {0x12, 0x99, 0x11, 0x12}) second->Handles.Add(h);
    hatch->PathTemplates = {first, second};
    hatch->Build(f.builder);
    const auto &paths = hatch->Typed()->Paths();
    ASSERT_EQ(paths.size(), 2u);
    // The hatch takes the very path object held by the path template, not a copy.
    EXPECT_EQ(paths[0], first->Path);
    EXPECT_TRUE(paths[0]->Entities().empty());
    // The entities follow the handle list, so b comes before a. The repeated 0x12 is entered once,
    // and 0x99 is passed over without a message.
    EXPECT_EQ(paths[1]->Entities(), (std::vector<std::shared_ptr<entities::Entity>>{b->Typed(), a->Typed()}));
    EXPECT_TRUE(f.builder.messages.empty());
}

TEST(MLineTemplate, VertexRecordsAndStyleByHandle)
{
    Fixture f;
    auto t = f.builder.add(std::make_shared<CadMLineTemplate>(), 0x10);
    // Codes before the first vertex are taken and dropped; 41 after a new vertex and before
    // its first segment still goes to the previous vertex's last segment.
    const std::vector<std::pair<int, double>> groups = {
        {12, 9}, {41, 9}, {11, 1}, {21, 2}, {31, 3}, {12, 1}, {22, 0}, {32, 0}, {13, 0}, {23, 1}, {33, 0},
        {74, 2}, {41, 0.5}, {41, 1.5}, {75, 0}, {74, 1}, {41, 2.5}, {42, 7}, {11, 4}, {41, 3.5}, {74, 1},
        {41, 4.5}, {74, 0}};
    // Code 11 opens a vertex and 74 opens a segment; 41 and 42 add to the segment open at that
    // moment. Traced: 74, 0.5, 1.5 fill the first segment, then 74, 2.5 and 42 with 7 the second.
    // After 11 opens the next vertex, 3.5 still joins 2.5, and 4.5 follows the next 74. True means
    // the code was taken, even where its value is dropped.
    for (auto [code, value] : groups) EXPECT_TRUE(t->TryReadVertex(code, value)) << code;
    // These codes are not part of a vertex record. False tells the caller that the value is still
    // to be handled.
    for (int code : {10, 40, 71, 210}) EXPECT_FALSE(t->TryReadVertex(code, 0)) << code;

    const auto &vertices = t->Typed()->Vertices();
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_EQ(vertices[0].Position().Z, 3);
    EXPECT_EQ(vertices[0].Direction().X, 1);
    EXPECT_EQ(vertices[0].Miter().Y, 1);
    ASSERT_EQ(vertices[0].Segments().size(), 2u);
    EXPECT_EQ(vertices[0].Segments()[0].Parameters(), (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(vertices[0].Segments()[1].Parameters(), (std::vector<double>{2.5, 3.5}));
    EXPECT_EQ(vertices[0].Segments()[1].AreaFillParameters(), std::vector<double>{7});
    // The last group, 74 with value 0, opens a segment too, so the vertex has two although the
    // second has no parameters.
    ASSERT_EQ(vertices[1].Segments().size(), 2u);
    EXPECT_EQ(vertices[1].Position().X, 4);
    EXPECT_EQ(vertices[1].Segments()[0].Parameters(), std::vector<double>{4.5});

    auto style = std::make_shared<document::MLineStyle>();
    style->SetName("Walls");
    f.builder.add(std::make_shared<CadTemplateT<document::MLineStyle>>(style), 0x20);
    t->MLineStyleHandle = 0x20;
    // No style of this name is registered, yet Build takes Walls: the handle is preferred to the
    // name.
    t->MLineStyleName = "Other";
    t->Build(f.builder);
    EXPECT_EQ(t->Typed()->Style()->Name(), "Walls");
}

TEST(ViewportTemplate, BoundaryUcsAndFrozenLayers)
{
    Fixture f;
    auto boundary = f.builder.add(std::make_shared<LineTemplate>(), 0x11);
    auto l1 = std::make_shared<document::Layer>("A");
    auto l2 = std::make_shared<document::Layer>("B");
    f.builder.add(std::make_shared<CadTableEntryTemplate<document::Layer>>(l1), 0x21);
    f.builder.add(std::make_shared<CadTableEntryTemplate<document::Layer>>(l2), 0x22);
    auto t = f.builder.add(std::make_shared<CadViewportTemplate>(), 0x10);
    t->BoundaryHandle = 0x11;
    // Nothing is registered under 0x30, but the message speaks of an unsupported reference and not
    // of a failed lookup. The base handle of 0 counts as no reference and gives no message.
    t->NamedUcsHandle = 0x30;
    t->BaseUcsHandle = 0;
    // 0x11 is the boundary line and not a layer, so it is skipped with a warning while the layers
    // on both sides of it are kept, B before A as listed.
    for (uint64_t h : {0x22, 0x11, 0x21}) t->FrozenLayerHandles.Add(h);
    t->Build(f.builder);
    auto vp = t->Typed();
    EXPECT_EQ(vp->Boundary(), boundary->Typed());
    EXPECT_EQ(vp->FrozenLayers(), (std::vector<std::shared_ptr<document::Layer>>{l2, l1}));
    EXPECT_EQ(f.builder.messages, (std::vector<std::string>{"Named ucs not implemented for Viewport, handle 48",
                                                            "Frozen layer 17 not found for viewport 16"}));
    // types is read before the next clear, which empties messages alone; after that the two would
    // no longer share their indexes.
    EXPECT_EQ(f.builder.types[0], NotificationType::None);
    EXPECT_EQ(f.builder.types[1], NotificationType::Warning);

    f.builder.messages.clear();
    auto lost = f.builder.add(std::make_shared<CadViewportTemplate>(), 0x12);
    // 0x99 is not registered. The message prints both handles in decimal, 153 for the boundary and
    // 18 for the viewport.
    lost->BoundaryHandle = 0x99;
    lost->Build(f.builder);
    EXPECT_EQ(f.builder.messages, std::vector<std::string>{"Boundary 153 not found for viewport 18"});
}

namespace {

// Writes the eight bytes in the byte order of the machine. The buffer must already reach at + 8,
// and memcpy is used because offsets such as 2 and 10 are not aligned for a double.
void putDouble(std::vector<uint8_t> &out, size_t at, double v)
{
    std::memcpy(out.data() + at, &v, 8);
}

} // namespace

TEST(Ole2FrameTemplate, PayloadCornersAndData)
{
    Fixture f;
    // A header of 152 bytes followed by three bytes of data.
    std::vector<uint8_t> payload(152 + 3, 0);
    // The upper left corner lies at offsets 2, 10 and 18 and the lower right at 50, 58 and 66, as
    // X, Y and Z. Every coordinate has its own value, so a wrong offset shows up as a wrong
    // number.
    putDouble(payload, 2, 1);
    putDouble(payload, 10, 2);
    putDouble(payload, 18, 3);
    putDouble(payload, 50, 4);
    putDouble(payload, 58, 5);
    putDouble(payload, 66, 6);
    // The data length, low byte first; the zero bytes after it make it 3. The data starts at 152
    // and has a zero in the middle, which must come back as an ordinary byte.
    payload[144] = 3;
    payload[152] = 0xAA;
    payload[154] = 0xCC;

    auto t = f.builder.add(std::make_shared<CadOle2FrameTemplate>(), 0x10);
    // The cut at 100 falls inside the header, so the chunks have to be joined in order before
    // anything can be decoded.
    t->Chunks = {std::vector<uint8_t>(payload.begin(), payload.begin() + 100),
                 std::vector<uint8_t>(payload.begin() + 100, payload.end())};
    // Unlike stored ACIS data, these bytes do not survive: the joined chunks replace them.
    t->Typed()->SetBinaryData(std::vector<uint8_t>{1, 2});
    t->Build(f.builder);
    auto frame = t->Typed();
    EXPECT_EQ(frame->BinaryData(), payload);
    EXPECT_EQ(frame->UpperLeftCorner().Z, 3);
    EXPECT_EQ(frame->LowerRightCorner().X, 4);
    EXPECT_EQ(frame->LowerRightCorner().Z, 6);
    EXPECT_EQ(frame->OleData(), (std::vector<uint8_t>{0xAA, 0, 0xCC}));
    EXPECT_TRUE(f.builder.messages.empty());

    // Shorter than the header, or a length past the end: a warning, the corners read stay.
    struct Case {
        std::vector<uint8_t> data;
        double upperLeftZ;
    };
    std::vector<uint8_t> longLength(payload);
    // The header now claims 200 bytes of data while only 3 follow it.
    longLength[144] = 200;
    // With 60 bytes the upper left corner is complete, as its Z ends at 26, but the lower right Y
    // at 58 is cut off. The long length fails after both corners were read. With 10 bytes only the
    // first X fits, so Z keeps its 0.
    const Case cases[] = {{std::vector<uint8_t>(payload.begin(), payload.begin() + 60), 3},
                          {longLength, 3},
                          {std::vector<uint8_t>(10, 0), 0}};
    uint64_t handle = 0x20;
    for (const auto &c : cases) {
        f.builder.messages.clear();
        auto bad = f.builder.add(std::make_shared<CadOle2FrameTemplate>(), handle);
        bad->Chunks = {c.data};
        bad->Build(f.builder);
        EXPECT_EQ(f.builder.messages,
                  std::vector<std::string>{"Error reading OLE2 Frame data for handle " + std::to_string(handle)});
        // The raw bytes are kept even though decoding failed; only OleData has no value.
        EXPECT_EQ(bad->Typed()->BinaryData(), c.data);
        EXPECT_EQ(bad->Typed()->UpperLeftCorner().Z, c.upperLeftZ);
        EXPECT_FALSE(bad->Typed()->OleData());
        ++handle;
    }

    f.builder.messages.clear();
    // No chunks at all is not an error, so there is no warning.
    auto empty = f.builder.add(std::make_shared<CadOle2FrameTemplate>(), 0x30);
    empty->Build(f.builder);
    EXPECT_TRUE(f.builder.messages.empty());
}

TEST(ShapeAndImageTemplates, ShapeStyleMustBeAShapeFileAndReactorsJoinTheImage)
{
    Fixture f;
    auto plain = std::make_shared<document::TextStyle>("Plain");
    auto shapes = std::make_shared<document::TextStyle>("Shapes");
    // This flag is the difference that counts between the two styles; both can be found in the
    // table by name.
    shapes->SetFlags(document::StyleFlags::IsShape);
    f.builder.TextStyles->Add(plain);
    f.builder.TextStyles->Add(shapes);

    auto onPlain = std::make_shared<CadShapeTemplate>(std::make_shared<entities::Shape>());
    onPlain->ShapeFileName = "Plain";
    f.builder.add(onPlain, 0x10);
    // Taken before Build, because a rejected style must leave the shape with the one it already
    // had.
    auto before = std::static_pointer_cast<entities::Shape>(onPlain->CadObject)->ShapeStyle();
    onPlain->Build(f.builder);
    // The style exists, but it is not a shape file and so counts as not found. The handle part
    // before the bar is blank because only a name was given.
    EXPECT_EQ(f.builder.messages, std::vector<std::string>{"Shape style  | Plain not found"});
    EXPECT_EQ(std::static_pointer_cast<entities::Shape>(onPlain->CadObject)->ShapeStyle(), before);

    auto onShapes = std::make_shared<CadShapeTemplate>(std::make_shared<entities::Shape>());
    onShapes->ShapeFileName = "shapes";
    f.builder.add(onShapes, 0x11);
    onShapes->Build(f.builder);
    EXPECT_EQ(std::static_pointer_cast<entities::Shape>(onShapes->CadObject)->ShapeStyle(), shapes);

    auto definition = std::make_shared<document::ImageDefinition>();
    auto reactor = std::make_shared<document::ImageDefinitionReactor>();
    f.builder.add(std::make_shared<CadTemplateT<document::ImageDefinition>>(definition), 0x20);
    f.builder.add(std::make_shared<CadTemplateT<document::ImageDefinitionReactor>>(reactor), 0x21);
    auto image = std::make_shared<entities::RasterImage>();
    auto t = f.builder.add(std::make_shared<CadWipeoutBaseTemplate>(image), 0x22);
    // Both references go by handle, so the definition and the reactor each need a registered
    // template above.
    t->ImgDefHandle = 0x20;
    t->ImgReactorHandle = 0x21;
    t->Build(f.builder);
    EXPECT_EQ(image->Definition(), definition);
    EXPECT_EQ(image->DefinitionReactor(), reactor);
    // The reactor has a template of its own, yet Build makes the image its owner. Owner gives a
    // raw pointer, hence the get().
    EXPECT_EQ(reactor->Owner(), image.get());
}

TEST(LeaderAndToleranceTemplates, DimensionStyleAndAnnotation)
{
    Fixture f;
    auto style = std::make_shared<document::DimensionStyle>("Arrows");
    f.builder.DimensionStyles->Add(style);
    auto note = f.builder.add(std::make_shared<LineTemplate>(), 0x11);
    auto leader = f.builder.add(std::make_shared<CadLeaderTemplate>(), 0x10);
    // The case differs from the table's "Arrows", and the lookup still finds it.
    leader->DIMSTYLEName = "ARROWS";
    leader->AnnotationHandle = 0x11;
    leader->Build(f.builder);
    EXPECT_EQ(leader->Typed()->Style(), style);
    EXPECT_EQ(leader->Typed()->AssociatedAnnotation(), note->Typed());

    // A missing annotation is silent; a missing style gives only the lookup warning.
    auto lost = f.builder.add(std::make_shared<CadLeaderTemplate>(), 0x12);
    // The style name stays empty here, which is not treated as a failed lookup. That keeps the
    // message list empty for the check on the annotation.
    lost->AnnotationHandle = 0x99;
    lost->Build(f.builder);
    EXPECT_TRUE(f.builder.messages.empty());
    EXPECT_EQ(lost->Typed()->AssociatedAnnotation(), nullptr);

    auto tolerance = f.builder.add(std::make_shared<CadToleranceTemplate>(), 0x13);
    tolerance->DimensionStyleName = "Gone";
    // Read before Build to show that a failed lookup leaves the style alone instead of clearing
    // it.
    auto before = tolerance->Typed()->Style();
    tolerance->Build(f.builder);
    EXPECT_EQ(f.builder.messages, std::vector<std::string>{"Ostrel.Tables.DimensionStyle table reference with "
                                                           "handle:  | name: Gone not found for "
                                                           "Ostrel.Entities.Tolerance with handle 19"});
    EXPECT_EQ(tolerance->Typed()->Style(), before);
}
