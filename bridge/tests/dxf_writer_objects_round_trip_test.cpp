// Table styles, fields, dynamic-block graphs and materials written and read back through the
// reader, ASCII and binary.
#include <gtest/gtest.h>

#include "document/annotation_context.h"
#include "document/cad_dictionary.h"
#include "document/evaluation_graph.h"
#include "document/layer.h"
#include "document/material.h"
#include "document/object_collections.h"
#include "document/table_style.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf_writer_support.h"
#include "io/stream.h"

using namespace dxfw_test;
using namespace ostrel;

namespace {

// Copies the bytes into a memory stream and reads them as a new document. Failsafe is switched off
// so that a reading error reaches the test as an exception and is not passed over.
std::shared_ptr<document::CadDocument> ReadBack(const std::string &bytes)
{
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    auto stream = std::make_shared<io::MemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end()), false);
    return dxf::DxfReader::Read(stream, &config);
}

// Gives the root dictionary as its concrete type, so that tests can store objects under a name
// before writing and look them up by the same name and type afterwards.
std::shared_ptr<document::CadDictionary> Root(const document::CadDocument &doc)
{
    return std::dynamic_pointer_cast<document::CadDictionary>(doc.RootDictionary());
}

} // namespace

// One document holds a table style, a field and an evaluation graph. It is built once, written in
// both forms, and each copy read back is compared with the values set here.
TEST(DxfWriterObjectsRoundTrip, TableStyleFieldAndGraphReadBack)
{
    auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
    auto style = std::make_shared<document::TableStyle>();
    style->SetName("KV_GRID");
    style->SetDescription(std::string("ruled"));
    // The accessor gives a const reference, so the cast is what lets the test change the cell
    // style inside the table style, without working on a copy.
    auto &data = const_cast<document::TableStyle::CellStyle &>(style->DataCellStyle());
    // Only the top border is hidden. The bottom one keeps its default, so the checks below can
    // tell whether the borders are kept apart.
    data.TopBorder.IsInvisible = true;
    data.LeftBorder.Color = document::Color(int16_t(3));
    data.Color = document::Color(int16_t(5));
    data.TextHeight = 0.25;
    // A header of its own name still comes back as the header.
    auto &header = const_cast<document::TableStyle::CellStyle &>(style->HeaderCellStyle());
    header.Name = "Heading";
    header.TextHeight = 0.5;
    doc->TableStyles()->Add(style);

    auto field = std::make_shared<document::Field>();
    field->EvaluatorId = "_text";
    // 260 letters and an accented one make 261 characters but 262 bytes in UTF-8, so the check
    // covers both a long value and a character outside ASCII.
    field->FieldCode = std::string(260, 'f') + "\u00e9";
    field->FormatString = "%lu2";
    // Values are written and read back in the order they were added, not in a hash order.
    const std::vector<std::string> keys = {"Zeta", "alpha", "Mid", "beta", "K9", "omega", "Delta", "c"};
    for (const auto &key : keys) {
        document::CadValue value;
        // Each value contains its own key, so a value that came back under the wrong key would be
        // noticed.
        value.SetValue(document::CadAnyValue(std::string("v-" + key)), document::CadValueType::String);
        field->Values.Insert(key, value);
    }
    Root(*doc)->Add("KV_FIELD", field);

    auto graph = std::make_shared<document::EvaluationGraph>();
    graph->SetValue96(5);
    auto node = std::make_shared<document::EvaluationGraph::Node>(*graph);
    // The node and the expression attached to it below carry the same number, 7.
    node->Id = 7;
    auto action = std::make_shared<document::BlockRotationAction>();
    action->SetId(7);
    action->SetElementName("Rotate");
    // 98 and 99 get two different values so that an exchange between them, or an overwrite by
    // another group, changes the result.
    action->SetValue98(41);
    action->SetValue99(42);
    action->SetAngleDeltaConnection(document::EvalConnection{"Angle", 3});
    node->SetExpression(action);
    graph->Nodes().push_back(node);
    Root(*doc)->Add("KV_GRAPH", graph);

    dxf::DxfWriterConfiguration config;
    // The graph is dynamic-block data, so the option is turned on for both passes.
    config.WriteDynamicBlockData = true;
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        // Declared outside the macro because the checks below need the document after the guarded
        // call has returned.
        std::shared_ptr<document::CadDocument> back;
        ASSERT_NO_THROW(back = ReadBack(Write(doc, binary, config).bytes));

        auto readStyle = back->TableStyles()->GetEntry("KV_GRID");
        ASSERT_TRUE(readStyle);
        EXPECT_EQ(readStyle->Description().value_or(""), "ruled");
        const auto &cell = readStyle->DataCellStyle();
        EXPECT_TRUE(cell.TopBorder.IsInvisible);
        EXPECT_FALSE(cell.BottomBorder.IsInvisible);
        EXPECT_EQ(cell.LeftBorder.Color.Index(), 3);
        EXPECT_EQ(cell.Color.Index(), 5);
        EXPECT_DOUBLE_EQ(cell.TextHeight, 0.25);
        // The test never names the data style or the title style, so the names expected here are
        // the defaults, while the header must return with the name it was given.
        EXPECT_EQ(cell.Name, std::optional<std::string>("_DATA"));
        EXPECT_EQ(readStyle->HeaderCellStyle().Name, std::optional<std::string>("Heading"));
        EXPECT_DOUBLE_EQ(readStyle->HeaderCellStyle().TextHeight, 0.5);
        EXPECT_EQ(readStyle->TitleCellStyle().Name, std::optional<std::string>("_TITLE"));

        auto readField = Root(*back)->GetEntry<document::Field>("KV_FIELD");
        ASSERT_TRUE(readField);
        EXPECT_EQ(readField->EvaluatorId.value_or(""), "_text");
        EXPECT_EQ(readField->FieldCode.value_or(""), *field->FieldCode);
        EXPECT_EQ(readField->FormatString.value_or(""), "%lu2");
        std::vector<std::string> readKeys, readValues;
        for (const auto &[key, value] : readField->Values) {
            readKeys.push_back(key);
            readValues.push_back(value.ToString());
        }
        // Comparing whole lists checks the number and the order of the entries too. The keys mix
        // upper and lower case and are not sorted, so a sorted container would fail here.
        EXPECT_EQ(readKeys, keys);
        EXPECT_EQ(readValues, (std::vector<std::string>{"v-Zeta", "v-alpha", "v-Mid", "v-beta", "v-K9",
                                                        "v-omega", "v-Delta", "v-c"}));

        auto readGraph = Root(*back)->GetEntry<document::EvaluationGraph>("KV_GRAPH");
        ASSERT_TRUE(readGraph);
        EXPECT_EQ(readGraph->Value96(), 5);
        ASSERT_EQ(readGraph->Nodes().size(), 1u);
        auto expression = readGraph->Nodes()[0]->Expression();
        // The cast succeeds only if the expression came back as the same class and was attached to
        // its node again.
        auto readAction = std::dynamic_pointer_cast<document::BlockRotationAction>(expression);
        ASSERT_TRUE(readAction);
        EXPECT_EQ(readAction->ElementName(), "Rotate");
        // The fallback avoids reading an empty optional when the connection is missing, so the
        // test can go on to the other checks.
        EXPECT_EQ(readAction->AngleDeltaConnection().value_or(document::EvalConnection{}).Name, "Angle");
        EXPECT_EQ(readAction->AngleDeltaConnection().value_or(document::EvalConnection{}).Id, 3);
        // The expression keeps its own 98 and 99; the element part's 33 and 329 do not replace them.
        EXPECT_EQ(readAction->Value98(), 41);
        EXPECT_EQ(readAction->Value99(), 42);
    }
}

TEST(DxfWriterObjectsRoundTrip, MaterialsReadBackAndLayersStillNameThem)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        // Unlike the other tests here, this one builds a new document for each form, so the second
        // pass does not depend on anything the first write did.
        auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
        auto steel = std::make_shared<document::Material>("Steel");
        steel->SetDescription(std::string("brushed"));
        steel->SetDiffuseColor(document::Color(10, 20, 30));
        steel->SetDiffuseMapFileName(std::string("steel.png"));
        // A translation differs from the identity matrix, so a diffuse matrix that was not written
        // would be noticed.
        steel->SetDiffuseMatrix(math::Matrix4::CreateTranslation(1, 2, 3));
        steel->SetOpacity(0.25);
        steel->SetBumpTilingMethod(document::TilingMethod::Crop);
        steel->SetReflectivity(0.5);
        steel->SetChannelFlags(document::MaterialChannelFlags::UseAll);
        doc->Materials()->Add(steel);
        auto walls = std::make_shared<document::Layer>("WALLS");
        walls->SetMaterial(steel);
        doc->Layers()->Add(walls);

        const auto back = ReadBack(Write(doc, binary).bytes);
        ASSERT_TRUE(back);
        const auto read = back->Materials()->GetEntry("Steel");
        ASSERT_TRUE(read);
        // Comparing with a filled optional also fails when the description is absent, not only
        // when its text differs.
        EXPECT_EQ(read->Description(), std::optional<std::string>("brushed"));
        EXPECT_EQ(read->DiffuseMapFileName(), std::optional<std::string>("steel.png"));
        EXPECT_EQ(read->DiffuseMatrix(), steel->DiffuseMatrix());
        // This matrix was never set and must still be the identity, which shows that the diffuse
        // matrix did not end up in another map.
        EXPECT_EQ(read->SpecularMatrix(), math::Matrix4::Identity);
        EXPECT_DOUBLE_EQ(read->Opacity(), 0.25);
        EXPECT_EQ(read->BumpTilingMethod(), document::TilingMethod::Crop);
        EXPECT_DOUBLE_EQ(read->Reflectivity(), 0.5);
        EXPECT_EQ(read->ChannelFlags(), document::MaterialChannelFlags::UseAll);
        // Every default material is there too, and the layer names the material read.
        for (const char *name : {"Global", "ByLayer", "ByBlock"}) EXPECT_TRUE(back->Materials()->GetEntry(name)) << name;
        // Two shared pointers are equal only if they refer to the same object, so the layer must
        // point at the material in the collection, not at an equal copy.
        EXPECT_EQ((*back->Layers())["WALLS"]->Material(), read);
    }
}

TEST(DxfWriterObjectsRoundTrip, AnnotationContextsKeepTheirScaleAndPlacement)
{
    auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
    // The scale is not created here: a new document already has an entry named 1:2, and both
    // contexts refer to it.
    auto scale = doc->Scales()->GetEntry("1:2");
    ASSERT_TRUE(scale);
    auto block = std::make_shared<document::BlockReferenceObjectContextData>();
    block->SetScale(scale);
    block->SetInsertionPoint({1, 2, 3});
    block->SetRotation(0.5);
    // Three different factors make an exchange of axes visible, and the two points of the text
    // context below differ for the same reason.
    block->SetXScale(2);
    block->SetYScale(3);
    block->SetZScale(4);
    Root(*doc)->Add("KV_BLOCK_CONTEXT", block);
    auto text = std::make_shared<document::MTextAttributeObjectContextData>();
    text->SetScale(scale);
    text->SetInsertPoint({4, 5, 6});
    text->SetAlignmentPoint({7, 8, 9});
    // The attachment point is set from the number 5 and compared as a number after reading.
    text->SetAttachmentPoint(static_cast<entities::AttachmentPointType>(5));
    text->SetValue290(true);
    Root(*doc)->Add("KV_TEXT_CONTEXT", text);

    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        std::shared_ptr<document::CadDocument> back;
        ASSERT_NO_THROW(back = ReadBack(Write(doc, binary).bytes));
        auto readBlock = Root(*back)->GetEntry<document::BlockReferenceObjectContextData>("KV_BLOCK_CONTEXT");
        ASSERT_TRUE(readBlock);
        // This compares object identity: the context must refer to the scale of the document just
        // read, found there by name, and not to one of its own.
        EXPECT_EQ(readBlock->GetScale(), back->Scales()->GetEntry("1:2"));
        EXPECT_EQ(readBlock->InsertionPoint(), math::XYZ(1, 2, 3));
        // The rotation gets a small tolerance because the angle may be rounded on its way through
        // the file, while the whole-number coordinates are compared exactly.
        EXPECT_NEAR(readBlock->Rotation(), 0.5, 1e-12);
        EXPECT_EQ(math::XYZ(readBlock->XScale(), readBlock->YScale(), readBlock->ZScale()), math::XYZ(2, 3, 4));

        auto readText = Root(*back)->GetEntry<document::MTextAttributeObjectContextData>("KV_TEXT_CONTEXT");
        ASSERT_TRUE(readText);
        EXPECT_EQ(readText->GetScale(), back->Scales()->GetEntry("1:2"));
        EXPECT_EQ(readText->InsertPoint(), math::XYZ(4, 5, 6));
        EXPECT_EQ(readText->AlignmentPoint(), math::XYZ(7, 8, 9));
        EXPECT_EQ(static_cast<int>(readText->AttachmentPoint()), 5);
        EXPECT_TRUE(readText->Value290());
    }
}
