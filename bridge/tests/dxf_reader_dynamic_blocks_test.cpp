// Evaluation graphs and dynamic-block elements through the OBJECTS reader, and the builds of
// their templates: nodes and edges, the reader chain of the element kinds, counted runs, lookup
// tables and visibility states.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/evaluation_graph.h"
#include "entities/line.h"
#include "io/templates/cad_entity_template.h"
#include "io/templates/dynamic_block_templates.h"
#include "objects_read_support.h"

namespace {

using namespace objects_test;
using namespace ostrel::document;

// The pieces are laid end to end with nothing between them. A record starts wherever a pair with
// code 0 stands, so a piece that opens with one begins a new object, while a piece without one
// continues the record before it. An empty piece adds nothing.
Groups concat(std::initializer_list<Groups> parts)
{
    Groups out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The expression and element parts every element record starts with.
Groups elementHead(const std::string &name, const std::string &handle)
{
    // The list stops in the middle of the object, so the caller's pairs must go on with the next
    // subclass marker or with a new record. The handle is hexadecimal text: "D0" is looked up
    // later as 0xD0. Codes 98 and 99 stand here twice, with 25 and 26 in the expression part and
    // 33 and 329 in the element part.
    return {{0, name},       {5, handle},          {330, "1"},      {100, "AcDbEvalExpr"},
            {90, "12"},      {98, "25"},           {99, "26"},      {100, "AcDbBlockElement"},
            {300, "Element"}, {98, "33"},          {99, "329"},     {1071, "2"}};
}

void addLines(ObjectsRead &read, std::initializer_list<uint64_t> handles)
{
    // Build looks handles up in the builder, so the lines must be registered before a template's
    // Build, whether that is before or after the read. A handle left out of the list stays
    // unresolved, which is how the tests below provoke their "not found" messages.
    for (uint64_t h : handles) {
        auto line = std::make_shared<io::CadEntityTemplateT<entities::Line>>();
        line->CadObject->SetHandle(h);
        read.builder.AddTemplate(line);
    }
}

int countEndingWith(const ObjectsRead &read, const std::string &tail)
{
    // The start of a message names the reporting object, so comparing just the end lets a test
    // count one missing handle across several objects. The notification level is not looked at.
    int n = 0;
    // The length test has to come first: for a message shorter than the tail the unsigned
    // subtraction would wrap around, and compare would throw std::out_of_range for that start
    // position.
    for (const auto &m : read.messages)
        if (m.second.size() >= tail.size() && m.second.compare(m.second.size() - tail.size(), tail.size(), tail) == 0)
            ++n;
    return n;
}

// Position, not code, decides what a pair means here. A node runs from its 91 to the fourth 92
// after its 360, so the fifth 92 in a row opens the edge. Inside the edge 91 holds the two node
// indexes, 0 and 1, and the closing run of five 92s holds 5 to 9. Reading one 92 too many or too
// few would shift the values behind it.
const Groups kGraph = {{0, "ACAD_EVALUATION_GRAPH"}, {5, "B0"}, {330, "1"}, {100, "AcDbEvalGraph"}, {96, "5"},
                       {97, "5"},
                       {91, "0"}, {93, "32"}, {95, "7"}, {360, "C1"}, {92, "-1"}, {92, "-1"}, {92, "-1"}, {92, "-1"},
                       {91, "1"}, {93, "32"}, {95, "8"}, {360, "C2"}, {92, "1"}, {92, "2"}, {92, "3"}, {92, "4"},
                       {92, "0"}, {93, "0"}, {94, "1"}, {91, "0"}, {91, "1"}, {92, "5"}, {92, "6"}, {92, "7"},
                       {92, "8"}, {92, "9"}};

TEST(DxfReaderDynamicBlocks, GraphNodesAndEdges)
{
    ObjectsRead read(kGraph);
    read.run();
    auto tmpl = read.get<io::CadEvaluationGraphTemplate>(0xB0);
    ASSERT_TRUE(tmpl);
    auto graph = tmpl->Typed();
    EXPECT_EQ(graph->Value96(), 5);
    ASSERT_EQ(graph->Nodes().size(), 2u);
    // The node templates run parallel to the nodes of the graph: entry i keeps the expression
    // handle that Build later resolves for node i, so both lists must have the same length.
    ASSERT_EQ(tmpl->NodeTemplates.size(), 2u);
    EXPECT_EQ(graph->Nodes()[1]->Index, 1);
    EXPECT_EQ(graph->Nodes()[1]->Id, 8);
    EXPECT_EQ(graph->Nodes()[1]->Data4, 4);
    EXPECT_EQ(tmpl->NodeTemplates[0].ExpressionHandle, std::optional<uint64_t>(0xC1));
    EXPECT_EQ(tmpl->NodeTemplates[1].ExpressionHandle, std::optional<uint64_t>(0xC2));
    ASSERT_EQ(graph->Edges().size(), 1u);
    const auto &edge = graph->Edges()[0];
    // Comparing the fields as one vector shows them together on a failure. Data1 and Data5 are the
    // ends of the run of five, so 5 and 9 prove that the run was taken whole and in order.
    EXPECT_EQ((std::vector<int>{edge.Index, edge.Flags, edge.TrackedCount, edge.FromNodeIndex, edge.ToNodeIndex,
                                edge.Data1, edge.Data5}),
              (std::vector<int>{0, 0, 1, 0, 1, 5, 9}));
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});

    // The build gives each node its expression; a missing one is a warning.
    auto expression = std::make_shared<io::CadBlockGripLocationComponentTemplate>();
    // C1 gets a template and C2 does not, so one Build covers both the resolved node and the
    // missing expression.
    expression->CadObject->SetHandle(0xC1);
    read.builder.AddTemplate(expression);
    tmpl->Build(read.builder);
    EXPECT_EQ(graph->Nodes()[0]->Expression(), expression->CadObject);
    // Messages print handles in decimal: 0xC2 is 12 * 16 + 2 = 194.
    EXPECT_TRUE(read.has(NotificationType::Warning,
                         "Evaluation graph couldn't find the EvaluationExpression with handle 194"));
}

TEST(DxfReaderDynamicBlocks, GraphNodeWithoutItsIdIsAReadError)
{
    // The first record goes from 93 straight to 360, without the 95 that carries the node's id.
    // The second record is complete and is there to show that a tolerant read picks up again at
    // the next object.
    const Groups body = {{0, "ACAD_EVALUATION_GRAPH"}, {5, "B0"}, {100, "AcDbEvalGraph"},
                         {91, "0"}, {93, "32"}, {360, "C1"}, {92, "-1"}, {92, "-1"}, {92, "-1"}, {92, "-1"},
                         {0, "ACAD_EVALUATION_GRAPH"}, {5, "B1"}, {100, "AcDbEvalGraph"}, {96, "1"}};
    ObjectsRead strict(body);
    EXPECT_TRUE(strict.fails());
    ObjectsRead tolerant(body, true);
    tolerant.run();
    // The broken object leaves no template behind, not even a partly filled one, and costs exactly
    // one error message.
    EXPECT_FALSE(tolerant.get<io::CadEvaluationGraphTemplate>(0xB0));
    ASSERT_TRUE(tolerant.get<io::CadEvaluationGraphTemplate>(0xB1));
    EXPECT_EQ(tolerant.get<io::CadEvaluationGraphTemplate>(0xB1)->Typed()->Value96(), 1);
    EXPECT_EQ(tolerant.of(NotificationType::Error).size(), 1u);
}

TEST(DxfReaderDynamicBlocks, MoveActionThroughTheWholeChain)
{
    // The last piece is the evaluated value. Its 90 holds the group code of the value, 40, and the
    // pair after it holds the value under that code. This 90 must not replace the id, which stays
    // at 12 from the head. In the action part 70 counts the 91s that follow it and 71 counts the
    // 330s.
    ObjectsRead read(concat({elementHead("BLOCKMOVEACTION", "D0"),
                             {{100, "AcDbBlockAction"}, {1010, "1"}, {1020, "2"}, {1030, "0"}, {70, "2"}, {91, "4"},
                              {91, "5"}, {71, "3"}, {330, "E1"}, {330, "E2"}, {330, "E1"},
                              {100, "AcDbBlockMoveAction"}, {92, "3"}, {301, "UpdatedX"}, {93, "4"},
                              {302, "UpdatedY"}, {140, "1.5"}, {141, "0.25"}, {280, "1"}},
                             {{1, ""}, {90, "40"}, {40, "2.5"}}}));
    read.run();
    auto tmpl = read.get<io::CadBlockMoveActionTemplate>(0xD0);
    ASSERT_TRUE(tmpl);
    auto action = tmpl->As<BlockMoveAction>();
    EXPECT_EQ(action->Id(), 12);
    // The expression keeps its own 98 and 99; the element part's fixed 33 and 329 are passed over.
    EXPECT_EQ(action->Value98(), 25);
    EXPECT_EQ(action->Value99(), 26);
    EXPECT_EQ(action->ElementName(), "Element");
    EXPECT_EQ(action->Value1071(), 2);
    EXPECT_EQ(action->LabelPosition().X, 1);
    EXPECT_EQ(action->ParametersIds(), (std::vector<int32_t>{4, 5}));
    // Three handles are read and two remain, because the repeated E1 is kept once. The owner "1",
    // which the head gives under the same code 330, must not end up in this list.
    EXPECT_EQ(std::vector<uint64_t>(tmpl->EntityHandles.begin(), tmpl->EntityHandles.end()),
              (std::vector<uint64_t>{0xE1, 0xE2}));
    ASSERT_TRUE(action->XDeltaConnection());
    // A connection is put together from two pairs, the id and the name after it: 92 with 301 for
    // X, 93 with 302 for Y. ToString joins them with a colon.
    EXPECT_EQ(action->XDeltaConnection()->ToString(), "3:UpdatedX");
    EXPECT_EQ(action->YDeltaConnection()->ToString(), "4:UpdatedY");
    EXPECT_DOUBLE_EQ(action->DistanceMultiplier(), 1.5);
    EXPECT_DOUBLE_EQ(action->AngleOffset(), 0.25);
    EXPECT_EQ(action->UnknownFlag(), 1);
    ASSERT_TRUE(action->EvaluatedValue());
    EXPECT_EQ(int(action->EvaluatedValue()->Code), 40);
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});

    // The entities found join the action; the missing one is reported at level None.
    addLines(read, {0xE1});
    tmpl->Build(read.builder);
    EXPECT_EQ(action->Entities().size(), 1u);
    // In decimal, 208 is 0xD0, the action itself, and 226 is 0xE2, the handle for which no line
    // was added.
    EXPECT_TRUE(read.has(NotificationType::None, "[BLOCKMOVEACTION:208] entity with handle 226 not found."));
}

TEST(DxfReaderDynamicBlocks, ParameterPropertiesGripIdsAndValueSets)
{
    // The meaning of a code depends on the subclass it stands in. Under AcDbBlock2PtParameter 170
    // counts grip ids, so the two 91s after it are 7 and 8; under AcDbBlock1PtParameter 170 counts
    // connections, so its single 91 is the id belonging to "Text". The 171 of the two-point part
    // counts connections as well, and a count of 0 is followed by no pairs.
    ObjectsRead read(concat({elementHead("BLOCKXYPARAMETER", "D1"),
                             {{100, "AcDbBlockParameter"}, {280, "1"}, {281, "0"}, {100, "AcDbBlock2PtParameter"},
                              {1010, "0"}, {1020, "0"}, {1030, "0"}, {1011, "5"}, {1021, "6"}, {1031, "0"},
                              {170, "2"}, {91, "7"}, {91, "8"}, {171, "1"}, {91, "11"}, {301, "X"}, {172, "0"},
                              {173, "0"}, {174, "0"}, {177, "1"},
                              {100, "AcDbBlockXYParameter"}, {305, "Row"}, {306, "Col"}, {140, "0.5"},
                              {309, "dist"}, {96, "8"}, {141, "1"}, {142, "10"}, {143, "0.5"}, {97, "2"},
                              {144, "1"}, {144, "2"},
                              {410, "angle"}, {96, "4"}, {141, "0"}, {142, "1"}, {143, "0.25"}, {97, "0"}},
                             elementHead("BLOCKPOINTPARAMETER", "D2"),
                             {{100, "AcDbBlock1PtParameter"}, {1010, "3"}, {1020, "4"}, {1030, "0"}, {93, "6"},
                              {170, "1"}, {91, "5"}, {300, "Text"}, {171, "0"},
                              {100, "AcDbBlockPointParameter"}, {303, "Label"}, {304, "Desc"}}}));
    read.run();
    auto xy = read.object<BlockXYParameter>(0xD1);
    ASSERT_TRUE(xy);
    EXPECT_TRUE(xy->ShowProperties());
    EXPECT_EQ(xy->SecondPoint().Y, 6);
    EXPECT_EQ(xy->GripIds(), (std::vector<int64_t>{7, 8}));
    ASSERT_EQ(xy->FirstPointDisplacementX().Connections.size(), 1u);
    EXPECT_EQ(xy->FirstPointDisplacementX().Connections[0].ToString(), "11:X");
    EXPECT_EQ(xy->BaseLocation(), LinearParameterBaseLocation::MiddlePoint);
    // The Y label comes before the X label in the record, 305 before 306, and the value sets
    // follow the same order.
    EXPECT_EQ(xy->LabelY(), "Row");
    EXPECT_EQ(xy->LabelX(), "Col");
    ASSERT_TRUE(xy->ValueSetY());
    // Both value sets use 96, 141, 142, 143, 97 and 144, so they are told apart by what precedes
    // them: 309 opens the Y set and 410 the X set. The 97 counts the allowed values, two for Y and
    // none for X.
    EXPECT_EQ(xy->ValueSetY()->Type, ParameterValueSetType::List);
    EXPECT_EQ(xy->ValueSetY()->AllowedValues, (std::vector<double>{1, 2}));
    EXPECT_DOUBLE_EQ(xy->ValueSetY()->Maximum, 10);
    ASSERT_TRUE(xy->ValueSetX());
    EXPECT_DOUBLE_EQ(xy->ValueSetX()->Increment, 0.25);

    auto point = read.object<BlockPointParameter>(0xD2);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->Location().Y, 4);
    EXPECT_EQ(point->GripId(), 6);
    ASSERT_EQ(point->DisplacementX().Connections.size(), 1u);
    EXPECT_EQ(point->DisplacementX().Connections[0].ToString(), "5:Text");
    EXPECT_EQ(point->Label(), "Label");
    EXPECT_EQ(point->Description(), "Desc");
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});
}

TEST(DxfReaderDynamicBlocks, GripsAndGripLocationComponents)
{
    // Three records are read in one pass. The location component has an expression part but no
    // element part, so it is written out here instead of starting from elementHead.
    ObjectsRead read(concat({elementHead("BLOCKLINEARGRIP", "D3"),
                             {{100, "AcDbBlockGrip"}, {91, "7"}, {92, "8"}, {1010, "1"}, {1020, "2"}, {1030, "3"},
                              {93, "0"}, {280, "0"}, {100, "AcDbBlockLinearGrip"}, {140, "0.5"}, {141, "0.25"},
                              {142, "1"}},
                             {{0, "BLOCKGRIPLOCATIONCOMPONENT"}, {5, "D4"}, {100, "AcDbEvalExpr"}, {90, "3"},
                              {100, "AcDbBlockGripExpr"}, {91, "9"}, {300, "UpdatedX"}},
                             {{0, "ACDB_BLOCKREPRESENTATION_DATA"}, {5, "D5"}, {100, "AcDbBlockRepresentationData"},
                              {70, "1"}, {340, "1F"}}}));
    read.run();
    auto grip = read.object<BlockLinearGrip>(0xD3);
    ASSERT_TRUE(grip);
    EXPECT_EQ(grip->ExpressionId1(), 7);
    EXPECT_EQ(grip->ExpressionId2(), 8);
    EXPECT_EQ(grip->Location().Z, 3);
    EXPECT_FALSE(grip->Cycling());
    EXPECT_EQ((std::vector<double>{grip->DistanceX(), grip->DistanceY(), grip->DistanceZ()}),
              (std::vector<double>{0.5, 0.25, 1}));
    auto component = read.object<BlockGripLocationComponent>(0xD4);
    // The component is tested before its connection, so a failed read ends the test here instead
    // of dereferencing null.
    ASSERT_TRUE(component && component->Connection());
    EXPECT_EQ(component->Connection()->ToString(), "9:UpdatedX");
    auto data = read.get<io::CadBlockRepresentationDataTemplate>(0xD5);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->BlockHandle, std::optional<uint64_t>(0x1F));
    EXPECT_EQ(data->Typed()->Version(), 1);
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});
}

TEST(DxfReaderDynamicBlocks, StretchActionsAndTheirCountedRuns)
{
    // The runs are nested and reuse code 94. 73 announces two bound entities, each a 331 with a 74
    // that counts its point indexes; 75 announces one node, whose first 94 is the node id 4 and
    // whose 76 counts the two indexes 0 and 3. A wrong count at one level would hand the remaining
    // pairs to the next.
    const Groups stretch = concat({elementHead("BLOCKSTRETCHACTION", "D6"),
                                   {{100, "AcDbBlockAction"}, {70, "0"}, {71, "0"}, {100, "AcDbBlockStretchAction"},
                                    {92, "1"}, {301, "DX"}, {93, "2"}, {302, "DY"}, {72, "2"}, {10, "0"}, {20, "1"},
                                    {10, "2"}, {20, "3"}, {73, "2"}, {331, "E1"}, {74, "2"}, {94, "0"}, {94, "1"},
                                    {331, "E2"}, {74, "0"}, {75, "1"}, {94, "4"}, {76, "2"}, {94, "0"}, {94, "3"},
                                    {140, "1"}, {141, "0"}, {280, "0"}}});
    // In the polar action 72 and 73 trade places: here 72 counts the selected handles and 73 the
    // boundary points, whereas in the stretch action 72 counts the points and 73 the bound
    // entities.
    ObjectsRead read(concat({stretch, elementHead("BLOCKPOLARSTRETCHACTION", "D7"),
                             {{100, "AcDbBlockPolarStretchAction"}, {72, "2"}, {331, "E1"}, {331, "E3"},
                              {73, "1"}, {10, "5"}, {20, "6"}, {77, "0"}, {96, "5"}, {303, "Base"}}}));
    read.run();
    auto tmpl = read.get<io::CadStretchActionBaseTemplate>(0xD6);
    ASSERT_TRUE(tmpl);
    auto action = tmpl->As<BlockStretchAction>();
    ASSERT_EQ(action->Boundary().size(), 2u);
    EXPECT_EQ(action->Boundary()[1].Y, 3);
    ASSERT_EQ(tmpl->Bindings.Count(), 2u);
    EXPECT_EQ(tmpl->Bindings.Find(0xE1)->PointIndexes, (std::vector<int32_t>{0, 1}));
    // An entity bound with a count of 0 is still a binding. It is kept with an empty list and
    // reaches the action in Build like the other one.
    EXPECT_TRUE(tmpl->Bindings.Find(0xE2)->PointIndexes.empty());
    ASSERT_EQ(action->StretchNodes().size(), 1u);
    EXPECT_EQ(action->StretchNodes()[0].NodeId, 4);
    EXPECT_EQ(action->StretchNodes()[0].PointIndexes, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(action->EndXDeltaConnection()->ToString(), "1:DX");
    EXPECT_DOUBLE_EQ(action->DistanceMultiplier(), 1);

    auto polar = read.get<io::CadPolarStretchActionTemplate>(0xD7);
    ASSERT_TRUE(polar);
    EXPECT_EQ(polar->SelectionHandles, (std::vector<uint64_t>{0xE1, 0xE3}));
    EXPECT_EQ(polar->As<BlockPolarStretchAction>()->Boundary().size(), 1u);
    EXPECT_EQ(polar->As<BlockPolarStretchAction>()->UpdatedBaseConnection()->ToString(), "5:Base");
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});

    // Bound entities and the polar selection resolve at build; the deleted one is reported once.
    addLines(read, {0xE1, 0xE2});
    tmpl->Build(read.builder);
    polar->Build(read.builder);
    ASSERT_EQ(action->StretchBindings().size(), 2u);
    EXPECT_EQ(action->StretchBindings()[0].PointIndexes, (std::vector<int32_t>{0, 1}));
    // Of the selection E1 and E3 just E1 has a line, so one rotate binding results. E3 is 227 in
    // decimal, the handle counted in the next check.
    EXPECT_EQ(polar->As<BlockPolarStretchAction>()->RotateBindings().size(), 1u);
    EXPECT_EQ(countEndingWith(read, "entity with handle 227 not found."), 1);

    // A handle bound twice is a duplicate key: the object is a read error.
    const Groups twice = concat({elementHead("BLOCKSTRETCHACTION", "D8"),
                                 {{100, "AcDbBlockStretchAction"}, {73, "2"}, {331, "E1"}, {74, "0"}, {331, "E1"},
                                  {74, "0"}},
                                 {{0, "BLOCKFLIPGRIP"}, {5, "D9"}, {100, "AcDbEvalExpr"}, {90, "1"}}});
    ObjectsRead strict(twice);
    EXPECT_TRUE(strict.fails());
    ObjectsRead tolerant(twice, true);
    tolerant.run();
    EXPECT_FALSE(tolerant.get<io::CadStretchActionBaseTemplate>(0xD8));
    EXPECT_TRUE(tolerant.object<BlockFlipGrip>(0xD9));
}

// 92 and 93 give 2 rows and 3 columns, so six 302 values follow, row by row, and then three column
// groups that each open with 303. The first column has 282 at 1 and 281 at 0, the other two have
// them the other way round.
const Groups kLookup = {{0, "BLOCKLOOKUPACTION"}, {5, "F0"}, {100, "AcDbEvalExpr"}, {90, "1"},
                        {100, "AcDbBlockAction"}, {70, "0"}, {71, "1"}, {330, "E1"},
                        {100, "AcDbBlockLookupAction"}, {92, "2"}, {93, "3"},
                        {302, "0"}, {302, "1"}, {302, "2"}, {302, "3"}, {302, "4"}, {302, "5"},
                        {303, ""}, {94, "1"}, {95, "2"}, {96, "3"}, {282, "1"}, {305, "none"}, {281, "0"},
                        {304, "A"},
                        {303, ""}, {94, "1"}, {95, "2"}, {96, "3"}, {282, "0"}, {305, ""}, {281, "1"}, {304, "B"},
                        {303, ""}, {94, "1"}, {95, "2"}, {96, "3"}, {282, "0"}, {305, ""}, {281, "1"}, {304, "C"},
                        {280, "1"}};

TEST(DxfReaderDynamicBlocks, LookupTableFillsItsColumnsRowByRow)
{
    ObjectsRead read(kLookup);
    read.run();
    auto tmpl = read.get<io::CadBlockLookupActionTemplate>(0xF0);
    ASSERT_TRUE(tmpl);
    // The values precede the columns in the record, so reading can just collect them in one flat
    // list. They reach the columns in Build.
    EXPECT_EQ(tmpl->RowValues.size(), 6u);
    auto action = tmpl->As<BlockLookupAction>();
    ASSERT_EQ(action->Columns().size(), 3u);
    EXPECT_TRUE(action->Columns()[0].IsLookupProperty);
    EXPECT_TRUE(action->Columns()[0].IsReadOnly);
    EXPECT_EQ(action->Columns()[0].UnmatchedName, "none");
    EXPECT_FALSE(action->Columns()[1].IsReadOnly);
    EXPECT_EQ(action->Columns()[2].ConnectionName, "C");
    EXPECT_TRUE(action->UnknownFlag());
    EXPECT_EQ(std::vector<uint64_t>(tmpl->EntityHandles.begin(), tmpl->EntityHandles.end()),
              (std::vector<uint64_t>{0xE1}));

    // The value at position row * 3 + column goes to that column: "3" is at position 3, which is
    // row 1, column 0, so the first column ends up with "0" and "3".
    tmpl->Build(read.builder);
    const auto columns = action->Columns();
    EXPECT_EQ(columns[0].Rows, (std::vector<std::string>{"0", "3"}));
    EXPECT_EQ(columns[1].Rows, (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(columns[2].Rows, (std::vector<std::string>{"2", "5"}));
}

TEST(DxfReaderDynamicBlocks, LookupTableWithTooFewValuesDoesNotEndAFailsafeRead)
{
    Groups shortTable = kLookup;
    // Index 16 is the last 302, the value "5": eleven pairs come before the six values at 11 to
    // 16. The counts in 92 and 93 still ask for 2 * 3 = 6.
    shortTable.erase(shortTable.begin() + 16); // one value less
    for (bool failsafe : {false, true}) {
        ObjectsRead read(shortTable, failsafe);
        // The read succeeds in both modes, since the values are first checked against the table
        // size in Build. A fresh read per mode keeps the messages of the two apart.
        read.run();
        auto tmpl = read.get<io::CadBlockLookupActionTemplate>(0xF0);
        ASSERT_TRUE(tmpl);
        if (!failsafe) {
            EXPECT_THROW(tmpl->Build(read.builder), CadException);
            continue;
        }
        tmpl->Build(read.builder);
        // The rows are filled completely or not at all, so no column keeps the five values that
        // were there. The 240 in the message is 0xF0.
        for (const auto &column : tmpl->As<BlockLookupAction>()->Columns()) EXPECT_TRUE(column.Rows.empty());
        EXPECT_EQ(read.of(NotificationType::Error),
                  (std::vector<std::string>{"[BLOCKLOOKUPACTION:240] lookup table of 2 rows and 3 columns has 5 "
                                            "values and 3 columns; its rows were not assigned."}));
    }
}

Groups visibilityRecord(const Groups &states)
{
    // The states must open with 92, their count, because the fixed part ends with the parameter's
    // own entities. There 93 counts two 331 handles, 0x10 and 0x11, while the 93 in the one-point
    // part before it is a grip id.
    return concat({elementHead("BLOCKVISIBILITYPARAMETER", "F1"),
                   {{100, "AcDbBlock1PtParameter"}, {1010, "0"}, {1020, "0"}, {1030, "0"}, {93, "0"}, {170, "0"},
                    {171, "0"}, {100, "AcDbBlockVisibilityParameter"}, {281, "1"}, {301, "Visibility"},
                    {302, ""}, {91, "0"}, {93, "2"}, {331, "10"}, {331, "11"}},
                   states});
}

TEST(DxfReaderDynamicBlocks, VisibilityStatesAndTheirParentCheck)
{
    // A 331 belongs to the count before it: after 94 it is an entity, after 95 an expression. The
    // second state gives its 94 ahead of its 303, so a name need not be the first pair of a state.
    ObjectsRead read(visibilityRecord({{92, "2"}, {303, "On"}, {94, "2"}, {331, "11"}, {331, "12"}, {95, "0"},
                                       {94, "0"}, {303, "Off"}, {95, "1"}, {331, "C1"}}));
    addLines(read, {0x10, 0x11, 0x12});
    read.run();
    auto tmpl = read.get<io::CadBlockVisibilityParameterTemplate>(0xF1);
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(tmpl->EntityHandles, (std::vector<uint64_t>{0x10, 0x11}));
    ASSERT_EQ(tmpl->StateTemplates.size(), 2u);
    EXPECT_EQ(tmpl->StateTemplates[0].State.Name, "On");
    EXPECT_EQ(tmpl->StateTemplates[0].EntityHandles.Count(), 2u);
    EXPECT_EQ(tmpl->StateTemplates[1].State.Name, "Off");
    EXPECT_EQ(tmpl->StateTemplates[1].ExpressionHandles.Count(), 1u);
    auto parameter = tmpl->As<BlockVisibilityParameter>();
    EXPECT_EQ(parameter->Label(), "Visibility");
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});

    tmpl->Build(read.builder);
    EXPECT_EQ(parameter->Entities().size(), 2u);
    ASSERT_EQ(parameter->States().Size(), 2u);
    // The state was read as "On" and is found as "on", so names are compared without regard to
    // case. Its entity 0x12 is not among the parameter's own, yet it joins the state, and Build
    // merely reports it.
    EXPECT_EQ(parameter->States().Find("on")->Entities.size(), 2u);
    // 18 is 0x12, which has a line but is missing from the parent's list of 0x10 and 0x11. The 193
    // in the next check is 0xC1, which has no template.
    EXPECT_EQ(countEndingWith(read, "parent does not contain handle 18."), 1);
    EXPECT_EQ(countEndingWith(read, "Ostrel.Objects.Evaluations.EvaluationExpression with handle 193 not found."), 1);
}

TEST(DxfReaderDynamicBlocks, RepeatedStateNameDoesNotEndAFailsafeRead)
{
    // "On" and "ON" differ in case alone and therefore collide as keys. Reading keeps both, and
    // the clash shows in Build: it throws in strict mode, while in failsafe mode one state remains
    // and one error is reported.
    const Groups states = {{92, "2"}, {303, "On"}, {94, "0"}, {95, "0"}, {303, "ON"}, {94, "0"}, {95, "0"}};
    for (bool failsafe : {false, true}) {
        ObjectsRead read(visibilityRecord(states), failsafe);
        read.run();
        auto tmpl = read.get<io::CadBlockVisibilityParameterTemplate>(0xF1);
        ASSERT_TRUE(tmpl);
        if (!failsafe) {
            EXPECT_THROW(tmpl->Build(read.builder), CadException);
            continue;
        }
        tmpl->Build(read.builder);
        auto parameter = tmpl->As<BlockVisibilityParameter>();
        ASSERT_EQ(parameter->States().Size(), 1u);
        EXPECT_EQ(read.of(NotificationType::Error).size(), 1u);
    }
}

} // namespace
