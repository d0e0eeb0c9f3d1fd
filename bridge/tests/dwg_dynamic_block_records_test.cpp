// The evaluation graph and dynamic-block records of the DWG objects section: with
// WriteDynamicBlockData on they round-trip in every version, with it off none of them is written
// and nothing refers to them, and the fields other programs rely on are checked bit by bit.
#include <gtest/gtest.h>

#include "document/annotation_context.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/evaluation_graph.h"
#include "document/tables.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg_object_support.h"
#include "dwg_record_sections.h"
#include "entities/circle.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "io/encoding.h"
#include "io/stream.h"
#include "io/templates/dynamic_block_templates.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel;
using namespace ostrel::document;
using ostrel::dwg::DwgObjectReader;
using ostrel::dwg::DwgObjectWriter;
using ostrel::dwg::VersionName;
using math::XYZ;

// The parameterised round trip runs once for each entry. The tests after it name their own
// versions, so adding one here widens only the round trip.
constexpr ACadVersion kAll[] = {ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                                ACadVersion::AC1021, ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};

using dwg_test::ReadSection;
using dwg_test::Section;

// A shorter form for the tests below. The qualified call inside reaches the shared helper, where
// the flag travels as a named option.
Section WriteSection(CadDocument &doc, ACadVersion version, bool dynamicBlocks)
{
    return dwg_test::WriteSection(doc, version, {.dynamicBlocks = dynamicBlocks});
}

// Frames single records of a section and reads their parts one by one.
class RecordProbe : public dwg_test::SectionProbe {
public:
    using SectionProbe::SectionProbe;
    // The record after its common object data.
    dwg::IDwgStreamReader &Open(uint64_t handle)
    {
        // An unwritten handle makes at() throw std::out_of_range, so a test that opens one fails
        // here and not on garbage bits. The returned reference is to be used only until the next
        // Open or OpenAction.
        getEntityType(_map.at(handle));
        // The Scale is only a holder for the common data and is dropped on return. The record
        // itself can be of another kind: the tests open graphs, grips and parameters this way.
        auto tmpl = std::make_shared<io::CadTemplate>(std::make_shared<Scale>());
        readCommonNonEntityData(*tmpl);
        return *_mergedReaders;
    }
    // The record after its action part.
    dwg::IDwgStreamReader &OpenAction(uint64_t handle)
    {
        // No call for the common data is made here, because readBlockAction takes the record from
        // its start. The move action is again just a holder, which is why a lookup action can be
        // opened through it.
        getEntityType(_map.at(handle));
        io::CadBlockActionTemplate tmpl(std::make_shared<BlockMoveAction>());
        readBlockAction(tmpl);
        return *_mergedReaders;
    }
    // Takes the next handle from the handle reader, apart from the data fields that Open returns.
    // Handles come out in written order, so a test must call this once for each one, null ones
    // included, or the later ones shift.
    std::pair<DwgReferenceType, uint64_t> Ref()
    {
        DwgReferenceType type = DwgReferenceType::Undefined;
        const uint64_t h = _handlesReader->HandleReference(0, type);
        return {type, h};
    }
};

// Writes the drawing and sets up a reader over the result in one step. Whatever a test wants in
// the section has to be in the document before the Probe is made; later changes to the drawing do
// not reach the bytes.
struct Probe {
    Probe(CadDocument &doc, ACadVersion version)
        : section(WriteSection(doc, version, true)), target(false), builder(version, target, {}),
          reader(version, builder, section, doc.Classes())
    {
    }
    // Members are built in the order they are declared, whatever the initializer list says. The
    // builder takes the target, and the reader takes the builder and the section, so each must
    // stay above its user. It also means that doc.Classes() is fetched only after the section has
    // been written.
    Section section;
    CadDocument target;
    dwg::DwgDocumentBuilder builder;
    RecordProbe reader;
};

// ---- the drawing ----------------------------------------------------------------------------

EvalConnection Connection(int id, const char *name) { return EvalConnection{name, id}; }

// Gives two connections with consecutive ids: Property(20) holds 20 for DisplacementX and 21 for
// DisplacementY. The spacing of 10 between the calls below keeps the ids of different properties
// apart.
EvalParameterProperty Property(int id)
{
    EvalParameterProperty p;
    p.Connections = {Connection(id, "DisplacementX"), Connection(id + 1, "DisplacementY")};
    return p;
}

// Steps of 0.25 have exact binary values, so the tests can compare the doubles with plain
// equality. ValueSet(300) runs from 0 to 74.75, and its count does not fit in one byte. The result
// depends on n alone, which lets the round trip build a second set to compare with.
ParameterValueSet ValueSet(int n)
{
    ParameterValueSet set;
    set.Type = ParameterValueSetType::List;
    set.Minimum = 1;
    set.Maximum = 300;
    set.Increment = 0.5;
    for (int i = 0; i < n; ++i)
        set.AllowedValues.push_back(i * 0.25);
    return set;
}

// Fills the fields that the block elements share. The four fixed numbers differ from one another,
// so two fields swapped in writing or reading show up; only the id and the name built from it vary
// between elements. A template, as it needs no more than these setters.
template <class T> void Element(T &e, int id)
{
    e.SetId(id);
    e.SetValue98(33);
    e.SetValue99(44);
    e.SetUnknown(7);
    e.SetElementName("Element " + std::to_string(id));
    e.SetValue1071(5);
}

// Keeps hold of the objects a test looks up again. After reading, the copies are other objects, so
// the handles of these originals are the link between the two drawings.
struct Drawing {
    std::shared_ptr<CadDocument> doc = std::make_shared<CadDocument>();
    std::shared_ptr<BlockRecord> block;
    std::shared_ptr<entities::Line> line;
    std::shared_ptr<entities::Circle> circle;
    std::shared_ptr<EvaluationGraph> graph;
    // The order matters: entry i belongs to graph node i and carries id i + 1. The round trip
    // reaches the rotation, scale and XY objects only by position, as entries 5, 6 and 9.
    std::vector<std::shared_ptr<EvaluationExpression>> expressions;
    std::shared_ptr<BlockLinearParameter> linear;
    std::shared_ptr<BlockVisibilityParameter> visibility;
    std::shared_ptr<BlockLookupAction> lookup;
    std::shared_ptr<BlockStretchAction> stretch;
    std::shared_ptr<BlockPolarStretchAction> polar;
    std::shared_ptr<BlockFlipGrip> flipGrip;
    std::shared_ptr<BlockGripLocationComponent> location;
    std::shared_ptr<BlockRepresentationData> representation;
    std::shared_ptr<DynamicBlockPurgePreventer> preventer;
    std::shared_ptr<CadDictionary> blockDictionary, insertDictionary;
    std::shared_ptr<entities::Insert> insert;
};

// Builds a new drawing on each call, so a test may alter its objects without touching another
// test. The layout tests read the values set here field by field; a change to one usually needs a
// change there too.
Drawing MakeDrawing()
{
    Drawing d;
    CadDocument &doc = *d.doc;
    d.block = std::make_shared<BlockRecord>("DOOR");
    doc.BlockRecords()->Add(d.block);
    d.line = std::make_shared<entities::Line>(XYZ(0, 0, 0), XYZ(1, 0, 0));
    d.circle = std::make_shared<entities::Circle>();
    // The line and the circle belong to the block itself, so they get records of their own. The
    // states, selections and bindings below then point to entities that can be found again after
    // reading.
    d.block->Entities().Add(d.line);
    d.block->Entities().Add(d.circle);

    d.linear = std::make_shared<BlockLinearParameter>();
    Element(*d.linear, 1);
    d.linear->SetShowProperties(false);
    d.linear->SetChainActions(true);
    d.linear->SetFirstPoint({0, 0, 0});
    d.linear->SetSecondPoint({10, 0, 0});
    // Only two of the four displacement properties get connections. The layout test therefore
    // reads a count before each list and does not assume a fixed length.
    d.linear->SetFirstPointDisplacementX(Property(10));
    d.linear->SetSecondPointDisplacementY(Property(20));
    d.linear->SetGripIds({4, 5, 6, 7});
    d.linear->SetBaseLocation(LinearParameterBaseLocation::MiddlePoint);
    d.linear->SetLabel("Width");
    d.linear->SetDescription("Door width");
    d.linear->SetLabelOffset(0.5);
    d.linear->SetValueSet(ValueSet(300));
    // The group code decides how the value is stored, and its C++ type has to agree. The drawing
    // covers a double under 40, a text under 1, a point under 10, an int16_t under 70 and an
    // int32_t under 90.
    d.linear->SetEvaluatedValue(DxfValuePair(static_cast<DxfCode>(40), 2.5));

    d.visibility = std::make_shared<BlockVisibilityParameter>();
    Element(*d.visibility, 2);
    d.visibility->SetLocation({1, 2, 0});
    // A negative id shows that the sign survives the trip.
    d.visibility->SetGripId(-3);
    d.visibility->SetLabel("Visibility");
    d.visibility->SetValue91(true);
    d.visibility->SetChainActions(true);
    d.visibility->Entities() = {d.line, d.circle};
    BlockVisibilityParameter::State open;
    open.Name = "Open";
    open.Entities = {d.line};
    // One state lists an expression and the other lists none, so both a filled and an empty list
    // are written. The expression is the linear parameter that is also a node of the graph.
    open.Expressions = {d.linear};
    d.visibility->AddState(std::move(open));
    BlockVisibilityParameter::State closed;
    closed.Name = "Closed";
    closed.Entities = {d.circle};
    d.visibility->AddState(std::move(closed));
    d.visibility->SetEvaluatedValue(DxfValuePair(static_cast<DxfCode>(1), std::string("Open")));

    d.lookup = std::make_shared<BlockLookupAction>();
    Element(*d.lookup, 3);
    d.lookup->SetLabelPosition({3, 3, 0});
    d.lookup->SetEntities({d.line});
    d.lookup->SetParametersIds({1, 2});
    std::vector<BlockLookupAction::ColumnData> columns(3);
    // The flags differ by column: column 0 is read-only, column 1 is the lookup property, column 2
    // is neither. Cell texts name their place, so "r1c2" is row 1 of column 2 and any mix-up of
    // rows and columns is visible.
    for (int j = 0; j < 3; ++j) {
        columns[j].NodeId = 10 + j;
        columns[j].ValueType = j;
        columns[j].Type = 2;
        columns[j].IsLookupProperty = j == 1;
        columns[j].UnmatchedName = "Custom";
        columns[j].IsReadOnly = j == 0;
        columns[j].ConnectionName = "Column" + std::to_string(j);
        columns[j].Rows = {"r0c" + std::to_string(j), "r1c" + std::to_string(j)};
    }
    d.lookup->SetColumns(columns);
    d.lookup->SetUnknownFlag(true);

    d.stretch = std::make_shared<BlockStretchAction>();
    Element(*d.stretch, 4);
    d.stretch->SetEndXDeltaConnection(Connection(1, "UpdatedX"));
    d.stretch->SetBoundary({{0, 0}, {5, 0}, {5, 5}});
    // Each binding pairs an entity with the indexes of its points. An entity may appear only once
    // in the list, since reading a second binding for it fails, as the last test shows.
    d.stretch->SetStretchBindings({StretchEntityBind(d.line, {0, 1})});
    d.stretch->SetStretchNodes({StretchNode(1, {2, 3})});
    d.stretch->SetDistanceMultiplier(1.5);
    d.stretch->SetAngleOffset(0.25);
    d.stretch->SetUnknownFlag(1);
    d.stretch->SetEvaluatedValue(DxfValuePair(static_cast<DxfCode>(10), XYZ(1, 2, 3)));

    d.polar = std::make_shared<BlockPolarStretchAction>();
    Element(*d.polar, 5);
    d.polar->SetBaseConnection(Connection(2, "Base"));
    d.polar->SetBoundary({{1, 1}, {2, 2}});
    d.polar->SetRotateBindings({d.circle});
    d.polar->SetStretchBindings({StretchEntityBind(d.line, {1})});
    d.polar->SetDistanceMultiplier(2);
    d.polar->SetAngleOffset(0.5);

    auto rotation = std::make_shared<BlockRotationAction>();
    Element(*rotation, 6);
    rotation->SetBasePoint({4, 4, 0});
    rotation->SetUpdateBaseXConnection(Connection(3, "UpdatedBaseX"));
    rotation->SetValue280(true);
    rotation->SetValue1012({0, 0, 1});
    rotation->SetAngleDeltaConnection(Connection(4, "Angle"));
    // The explicit int16_t matters: a bare 12 would be an int, while the round trip asks for the
    // value back as int16_t.
    rotation->SetEvaluatedValue(DxfValuePair(static_cast<DxfCode>(70), int16_t(12)));

    auto scale = std::make_shared<BlockScaleAction>();
    Element(*scale, 7);
    scale->SetScaleType(2);
    scale->SetXScaleConnection(Connection(5, "XScale"));
    scale->SetEvaluatedValue(DxfValuePair(static_cast<DxfCode>(90), int32_t(-77)));

    d.flipGrip = std::make_shared<BlockFlipGrip>();
    Element(*d.flipGrip, 8);
    d.flipGrip->SetExpressionId1(1);
    d.flipGrip->SetExpressionId2(2);
    d.flipGrip->SetLocation({9, 9, 0});
    d.flipGrip->SetCycling(false);
    d.flipGrip->SetValue93(3);
    d.flipGrip->SetFlipExpressionId(4);
    d.flipGrip->SetDirectionX(0.5);

    // Gets no evaluated value, and the round trip expects none back, not a zero.
    d.location = std::make_shared<BlockGripLocationComponent>();
    d.location->SetId(9);
    d.location->SetConnection(Connection(6, "Location"));

    auto xy = std::make_shared<BlockXYParameter>();
    Element(*xy, 10);
    xy->SetLabelX("X");
    xy->SetLabelY("Y");
    xy->SetLabelOffsetX(1);
    xy->SetLabelOffsetY(2);
    xy->SetValueSetX(ValueSet(3));
    xy->SetGripIds({1, 2, 3, 4});

    // New kinds belong at the end of this list. Inserting one in the middle would shift the
    // positions the round trip uses and break the match between an element's id and its node's Id.
    d.expressions = {d.linear, d.visibility, d.lookup,  d.stretch, d.polar, rotation, scale, d.flipGrip,
                     d.location, xy};
    // A few more kinds, without fields of their own beyond their parts.
    auto move = std::make_shared<BlockMoveAction>();
    // Ids go on from 11, so the id stays one more than the position in the list. For these last
    // four the round trip compares only handle, object name and id.
    Element(*move, 11);
    move->SetXDeltaConnection(Connection(7, "X"));
    move->SetUnknownFlag(3);
    auto point = std::make_shared<BlockPointParameter>();
    Element(*point, 12);
    point->SetLabel("Position");
    point->SetLabelPosition({1, 1, 1});
    auto xyGrip = std::make_shared<BlockXYGrip>();
    Element(*xyGrip, 13);
    auto flip = std::make_shared<BlockFlipParameter>();
    Element(*flip, 14);
    flip->SetBaseStateName("Not flipped");
    flip->SetFlippedStateName("Flipped");
    flip->SetGripIds({1, 2, 3, 4});
    d.expressions.insert(d.expressions.end(), {move, point, xyGrip, flip});

    d.graph = std::make_shared<EvaluationGraph>();
    d.graph->SetValue96(96);
    d.graph->SetValue97(97);
    for (size_t i = 0; i < d.expressions.size(); ++i) {
        auto node = d.graph->CreateNode();
        // Gives 5, 9, 13 and so on, which differs from the position on purpose of the check: the
        // round trip expects 0, 1, 2, because the position is what gets written.
        node->Index = int32_t(5 + 4 * i);
        node->Id = int32_t(i + 1);
        node->Flags = EvaluationGraph::NodeFlags::InList;
        node->Data1 = -1;
        node->Data4 = int32_t(i);
        node->SetExpression(d.expressions[i]);
    }
    d.graph->CreateNode(); // a node without an expression
    EvaluationGraph::Edge edge;
    // Comes back as 0, the edge's position in the list. The two node indexes below are already
    // positions, naming the first and second node.
    edge.Index = 42;
    edge.FromNodeIndex = 0;
    edge.ToNodeIndex = 1;
    edge.Data5 = 5;
    d.graph->Edges().push_back(edge);

    // The insert first: an insert made of a block takes a copy of the block's dictionaries.
    d.insert = std::make_shared<entities::Insert>(d.block);
    doc.ModelSpace()->Entities().Add(d.insert);
    d.blockDictionary = std::static_pointer_cast<CadDictionary>(d.block->CreateExtendedDictionary());
    d.blockDictionary->Add(EvaluationGraph::DictionaryEntryName, d.graph);
    d.preventer = std::make_shared<DynamicBlockPurgePreventer>();
    d.preventer->SetVersion(1);
    d.preventer->SetBlock(d.block);
    // In its block's own dictionary, which it does not keep alive.
    d.blockDictionary->Add("AcDbDynamicBlockPurgePreventer", d.preventer);

    d.insertDictionary = std::static_pointer_cast<CadDictionary>(d.insert->CreateExtendedDictionary());
    d.representation = std::make_shared<BlockRepresentationData>();
    d.representation->SetVersion(1);
    d.representation->SetBlock(d.block);
    d.insertDictionary->Add("AcDbBlockRepresentation", d.representation);
    return d;
}

// The result of the lookup is not passed on; the pointer starts out null and callers test it.
// Those that go on to use it do so with ASSERT_TRUE, which leaves the test before a null pointer
// is dereferenced.
template <class T> std::shared_ptr<T> Find(const CadDocument &doc, uint64_t handle)
{
    std::shared_ptr<T> out;
    doc.TryGetCadObject(handle, out);
    return out;
}

// ---- round trip -----------------------------------------------------------------------------

class DwgDynamicBlockRoundTrip : public ::testing::TestWithParam<ACadVersion> {};

TEST_P(DwgDynamicBlockRoundTrip, GraphAndItsRecordsComeBack)
{
    const ACadVersion version = GetParam();
    Drawing d = MakeDrawing();
    Section section = WriteSection(*d.doc, version, true);
    // Other notes from writing are tolerated here, but reading back must give none at all.
    for (const auto &n : section.notes)
        EXPECT_EQ(n.find("not implemented"), std::string::npos) << n;
    std::vector<std::string> notes;
    auto back = ReadSection(section, *d.doc, version, &notes);
    for (const auto &n : notes)
        ADD_FAILURE() << n;

    auto graph = Find<EvaluationGraph>(*back, d.graph->Handle());
    ASSERT_TRUE(graph) << VersionName(version);
    EXPECT_EQ(graph->Value96(), 96);
    EXPECT_EQ(graph->Value97(), 97);
    // Has to be an ASSERT, as the loop below indexes the nodes up to the number of expressions.
    // The extra one is the node without an expression, checked after the loop.
    ASSERT_EQ(graph->Nodes().size(), d.expressions.size() + 1);
    for (size_t i = 0; i < d.expressions.size(); ++i) {
        const auto &node = *graph->Nodes()[i];
        EXPECT_EQ(node.Index, int32_t(i));
        EXPECT_EQ(node.Id, int32_t(i + 1));
        EXPECT_EQ(node.Flags, EvaluationGraph::NodeFlags::InList);
        EXPECT_EQ(node.Data1, -1);
        EXPECT_EQ(node.Data4, int32_t(i));
        ASSERT_TRUE(node.Expression()) << i;
        EXPECT_EQ(node.Expression()->Handle(), d.expressions[i]->Handle());
        EXPECT_EQ(node.Expression()->ObjectName(), d.expressions[i]->ObjectName());
        EXPECT_EQ(node.Expression()->Id(), d.expressions[i]->Id());
    }
    EXPECT_FALSE(graph->Nodes().back()->Expression());
    ASSERT_EQ(graph->Edges().size(), 1u);
    EXPECT_EQ(graph->Edges()[0].Index, 0);
    EXPECT_EQ(graph->Edges()[0].ToNodeIndex, 1);
    EXPECT_EQ(graph->Edges()[0].Data5, 5);

    auto linear = Find<BlockLinearParameter>(*back, d.linear->Handle());
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->ElementName(), "Element 1");
    EXPECT_EQ(linear->Value98(), 33);
    EXPECT_EQ(linear->Value99(), 44);
    EXPECT_EQ(linear->Value1071(), 5);
    EXPECT_EQ(linear->Unknown(), 7);
    EXPECT_FALSE(linear->ShowProperties());
    EXPECT_TRUE(linear->ChainActions());
    EXPECT_EQ(linear->SecondPoint(), XYZ(10, 0, 0));
    EXPECT_EQ(linear->FirstPointDisplacementX().Connections.size(), 2u);
    EXPECT_EQ(linear->FirstPointDisplacementX().Connections[1].Name, "DisplacementY");
    EXPECT_EQ(linear->SecondPointDisplacementY().Connections[0].Id, 20);
    EXPECT_EQ(linear->GripIds(), (std::vector<int64_t>{4, 5, 6, 7}));
    EXPECT_EQ(linear->BaseLocation(), LinearParameterBaseLocation::MiddlePoint);
    EXPECT_EQ(linear->Label(), "Width");
    EXPECT_EQ(linear->LabelOffset(), 0.5);
    ASSERT_TRUE(linear->ValueSet());
    EXPECT_EQ(linear->ValueSet()->AllowedValues, ValueSet(300).AllowedValues) << "300 values read back whole";
    EXPECT_EQ(linear->ValueSet()->Type, ParameterValueSetType::List);
    ASSERT_TRUE(linear->EvaluatedValue());
    EXPECT_EQ(linear->EvaluatedValue()->Value.Get<double>(), 2.5);

    auto visibility = Find<BlockVisibilityParameter>(*back, d.visibility->Handle());
    ASSERT_TRUE(visibility);
    EXPECT_EQ(visibility->GripId(), -3);
    EXPECT_EQ(visibility->Label(), "Visibility");
    EXPECT_TRUE(visibility->Value91());
    EXPECT_EQ(visibility->Entities().size(), 2u);
    ASSERT_EQ(visibility->States().Size(), 2u);
    const auto *open = visibility->States().Find("Open");
    ASSERT_TRUE(open);
    ASSERT_EQ(open->Entities.size(), 1u);
    // Compared by handle because the entity read back is a different object from the one in the
    // original drawing.
    EXPECT_EQ(open->Entities[0]->Handle(), d.line->Handle());
    ASSERT_EQ(open->Expressions.size(), 1u);
    EXPECT_EQ(open->Expressions[0]->Handle(), d.linear->Handle());
    EXPECT_EQ(visibility->EvaluatedValue()->Value.Get<std::string>(), "Open");

    auto lookup = Find<BlockLookupAction>(*back, d.lookup->Handle());
    ASSERT_TRUE(lookup);
    const auto columns = lookup->Columns();
    ASSERT_EQ(columns.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        const auto &c = columns[j];
        // The record holds the cells row by row, so this shows that the reader has put them back
        // into columns.
        EXPECT_EQ(c.Rows, (std::vector<std::string>{"r0c" + std::to_string(j), "r1c" + std::to_string(j)}));
        EXPECT_EQ(c.NodeId, 10 + j);
        EXPECT_EQ(c.IsReadOnly, j == 0);
        EXPECT_EQ(c.IsLookupProperty, j == 1);
        EXPECT_EQ(c.ConnectionName, "Column" + std::to_string(j));
    }
    EXPECT_TRUE(lookup->UnknownFlag());
    ASSERT_EQ(lookup->Entities().size(), 1u);
    EXPECT_EQ(lookup->ParametersIds(), (std::vector<int32_t>{1, 2}));

    auto stretch = Find<BlockStretchAction>(*back, d.stretch->Handle());
    ASSERT_TRUE(stretch);
    EXPECT_EQ(stretch->EndXDeltaConnection()->Name, "UpdatedX");
    EXPECT_EQ(stretch->Boundary().size(), 3u);
    ASSERT_EQ(stretch->StretchBindings().size(), 1u);
    EXPECT_EQ(stretch->StretchBindings()[0].Entity->Handle(), d.line->Handle());
    EXPECT_EQ(stretch->StretchBindings()[0].PointIndexes, (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(stretch->StretchNodes().size(), 1u);
    EXPECT_EQ(stretch->StretchNodes()[0].PointIndexes, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(stretch->DistanceMultiplier(), 1.5);
    EXPECT_EQ(stretch->UnknownFlag(), 1);
    EXPECT_EQ(stretch->EvaluatedValue()->Value.Get<XYZ>(), XYZ(1, 2, 3));

    auto polar = Find<BlockPolarStretchAction>(*back, d.polar->Handle());
    ASSERT_TRUE(polar);
    EXPECT_EQ(polar->BaseConnection()->Id, 2);
    ASSERT_EQ(polar->RotateBindings().size(), 1u);
    EXPECT_EQ(polar->RotateBindings()[0]->Handle(), d.circle->Handle());
    EXPECT_EQ(polar->StretchBindings().size(), 1u);
    EXPECT_EQ(polar->DistanceMultiplier(), 2);
    EXPECT_EQ(polar->AngleOffset(), 0.5);

    auto rotation = Find<BlockRotationAction>(*back, d.expressions[5]->Handle());
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->BasePoint(), XYZ(4, 4, 0));
    EXPECT_EQ(rotation->UpdateBaseXConnection().Name, "UpdatedBaseX");
    EXPECT_TRUE(rotation->Value280());
    EXPECT_EQ(rotation->AngleDeltaConnection()->Id, 4);
    EXPECT_EQ(rotation->EvaluatedValue()->Value.Get<int16_t>(), 12);
    auto scale = Find<BlockScaleAction>(*back, d.expressions[6]->Handle());
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->ScaleType(), 2);
    EXPECT_EQ(scale->EvaluatedValue()->Value.Get<int32_t>(), -77);

    auto flipGrip = Find<BlockFlipGrip>(*back, d.flipGrip->Handle());
    ASSERT_TRUE(flipGrip);
    EXPECT_EQ(flipGrip->ExpressionId2(), 2);
    EXPECT_FALSE(flipGrip->Cycling());
    EXPECT_EQ(flipGrip->FlipExpressionId(), 4);
    EXPECT_EQ(flipGrip->DirectionX(), 0.5);
    auto location = Find<BlockGripLocationComponent>(*back, d.location->Handle());
    ASSERT_TRUE(location);
    EXPECT_EQ(location->Connection()->Name, "Location");
    EXPECT_FALSE(location->EvaluatedValue());
    auto xy = Find<BlockXYParameter>(*back, d.expressions[9]->Handle());
    ASSERT_TRUE(xy);
    EXPECT_EQ(xy->LabelX(), "X");
    EXPECT_EQ(xy->LabelOffsetY(), 2);
    EXPECT_EQ(xy->ValueSetX()->AllowedValues.size(), 3u);

    auto representation = Find<BlockRepresentationData>(*back, d.representation->Handle());
    ASSERT_TRUE(representation);
    EXPECT_EQ(representation->Version(), 1);
    ASSERT_TRUE(representation->Block());
    EXPECT_EQ(representation->Block()->Name(), "DOOR");
    auto preventer = Find<DynamicBlockPurgePreventer>(*back, d.preventer->Handle());
    ASSERT_TRUE(preventer);
    ASSERT_TRUE(preventer->Block());
    EXPECT_EQ(preventer->Block()->Name(), "DOOR");
}

// The version name becomes part of the test name, where GoogleTest accepts only letters, digits
// and underscores and wants each name to be unique.
INSTANTIATE_TEST_SUITE_P(Versions, DwgDynamicBlockRoundTrip, ::testing::ValuesIn(kAll),
                         [](const auto &info) { return std::string(VersionName(info.param)); });

// With the switch off (the default) nothing of the dynamic block is written and no record
// refers to it; the rest of the drawing is as with the switch on.
TEST(DwgDynamicBlockRecords, OffLeavesEveryDynamicObjectOutAndUnreferenced)
{
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(v));
        Drawing d = MakeDrawing();
        d.doc->UpdateDxfClasses(false);
        d.doc->Header()->SetVersion(v);
        auto stream = std::make_shared<io::MemoryStream>();
        std::vector<std::string> notes;
        // The writer is set up by hand, not through WriteSection, which would set the switch. That
        // way the default itself is checked before Write runs.
        DwgObjectWriter writer(stream, *d.doc, io::TextEncoding::Windows1252());
        EXPECT_FALSE(writer.WriteDynamicParameters);
        dwg_test::Collect(writer.OnNotification, notes);
        writer.Write();
        // The map is taken after Write, when it holds the handles of the records that were
        // written. A handle that is absent from it has no record, which is what the checks below
        // rely on.
        Section section{stream->ToArray(), writer.Map(), notes};
        // The streamed message is evaluated only when the check fails, so front() is called only
        // if there is a note.
        EXPECT_TRUE(notes.empty()) << notes.front();
        EXPECT_FALSE(section.map.count(d.graph->Handle()));
        EXPECT_FALSE(section.map.count(d.representation->Handle()));
        EXPECT_FALSE(section.map.count(d.preventer->Handle()));
        for (const auto &e : d.expressions)
            EXPECT_FALSE(section.map.count(e->Handle())) << e->ObjectName();
        // The dictionary itself is still written; only its entries for the dynamic objects are
        // dropped, as the entry counts after reading confirm.
        EXPECT_TRUE(section.map.count(d.blockDictionary->Handle()));
        EXPECT_TRUE(section.map.count(d.line->Handle()));

        std::vector<std::string> readNotes;
        auto back = ReadSection(section, *d.doc, v, &readNotes);
        for (const auto &n : readNotes)
            ADD_FAILURE() << "a record names something not written: " << n;
        auto blockDictionary = Find<CadDictionary>(*back, d.blockDictionary->Handle());
        ASSERT_TRUE(blockDictionary);
        EXPECT_EQ(blockDictionary->EntryNames().size(), 0u);
        auto insertDictionary = Find<CadDictionary>(*back, d.insertDictionary->Handle());
        ASSERT_TRUE(insertDictionary);
        EXPECT_EQ(insertDictionary->EntryNames().size(), 0u);
        EXPECT_TRUE(Find<entities::Line>(*back, d.line->Handle()));
    }
}

TEST(DwgDynamicBlockRecords, GraphIndexesNullOwnerHandleAndMissingValueCode)
{
    Drawing d = MakeDrawing();
    auto graph = std::make_shared<EvaluationGraph>();
    auto grip = std::make_shared<BlockXYGrip>();
    // Out of order, so that neither the stored Index nor a rank by size passes for the position:
    // ranks would give 1, 2, 0, while 0, 1, 2 is expected. Only the first node has an expression.
    for (int index : {5, 9, 2}) {
        auto node = graph->CreateNode();
        node->Index = index;
        if (index == 5) node->SetExpression(grip);
    }
    d.insertDictionary->Add("ACAD_ENHANCEDBLOCK", graph);
    Probe p(*d.doc, ACadVersion::AC1018);
    auto &f = p.reader.Open(graph->Handle());
    // Fields are packed in bits and vary in length, so even unchecked ones must be read with their
    // exact type to reach the next.
    f.ReadBitLong();
    f.ReadBitLong();
    EXPECT_EQ(f.ReadBitLong(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.ReadBitLong(), i) << "the position, not the Index";
        f.ReadBitLong();
        f.ReadBitLong();
        const auto [type, handle] = p.reader.Ref();
        // The reference type stays hard ownership for the two nodes without an expression; only
        // the handle is 0.
        EXPECT_EQ(type, DwgReferenceType::HardOwnership);
        EXPECT_EQ(handle, i == 0 ? grip->Handle() : 0u);
        for (int k = 0; k < 4; ++k) f.ReadBitLong();
    }
    // The grip is in no dictionary; the node is its only link to the drawing, so the writer must
    // have followed the graph to reach it.
    EXPECT_TRUE(p.section.map.count(grip->Handle()));

    // The grip has no evaluated value: code -9999 and no value.
    auto &g = p.reader.Open(grip->Handle());
    g.ReadBitLong();
    g.ReadBitLong();
    g.ReadBitLong();
    EXPECT_EQ(g.ReadBitShort(), -9999);
    EXPECT_EQ(g.ReadBitLong(), 0) << "the id follows";
}

TEST(DwgDynamicBlockRecords, LookupTableRowByRowAndReadOnlyBitNegated)
{
    Drawing d = MakeDrawing();
    Probe p(*d.doc, ACadVersion::AC1024);
    auto &f = p.reader.OpenAction(d.lookup->Handle());
    EXPECT_EQ(f.ReadBitLong(), 2) << "rows";
    EXPECT_EQ(f.ReadBitLong(), 3) << "columns";
    std::vector<std::string> texts;
    // Two rows of three columns, with the column index running fastest. The descriptions of the
    // columns start only after all the cells.
    for (int i = 0; i < 6; ++i) texts.push_back(f.ReadVariableText());
    EXPECT_EQ(texts, (std::vector<std::string>{"r0c0", "r0c1", "r0c2", "r1c0", "r1c1", "r1c2"}));
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(f.ReadBitLong(), 10 + j);
        f.ReadBitLong();
        f.ReadBitLong();
        f.ReadBit();
        EXPECT_EQ(f.ReadVariableText(), "Custom");
        // Column 0 is the read-only one and gives 0; columns 1 and 2 give 1.
        EXPECT_EQ(f.ReadBit(), j != 0) << "read-only is written as 0";
        f.ReadVariableText();
    }
    EXPECT_TRUE(f.ReadBit());
}

TEST(DwgDynamicBlockRecords, ValueSetCountIsAShortAsItIsRead)
{
    Drawing d = MakeDrawing();
    Probe p(*d.doc, ACadVersion::AC1018);
    auto &f = p.reader.Open(d.linear->Handle());
    // Parts A to D2, then the linear parameter's own fields up to the value set.
    for (int i = 0; i < 3; ++i) f.ReadBitLong();
    // The group code of the evaluated value, 40, which is why a double follows. Giving the linear
    // parameter another kind of value in MakeDrawing would need another read here.
    f.ReadBitShort();
    f.ReadBitDouble();
    f.ReadBitLong();
    f.ReadVariableText();
    for (int i = 0; i < 3; ++i) f.ReadBitLong();
    f.ReadBit();
    f.ReadBit();
    f.Read3BitDouble();
    f.Read3BitDouble();
    for (int k = 0; k < 4; ++k) {
        // Two of the four lists hold two connections and the others are empty, so the count
        // decides how many id and name pairs are read.
        const int16_t n = f.ReadBitShort();
        for (int i = 0; i < n; ++i) {
            f.ReadBitLong();
            f.ReadVariableText();
        }
    }
    for (int i = 0; i < 4; ++i) f.ReadBitLong();
    f.ReadBitShort();
    // The label also serves as a landmark: if an earlier read had the wrong type, the text would
    // hardly come out as "Width".
    EXPECT_EQ(f.ReadVariableText(), "Width");
    f.ReadVariableText();
    f.ReadBitDouble();
    EXPECT_EQ(f.ReadBitLong(), 8);
    EXPECT_EQ(f.ReadBitDouble(), 1);
    EXPECT_EQ(f.ReadBitDouble(), 300);
    EXPECT_EQ(f.ReadBitDouble(), 0.5);
    EXPECT_EQ(f.ReadBitShort(), 300) << "the count is a BS";
    // These two reads prove the width of the count. A BL of 300 starts with the same bits as a BS
    // of 300, so the line above would pass for either; two more bytes would then be left over and
    // the first value would not be 0.
    EXPECT_EQ(f.ReadBitDouble(), 0);
    EXPECT_EQ(f.ReadBitDouble(), 0.25);
}

// The first two cases fail while writing, the third only while reading. Catching by hand lets the
// error kind be compared, and the ADD_FAILURE inside each try is reached only if nothing was
// thrown.
TEST(DwgDynamicBlockRecords, UnknownValueKindAndDuplicateBindingsFail)
{
    {
        Drawing d = MakeDrawing();
        d.flipGrip->SetEvaluatedValue(DxfValuePair(static_cast<DxfCode>(330), std::string("1F")));
        try {
            WriteSection(*d.doc, ACadVersion::AC1018, true);
            ADD_FAILURE() << "a handle-kind value was written";
        } catch (const CadException &e) {
            EXPECT_EQ(e.Kind(), ErrorKind::NotImplemented);
            EXPECT_STREQ(e.what(), "[EvaluationExpression] Code not implemented ObjectId");
        }
    }
    {
        Drawing d = MakeDrawing();
        // Code 90 is a kind the writer knows, but the value held is a text, so the error is a
        // failed cast and not a missing implementation.
        d.flipGrip->SetEvaluatedValue(DxfValuePair(static_cast<DxfCode>(90), std::string("not a number")));
        try {
            WriteSection(*d.doc, ACadVersion::AC1018, true);
            ADD_FAILURE() << "a text was written as a BL";
        } catch (const CadException &e) {
            EXPECT_EQ(e.Kind(), ErrorKind::InvalidCast);
        }
    }
    {
        Drawing d = MakeDrawing();
        d.stretch->SetStretchBindings({StretchEntityBind(d.line, {0}), StretchEntityBind(d.line, {1})});
        // Stands outside the try: the writer takes the repeated entity as it is, and an exception
        // here would fail the test. The reader is the one that rejects the second binding of the
        // line, though its point index differs.
        Section section = WriteSection(*d.doc, ACadVersion::AC1018, true);
        try {
            ReadSection(section, *d.doc, ACadVersion::AC1018);
            ADD_FAILURE() << "an entity bound twice was read";
        } catch (const CadException &e) {
            EXPECT_EQ(e.Kind(), ErrorKind::DuplicateKey);
        }
    }
}

} // namespace
