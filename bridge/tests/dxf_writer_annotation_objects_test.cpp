// Multileaders, multileader and table styles, fields, annotation contexts, evaluation graphs
// and the dynamic-block elements as written to DXF.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "document/annotation_context.h"
#include "document/annotation_objects.h"
#include "document/evaluation_graph.h"
#include "document/multileader_style.h"
#include "document/table_style.h"
#include "dxf/writer/dxf_section_writer.h"
#include "dxf_writer_support.h"
#include "document/block_record.h"
#include "document/table_content.h"
#include "entities/line.h"
#include "entities/modeler_geometry.h"
#include "entities/multileader.h"
#include "entities/table_entity.h"
#include "io/file_data_storage.h"
#include "io/cad_exception.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;
using document::DxfValue;

namespace {

// The groups of the objects written by one OBJECTS section, in order.
std::vector<Group> ObjectsOf(std::vector<std::shared_ptr<document::CadObject>> objects,
                             bool dynamicBlocks = false,
                             std::vector<std::string> *messages = nullptr)
{
    auto doc = NewDocument();
    io::CadObjectHolder holder;
    // Objects without a handle get one from 0x100 up; one already set is kept. The tests choose
    // theirs below 0x100, so the two ranges do not meet.
    uint64_t handle = 0x100;
    for (auto &o : objects) {
        if (o->Handle() == 0) o->SetHandle(handle++);
        // The queue fixes the order of writing. Objects that others refer to can join it during
        // the write, so the result may hold more records than were passed in.
        holder.Objects.push(o);
    }
    dxf::DxfWriterConfiguration config;
    config.WriteDynamicBlockData = dynamicBlocks;
    return SectionBody<dxf::DxfObjectsSectionWriter>(*doc, holder, config, messages);
}

// The subclass markers of a record, in order.
std::vector<std::string> Markers(const std::vector<Group> &record)
{
    std::vector<std::string> out;
    for (const auto &g : record)
        if (g.code == 100) out.push_back(g.value);
    return out;
}

// The groups after the first marker `marker` up to the next marker.
std::vector<Group> Part(const std::vector<Group> &record, const std::string &marker)
{
    std::vector<Group> out;
    bool in = false;
    for (const auto &g : record) {
        // Every marker is looked at, whatever its name: the wanted one opens the part and the next
        // one ends the search. The marker itself is not returned, nor are the groups before the
        // first marker. An unknown marker gives an empty result, which is why callers check the
        // size before they index.
        if (g.code == 100) {
            if (in) break;
            in = g.value == marker;
            continue;
        }
        if (in) out.push_back(g);
    }
    return out;
}

std::string ValueAfter(const std::vector<Group> &groups, int code)
{
    for (const auto &g : groups)
        if (g.code == code) return g.value;
    return "<none>";
}

} // namespace

TEST(DxfWriterMultiLeader, RecordContextRootsLinesAndPackedColours)
{
    using document::Color;
    struct Case {
        Color color;
        const char *packed;
    };
    // The packed colours are signed 32-bit numbers with a marker in the top byte. Index 1 is
    // 0xC1000001, so -1056964607, and pure red is 0xC2FF0000, so -1023475712.
    for (const Case &c : {Case{Color(int16_t(1)), "-1056964607"},
                          Case{Color(255, 0, 0), "-1023475712"}}) {
        auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
        auto leader = std::make_shared<entities::MultiLeader>();
        leader->SetLineColor(c.color);
        auto root = std::make_shared<document::MultiLeaderObjectContextData::LeaderRoot>();
        root->ConnectionPoint = {5, 5, 0};
        auto line = std::make_shared<document::MultiLeaderObjectContextData::LeaderLine>();
        line->Points = {{0, 0, 0}, {2, 2, 0}};
        line->Index = 0;
        root->Lines.push_back(line);
        // One line in one root in the context is the smallest content that makes all three nested
        // blocks appear.
        leader->ContextData()->LeaderRoots().push_back(root);
        doc->ModelSpace()->Entities().Add(leader);
        const auto records = Records(Section(Groups(Write(doc).bytes), "ENTITIES"), "MULTILEADER");
        ASSERT_EQ(records.size(), 1u);
        const auto body = Part(records[0], "AcDbMLeader");
        ASSERT_GE(body.size(), 3u);
        EXPECT_EQ(body[0], (Group{270, "2"}));
        EXPECT_EQ(body[1], (Group{300, "CONTEXT_DATA{"}));
        std::vector<std::string> blocks;
        // The loop overwrites this at each 301 with a closing brace, so it ends at the last one,
        // which closes the context.
        size_t close = 0;
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i].code >= 300 && body[i].code <= 305) blocks.push_back(body[i].value);
            if (body[i] == Group{301, "}"}) close = i;
        }
        // Openings and closings are gathered together under 300 to 305, so this checks the
        // nesting: the line closes first, then the leader, then the context.
        EXPECT_EQ(blocks, (std::vector<std::string>{"CONTEXT_DATA{", "LEADER{", "LEADER_LINE{",
                                                    "}", "}", "}"}));
        // After the context: 340 style, 90 flags, 170 path type, 91 the packed line colour.
        ASSERT_LT(close + 4, body.size());
        EXPECT_EQ(body[close + 1].code, 340);
        EXPECT_EQ(body[close + 2].code, 90);
        EXPECT_EQ(body[close + 3].code, 170);
        EXPECT_EQ(body[close + 4], (Group{91, c.packed}));
        // The last group is fixed too, so something added after it or a part cut off at the end
        // would show.
        EXPECT_EQ(body.back(), (Group{295, "0"}));
    }
}

TEST(DxfWriterStyles, MultiLeaderStyleFramesAndTableStyleCellStyles)
{
    auto mstyle = std::make_shared<document::MultiLeaderStyle>("Notes");
    // Set in radians and expected in degrees: pi/2 must come out as 90 under 141.
    mstyle->SetBlockContentRotation(M_PI / 2);
    auto tstyle = std::make_shared<document::TableStyle>();
    tstyle->SetName("Grid");
    std::vector<std::string> messages;
    const auto groups = ObjectsOf({mstyle, tstyle}, false, &messages);
    // Neither style may cause a notification; each message becomes a failure with its own text.
    for (const auto &m : messages) ADD_FAILURE() << m;

    const auto m = Records(groups, "MLEADERSTYLE").at(0);
    const auto mbody = Part(m, "AcDbMLeaderStyle");
    EXPECT_EQ(mbody.front(), (Group{179, "2"}));
    EXPECT_EQ(mbody.back(), (Group{298, "0"}));
    EXPECT_EQ(ValueAfter(mbody, 141), "90");

    const auto t = Records(groups, "TABLESTYLE").at(0);
    const auto tbody = Part(t, "AcDbTableStyle");
    std::vector<std::string> names;
    // Group 7 with the text style opens each cell style and the name follows directly in 300. The
    // loop stops one short of the end so that i + 1 stays within the groups.
    for (size_t i = 0; i + 1 < tbody.size(); ++i)
        if (tbody[i].code == 7) {
            EXPECT_EQ(tbody[i].value, "Standard");
            EXPECT_EQ(tbody[i + 1].code, 300);
            names.push_back(tbody[i + 1].value);
        }
    // Data, title, header.
    EXPECT_EQ(names, (std::vector<std::string>{"_DATA", "_TITLE", "_HEADER"}));
}

TEST(DxfWriterStyles, TableStyleBordersWriteTheirInvisibility)
{
    auto style = std::make_shared<document::TableStyle>();
    // The accessor gives a const reference; the cast lets the test change the borders of the style
    // itself and not of a copy.
    auto &data = const_cast<document::TableStyle::CellStyle &>(style->DataCellStyle());
    data.TopBorder.IsInvisible = true;
    data.RightBorder.Color = document::Color(int16_t(5));
    const auto body = Part(Records(ObjectsOf({style}), "TABLESTYLE").at(0), "AcDbTableStyle");
    // The first cell style block is the data style: 284 (top) set, 289 (right) clear.
    std::vector<Group> borders;
    int blocks = 0;
    // Keeps the border groups between the first and the second group 7, which is the block of the
    // data style. Code 283 lies inside the range but belongs to no border, so it is taken out.
    for (const auto &g : body) {
        if (g.code == 7 && ++blocks > 1) break;
        if (blocks == 1 && ((g.code >= 274 && g.code <= 289 && g.code != 283) || (g.code >= 64 && g.code <= 69)))
            borders.push_back(g);
    }
    // Six borders with three groups each. Every border writes its groups together, so border i
    // starts at index 3 * i: the first has 274, 284 and 64, and the last, at index 15, ends with
    // 289 and 69.
    ASSERT_EQ(borders.size(), 18u);
    EXPECT_EQ(borders[0].code, 274);
    EXPECT_EQ(borders[1], (Group{284, "1"}));
    EXPECT_EQ(borders[2].code, 64);
    EXPECT_EQ(borders[16], (Group{289, "0"}));
    // The colour index 5 set on the right border arrives in the last of the six, which ties the
    // code 69 to that side.
    EXPECT_EQ(borders[17], (Group{69, "5"}));
}

TEST(DxfWriterFields, FieldListFieldsAndChildrenAreWritten)
{
    auto field = std::make_shared<document::Field>();
    field->SetHandle(0x50);
    field->EvaluatorId = "_text";
    // Long enough to be cut twice: 600 characters make two full pieces of 250 and a rest of 100.
    field->FieldCode = std::string(600, 'c');
    field->FormatString = "%lu2";
    auto child = std::make_shared<document::Field>();
    child->SetHandle(0x51);
    field->Children().Add(child);
    auto list = std::make_shared<document::FieldList>();
    list->SetHandle(0x52);
    list->Fields().push_back(field);
    // Only the list is passed in. The field is reached through the list and the child through the
    // field, so both records depend on the queue growing while it is written.
    const auto groups = ObjectsOf({list});

    const auto l = Records(groups, "FIELDLIST").at(0);
    EXPECT_EQ(Markers(l), (std::vector<std::string>{"AcDbIdSet", "AcDbFieldList"}));
    const auto fields = Records(groups, "FIELD");
    ASSERT_EQ(fields.size(), 2u); // the field and, queued by it, its child
    const auto body = Part(fields[0], "AcDbField");
    std::vector<Group> code;
    for (const auto &g : body)
        if (g.code == 2 || g.code == 3) code.push_back(g);
    // The full pieces go under 3 and the rest under 2, in this order, so the code 2 marks the end
    // of the text.
    ASSERT_EQ(code.size(), 3u);
    EXPECT_EQ(code[0].code, 3);
    EXPECT_EQ(code[0].value.size(), 250u);
    EXPECT_EQ(code[1].code, 3);
    EXPECT_EQ(code[2], (Group{2, std::string(100, 'c')}));
    // Group 90 counts the children and each one's handle follows in 360, in hexadecimal: the child
    // 0x51 is "51". The child has none of its own, so it writes a zero and no 360.
    EXPECT_EQ(ValueAfter(body, 90), "1");
    EXPECT_EQ(ValueAfter(body, 360), "51");
    EXPECT_EQ(ValueAfter(body, 7), "ACFD_FIELD_VALUE");
    EXPECT_EQ(ValueAfter(body, 301), "%lu2");
    EXPECT_EQ(ValueAfter(body, 98), "4");
    const auto childBody = Part(fields[1], "AcDbField");
    EXPECT_EQ(ValueAfter(childBody, 90), "0");
    EXPECT_EQ(ValueAfter(childBody, 360), "<none>");
}

TEST(DxfWriterContexts, AttributeContextWritesInsertThenAlignmentPoint)
{
    auto context = std::make_shared<document::MTextAttributeObjectContextData>();
    // Six different coordinates, so that a swapped point or axis would show: x of the insertion
    // point goes under 10, its z under 30, and x of the alignment point under 11.
    context->SetInsertPoint({1, 2, 3});
    context->SetAlignmentPoint({4, 5, 6});
    const auto body = Part(Records(ObjectsOf({context}), context->ObjectName()).at(0),
                           "AcDbAnnotScaleObjectContextData");
    EXPECT_EQ(ValueAfter(body, 10), "1");
    EXPECT_EQ(ValueAfter(body, 30), "3");
    EXPECT_EQ(ValueAfter(body, 11), "4");
}

TEST(DxfWriterDynamicBlocks, GraphNodesAreNumberedByPlaceAndWrittenOnlyWhenAsked)
{
    auto graph = std::make_shared<document::EvaluationGraph>();
    for (int i = 0; i < 3; ++i) {
        auto node = std::make_shared<document::EvaluationGraph::Node>(*graph);
        // Indices 10 to 12 differ from the places 0 to 2 on purpose: group 91 must give the place
        // in the list and not this field.
        node->Index = 10 + i;
        if (i == 0) {
            auto action = std::make_shared<document::BlockRotationAction>();
            action->SetHandle(0x70);
            action->SetValue98(7);
            action->SetValue99(8);
            // Only the first node has an expression. The action is not passed to ObjectsOf, so its
            // record below shows that the graph puts it in the queue.
            node->SetExpression(action);
        }
        graph->Nodes().push_back(node);
    }
    // With dynamic block data off, which is the default here, the graph is skipped altogether.
    EXPECT_TRUE(ObjectsOf({graph}).empty());

    const auto groups = ObjectsOf({graph}, true);
    const auto g = Records(groups, "ACAD_EVALUATION_GRAPH").at(0);
    std::vector<std::string> nodes;
    for (const auto &x : Part(g, "AcDbEvalGraph"))
        if (x.code == 91) nodes.push_back(x.value);
    EXPECT_EQ(nodes, (std::vector<std::string>{"0", "1", "2"}));

    const auto r = Records(groups, "BLOCKROTATEACTION").at(0);
    // The markers run from the base class to the most derived one, each followed by its own
    // groups.
    EXPECT_EQ(Markers(r), (std::vector<std::string>{"AcDbEvalExpr", "AcDbBlockElement",
                                                    "AcDbBlockAction", "AcDbBlockActionWithBasePt",
                                                    "AcDbBlockRotationAction"}));
    // Codes 98 and 99 occur in two parts of this record with different meanings, so each part is
    // taken out before it is searched. The first pair holds the values set above; the second is 33
    // and 329, though the test sets nothing for it.
    const auto expr = Part(r, "AcDbEvalExpr");
    EXPECT_EQ(ValueAfter(expr, 98), "7");
    EXPECT_EQ(ValueAfter(expr, 99), "8");
    const auto element = Part(r, "AcDbBlockElement");
    EXPECT_EQ(ValueAfter(element, 98), "33");
    EXPECT_EQ(ValueAfter(element, 99), "329");
}

TEST(DxfWriterDynamicBlocks, ParameterAndActionParts)
{
    auto flip = std::make_shared<document::BlockFlipParameter>();
    flip->SetUpdatedFlipConnection(document::EvalConnection{"Flip", 4});
    auto linear = std::make_shared<document::BlockLinearParameter>();
    // A list with three entries, to see each of them written as a group of its own.
    linear->SetValueSet(document::ParameterValueSet{document::ParameterValueSetType::List, 0, 9, 1,
                                                    {1, 2, 3}});
    auto lookup = std::make_shared<document::BlockLookupAction>();
    document::BlockLookupAction::ColumnData a, b;
    a.Rows = {"a0", "a1", "a2"};
    b.Rows = {"b0", "b1", "b2"};
    lookup->SetColumns({a, b});
    auto expression = std::make_shared<document::BlockPointParameter>();
    // The evaluated value brings its own group code, here 40, which has to be stored along with
    // it.
    expression->SetEvaluatedValue(document::DxfValuePair(document::DxfCode(40), DxfValue(2.5)));
    const auto groups = ObjectsOf({flip, linear, lookup, expression}, true);

    const auto f = Part(Records(groups, "BLOCKFLIPPARAMETER").at(0), "AcDbBlockFlipParameter");
    // Checked first because f.size() - 2 would wrap round for a shorter part.
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[f.size() - 2], (Group{309, "Flip"}));
    EXPECT_EQ(f.back(), (Group{96, "4"}));

    const auto l = Part(Records(groups, "BLOCKLINEARPARAMETER").at(0), "AcDbBlockLinearParameter");
    std::vector<int> codes;
    // Starts after the first three groups, so only the label and the value set are compared. Three
    // 144 groups follow the 175, one for each entry of the list.
    for (size_t i = 3; i < l.size(); ++i) codes.push_back(l[i].code);
    EXPECT_EQ(codes, (std::vector<int>{307, 96, 141, 142, 143, 175, 144, 144, 144}));

    const auto k = Part(Records(groups, "BLOCKLOOKUPACTION").at(0), "AcDbBlockLookupAction");
    // Three leading groups and 3 * 2 cells, so the indices up to 8 used below exist.
    ASSERT_GE(k.size(), 9u);
    EXPECT_EQ(k[0], (Group{92, "3"}));
    EXPECT_EQ(k[1], (Group{93, "2"}));
    EXPECT_EQ(k[2], (Group{301, ""}));
    std::vector<std::string> cells;
    for (size_t i = 3; i < 9; ++i) cells.push_back(k[i].value);
    // The cells go row by row though they are stored by column: a0 and b0 come before a1.
    EXPECT_EQ(cells, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));

    const auto e = Part(Records(groups, "BLOCKPOINTPARAMETER").at(0), "AcDbEvalExpr");
    // Group 70 names the code of the evaluated value and the value follows under that very code:
    // 70 with 40, then 40 with 2.5.
    EXPECT_EQ(e, (std::vector<Group>{{90, "0"}, {98, "0"}, {99, "0"}, {1, ""}, {70, "40"}, {40, "2.5"}}));
}

TEST(DxfWriterDynamicBlocks, LookupColumnsOfUnequalLengthAreOutOfRange)
{
    auto lookup = std::make_shared<document::BlockLookupAction>();
    document::BlockLookupAction::ColumnData a, b;
    a.Rows = {"a0", "a1", "a2"};
    // The cells are written row by row, so the second row needs a cell that this column does not
    // have. The write must end in an error instead of giving a short or shifted table.
    b.Rows = {"b0"};
    lookup->SetColumns({a, b});
    try {
        ObjectsOf({lookup}, true);
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test as well.
        FAIL() << "no error";
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::ArgumentOutOfRange);
    }
}

TEST(DxfWriterMultiLeaderEzdxf, MultiLeadersAndStylesPassTheAudit)
{
    // The process id keeps test runs that happen at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ostrel_dxfw_ml_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The script is gathered first, with one check call for each file, so that Python starts only
    // once for all of them. The two expressions give the fields compared below: the number of
    // multileaders and whether the Standard style is there.
    std::string script =
        EzdxfAuditScript("", "len(msp.query('MULTILEADER')), 'Standard' in doc.mleader_styles");
    size_t files = 0;
    for (const ACadVersion version : {ACadVersion::AC1018, ACadVersion::AC1027, ACadVersion::AC1032}) {
        for (const bool binary : {false, true}) {
            auto doc = std::make_shared<document::CadDocument>(version);
            auto leader = std::make_shared<entities::MultiLeader>();
            auto root = std::make_shared<document::MultiLeaderObjectContextData::LeaderRoot>();
            root->ConnectionPoint = {5, 5, 0};
            root->Direction = {1, 0, 0};
            auto line = std::make_shared<document::MultiLeaderObjectContextData::LeaderLine>();
            line->Points = {{0, 0, 0}};
            root->Lines.push_back(line);
            leader->ContextData()->LeaderRoots().push_back(root);
            leader->ContextData()->SetScaleFactor(1);
            doc->ModelSpace()->Entities().Add(leader);
            // Version and form are both in the name, so the six files of the two loops do not
            // overwrite one another.
            const auto path = dir / (doc->Header()->ToString() + (binary ? "b" : "a") + ".dxf");
            dxf::DxfWriter::Write(path.string(), doc, binary);
            script += "check('" + path.string() + "')\n";
            ++files;
        }
    }
    const EzdxfAudit audit = RunEzdxfAudit(script);
    // Without the Python package the test fails instead of passing unchecked.
    if (!audit.ran) FAIL() << "python3-ezdxf is not available";
    for (const auto &[path, fields] : audit.rows)
        EXPECT_EQ(fields, (std::vector<std::string>{"1", "True"})) << path;
    // The loop above says nothing about a file that gave no row; comparing the counts makes a
    // missing one show.
    EXPECT_EQ(audit.rows.size(), files);
    std::filesystem::remove_all(dir);
}

TEST(DxfWriterLeftOut, TablesAreReportedAndTheWriteGoesOn)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    // The table entity refers to this block record, so the record is made and added to the
    // document before the entity.
    auto cells = std::make_shared<document::BlockRecord>("*T1");
    doc->BlockRecords()->Add(cells);
    doc->ModelSpace()->Entities().Add(std::make_shared<entities::TableEntity>(cells));
    // The line comes after the table, to show that leaving the table out does not stop the
    // section.
    doc->ModelSpace()->Entities().Add(
        std::make_shared<entities::Line>(math::XYZ{0, 0, 0}, math::XYZ{1, 1, 0}));
    // Written from 2000 on; an older version leaves it out with a notice.
    const Written out = Write(doc);
    const auto groups = Groups(out.bytes);
    EXPECT_EQ(Records(Section(groups, "ENTITIES"), "LINE").size(), 1u);
    EXPECT_EQ(Records(Section(groups, "ENTITIES"), "ACAD_TABLE").size(), 1u);
    // The same document is written again with only the version changed, so the difference comes
    // from the version alone.
    doc->Header()->SetVersion(ACadVersion::AC1014);
    const Written older = Write(doc);
    const auto older_groups = Groups(older.bytes);
    EXPECT_EQ(Records(Section(older_groups, "ENTITIES"), "LINE").size(), 1u);
    EXPECT_TRUE(Records(Section(older_groups, "ENTITIES"), "ACAD_TABLE").empty());
    bool reported = false;
    // The message is matched in two pieces because the handle between them is given by the
    // document.
    for (const auto &n : older.notifications)
        reported |= n.Message().find("Entity ACAD_TABLE with handle") == 0 &&
                    n.Message().find("is not supported in version AC1014 and is left out.") != std::string::npos;
    EXPECT_TRUE(reported);
    doc->Header()->SetVersion(ACadVersion::AC1032);

    // A table content that reaches the OBJECTS section is reported; what follows it is written.
    auto content = std::make_shared<document::TableContent>();
    // Stands behind the table content in the queue: its record shows that the writer goes on after
    // the object it cannot write.
    auto after = std::make_shared<document::XRecord>("KV_AFTER");
    std::vector<std::string> messages;
    const auto objects = ObjectsOf({content, after}, false, &messages);
    EXPECT_EQ(Records(objects, "XRECORD").size(), 1u);
    // ... and summed up by its DXF name once the section is written.
    ASSERT_EQ(messages.size(), 2u);
    // The first message comes from the object itself and carries its qualified name; the second
    // counts by DXF name.
    EXPECT_EQ(messages[0], "Object not implemented : " + content->QualifiedName());
    EXPECT_EQ(messages[1], "left out: 1 " + content->ObjectName() + " object");
}

TEST(DxfWriterLeftOut, SchemaWithEmbeddedRecordsIsWrittenWithoutThem)
{
    auto doc = NewDocument(ACadVersion::AC1027);
    auto storage = std::make_shared<io::CadFileDataStorage>();
    io::AcdsSchema schema;
    schema.Index = 0;
    schema.Name = "KV_SCHEMA";
    io::AcdsSchemaProperty property;
    property.Name = "KV_VALUE";
    schema.Properties.push_back(property);
    // One default embedded record is enough to cause the notice, while the property beside it
    // belongs to the part of the schema that is still written.
    schema.EmbeddedRecords.emplace_back();
    storage->Schemes.push_back(schema);
    storage->Records.emplace_back();

    // The section is built by hand because it takes the storage as an argument, which ObjectsOf
    // has no way to pass.
    auto stream = std::make_shared<io::MemoryStream>();
    dxf::DxfAsciiWriter writer(stream, io::Encoding::Default());
    io::CadObjectHolder holder;
    dxf::DxfWriterConfiguration config;
    dxf::DxfAcdsDataSectionWriter section(storage, writer, *doc, holder, config);
    std::vector<std::string> messages;
    // Connected before Write, since a notification raised earlier than that would be lost. The
    // handler holds a reference to messages, which therefore must stay alive until the section is
    // written.
    section.OnNotification.Add([&messages](const void *, const io::NotificationEventArgs &e) {
        messages.push_back(e.Message());
    });
    ASSERT_NO_THROW(section.Write());
    writer.Flush();
    const auto bytes = stream->ToArray();
    const auto groups = Groups(std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(Records(groups, "ACDSSCHEMA").size(), 1u);
    EXPECT_EQ(Records(groups, "ACDSRECORD").size(), 1u);
    // The closing group proves that the section was finished and not broken off at the embedded
    // record.
    EXPECT_EQ(groups.back(), (Group{0, "ENDSEC"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("KV_SCHEMA"), std::string::npos);
}

// A surface whose kind has groups of its own (matrices among them) is written only with them:
// one made in code, or read from DWG, has none and is left out with a notice, since readers
// refuse the whole file for it; a plane surface needs none. Before 2007 no surface is written.
TEST(DxfWriterLeftOut, SurfacesWithoutTheirOwnGroupsAreLeftOut)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto extruded = std::make_shared<entities::ExtrudedSurface>();
    // This surface stands behind the one that is left out, so it also shows that the section goes
    // on after the notice.
    auto plane = std::make_shared<entities::PlaneSurface>();
    doc->ModelSpace()->Entities().Add(extruded);
    doc->ModelSpace()->Entities().Add(plane);
    const Written out = Write(doc);
    const auto entities = Section(Groups(out.bytes), "ENTITIES");
    EXPECT_TRUE(Records(entities, "EXTRUDEDSURFACE").empty());
    ASSERT_EQ(Records(entities, "PLANESURFACE").size(), 1u);
    bool reported = false;
    // The whole text is compared. The handle appears in decimal here, unlike the hexadecimal
    // handles in the groups.
    for (const auto &n : out.notifications)
        reported |= n.Message() == "Entity EXTRUDEDSURFACE with handle " + std::to_string(extruded->Handle()) +
                                       " has no data of its own kind to write and is left out.";
    EXPECT_TRUE(reported);

    // A writable array and not a string literal, because mkdtemp replaces the six X in place with
    // the name it chose.
    char dir[] = "/tmp/ostrel_surface_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/plane.dxf";
    {
        // The inner block closes the file before Python opens it, so all the bytes are on disk by
        // then.
        std::ofstream file(path, std::ios::binary);
        file << out.bytes;
    }
    const EzdxfAudit audit =
        RunEzdxfAudit(EzdxfAuditScript("", "len(msp.query('PLANESURFACE')), len(msp)") + "check('" +
                      path + "')\n");
    if (!audit.ran) FAIL() << "python3-ezdxf is not available";
    // One plane surface and one entity in all: the reader accepts the file and finds no trace of
    // the extruded surface.
    for (const auto &[file, fields] : audit.rows) EXPECT_EQ(fields, (std::vector<std::string>{"1", "1"})) << file;
    EXPECT_EQ(audit.rows.size(), 1u);

    // AC1018 is older than 2007, so the plane surface that was written a moment ago must now be
    // missing as well.
    doc->Header()->SetVersion(ACadVersion::AC1018);
    EXPECT_TRUE(Records(Section(Groups(Write(doc).bytes), "ENTITIES"), "PLANESURFACE").empty());
    std::filesystem::remove_all(dir);
}
