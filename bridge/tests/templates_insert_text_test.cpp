// Insert, polyline, vertex and text templates: attributes and vertices from owned handles and
// chains, SEQENDs, polyface meshes, placeholders replaced by the concrete kind, owners met
// after what they own, and text styles of texts and embedded multiline texts.
#include <gtest/gtest.h>

#include "builder_support.h"
#include "document/block_record.h"
#include "document/text_style.h"
#include "entities/attribute.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/mtext.h"
#include "entities/polyline.h"
#include "entities/seqend.h"
#include "entities/text_entity.h"
#include "exception_support.h"
#include "io/dxf_document_builder.h"
#include "io/templates/cad_insert_template.h"
#include "io/templates/cad_polyline_template.h"
#include "io/templates/cad_text_templates.h"

using namespace builder_test;
using namespace ostrel::entities;

namespace {

// A builder for which a failure ends the build. With Failsafe false, a vertex of the wrong kind
// throws instead of being dropped with a warning.
class StrictBuilder : public RecordingBuilder {
public:
    using RecordingBuilder::RecordingBuilder;
    bool Failsafe() const override { return false; }
};

// The tag is what the tests recognise an attribute by later. The template is not registered here;
// the caller adds it under a handle.
std::shared_ptr<CadAttributeTemplate> attribute(const std::string &tag)
{
    auto a = std::make_shared<AttributeEntity>();
    a->SetTag(tag);
    return std::make_shared<CadAttributeTemplate>(a);
}

// Lists the tags in the order of the collection, so one comparison checks both which attributes
// were attached and their order.
std::vector<std::string> tagsOf(const Insert &insert)
{
    std::vector<std::string> out;
    for (const auto &a : insert.Attributes().Elements()) out.push_back(a->Tag());
    return out;
}

// Makes a vertex of the kind given as template argument, which must be constructible from a point,
// and registers it. X serves as the mark by which the tests tell vertices apart.
template <class V> std::shared_ptr<CadVertexTemplate> vertexAt(RecordingBuilder &b, uint64_t handle, double x)
{
    auto v = std::make_shared<V>(math::XYZ{x, 0, 0});
    return b.add(std::make_shared<CadVertexTemplate>(v), handle);
}

} // namespace

TEST(InsertTemplate, AttributesFromOwnedHandlesInOrder)
{
    Fixture f;
    auto record = std::make_shared<document::BlockRecord>("Door");
    f.builder.BlockRecords->Add(record);
    // Tag B has the lower handle, so the expected result B, A cannot come from sorting by tag.
    f.builder.add(attribute("B"), 0x21);
    f.builder.add(attribute("A"), 0x22);
    f.builder.add(std::make_shared<CadEntityTemplateT<Seqend>>(), 0x23);
    f.builder.add(std::make_shared<CadEntityTemplateT<Line>>(), 0x24);
    auto insert = f.builder.add(std::make_shared<CadInsertTemplate>(), 0x20);
    insert->BlockName = "door";
    // Between the two attributes stand a SEQEND (0x23), a line (0x24) and an unknown handle
    // (0x99). All three are passed over without a message, and the attributes keep the order of
    // this list.
    for (uint64_t h : {0x21, 0x23, 0x22, 0x24, 0x99}) insert->OwnedObjectsHandlers().Add(h);
    insert->Build(f.builder);

    auto built = insert->Typed();
    EXPECT_EQ(built->GetBlock(), record);
    EXPECT_EQ(tagsOf(*built), (std::vector<std::string>{"B", "A"}));
    // The SEQEND among the owned handles is not the collection's.
    EXPECT_NE(built->Attributes().Seqend(), f.builder.GetObjectTemplate<CadTemplate>(0x23)->CadObject);
    EXPECT_TRUE(f.builder.messages.empty());
}

TEST(InsertTemplate, ChainWinsOverOwnedHandlesAndSeqendHandleAttaches)
{
    Fixture f;
    f.builder.BlockRecords->Add(std::make_shared<document::BlockRecord>("B"));
    // The tags follow the handles: 0x30 is T0, 0x31 is T1 and 0x32 is T2.
    for (uint64_t h : {0x30, 0x31, 0x32}) f.builder.add(attribute("T" + std::to_string(h - 0x30)), h);
    auto seqend = f.builder.add(std::make_shared<CadEntityTemplateT<Seqend>>(), 0x33);
    auto insert = f.builder.add(std::make_shared<CadInsertTemplate>(), 0x40);
    insert->BlockName = "B";
    // The first and last handles describe a chain of T0 and T1. T2 is reachable through the owned
    // handles only, so its absence below shows that the list is not read once a chain is given.
    insert->FirstAttributeHandle = 0x30;
    insert->EndAttributeHandle = 0x31;
    insert->SeqendHandle = 0x33;
    insert->OwnedObjectsHandlers().Add(0x32);
    insert->Build(f.builder);
    auto built = insert->Typed();
    EXPECT_EQ(tagsOf(*built), (std::vector<std::string>{"T0", "T1"}));
    // A SEQEND named by SeqendHandle does replace the collection's own, and attaching it makes the
    // insert its owner. One that merely stands among the owned handles does not, as the test above
    // shows.
    EXPECT_EQ(built->Attributes().Seqend(), seqend->CadObject);
    EXPECT_EQ(seqend->CadObject->Owner(), built.get());
}

TEST(InsertTemplate, MissingBlockGivesTwoWarningsAndKeepsTheInsert)
{
    Fixture f;
    auto insert = f.builder.add(std::make_shared<CadInsertTemplate>(), 0x20);
    insert->BlockName = "Nowhere";
    // Handle and name both lead nowhere, so neither can stand in for the other. The messages print
    // the handle in decimal, 0x77 as 119.
    insert->BlockHeaderHandle = 0x77;
    auto before = insert->Typed()->GetBlock();
    insert->Build(f.builder);
    // The table lookup reports first, then the insert adds its own warning about the block.
    EXPECT_EQ(f.builder.messages,
              (std::vector<std::string>{"Ostrel.Tables.BlockRecord table reference with handle: 119 | name: Nowhere "
                                        "not found for Ostrel.Entities.Insert with handle 32",
                                        "Block 119 | Nowhere not found for Insert 32"}));
    EXPECT_EQ(f.builder.types[1], NotificationType::Warning);
    // The insert keeps the block it had before Build; the failed lookup does not reset it.
    EXPECT_EQ(insert->Typed()->GetBlock(), before);
}

TEST(PolylineTemplate, VerticesAndSeqendFromOwnedHandles)
{
    Fixture f;
    std::vector<std::shared_ptr<CadVertexTemplate>> vertices;
    // Vertex i gets handle 0x11 + i and X = i, so 0x13 is the one with X = 2.
    for (int i = 0; i < 3; ++i) vertices.push_back(vertexAt<Vertex2D>(f.builder, 0x11 + i, i));
    auto seqend = f.builder.add(std::make_shared<CadEntityTemplateT<Seqend>>(), 0x14);
    auto line = f.builder.add(std::make_shared<CadEntityTemplateT<Line>>(), 0x15);
    auto polyline = f.builder.add(std::make_shared<CadPolyLineTemplate>(std::make_shared<Polyline2D>()), 0x10);
    // The list starts with the last vertex, which gives X values of 2, 0, 1: the order comes from
    // the list and not from the handle numbers. The SEQEND at 0x14 is picked up from here, with no
    // SeqendHandle needed.
    for (uint64_t h : {0x13, 0x11, 0x12, 0x14, 0x15}) polyline->OwnedObjectsHandlers().Add(h);
    // Zero is not skipped as an empty reference. It is reported as a missing vertex, just like the
    // line at 0x15, which exists but is of the wrong kind.
    polyline->OwnedObjectsHandlers().Add(0);
    polyline->Build(f.builder);

    auto &built = dynamic_cast<Polyline2D &>(*polyline->CadObject);
    // Asserted, as a wrong count would make the checks that follow meaningless.
    ASSERT_EQ(built.Vertices().Count(), 3u);
    std::vector<double> xs;
    for (const auto &v : built.Vertices().Elements()) xs.push_back(v->Location().X);
    EXPECT_EQ(xs, (std::vector<double>{2, 0, 1}));
    EXPECT_EQ(built.Vertices().Seqend(), seqend->CadObject);
    EXPECT_EQ(f.builder.messages, (std::vector<std::string>{"Vertex 21 not found for polyline 16",
                                                            "Vertex 0 not found for polyline 16"}));
}

TEST(PolylineTemplate, PolyfaceMeshSplitsVerticesAndFaces)
{
    Fixture f;
    vertexAt<VertexFaceMesh>(f.builder, 0x11, 1);
    // The face sits between two vertices in handle order, so the split has to go by type and not
    // by position.
    auto face = f.builder.add(std::make_shared<CadVertexTemplate>(std::make_shared<VertexFaceRecord>()), 0x12);
    vertexAt<VertexFaceMesh>(f.builder, 0x13, 3);
    auto seqend = f.builder.add(std::make_shared<CadEntityTemplateT<Seqend>>(), 0x14);
    f.builder.add(std::make_shared<CadEntityTemplateT<Line>>(), 0x15);
    auto mesh = f.builder.add(std::make_shared<CadPolyLineTemplate>(std::make_shared<PolyfaceMesh>()), 0x10);
    // A polyface mesh passes over the unknown 0x99 in silence, where the polyline above reports
    // such a handle. Only the line at 0x15, found but unusable, gives a message.
    for (uint64_t h : {0x11, 0x12, 0x13, 0x99, 0x14, 0x15}) mesh->OwnedObjectsHandlers().Add(h);
    mesh->Build(f.builder);

    auto &built = dynamic_cast<PolyfaceMesh &>(*mesh->CadObject);
    ASSERT_EQ(built.Vertices().Count(), 2u);
    // The second vertex is the one with X = 3: taking the face out leaves no gap and does not
    // change the order of the rest.
    EXPECT_EQ(built.Vertices().Elements()[1]->Location().X, 3);
    ASSERT_EQ(built.Faces().Count(), 1u);
    EXPECT_EQ(built.Faces().Elements()[0], face->CadObject);
    EXPECT_EQ(built.Vertices().Seqend(), seqend->CadObject);
    EXPECT_EQ(f.builder.messages, std::vector<std::string>{"Unidentified type for PolyfaceMesh Ostrel.Entities.Line"});
    // The message about the unfit entity has type None, not Warning as for a dropped vertex of a
    // plain polyline.
    EXPECT_EQ(f.builder.types[0], NotificationType::None);
}

TEST(PolylineTemplate, ChainOfVerticesAndPlaceholderKinds)
{
    Fixture f;
    for (uint64_t h : {0x11, 0x12, 0x13}) vertexAt<Vertex3D>(f.builder, h, double(h));
    auto polyline = f.builder.add(std::make_shared<CadPolyLineTemplate>(std::make_shared<Polyline3D>()), 0x10);
    // The chain ends at 0x12, and 0x13 is given among the owned handles only. A count of 2 shows
    // that the chain wins here as it does for inserts.
    polyline->FirstVertexHandle = 0x11;
    polyline->LastVertexHandle = 0x12;
    polyline->OwnedObjectsHandlers().Add(0x13);
    polyline->Build(f.builder);
    EXPECT_EQ(dynamic_cast<Polyline3D &>(*polyline->CadObject).Vertices().Count(), 2u);

    // A polyline that never got its kind attaches nothing.
    auto placeholder = f.builder.add(std::make_shared<CadPolyLineTemplate>(), 0x20);
    // The SEQEND and the vertex are both registered, so the two messages come from the polyline's
    // unknown kind and not from failed lookups.
    placeholder->SeqendHandle = 0x21;
    f.builder.add(std::make_shared<CadEntityTemplateT<Seqend>>(), 0x21);
    placeholder->OwnedObjectsHandlers().Add(0x13);
    placeholder->Build(f.builder);
    EXPECT_EQ(f.builder.messages, (std::vector<std::string>{"Unknown polyline type AcDbEntity",
                                                            "Unknown polyline type AcDbEntity"}));
}

// A vertex of another kind than the polyline's drops only that vertex when the read goes on
// after failures, and fails the build otherwise.
TEST(PolylineTemplate, VertexOfAnotherKind)
{
    {
        Fixture f;
        vertexAt<Vertex2D>(f.builder, 0x11, 1);
        vertexAt<Vertex3D>(f.builder, 0x12, 2);
        vertexAt<Vertex2D>(f.builder, 0x13, 3);
        auto polyline = f.builder.add(std::make_shared<CadPolyLineTemplate>(std::make_shared<Polyline2D>()), 0x10);
        // The odd vertex stands in the middle, so a count of 2 also proves that the read goes on
        // after dropping it.
        for (uint64_t h : {0x11, 0x12, 0x13}) polyline->OwnedObjectsHandlers().Add(h);
        polyline->Build(f.builder);
        EXPECT_EQ(dynamic_cast<Polyline2D &>(*polyline->CadObject).Vertices().Count(), 2u);
        ASSERT_EQ(f.builder.messages.size(), 1u);
        // Handles are in decimal: vertex 0x12 is 18 and polyline 0x10 is 16.
        EXPECT_EQ(f.builder.messages[0], "Vertex 18 of type Ostrel.Entities.Vertex3D does not fit polyline 16 of "
                                         "type Ostrel.Entities.Polyline2D, vertex dropped");
        EXPECT_EQ(f.builder.types[0], NotificationType::Warning);
    }
    auto doc = doc_test::NewDocument(0x1000);
    // This half needs a builder of another class than the fixture's, so the document and the
    // tables are set up by hand.
    StrictBuilder strict(*doc);
    strict.RegisterTables();
    vertexAt<Vertex3D>(strict, 0x12, 2);
    auto polyline = strict.add(std::make_shared<CadPolyLineTemplate>(std::make_shared<Polyline2D>()), 0x10);
    polyline->OwnedObjectsHandlers().Add(0x12);
    // Build is expected to throw; kindOf runs it and gives the kind of the error for the
    // comparison.
    EXPECT_EQ(test_support::kindOf([&] { polyline->Build(strict); }), ErrorKind::InvalidCast);
}

TEST(PolylineTemplate, ReplacingPlaceholdersKeepsWhatWasRead)
{
    CadPolyLineTemplate polyline;
    EXPECT_EQ(polyline.CadObject->GetObjectType(), document::ObjectType::INVALID);
    auto read = polyline.Typed();
    read->SetHandle(0x10);
    read->SetColor(document::Color(3));
    read->SetLineTypeScale(2.5);
    read->SetIsInvisible(true);
    read->SetLineWeight(document::LineWeightType::W50);
    polyline.SetPolyLineObject(std::make_shared<Polyline3D>());
    ASSERT_FALSE(polyline.IsPlaceholder());
    // Fetched again after the swap, because the pointer in read still refers to the old object.
    auto p = polyline.Polyline();
    EXPECT_NE(dynamic_cast<Polyline3D *>(p.get()), nullptr);
    EXPECT_EQ(p->Handle(), 0x10u);
    EXPECT_EQ(p->GetColor().Index(), 3);
    EXPECT_EQ(p->LineTypeScale(), 2.5);
    EXPECT_TRUE(p->IsInvisible());
    EXPECT_EQ(p->LineWeight(), document::LineWeightType::W50);

    CadVertexTemplate vertex;
    // The same exchange for a vertex. Besides the handle, the values that belong to vertices have
    // to be carried over: location, widths, bulge, tangent, id and flags.
    auto v = vertex.Vertex();
    v->SetHandle(0x11);
    v->SetLocation({1, 2, 3});
    v->SetStartWidth(0.5);
    v->SetEndWidth(0.75);
    v->SetBulge(0.25);
    v->SetCurveTangent(1.5);
    v->SetId(7);
    v->SetFlags(VertexFlags::CurveFitTangent);
    vertex.SetVertexObject(std::make_shared<Vertex2D>());
    auto n = vertex.Vertex();
    ASSERT_NE(dynamic_cast<Vertex2D *>(n.get()), nullptr);
    EXPECT_EQ(n->Handle(), 0x11u);
    EXPECT_EQ(n->Location().Z, 3);
    EXPECT_EQ(n->StartWidth(), 0.5);
    EXPECT_EQ(n->EndWidth(), 0.75);
    EXPECT_EQ(n->Bulge(), 0.25);
    EXPECT_EQ(n->CurveTangent(), 1.5);
    EXPECT_EQ(n->Id(), 7);
    EXPECT_EQ(n->Flags(), VertexFlags::CurveFitTangent);
}

TEST(TextTemplates, StylesOfTextAttributeAndEmbeddedText)
{
    Fixture f;
    auto style = std::make_shared<document::TextStyle>("Notes");
    f.builder.TextStyles->Add(style);
    // One template class serves both TextEntity and MText, so the style has to be set according to
    // the object it holds. The names differ in case to cover the lookup for both.
    auto text = f.builder.add(std::make_shared<CadTextEntityTemplate>(std::make_shared<TextEntity>()), 0x10);
    text->StyleName = "NOTES";
    auto mtext = f.builder.add(std::make_shared<CadTextEntityTemplate>(std::make_shared<MText>()), 0x11);
    mtext->StyleName = "Notes";
    text->Build(f.builder);
    mtext->Build(f.builder);
    EXPECT_EQ(std::dynamic_pointer_cast<TextEntity>(text->CadObject)->Style(), style);
    EXPECT_EQ(std::dynamic_pointer_cast<MText>(mtext->CadObject)->Style(), style);
    EXPECT_TRUE(f.builder.messages.empty());

    // Each text of an attribute looks its style up on its own.
    auto definition = std::make_shared<AttributeDefinition>();
    auto attdef = f.builder.add(std::make_shared<CadAttributeTemplate>(definition), 0x12);
    attdef->StyleName = "Gone";
    auto embedded = std::make_shared<MText>();
    // The embedded text has the same handle as its attribute, so both messages say 18. The class
    // name in them tells which lookup failed.
    embedded->SetHandle(0x12);
    definition->SetMText(embedded);
    // This inner template is not registered with the builder. It is built only because the
    // attribute's Build passes the call on, and it must wrap the same MText that was set on the
    // definition.
    attdef->MTextTemplate = std::make_shared<CadTextEntityTemplate>(embedded);
    attdef->MTextTemplate->StyleName = "Lost";
    // The embedded text has its own layer reference too, apart from the attribute's. That it ends
    // on Inner shows the full entity build ran for it and not just the style lookup.
    attdef->MTextTemplate->LayerName = "Inner";
    attdef->Build(f.builder);
    EXPECT_EQ(f.builder.messages[0], "Ostrel.Tables.TextStyle table reference with handle:  | name: Gone not found "
                                     "for Ostrel.Entities.AttributeDefinition with handle 18");
    // Searched for by content instead of index, since building the inner text looks up more than
    // its style and other messages may come before this one.
    EXPECT_TRUE(f.builder.Has("Ostrel.Tables.TextStyle table reference with handle:  | name: Lost not found for "
                              "Ostrel.Entities.MText with handle 18"));
    EXPECT_EQ(embedded->GetLayer()->Name(), "Inner");
}

// Owners met after what they own, through the DXF builder's orphans.
TEST(DxfBuilderOwners, OrphanVerticesAttributesAndSeqends)
{
    auto doc = doc_test::NewDocument(0x1000);
    DxfDocumentBuilder b(document::ACadVersion::AC1015, *doc, {});
    std::vector<std::string> messages;
    // This builder is not the recording one of the fixture, so its notifications are collected by
    // hand.
    b.OnNotification.Add([&](const void *, const NotificationEventArgs &n) { messages.push_back(n.Message()); });
    // An orphan needs all three: the owner's handle, an entry among the templates so that its own
    // handle resolves, and a place in OrphanTemplates so that the builder looks for its owner
    // later.
    auto add = [&](auto tmpl, uint64_t handle, uint64_t owner) {
        tmpl->CadObject->SetHandle(handle);
        tmpl->OwnerHandle = owner;
        b.AddTemplate(tmpl);
        b.OrphanTemplates.push_back(tmpl);
        return tmpl;
    };
    // Everything owned is registered first, and the owners 0x10, 0x20 and 0x30 follow further
    // down. At this point no owner handle can be resolved, so the linking has to wait for
    // BuildDocument.
    auto vertex = add(std::make_shared<CadVertexTemplate>(std::make_shared<Vertex2D>()), 0x11, 0x10);
    auto pseq = add(std::make_shared<CadEntityTemplateT<Seqend>>(), 0x12, 0x10);
    auto attrib = add(attribute("X"), 0x21, 0x20);
    auto iseq = add(std::make_shared<CadEntityTemplateT<Seqend>>(), 0x22, 0x20);
    auto onLine = add(attribute("Y"), 0x31, 0x30);
    auto polyline = std::make_shared<CadPolyLineTemplate>(std::make_shared<Polyline2D>());
    polyline->CadObject->SetHandle(0x10);
    b.AddTemplate(polyline);
    // The list holds raw pointers, so the shared pointers in this test must stay alive until
    // BuildDocument has run.
    b.ModelSpaceEntities.push_back(polyline.get());
    auto insert = std::make_shared<CadInsertTemplate>();
    insert->CadObject->SetHandle(0x20);
    b.AddTemplate(insert);
    b.ModelSpaceEntities.push_back(insert.get());
    auto line = std::make_shared<CadEntityTemplateT<Line>>();
    line->CadObject->SetHandle(0x30);
    // The line is registered by handle, so owner 0x30 does resolve. The attribute Y is refused
    // because a line cannot hold attributes and not because its owner is missing.
    b.AddTemplate(line);
    // This single call builds the templates and joins the orphans to their owners, so the checks
    // must come after it.
    b.BuildDocument();

    auto &built = dynamic_cast<Polyline2D &>(*polyline->CadObject);
    ASSERT_EQ(built.Vertices().Count(), 1u);
    // The polyline holds the object read earlier and not a copy, and the same goes for both
    // SEQENDs below.
    EXPECT_EQ(built.Vertices().Elements()[0], vertex->CadObject);
    EXPECT_EQ(built.Vertices().Seqend(), pseq->CadObject);
    EXPECT_EQ(tagsOf(*insert->Typed()), std::vector<std::string>{"X"});
    EXPECT_EQ(insert->Typed()->Attributes().Seqend(), iseq->CadObject);
    // An attribute whose owner cannot own it stays in model space, and says so.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Owner 48 not found for ATTRIB with handle 49; the entity was kept in model space."),
              messages.end());
    // Model space becomes the owner in place of the line, so the attribute is not lost.
    EXPECT_EQ(onLine->CadObject->Owner(), b.ModelSpaceTemplate->Typed().get());
}
