// Outside checks of the multileader records: multileaders and a style that python3-ezdxf makes
// in an R2018 DXF, with fields, an annotative insert and a dynamic block added here, go through
// whole DWG files and back to DXF, ezdxf audits the result and reads the same multileaders, and
// the outside DWG reader (@mlightcad/libdxfrw-web) reads our files.
#include "document/annotation_context.h"
#include "document/cad_dictionary.h"
#include "document/evaluation_graph.h"
#include "document/layout.h"
#include "document/tables.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "entities/attribute.h"
#include "entities/circle.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/mtext.h"
#include "entities/multileader.h"
#include "outside_reader_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

// Sends one drawing along two routes and compares what a Python script reads at their ends. The
// first script makes a DXF; the direct route reads it, adds objects and writes DXF again, while
// the other passes through a DWG file of each tested version in between. The second script prints
// lines tagged AUDIT, ML, XD, STYLES and COUNT, and the test picks them out by tag, so a changed
// tag must change on both sides. The added objects stay in a struct whose handles find them again
// in the document read back. Needs python3 with ezdxf, and node, at run time.
const char *kMake = R"PY(
import sys, ezdxf
from ezdxf.math import Vec2
from ezdxf.render import mleader
doc = ezdxf.new('R2018', setup=True)
style = doc.mleader_styles.duplicate_entry('Standard', 'Callout')
style.dxf.char_height = 0.5
style.dxf.landing_gap_size = 0.2
style.dxf.arrow_head_size = 0.4
msp = doc.modelspace()
for i in range(3):
    ml = msp.add_multileader_mtext('Callout')
    ml.set_content(f'Note {i}\\PSecond line', char_height=0.5)
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(i * 10 - 4, -4)])
    ml.add_leader_line(mleader.ConnectionSide.right, [Vec2(i * 10 + 6, -3)])
    ml.build(insert=Vec2(i * 10, 0))
blk = doc.blocks.new('MARK')
blk.add_circle((0, 0), 1)
blk.add_attdef('NO', (0, 0), dxfattribs={'height': 0.5})
mb = msp.add_multileader_block('Standard')
mb.set_content(name='MARK', scale=2)
mb.set_attribute('NO', '12')
mb.add_leader_line(mleader.ConnectionSide.left, [Vec2(40, -5)])
mb.build(insert=Vec2(45, 0))
msp.add_line((0, 0), (5, 5))
msp.add_circle((3, 3), 2)
doc.saveas(sys.argv[1])
)PY";

// Audits the file, then prints one line per multileader (sorted) and one count per entity kind.
const char *kRead = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for e in auditor.errors:
    print('AUDIT', e.code, e.message)
def r(v):
    return round(float(v), 6) + 0.0
def p(v):
    return tuple(r(c) for c in v)
lines, counts = [], {}
for e in doc.modelspace():
    counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
    if e.dxftype() != 'MULTILEADER':
        continue
    c = e.context
    style = doc.entitydb.get(e.dxf.style_handle)
    leaders = [(p(l.last_leader_point), p(l.dogleg_vector), r(l.dogleg_length), [[p(v) for v in ln.vertices] for ln in l.lines]) for l in c.leaders]
    text = c.mtext.default_content if c.mtext else None
    block = None
    if c.block:
        record = doc.entitydb.get(c.block.block_record_handle)
        block = (record.dxf.name if record else None, p(c.block.insert), p(c.block.scale), tuple(r(x) for x in c.block._matrix))
    attribs = [a.text for a in e.block_attribs]
    lines.append(repr((style.dxf.name if style else None, text, block, attribs, leaders, r(c.char_height),
                       r(c.arrow_head_size), r(c.landing_gap_size), p(c.base_point))))
for line in sorted(lines):
    print('ML', line)
def walk(owner, d, path):
    for k, v in sorted(d.items()):
        if v.dxftype() == 'DICTIONARY':
            walk(owner, v, path + [k])
        else:
            print('XD', owner, '/'.join(path + [k]), v.dxftype())
for e in doc.modelspace():
    for x in [e] + list(getattr(e, 'attribs', [])):
        if x.has_extension_dict:
            walk(x.dxftype(), x.get_extension_dict().dictionary, [])
styles = sorted((n, r(s.dxf.char_height), r(s.dxf.arrow_head_size), r(s.dxf.landing_gap_size)) for n, s in doc.mleader_styles)
print('STYLES', styles)
for k in sorted(counts):
    print('COUNT', k, counts[k])
)PY";

// What ezdxf cannot make, added to its drawing: an MTEXT and an attribute whose texts are
// fields (under "ACAD_FIELD"/"TEXT" of their extension dictionaries, and in the root field
// list), the attribute's insert annotative with a block reference context, and a dynamic block
// (graph, two parameters, one with visibility states, an action and a grip) with an insert.
struct Additions {
    // These pointers share the objects placed in the written document. ExpectAdditions uses them
    // after the write, when their handles serve as the keys for finding the same objects in the
    // document read back.
    std::shared_ptr<document::FieldList> list;
    std::shared_ptr<document::Field> text, child, attribute;
    std::shared_ptr<entities::Circle> circle;
    std::shared_ptr<entities::MText> mtext;
    std::shared_ptr<entities::Insert> annotative, dynamic;
    std::shared_ptr<document::BlockReferenceObjectContextData> context;
    std::shared_ptr<document::BlockRecord> door;
    std::shared_ptr<entities::Line> leaf;
    std::shared_ptr<document::EvaluationGraph> graph;
    // The order is part of the contract: the position here is the node's index in the graph, and
    // ExpectAdditions takes index 1 as the visibility parameter and index 3 as the stretch action.
    std::vector<std::shared_ptr<document::EvaluationExpression>> expressions;
    std::shared_ptr<document::BlockRepresentationData> representation;
    std::shared_ptr<document::DynamicBlockPurgePreventer> preventer;
};

// The dictionary of the name in the object's extension dictionary, made new.
std::shared_ptr<document::CadDictionary> Extension(document::CadObject &owner, const std::string &name)
{
    // The new dictionary is hung into the owner's extension dictionary before it is returned, so
    // callers put their entries into one that is already in place.
    auto x = std::static_pointer_cast<document::CadDictionary>(owner.CreateExtendedDictionary());
    auto dictionary = std::make_shared<document::CadDictionary>();
    x->Add(name, dictionary);
    return dictionary;
}

// Makes a field that looks already evaluated: the flags say evaluated with success, and the value
// holds the result as a string. Nothing computes it, so the caller must pass the text that the
// code would give, and must attach the children or objects the code refers to by index.
std::shared_ptr<document::Field> TextField(const char *evaluator, const char *code, const std::string &value)
{
    auto field = std::make_shared<document::Field>();
    field->EvaluatorId = evaluator;
    field->FieldCode = code;
    field->FormatString = "";
    field->EvaluationOptionFlags = document::EvaluationOptionFlags::OnOpen;
    field->FieldStateFlags = document::FieldStateFlags::Evaluated;
    field->EvaluationStatusFlags = document::EvaluationStatusFlags::Success;
    field->Value.ValueType = document::CadValueType::String;
    field->Value.SetValue(value);
    return field;
}

// Puts the same objects into any document read from the first script's DXF, so that the direct
// route and each DWG version start from equal content. It relies on that script for the block MARK
// with its attribute definition and for the circle in model space. It is meant for a freshly read
// document: a second call would add the entities and the block DOOR again.
Additions AddFieldsContextsAndDynamicBlock(document::CadDocument &doc)
{
    using namespace document;
    Additions a;
    // Finds the script's circle of radius 2, which the field text "Radius 2" is about. The circle
    // inside MARK belongs to the block and is not met here.
    for (const auto &e : doc.ModelSpace()->Entities().Elements())
        if (auto c = std::dynamic_pointer_cast<entities::Circle>(e)) a.circle = c;
    auto root = std::static_pointer_cast<CadDictionary>(doc.RootDictionary());
    a.list = std::make_shared<FieldList>();
    // An entry of this name may have come with the drawing; it makes way so that the name leads to
    // the list filled below.
    root->Remove("ACAD_FIELDLIST");
    root->Add("ACAD_FIELDLIST", a.list);

    a.mtext = std::make_shared<entities::MText>();
    a.mtext->SetValue("Radius 2");
    a.mtext->SetInsertPoint({0, 10, 0});
    a.mtext->SetHeight(0.5);
    doc.ModelSpace()->Entities().Add(a.mtext);
    // The numbers inside the codes are positions: field index 0 is the first child of this field,
    // object index 0 the first entry of the child's CadObjects. Both are filled just below, and
    // moving either entry would make the code point elsewhere.
    a.text = TextField("_text", "Radius %<\\_FldIdx 0>%", "Radius 2");
    a.child = TextField("AcObjProp", "\\AcObjProp Object(%<\\_ObjIdx 0>%).Radius", "2");
    a.child->CadObjects.push_back(a.circle);
    Extension(*a.mtext, "ACAD_FIELD")->Add("TEXT", a.text);
    a.text->Children().Add(a.child);

    a.annotative = std::make_shared<entities::Insert>(doc.BlockRecords()->operator[]("MARK"));
    a.annotative->SetInsertPoint({20, 10, 0});
    doc.ModelSpace()->Entities().Add(a.annotative);
    // No attribute is added by hand: the insert gets it from the attribute definition NO of MARK,
    // and index 0 depends on that.
    auto attribute = a.annotative->Attributes()[0];
    attribute->SetValue("Drawing.dwg");
    a.attribute = TextField("AcVar", "\\AcVar Filename", "Drawing.dwg");
    Extension(*attribute, "ACAD_FIELD")->Add("TEXT", a.attribute);
    // The list names nested fields as well as outer ones, so the child stands beside its parent.
    // ExpectAdditions counts three and expects the attribute's field at index 2.
    a.list->Fields() = {a.text, a.child, a.attribute};
    a.context = std::make_shared<BlockReferenceObjectContextData>();
    a.context->SetInsertionPoint({20, 10, 0});
    // The scale of 2 and the rotation of 0.25 are set on the context and not on the insert, so
    // finding them after the round trip shows that the context record itself was carried.
    a.context->SetXScale(2);
    a.context->SetYScale(2);
    a.context->SetZScale(2);
    a.context->SetRotation(0.25);
    a.context->SetDefault(true);
    // Builds the path AcDbContextDataManager, ACDB_ANNOTATIONSCALES, *A1 below the insert's
    // extension dictionary. Both ExpectAdditions and the XD lines of the reading script look for
    // exactly these names.
    auto manager = Extension(*a.annotative, "AcDbContextDataManager");
    auto scales = std::make_shared<CadDictionary>();
    manager->Add("ACDB_ANNOTATIONSCALES", scales);
    scales->Add("*A1", a.context);

    a.door = std::make_shared<BlockRecord>("DOOR");
    doc.BlockRecords()->Add(a.door);
    a.leaf = std::make_shared<entities::Line>(math::XYZ(0, 0, 0), math::XYZ(0, 9, 0));
    auto swing = std::make_shared<entities::Circle>();
    swing->SetRadius(9);
    a.door->Entities().Add(a.leaf);
    a.door->Entities().Add(swing);
    // The insert before the block's dictionary: an insert of a record copies its dictionaries.
    a.dynamic = std::make_shared<entities::Insert>(a.door);
    a.dynamic->SetInsertPoint({30, 10, 0});
    doc.ModelSpace()->Entities().Add(a.dynamic);

    // The expressions of the graph refer to one another by id: 1 is this parameter, 2 the
    // visibility parameter, 3 the grip and 4 the stretch action.
    auto width = std::make_shared<BlockLinearParameter>();
    width->SetId(1);
    width->SetFirstPoint({0, 0, 0});
    width->SetSecondPoint({0, 9, 0});
    width->SetLabel("Width");
    // Slot one names the grip with id 3, and the grip points back with expression id 1. The zeros
    // fill the unused slots; no expression here has the id 0.
    width->SetGripIds({3, 0, 0, 0});
    auto visibility = std::make_shared<BlockVisibilityParameter>();
    visibility->SetId(2);
    visibility->SetLabel("Visibility");
    // The parameter lists the entities it controls, and each state lists those it shows. Open
    // shows the line and the circle, Closed the line alone, so the two states can be told apart
    // after reading.
    visibility->Entities() = {a.leaf, swing};
    BlockVisibilityParameter::State open, closed;
    open.Name = "Open";
    open.Entities = {a.leaf, swing};
    closed.Name = "Closed";
    closed.Entities = {a.leaf};
    visibility->AddState(std::move(open));
    visibility->AddState(std::move(closed));
    auto stretch = std::make_shared<BlockStretchAction>();
    stretch->SetId(4);
    stretch->SetEntities({a.leaf});
    stretch->SetParametersIds({1});
    // The box from (-1, 8) to (1, 10) holds the line's end at (0, 9) and leaves its start at (0,
    // 0) outside.
    stretch->SetBoundary({{-1, 8}, {1, 8}, {1, 10}, {-1, 10}});
    stretch->SetStretchBindings({StretchEntityBind(a.leaf, {1})});
    auto grip = std::make_shared<BlockLinearGrip>();
    grip->SetId(3);
    grip->SetLocation({0, 9, 0});
    grip->SetExpressionId1(1);
    // The grip comes before the stretch action although it is made after it. That way position i
    // holds the expression with id i + 1, which the loop below uses for the node ids.
    a.expressions = {width, visibility, grip, stretch};
    a.graph = std::make_shared<EvaluationGraph>();
    for (size_t i = 0; i < a.expressions.size(); ++i) {
        auto node = a.graph->CreateNode();
        node->Id = int32_t(i + 1);
        node->Flags = EvaluationGraph::NodeFlags::InList;
        node->SetExpression(a.expressions[i]);
    }
    EvaluationGraph::Edge edge;
    // Edges count nodes by index from 0, not by id: 2 is the grip, whose id is 3, and 0 is the
    // width parameter, whose id is 1.
    edge.FromNodeIndex = 2;
    edge.ToNodeIndex = 0;
    a.graph->Edges().push_back(edge);
    std::static_pointer_cast<CadDictionary>(a.door->CreateExtendedDictionary())
        ->Add(EvaluationGraph::DictionaryEntryName, a.graph);
    a.preventer = std::make_shared<DynamicBlockPurgePreventer>();
    a.preventer->SetVersion(1);
    a.preventer->SetBlock(a.door);
    root->Add("DOOR_PURGE_PREVENTER", a.preventer);
    // This record hangs on the insert and names the dynamic block it stands for, here the same
    // DOOR record that the insert was made from.
    a.representation = std::make_shared<BlockRepresentationData>();
    a.representation->SetVersion(1);
    a.representation->SetBlock(a.door);
    std::static_pointer_cast<CadDictionary>(a.dynamic->CreateExtendedDictionary())
        ->Add("AcDbBlockRepresentation", a.representation);
    return a;
}

// Looks an object up by handle as a given type. What the lookup returns is not used; success shows
// only in a pointer that is not null, so callers assert on the result before they use it.
template <class T> std::shared_ptr<T> Find(const document::CadDocument &doc, uint64_t handle)
{
    std::shared_ptr<T> out;
    doc.TryGetCadObject(handle, out);
    return out;
}

// The entry at the path of the object's extension dictionary, or null.
std::shared_ptr<document::NonGraphicalObject> Entry(const document::CadObject &owner,
                                                    std::initializer_list<const char *> path)
{
    std::shared_ptr<document::NonGraphicalObject> at =
        std::dynamic_pointer_cast<document::NonGraphicalObject>(owner.XDictionary());
    for (const char *name : path) {
        auto dictionary = std::dynamic_pointer_cast<document::CadDictionary>(at);
        // A name that was not found leaves a null pointer, and the cast of null is null again, so
        // a gap anywhere on the path ends here at the next step. The last entry need not be a
        // dictionary: for ACAD_FIELD, TEXT it is the field.
        if (!dictionary) return nullptr;
        at = dictionary->GetEntry<document::NonGraphicalObject>(name);
    }
    return at;
}

// The additions as read back from a DWG file written with the dynamic-block data.
void ExpectAdditions(const document::CadDocument &back, const Additions &a)
{
    using namespace document;
    // Finding objects by the handle they had in the written document also tests that the writer
    // and the reader keep handles.
    auto mtext = Find<entities::MText>(back, a.mtext->Handle());
    ASSERT_TRUE(mtext);
    auto text = std::dynamic_pointer_cast<Field>(Entry(*mtext, {"ACAD_FIELD", "TEXT"}));
    ASSERT_TRUE(text) << "the MTEXT's field";
    EXPECT_EQ(text->Handle(), a.text->Handle());
    EXPECT_EQ(text->FieldCode, a.text->FieldCode);
    EXPECT_EQ(text->Value.ToString(), "Radius 2");
    ASSERT_EQ(text->Children().Count(), 1u);
    const auto child = text->Children()[0];
    EXPECT_EQ(child->Handle(), a.child->Handle());
    EXPECT_EQ(child->EvaluatorId, a.child->EvaluatorId);
    ASSERT_EQ(child->CadObjects.size(), 1u);
    // The object is compared by handle because the circle read back is another instance in another
    // document.
    EXPECT_EQ(child->CadObjects[0]->Handle(), a.circle->Handle());

    auto insert = Find<entities::Insert>(back, a.annotative->Handle());
    ASSERT_TRUE(insert);
    ASSERT_EQ(insert->Attributes().Count(), 1u);
    auto field = std::dynamic_pointer_cast<Field>(Entry(*insert->Attributes()[0], {"ACAD_FIELD", "TEXT"}));
    ASSERT_TRUE(field) << "the attribute's field";
    EXPECT_EQ(field->FieldCode, a.attribute->FieldCode);
    auto list = Find<FieldList>(back, a.list->Handle());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Fields().size(), 3u);
    EXPECT_EQ(list->Fields()[2]->Handle(), a.attribute->Handle());
    auto context = std::dynamic_pointer_cast<BlockReferenceObjectContextData>(
        Entry(*insert, {"AcDbContextDataManager", "ACDB_ANNOTATIONSCALES", "*A1"}));
    ASSERT_TRUE(context) << "the insert's context";
    EXPECT_EQ(context->XScale(), 2);
    EXPECT_EQ(context->Rotation(), 0.25);
    EXPECT_EQ(context->InsertionPoint(), math::XYZ(20, 10, 0));
    EXPECT_TRUE(context->Default());
    // No scale is given to the context when it is made, so this pins what an unset scale reads
    // back as.
    EXPECT_EQ(context->GetScale()->Name(), "1:1");

    auto door = Find<BlockRecord>(back, a.door->Handle());
    ASSERT_TRUE(door);
    auto graph = std::dynamic_pointer_cast<EvaluationGraph>(Entry(*door, {EvaluationGraph::DictionaryEntryName}));
    ASSERT_TRUE(graph) << "the block's graph";
    // The sizes must agree before the loop and the fixed indexes 1 and 3 further down may be used.
    ASSERT_EQ(graph->Nodes().size(), a.expressions.size());
    for (size_t i = 0; i < a.expressions.size(); ++i) {
        ASSERT_TRUE(graph->Nodes()[i]->Expression()) << i;
        // The object name shows that the kind of expression survived, the handle that it is the
        // same one in the same place.
        EXPECT_EQ(graph->Nodes()[i]->Expression()->ObjectName(), a.expressions[i]->ObjectName());
        EXPECT_EQ(graph->Nodes()[i]->Expression()->Handle(), a.expressions[i]->Handle());
    }
    ASSERT_EQ(graph->Edges().size(), 1u);
    EXPECT_EQ(graph->Edges()[0].FromNodeIndex, 2);
    auto visibility = std::dynamic_pointer_cast<BlockVisibilityParameter>(graph->Nodes()[1]->Expression());
    ASSERT_TRUE(visibility);
    ASSERT_EQ(visibility->States().Size(), 2u);
    // States are looked up by name, so their order does not matter here. Closed must come back
    // with the line alone; the circle would appear if the states were mixed up.
    const auto *closed = visibility->States().Find("Closed");
    ASSERT_TRUE(closed);
    ASSERT_EQ(closed->Entities.size(), 1u);
    EXPECT_EQ(closed->Entities[0]->Handle(), a.leaf->Handle());
    auto stretch = std::dynamic_pointer_cast<BlockStretchAction>(graph->Nodes()[3]->Expression());
    ASSERT_TRUE(stretch);
    ASSERT_EQ(stretch->StretchBindings().size(), 1u);
    EXPECT_EQ(stretch->StretchBindings()[0].Entity->Handle(), a.leaf->Handle());
    auto dynamic = Find<entities::Insert>(back, a.dynamic->Handle());
    ASSERT_TRUE(dynamic);
    auto representation = std::dynamic_pointer_cast<BlockRepresentationData>(Entry(*dynamic, {"AcDbBlockRepresentation"}));
    ASSERT_TRUE(representation);
    ASSERT_TRUE(representation->Block());
    EXPECT_EQ(representation->Block()->Handle(), a.door->Handle());
    auto preventer = Find<DynamicBlockPurgePreventer>(back, a.preventer->Handle());
    ASSERT_TRUE(preventer && preventer->Block());
    EXPECT_EQ(preventer->Block()->Handle(), a.door->Handle());
}

// Runs a shell command and returns what it prints. Error output is joined to the normal output and
// the exit status is not passed on, so callers judge success by the text: a Python traceback, for
// example, turns an expected empty result into a message.
std::string RunCommand(const std::string &command)
{
    std::string out;
    if (FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Keeps the lines that begin with the prefix, in their order, each closed with a newline. The
// prefix is matched only at the start, and the result is empty when no line fits, which is how the
// audit checks recognise a clean audit.
std::string Lines(const std::string &out, const std::string &prefix)
{
    std::istringstream in(out);
    std::string all;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) all += line + "\n";
    return all;
}

} // namespace

TEST(DwgAnnotationOutside, EzdxfMultileadersGoThroughDwgAndBack)
{
    // The process id keeps test processes running side by side out of each other's files. A
    // directory left by an earlier process with the same id is cleared first.
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_annotation_outside_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string make = (dir / "make.py").string(), read = (dir / "read.py").string();
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before Python opens it.
    std::ofstream(make) << kMake;
    std::ofstream(read) << kRead;
    const std::string source = (dir / "source.dxf").string();
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + make + "' '" + source + "'"), "") << "python3-ezdxf";
    const std::string original = RunCommand("/usr/bin/python3 '" + read + "' '" + source + "'");
    // Three text multileaders and one with a block make four. This line also proves that both
    // scripts really ran.
    ASSERT_NE(original.find("COUNT MULTILEADER 4"), std::string::npos) << "python3-ezdxf: " << original;

    // Our DXF path alone, the reference of what the DWG files must keep.
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    const std::string direct = (dir / "direct.dxf").string();
    auto directDoc = dxf::DxfReader::Read(source, &config);
    // The reference must hold the additions too, or the XD and COUNT lines of the DWG route could
    // not match it.
    AddFieldsContextsAndDynamicBlock(*directDoc);
    dxf::DxfWriter::Write(direct, directDoc, false);
    const std::string reference = RunCommand("/usr/bin/python3 '" + read + "' '" + direct + "'");
    EXPECT_EQ(Lines(reference, "AUDIT"), "") << "python3-ezdxf audit";
    // ezdxf finds the additions where they were put.
    for (const char *line : {"XD MTEXT ACAD_FIELD/TEXT FIELD\n", "XD ATTRIB ACAD_FIELD/TEXT FIELD\n",
                             "XD INSERT AcDbContextDataManager/ACDB_ANNOTATIONSCALES/*A1 "
                             "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS\n",
                             "COUNT INSERT 2\n", "COUNT MTEXT 1\n"})
        EXPECT_NE(reference.find(line), std::string::npos) << line << reference;
    // The text multileaders come through our DXF path as ezdxf wrote them.
    std::istringstream texts(Lines(original, "ML ('Callout'"));
    // The prefix selects by style name, the first value the script prints, which gives the three
    // text multileaders. The one with a block uses the style Standard and is compared between the
    // two documents in the loop below.
    for (std::string line; std::getline(texts, line);)
        EXPECT_NE(reference.find(line), std::string::npos) << line;
    const std::string package = outside_test::OutsideReaderPackage();
    // AC1021 is absent because the library does not write that version.
    for (document::ACadVersion version : {document::ACadVersion::AC1018, document::ACadVersion::AC1024,
                                          document::ACadVersion::AC1027, document::ACadVersion::AC1032}) {
        const std::string name = dwg::VersionName(version);
        SCOPED_TRACE(name);
        dxf::DxfReaderConfiguration config;
        config.Failsafe = false;
        // Each version reads the source anew, since the additions and the version change the
        // document they are applied to.
        auto doc = dxf::DxfReader::Read(source, &config);
        const Additions additions = AddFieldsContextsAndDynamicBlock(*doc);
        doc->Header()->SetVersion(version);
        // From R2007 the outside reader takes a layout's tab order from the text stream, so it
        // reads every later layout field one place late and its handles from where those reads
        // end; in ezdxf's layouts (no page setup name, empty extents) that runs past the record's
        // end. A page setup name gives the record the room.
        if (version > document::ACadVersion::AC1018)
            for (const auto &layout : doc->Layouts()->Items())
                layout->SetPageName("Outside check");
        const std::string dwgPath = (dir / (name + ".dwg")).string();
        std::vector<std::string> notes;
        dwg::DwgWriterConfiguration dynamicBlocks;
        // ExpectAdditions looks for the block's graph and the records that go with it, so their
        // writing is switched on.
        dynamicBlocks.WriteDynamicBlockData = true;
        // The callback adds to a local list while the file is written; the messages are checked
        // once the write has returned.
        dwg::DwgWriter::Write(dwgPath, doc, &dynamicBlocks,
                              [&](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
        for (const auto &n : notes) {
            EXPECT_EQ(n.find("MultiLeader"), std::string::npos) << n;
            // Visual styles are left out by design; nothing else is.
            EXPECT_TRUE(n.find("implemented") == std::string::npos || n.find("VisualStyle") != std::string::npos) << n;
        }
        // Gives the first multileader whose content is a block, or null. Model space has just one,
        // and the three with text are passed over, so the same search finds its counterpart in the
        // written and in the read document.
        auto blockLeader = [](const document::CadDocument &d) -> std::shared_ptr<entities::MultiLeader> {
            for (const auto &e : d.ModelSpace()->Entities().Elements())
                if (auto m = std::dynamic_pointer_cast<entities::MultiLeader>(e);
                    m && m->ContentType() == document::LeaderContentType::Block)
                    return m;
            return nullptr;
        };

        dwg::DwgReader reader(dwgPath);
        reader.Configuration().Failsafe = false;
        auto back = reader.Read();
        // The block multileader keeps in DWG what the DXF reader gave it.
        auto before = blockLeader(*doc), after = blockLeader(*back);
        // An assertion that fails here leaves the whole test: later versions are not tried, and
        // the temporary directory stays on disk with the files written so far.
        ASSERT_TRUE(before && after);
        const auto &bc = *before->ContextData(), &ac = *after->ContextData();
        EXPECT_EQ(ac.HasContentsBlock(), bc.HasContentsBlock());
        // The double negation compares only whether a block is there. The records belong to
        // different documents, so their names are compared instead of their pointers.
        EXPECT_EQ(!!ac.BlockContent(), !!bc.BlockContent());
        if (ac.BlockContent() && bc.BlockContent()) {
            EXPECT_EQ(ac.BlockContent()->Name(), bc.BlockContent()->Name());
        }
        EXPECT_EQ(ac.BlockContentLocation(), bc.BlockContentLocation());
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(ac.TransformationMatrix()[k], bc.TransformationMatrix()[k]);
        ASSERT_EQ(after->BlockAttributes().size(), before->BlockAttributes().size());
        for (size_t i = 0; i < after->BlockAttributes().size(); ++i)
            EXPECT_EQ(after->BlockAttributes()[i].Text, before->BlockAttributes()[i].Text);
        // An assertion that fails inside this call ends only the call, so the comparisons below
        // still run and report.
        ExpectAdditions(*back, additions);
        const std::string dxfPath = (dir / (name + ".dxf")).string();
        // Whatever version the DWG had, the DXF is written as AC1032, the version of the R2018
        // source, so that its lines compare with those of the direct route on equal terms.
        back->Header()->SetVersion(document::ACadVersion::AC1032);
        dxf::DxfWriter::Write(dxfPath, back, false);
        const std::string ours = RunCommand("/usr/bin/python3 '" + read + "' '" + dxfPath + "'");
        EXPECT_EQ(Lines(ours, "AUDIT"), "") << "python3-ezdxf audit";
        // The script sorts these lines and rounds numbers to six decimals, so entity order and
        // noise in the last digits do not count. The comparison is with the direct route, which
        // leaves differences due to the DWG step; the styles below must match the source drawing
        // itself.
        EXPECT_EQ(Lines(ours, "ML"), Lines(reference, "ML"));
        EXPECT_EQ(Lines(ours, "STYLES"), Lines(original, "STYLES"));
        EXPECT_EQ(Lines(ours, "XD"), Lines(reference, "XD"));
        EXPECT_EQ(Lines(ours, "COUNT"), Lines(reference, "COUNT"));

        // The outside reader takes the file; its entity counts are ezdxf's less the kinds it
        // does not read.
        const std::string outside = RunCommand("LIBDXFRW_WEB_DIR='" + package + "' node '" + OSTREL_SOURCE_DIR +
                                        "/bridge/tests/tools/dwg_outside_read.mjs' '" + dwgPath + "'");
        EXPECT_NE(outside.find("\"ok\":true"), std::string::npos) << "@mlightcad/libdxfrw-web (node): " << outside;
        // Without this mark there may be no counts to parse. The failure is already recorded, so
        // the loop moves on to the next version.
        if (outside.find("\"ok\":true") == std::string::npos)
            continue;
        std::map<std::string, int> expected;
        std::istringstream counts(Lines(ours, "COUNT"));
        for (std::string line; std::getline(counts, line);) {
            // Skips the six characters of "COUNT " and splits the rest: "COUNT INSERT 2" gives the
            // kind INSERT and the number 2.
            std::istringstream words(line.substr(6));
            std::string kind;
            int n = 0;
            words >> kind >> n;
            if (kind != "MULTILEADER") expected[kind] = n;
        }
        // The reader lists its counts in file order: {"KIND":n,...}.
        std::map<std::string, int> read;
        const size_t at = outside.find("\"counts\":{");
        ASSERT_NE(at, std::string::npos) << outside;
        // The searched text is ten characters long, so the cut starts just behind the opening
        // brace and ends before the next closing one. This works because the counts are a flat
        // object with no braces inside.
        std::istringstream entries(outside.substr(at + 10, outside.find('}', at) - at - 10));
        // For the entry "LINE":1 the colon is at position 6, so four characters from position 1
        // give LINE without its quotes, and the part behind the colon gives 1.
        for (std::string entry; std::getline(entries, entry, ',');)
            if (const size_t colon = entry.rfind(':'); colon != std::string::npos && entry.size() > 2)
                read[entry.substr(1, colon - 2)] = std::stoi(entry.substr(colon + 1));
        // Comparing whole maps fails on a kind that only one side has, not just on a different
        // number, and ignores the order in which the kinds were listed.
        EXPECT_EQ(read, expected) << outside;
    }
    fs::remove_all(dir);
}
