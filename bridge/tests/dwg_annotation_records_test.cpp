// The multileader, multileader style, field and object context records of the DWG objects
// section: a drawing holding them round-trips through an in-memory section in every version,
// and the fields other programs rely on are checked bit by bit.
#include <gtest/gtest.h>

#include "document/annotation_context.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/multileader_context.h"
#include "document/multileader_style.h"
#include "document/tables.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg_object_support.h"
#include "dwg_record_sections.h"
#include "entities/attribute.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/mtext.h"
#include "entities/multileader.h"
#include "io/cad_exception.h"
#include "io/encoding.h"
#include "io/stream.h"
#include "io/templates/cad_mleader_template.h"
#include "io/templates/cad_table_templates.h"

#include <algorithm>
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
using Context = MultiLeaderObjectContextData;

// Builds drawings and single records in memory, writes them with the DWG object writer and
// compares what the reader returns. MakeDrawing fills one document; the round-trip test passes it
// through WriteSection and ReadSection for each entry of kAll and compares the two documents,
// expecting defaults where a version does not carry a field. The record tests use Records, which
// pairs a RecordWriter and a RecordReader over one stream. There a record has to be written before
// it is opened, and its fields are then read strictly in stored order, since each read only moves
// the stream forward.
constexpr ACadVersion kAll[] = {ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                                ACadVersion::AC1021, ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};

using dwg_test::ReadSection;
using dwg_test::Section;
using dwg_test::WriteSection;

// Writes single records, whole or with fields given by the test.
class RecordWriter : public DwgObjectWriter {
public:
    RecordWriter(std::shared_ptr<io::MemoryStream> stream, CadDocument &doc)
        : DwgObjectWriter(stream, doc, io::TextEncoding::Windows1252())
    {
    }
    // Writes one entity as a complete record. The DXF classes are updated first because the test
    // has usually added objects since the Records constructor updated them, and the reader is
    // later handed the same class list to tell the record's type.
    void Entity(entities::Entity &entity)
    {
        _document.UpdateDxfClasses(false);
        writeEntity(entity);
    }
    void Object(CadObject &object)
    {
        _document.UpdateDxfClasses(false);
        writeObject(object);
    }
    // Writes an object's record with a body supplied by the test. The base class writes the common
    // data, the callback writes the fields, and registerObject comes last to finish the record and
    // enter it under the object's handle. The callback gets the writer as well as the stream, so
    // it can mix raw fields with whole values through Value.
    template <class F> void Fields(CadObject &object, F fields)
    {
        _document.UpdateDxfClasses(false);
        writeCommonNonEntityData(object);
        fields(*this, *_writer);
        registerObject(object);
    }
    void Value(const CadValue &value) { writeCadValue(value); }
};

// Frames single records and reads their fields one by one.
class RecordReader : public dwg_test::SectionProbe {
public:
    using SectionProbe::SectionProbe;
    // The fields of an entity's record after its common data.
    dwg::IDwgStreamReader &OpenEntity(uint64_t handle)
    {
        // Moves to the record's offset and reads its type, which has to come before the common
        // data. The handle must be in the writer's map: at() throws for one that was not written.
        getEntityType(_map.at(handle));
        // The Line only gives the template something to hold while the common entity data is read.
        // The record may be of another entity type, since nothing specific to lines is read and
        // the template is dropped on return.
        auto tmpl = std::make_shared<io::CadEntityTemplate>(std::make_shared<entities::Line>());
        readCommonEntityData(*tmpl);
        return *_mergedReaders;
    }
    // The fields of an object's record after its common data.
    dwg::IDwgStreamReader &OpenObject(uint64_t handle)
    {
        // Same steps as OpenEntity, but objects have a different common part, so opening an entity
        // here, or an object there, would leave the stream at the wrong bit and turn the following
        // fields into nonsense.
        getEntityType(_map.at(handle));
        auto tmpl = std::make_shared<io::CadTemplate>(std::make_shared<Scale>());
        readCommonNonEntityData(*tmpl);
        return *_mergedReaders;
    }
    // Reads a value and throws it away. Its use is to move the shared stream past a value whose
    // length depends on its content and the version.
    void Value() { readCadValue(std::make_shared<CadValue>()); }
    void SkipContext()
    {
        // Runs the reader's own context routine on throwaway objects, so that a test can go on
        // with the fields stored behind the context. The stream moved here is the one OpenEntity
        // returned, so the caller's reference stands right after the context.
        Context context;
        io::CadMLeaderAnnotContextTemplate tmpl(std::make_shared<Context>());
        readMultiLeaderAnnotContext(context, tmpl);
    }
    uint64_t Handle() { return _handlesReader->HandleReference(0); }
};

// A document in one version, the records written of it, and readers over them.
struct Records {
    explicit Records(ACadVersion v) : version(v)
    {
        // The version goes into the header before the writer is created, because the writer is
        // given the document and no version of its own. The doc and stream members already exist
        // here, as their initialisers run before the constructor body.
        doc->Header()->SetVersion(v);
        doc->UpdateDxfClasses(false);
        writer = std::make_unique<RecordWriter>(stream, *doc);
    }
    void Prepare()
    {
        // Each opening gets a fresh target document and builder, so templates or objects from an
        // earlier read cannot influence the next one.
        target = std::make_shared<CadDocument>(false);
        dwg::DwgReaderConfiguration configuration;
        // With failsafe off, an error inside a record leaves the reader as an exception, which is
        // what ReadError turns into its result.
        configuration.Failsafe = false;
        builder = std::make_unique<dwg::DwgDocumentBuilder>(version, *target, configuration);
    }
    dwg::IDwgStreamReader &OpenEntity(uint64_t handle)
    {
        // The returned stream belongs to the current reader. The next OpenEntity, OpenObject or
        // ReadError replaces that reader, so finish with one record's stream before opening
        // another.
        Prepare();
        // ToArray takes the bytes as they are now, so a record written after this call is not
        // visible to this reader. Write first, then open.
        reader = std::make_unique<RecordReader>(version, *builder, stream->ToArray(), writer->Map(), doc->Classes());
        return reader->OpenEntity(handle);
    }
    dwg::IDwgStreamReader &OpenObject(uint64_t handle)
    {
        Prepare();
        reader = std::make_unique<RecordReader>(version, *builder, stream->ToArray(), writer->Map(), doc->Classes());
        return reader->OpenObject(handle);
    }
    // Reads the record through the reader's dispatch; the error message when it fails.
    std::string ReadError(uint64_t handle, std::shared_ptr<io::ICadObjectTemplate> *out = nullptr)
    {
        Prepare();
        // The queue holds only the requested handle, so Read starts from that record instead of
        // from the header's objects. Unlike the Open methods, this runs the full dispatch by
        // record type and the record's own read method.
        reader = std::make_unique<RecordReader>(version, *builder, stream->ToArray(), writer->Map(), doc->Classes(),
                                                std::deque<uint64_t>{handle});
        try {
            reader->Read();
        } catch (const std::exception &e) {
            return e.what();
        }
        // Reached only after a read without an exception; on failure the caller's pointer stays as
        // it was. An empty string is the sign of success.
        if (out) builder->TryGetObjectTemplate(handle, *out);
        return "";
    }

    ACadVersion version;
    std::shared_ptr<CadDocument> doc = std::make_shared<CadDocument>();
    std::shared_ptr<io::MemoryStream> stream = std::make_shared<io::MemoryStream>();
    std::unique_ptr<RecordWriter> writer;
    // The reader uses the builder, and the builder uses the target. Members are destroyed in
    // reverse order of declaration, so this order lets the reader go first and the target last.
    std::shared_ptr<CadDocument> target;
    std::unique_ptr<dwg::DwgDocumentBuilder> builder;
    std::unique_ptr<RecordReader> reader;
};

// ---- the drawing ----------------------------------------------------------------------------

math::Matrix4 NumberedMatrix()
{
    // Mcr = 10 c + r + 1, every element its own value.
    math::Matrix4 m;
    for (int k = 0; k < 16; ++k)
        m[k] = 0;
    // Maps index 4c + r to element Mcr by member name, so the values do not depend on how the
    // matrix's index operator orders its elements.
    double *e[16] = {&m.M00, &m.M01, &m.M02, &m.M03, &m.M10, &m.M11, &m.M12, &m.M13,
                     &m.M20, &m.M21, &m.M22, &m.M23, &m.M30, &m.M31, &m.M32, &m.M33};
    // For c = 2 and r = 3 the index is 11, which is M23, and its value is 24. As r stays below 4,
    // no two elements are equal, so a transposed or shifted matrix cannot pass a comparison.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            *e[c * 4 + r] = 10 * c + r + 1;
    return m;
}

// Creates the style that both the round trip and the record tests use, and registers it under the
// name Callout, by which the round trip finds it again. Block content is left unset, because the
// TAG block does not exist yet when MakeDrawing calls this. Changing a value here also means
// changing the literals in MLeaderStyleEndsWithFlag298FromR2013.
std::shared_ptr<MultiLeaderStyle> Style(CadDocument &doc)
{
    auto style = std::make_shared<MultiLeaderStyle>("Callout");
    style->SetDescription("Balloon callouts");
    style->SetContentType(LeaderContentType::Block);
    style->SetMultiLeaderDrawOrder(MultiLeaderDrawOrderType::LeaderFirst);
    style->SetLeaderDrawOrder(LeaderDrawOrderType::LeaderTailFirst);
    style->SetMaxLeaderSegmentsPoints(5);
    style->SetFirstSegmentAngleConstraint(0.25);
    style->SetSecondSegmentAngleConstraint(0.5);
    style->SetPathType(MultiLeaderPathType::Spline);
    style->SetLineColor(Color(int16_t(3)));
    style->SetLeaderLineWeight(LineWeightType::W13);
    style->SetEnableLanding(false);
    style->SetLandingGap(0.3);
    style->SetEnableDogleg(false);
    style->SetLandingDistance(1.25);
    style->SetArrowheadSize(0.4);
    style->SetDefaultTextContents("TAG");
    style->SetTextLeftAttachment(TextAttachmentType::MiddleOfText);
    style->SetTextRightAttachment(TextAttachmentType::BottomLine);
    style->SetTextAngle(TextAngleType::Optimized);
    style->SetTextAlignment(TextAlignmentType::Center);
    // A true colour, unlike the indexed colours of the lines and the block content. Versions
    // before AC1018 cannot carry it unchanged, so the round trip compares it only from there on.
    style->SetTextColor(Color::FromTrueColor(0x102030));
    style->SetTextHeight(0.35);
    style->SetTextFrame(true);
    style->SetTextAlignAlwaysLeft(true);
    style->SetAlignSpace(0.75);
    style->SetBlockContentColor(Color(int16_t(5)));
    style->SetBlockContentScale({2, 3, 4});
    style->SetEnableBlockContentScale(true);
    style->SetBlockContentRotation(0.125);
    style->SetEnableBlockContentRotation(true);
    style->SetBlockContentConnection(BlockContentConnectionType::BasePoint);
    style->SetScaleFactor(2.5);
    style->SetOverwritePropertyValue(true);
    style->SetIsAnnotative(true);
    style->SetBreakGapSize(0.2);
    // The attachment direction and the two attachments below it are stored from AC1024, and flag
    // 298 from AC1027. For earlier versions the round trip expects a default style's values
    // instead.
    style->SetTextAttachmentDirection(TextAttachmentDirectionType::Vertical);
    style->SetTextBottomAttachment(TextAttachmentType::MiddleOfBottomLine);
    style->SetTextTopAttachment(TextAttachmentType::CenterOfTextOverline);
    style->SetUnknownFlag298(true);
    doc.MLeaderStyles()->Add(style);
    return style;
}

// Builds a leader line of two points starting at x, with one break. Line(3, 1) runs from (3, 0, 0)
// to (4, 2, 0), is broken between (3, 0.5, 0) and (3, 0.75, 0), and has index 1. ExpectLine reads
// the first break entry directly, so a line has to keep at least one.
std::shared_ptr<Context::LeaderLine> Line(double x, int index)
{
    auto line = std::make_shared<Context::LeaderLine>();
    line->Points = {{x, 0, 0}, {x + 1, 2, 0}};
    Context::BreakInfo info;
    info.SegmentIndex = 1;
    info.StartEndPoints = {{{x, 0.5, 0}, {x, 0.75, 0}}};
    line->BreakInfoEntries.push_back(info);
    line->Index = index;
    // The properties from here on are stored per line only from AC1024. Points, breaks and the
    // index come back in every version.
    line->PathType = MultiLeaderPathType::StraightLineSegments;
    line->LineColor = Color(int16_t(6));
    line->LineWeight = LineWeightType::W35;
    line->ArrowheadSize = 0.6;
    line->OverrideFlags = LeaderLinePropertOverrideFlags::LineWeight;
    return line;
}

std::shared_ptr<entities::MultiLeader> TextLeader(CadDocument &doc, const std::shared_ptr<MultiLeaderStyle> &style)
{
    auto leader = std::make_shared<entities::MultiLeader>();
    // Joining model space puts the leader into the document and gives it the handle by which the
    // tests later find its record.
    doc.ModelSpace()->Entities().Add(leader);
    leader->SetStyle(style);
    // Bits 0 and 15, which make 32769. That is more than a signed 16-bit number can hold, so the
    // value also shows that the flags travel as a 32-bit field and come back without a sign
    // change.
    leader->SetPropertyOverrideFlags(static_cast<entities::MultiLeaderPropertyOverrideFlags>(0x8001));
    leader->SetPathType(MultiLeaderPathType::StraightLineSegments);
    leader->SetLineColor(Color(int16_t(2)));
    leader->SetLeaderLineWeight(LineWeightType::W25);
    leader->SetEnableLanding(true);
    leader->SetEnableDogleg(true);
    leader->SetLandingDistance(0.5);
    leader->SetArrowheadSize(0.3);
    leader->SetContentType(LeaderContentType::MText);
    leader->SetTextLeftAttachment(TextAttachmentType::MiddleOfTopLine);
    leader->SetTextRightAttachment(TextAttachmentType::BottomOfBottomLine);
    leader->SetTextAngle(TextAngleType::Horizontal);
    leader->SetTextAlignment(TextAlignmentType::Right);
    leader->SetTextColor(Color(int16_t(4)));
    leader->SetTextFrame(true);
    leader->SetBlockContentScale({1, 1, 1});
    leader->SetEnableAnnotationScale(true);
    leader->SetTextDirectionNegative(true);
    leader->SetTextAligninIPE(3);
    leader->SetTextAttachmentPoint(TextAttachmentPointType::Center);
    leader->SetScaleFactor(1.5);
    leader->SetTextAttachmentDirection(TextAttachmentDirectionType::Vertical);
    leader->SetTextBottomAttachment(TextAttachmentType::MiddleOfText);
    leader->SetTextTopAttachment(TextAttachmentType::BottomLine);
    leader->SetExtendedToText(true);

    // A reference to the context the leader owns, so everything set below lands in the leader
    // itself. Several values, such as the scale factor 1.5 and the landing distance 0.5, exist
    // both on the leader and in its context or root and are stored separately.
    auto &c = *leader->ContextData();
    auto root = std::make_shared<Context::LeaderRoot>();
    root->ContentValid = true;
    root->Unknown = true;
    root->ConnectionPoint = {5, 5, 0};
    root->Direction = {1, 0, 0};
    root->BreakStartEndPointsPairs = {{{1, 1, 0}, {2, 2, 0}}};
    root->LeaderIndex = 0;
    root->LandingDistance = 0.5;
    root->Lines = {Line(0, 0), Line(3, 1)};
    // Only the first line gets its own line type. It is taken from this document's table, so that
    // the stored handle refers to an object the same document holds.
    root->Lines[0]->SetLineType(doc.LineTypes()->ByBlock());
    root->TextAttachmentDirection = TextAttachmentDirectionType::Vertical;
    c.LeaderRoots().push_back(root);
    c.SetScaleFactor(1.5);
    c.SetContentBasePoint({6, 5, 0});
    c.SetTextHeight(0.25);
    c.SetArrowheadSize(0.3);
    c.SetLandingGap(0.1);
    c.SetTextLeftAttachment(TextAttachmentType::MiddleOfTopLine);
    c.SetTextRightAttachment(TextAttachmentType::BottomOfBottomLine);
    c.SetTextAlignment(TextAlignmentType::Right);
    c.SetBlockContentConnection(BlockContentConnectionType::BasePoint);
    // Selects the text branch of the context. The label, text placement, background and column
    // values below are stored only while this flag is set.
    c.SetHasTextContents(true);
    // The doubled backslash is C++ escaping: the label holds \P, the MTEXT code for a new
    // paragraph, so it reads as Pipe and DN 50 on two lines. The code must come back as plain
    // characters and not be interpreted.
    c.SetTextLabel("Pipe \\PDN 50");
    c.SetTextNormal({0, 0, 1});
    c.SetTextLocation({6.1, 5.2, 0});
    c.SetDirection({1, 0, 0});
    c.SetTextRotation(0.1);
    c.SetBoundaryWidth(4);
    c.SetBoundaryHeight(1);
    c.SetLineSpacingFactor(1.1);
    c.SetLineSpacing(LineSpacingStyle::Exactly);
    c.SetTextColor(Color(int16_t(1)));
    // Differs on purpose of comparison from the leader's own attachment point, which is Center;
    // the round trip checks both, so a value copied from one to the other would show.
    c.SetTextAttachmentPoint(TextAttachmentPointType::Right);
    c.SetFlowDirection(FlowDirectionType::ByStyle);
    c.SetBackgroundFillColor(Color(int16_t(8)));
    c.SetBackgroundScaleFactor(1.5);
    c.SetBackgroundTransparency(7);
    c.SetBackgroundFillEnabled(true);
    c.SetBackgroundMaskFillOn(true);
    c.SetColumnType(2);
    c.SetTextHeightAutomatic(true);
    c.SetColumnWidth(3);
    c.SetColumnGutter(0.5);
    c.SetColumnFlowReversed(true);
    c.ColumnSizes() = {1.5, 2.5};
    c.SetWordBreak(true);
    c.SetBasePoint({5, 5, 0});
    c.SetBaseDirection({0, 1, 0});
    c.SetBaseVertical({-1, 0, 0});
    c.SetNormalReversed(true);
    c.SetTextTopAttachment(TextAttachmentType::BottomOfTopLineUnderlineTopLine);
    c.SetTextBottomAttachment(TextAttachmentType::MiddleOfBottomLine);
    return leader;
}

// Keeps the document together with pointers to the objects put in it. The round trip compares
// against these objects and uses their handles to find the counterparts in the document read back.
struct Drawing {
    std::shared_ptr<CadDocument> doc = std::make_shared<CadDocument>();
    std::shared_ptr<MultiLeaderStyle> style;
    std::shared_ptr<entities::MultiLeader> text, block;
    std::shared_ptr<BlockRecord> tag;
    std::shared_ptr<entities::AttributeDefinition> definition;
    std::shared_ptr<Field> field, childA, childB;
    std::shared_ptr<FieldList> fields;
    std::shared_ptr<BlockReferenceObjectContextData> insertContext;
    std::shared_ptr<Context> looseContext;
    std::shared_ptr<entities::Insert> insert;
};

Drawing MakeDrawing()
{
    Drawing d;
    CadDocument &doc = *d.doc;
    d.style = Style(doc);
    d.text = TextLeader(doc, d.style);

    d.tag = std::make_shared<BlockRecord>("TAG");
    // The block joins the document before the attribute definition is added to it and before the
    // style, the leader and the insert refer to it, so these references have a handle to store.
    doc.BlockRecords()->Add(d.tag);
    d.definition = std::make_shared<entities::AttributeDefinition>();
    d.definition->SetTag("NO");
    d.definition->SetPrompt("Number");
    d.definition->SetValue("1");
    d.tag->Entities().Add(d.definition);
    // Completes the style made by Style, which ran before this block existed.
    d.style->SetBlockContent(d.tag);

    d.block = std::make_shared<entities::MultiLeader>();
    doc.ModelSpace()->Entities().Add(d.block);
    d.block->SetStyle(d.style);
    d.block->SetContentType(LeaderContentType::Block);
    d.block->SetBlockContent(d.tag);
    d.block->SetBlockContentColor(Color(int16_t(7)));
    d.block->SetBlockContentScale({2, 2, 2});
    d.block->SetBlockContentRotation(0.75);
    // The two attributes cover both cases of the definition reference: one points to the
    // definition in TAG, the other has none. The second has to come back with its text and a null
    // definition, without upsetting the first.
    d.block->BlockAttributes().push_back({d.definition, 1, 2.5, "17"});
    d.block->BlockAttributes().push_back({nullptr, 2, 0, "loose"});
    auto &b = *d.block->ContextData();
    // Text off and block on selects the block branch of the context, the one that holds the
    // transformation matrix.
    b.SetHasTextContents(false);
    b.SetHasContentsBlock(true);
    b.SetBlockContent(d.tag);
    b.SetBlockContentNormal({0, 0, 1});
    b.SetBlockContentLocation({10, 10, 0});
    b.SetBlockContentScale({2, 2, 2});
    b.SetBlockContentRotation(0.75);
    b.SetBlockContentColor(Color(int16_t(7)));
    b.SetTransformationMatrix(NumberedMatrix());
    auto root = std::make_shared<Context::LeaderRoot>();
    root->Lines = {Line(8, 0)};
    b.LeaderRoots().push_back(root);

    // A field with two children, listed in the root dictionary's field list.
    auto root_dictionary = std::static_pointer_cast<CadDictionary>(doc.RootDictionary());
    d.field = std::make_shared<Field>();
    d.field->EvaluatorId = "_text";
    // The two markers refer to the children by position, 0 and 1, so childA has to be added before
    // childB further down. The round trip checks that order through the children's field codes.
    d.field->FieldCode = "%<\\_FldIdx 0>%-%<\\_FldIdx 1>%";
    d.field->FormatString = "%tc1";
    d.field->EvaluationOptionFlags = EvaluationOptionFlags::OnDemand;
    d.field->FilingOptionFlags = FilingOptionFlags::NoFieldResult;
    d.field->FieldStateFlags = FieldStateFlags::Evaluated;
    d.field->EvaluationStatusFlags = EvaluationStatusFlags::Success;
    d.field->EvaluationErrorCode = 3;
    d.field->EvaluationErrorMessage = "none";
    // The value type and the content are set separately and have to agree: String with a
    // std::string here, Long with an int32_t for the number below.
    d.field->Value.ValueType = CadValueType::String;
    d.field->Value.SetValue(std::string("A-B"));
    CadValue number;
    number.ValueType = CadValueType::Long;
    number.SetValue(int32_t(42));
    d.field->Values.Insert("Count", number);
    // A reference to an object owned elsewhere. The field stores the leader's handle, and the
    // round trip compares handles because the document read back has its own leader.
    d.field->CadObjects.push_back(d.text);
    auto dictionary = std::make_shared<CadDictionary>();
    // The dictionary is attached to the root before the field goes into it, and the field before
    // its children, so each object joins a chain that already leads to the document. The children
    // are in no dictionary and belong to the document only through their parent.
    root_dictionary->Add("FIELDS", dictionary);
    dictionary->Add("MAIN", d.field);
    d.childA = std::make_shared<Field>();
    d.childA->EvaluatorId = "AcVar";
    d.childA->FieldCode = "\\AcVar Date";
    d.childB = std::make_shared<Field>();
    d.childB->EvaluatorId = "AcVar";
    d.childB->FieldCode = "\\AcVar Filename";
    d.field->Children().Add(d.childA);
    d.field->Children().Add(d.childB);
    d.fields = std::make_shared<FieldList>();
    d.fields->Fields().push_back(d.field);
    // Frees the key first, so that the entry added next is the list filled here and the name
    // stands for one list only.
    root_dictionary->Remove("ACAD_FIELDLIST");
    root_dictionary->Add("ACAD_FIELDLIST", d.fields);

    // An annotative insert's context, and a stand-alone multileader context.
    d.insert = std::make_shared<entities::Insert>(d.tag);
    doc.ModelSpace()->Entities().Add(d.insert);
    // The pointer cast does not check the type at run time. It relies on the extension dictionary
    // being a CadDictionary.
    auto xdict = std::static_pointer_cast<CadDictionary>(d.insert->CreateExtendedDictionary());
    d.insertContext = std::make_shared<BlockReferenceObjectContextData>();
    d.insertContext->SetRotation(0.5);
    d.insertContext->SetInsertionPoint({3, 4, 5});
    // Three different factors, so that swapped axes show. None may be zero, because the reader
    // rejects a block reference context with a zero scale factor.
    d.insertContext->SetXScale(2);
    d.insertContext->SetYScale(3);
    d.insertContext->SetZScale(4);
    d.insertContext->SetDefault(true);
    xdict->Add("*A1", d.insertContext);
    auto lxdict = std::static_pointer_cast<CadDictionary>(d.text->CreateExtendedDictionary());
    d.looseContext = std::make_shared<Context>();
    d.looseContext->SetVersion(4);
    // With neither text nor block, the context holds just the two cleared flags between its
    // leading values and the base point. This is the shortest form, and the base point (1, 2, 3)
    // shows that the reader goes on at the right place.
    d.looseContext->SetHasTextContents(false);
    d.looseContext->SetHasContentsBlock(false);
    d.looseContext->SetBasePoint({1, 2, 3});
    // A new root copied from the block leader's, so that the two contexts do not hold the same
    // LeaderRoot object.
    d.looseContext->LeaderRoots().push_back(std::make_shared<Context::LeaderRoot>(*root));
    lxdict->Add("*A2", d.looseContext);
    return d;
}

// Looks an object up by handle and type. The result starts as null, so callers assert the pointer
// before using it.
template <class T> std::shared_ptr<T> Find(const CadDocument &doc, uint64_t handle)
{
    std::shared_ptr<T> out;
    doc.TryGetCadObject(handle, out);
    return out;
}

// Compares a written line, a, with the one read back, b. The ASSERT ends only this helper and not
// the calling test, and it protects the indexed access to the break entries. The line type is not
// compared here; the caller does that for the one line that has its own.
void ExpectLine(const Context::LeaderLine &a, const Context::LeaderLine &b, bool r2010)
{
    EXPECT_EQ(a.Points, b.Points);
    ASSERT_EQ(a.BreakInfoEntries.size(), b.BreakInfoEntries.size());
    EXPECT_EQ(a.BreakInfoEntries[0].SegmentIndex, b.BreakInfoEntries[0].SegmentIndex);
    EXPECT_EQ(a.BreakInfoEntries[0].StartEndPoints[0].StartPoint, b.BreakInfoEntries[0].StartEndPoints[0].StartPoint);
    EXPECT_EQ(a.BreakInfoEntries[0].StartEndPoints[0].EndPoint, b.BreakInfoEntries[0].StartEndPoints[0].EndPoint);
    EXPECT_EQ(a.Index, b.Index);
    const Context::LeaderLine defaults;
    // Before AC1024 the per-line properties are not stored, so the line read back has to equal a
    // newly constructed one, whatever the written line held.
    const Context::LeaderLine &expected = r2010 ? a : defaults;
    EXPECT_EQ(b.PathType, expected.PathType);
    EXPECT_EQ(b.LineColor, expected.LineColor);
    EXPECT_EQ(b.LineWeight, expected.LineWeight);
    EXPECT_EQ(b.ArrowheadSize, expected.ArrowheadSize);
    EXPECT_EQ(b.OverrideFlags, expected.OverrideFlags);
}

// ---- round trip -----------------------------------------------------------------------------

class DwgAnnotationRoundTrip : public ::testing::TestWithParam<ACadVersion> {};

TEST_P(DwgAnnotationRoundTrip, MultileadersStylesFieldsAndContextsComeBack)
{
    const ACadVersion version = GetParam();
    const bool r2007 = version >= ACadVersion::AC1021, r2010 = version >= ACadVersion::AC1024,
               r2013 = version >= ACadVersion::AC1027;
    Drawing d = MakeDrawing();
    Section section = WriteSection(*d.doc, version);
    // Child fields are records of their own, after their parent's.
    ASSERT_TRUE(section.map.count(d.childA->Handle()) && section.map.count(d.childB->Handle()));
    EXPECT_GT(section.map.at(d.childA->Handle()), section.map.at(d.field->Handle()));
    EXPECT_GT(section.map.at(d.childB->Handle()), section.map.at(d.field->Handle()));
    std::vector<std::string> notes;
    auto back = ReadSection(section, *d.doc, version, &notes);
    // The writer leaves out objects it has no record for and says so in its notes. A notice of
    // that kind here would mean that part of this drawing was dropped.
    for (const auto &n : section.notes)
        EXPECT_EQ(n.find("not implemented"), std::string::npos) << n;

    // The style, by its dictionary name.
    auto style = back->MLeaderStyles()->GetEntry("Callout");
    ASSERT_TRUE(style) << VersionName(version);
    const MultiLeaderStyle &s = *d.style;
    EXPECT_EQ(style->Description(), s.Description());
    EXPECT_EQ(style->ContentType(), s.ContentType());
    EXPECT_EQ(style->MultiLeaderDrawOrder(), s.MultiLeaderDrawOrder());
    EXPECT_EQ(style->LeaderDrawOrder(), s.LeaderDrawOrder());
    EXPECT_EQ(style->MaxLeaderSegmentsPoints(), 5);
    // Doubles are compared for exact equality throughout. A DWG bit double stores the full 64
    // bits, with short codes only for 0 and 1, so even values like 0.3 return unchanged.
    EXPECT_EQ(style->FirstSegmentAngleConstraint(), 0.25);
    EXPECT_EQ(style->SecondSegmentAngleConstraint(), 0.5);
    EXPECT_EQ(style->PathType(), s.PathType());
    EXPECT_EQ(style->LineColor(), s.LineColor());
    EXPECT_EQ(style->LeaderLineWeight(), s.LeaderLineWeight());
    EXPECT_EQ(style->EnableLanding(), false);
    EXPECT_EQ(style->LandingGap(), 0.3);
    EXPECT_EQ(style->EnableDogleg(), false);
    EXPECT_EQ(style->LandingDistance(), 1.25);
    EXPECT_EQ(style->ArrowheadSize(), 0.4);
    EXPECT_EQ(style->DefaultTextContents(), "TAG");
    EXPECT_EQ(style->TextLeftAttachment(), s.TextLeftAttachment());
    EXPECT_EQ(style->TextRightAttachment(), s.TextRightAttachment());
    EXPECT_EQ(style->TextAngle(), s.TextAngle());
    EXPECT_EQ(style->TextAlignment(), s.TextAlignment());
    if (version >= ACadVersion::AC1018) {
        EXPECT_EQ(style->TextColor(), s.TextColor()) << "true colours from R2004";
    }
    EXPECT_EQ(style->TextHeight(), 0.35);
    EXPECT_TRUE(style->TextFrame());
    EXPECT_TRUE(style->TextAlignAlwaysLeft());
    EXPECT_EQ(style->AlignSpace(), 0.75);
    EXPECT_EQ(style->BlockContentColor(), s.BlockContentColor());
    EXPECT_EQ(style->BlockContentScale(), s.BlockContentScale());
    EXPECT_TRUE(style->EnableBlockContentScale());
    EXPECT_EQ(style->BlockContentRotation(), 0.125);
    EXPECT_TRUE(style->EnableBlockContentRotation());
    EXPECT_EQ(style->BlockContentConnection(), s.BlockContentConnection());
    EXPECT_EQ(style->ScaleFactor(), 2.5);
    EXPECT_TRUE(style->OverwritePropertyValue());
    EXPECT_TRUE(style->IsAnnotative());
    EXPECT_EQ(style->BreakGapSize(), 0.2);
    ASSERT_TRUE(style->BlockContent());
    EXPECT_EQ(style->BlockContent()->Name(), "TAG");
    // The drawing sets no text style on the multileader style, so this checks that the default
    // reference is stored and resolved too.
    EXPECT_EQ(style->GetTextStyle()->Name(), "Standard");
    const MultiLeaderStyle defaults;
    // Takes the expected value from the written style when the version stores the field and from a
    // newly constructed style otherwise, so older versions are checked for defaults instead of
    // being skipped.
    EXPECT_EQ(style->TextAttachmentDirection(), (r2010 ? s : defaults).TextAttachmentDirection());
    EXPECT_EQ(style->TextBottomAttachment(), (r2010 ? s : defaults).TextBottomAttachment());
    EXPECT_EQ(style->TextTopAttachment(), (r2010 ? s : defaults).TextTopAttachment());
    // The flag was written as true, so the expected value is simply whether the version stores it:
    // false for AC1024, true for AC1027.
    EXPECT_EQ(style->UnknownFlag298(), r2013);

    // The text multileader and its context.
    auto text = Find<entities::MultiLeader>(*back, d.text->Handle());
    ASSERT_TRUE(text);
    const entities::MultiLeader &t = *d.text;
    // Compares addresses: the leader has to refer to the very object found in the style
    // dictionary, not to an equal copy.
    EXPECT_EQ(text->Style().get(), style.get());
    EXPECT_EQ(text->PropertyOverrideFlags(), t.PropertyOverrideFlags());
    EXPECT_EQ(text->PathType(), t.PathType());
    EXPECT_EQ(text->LineColor(), t.LineColor());
    EXPECT_EQ(text->LeaderLineWeight(), t.LeaderLineWeight());
    EXPECT_EQ(text->LeaderLineType()->Name(), "ByLayer");
    EXPECT_TRUE(text->EnableLanding());
    EXPECT_TRUE(text->EnableDogleg());
    EXPECT_EQ(text->LandingDistance(), 0.5);
    EXPECT_EQ(text->ArrowheadSize(), 0.3);
    EXPECT_EQ(text->ContentType(), LeaderContentType::MText);
    EXPECT_EQ(text->TextLeftAttachment(), t.TextLeftAttachment());
    EXPECT_EQ(text->TextRightAttachment(), t.TextRightAttachment());
    EXPECT_EQ(text->TextAlignment(), t.TextAlignment());
    EXPECT_EQ(text->TextColor(), t.TextColor());
    EXPECT_TRUE(text->TextFrame());
    EXPECT_TRUE(text->EnableAnnotationScale());
    EXPECT_TRUE(text->TextDirectionNegative());
    EXPECT_EQ(text->TextAligninIPE(), 3);
    EXPECT_EQ(text->TextAttachmentPoint(), t.TextAttachmentPoint());
    EXPECT_EQ(text->ScaleFactor(), 1.5);
    const entities::MultiLeader plain;
    EXPECT_EQ(text->TextAttachmentDirection(), (r2010 ? t : plain).TextAttachmentDirection());
    EXPECT_EQ(text->TextBottomAttachment(), (r2010 ? t : plain).TextBottomAttachment());
    EXPECT_EQ(text->TextTopAttachment(), (r2010 ? t : plain).TextTopAttachment());
    EXPECT_EQ(text->ExtendedToText(), r2013);
    const Context &c = *text->ContextData(), &ct = *t.ContextData();
    // The size is asserted before the root is indexed, since reading past the end would crash the
    // run instead of reporting a failure. The same pattern is used for the lists below.
    ASSERT_EQ(c.LeaderRoots().size(), 1u);
    const auto &root = *c.LeaderRoots()[0];
    EXPECT_TRUE(root.ContentValid);
    EXPECT_TRUE(root.Unknown);
    EXPECT_EQ(root.ConnectionPoint, XYZ(5, 5, 0));
    ASSERT_EQ(root.BreakStartEndPointsPairs.size(), 1u);
    EXPECT_EQ(root.BreakStartEndPointsPairs[0].StartPoint, XYZ(1, 1, 0));
    EXPECT_EQ(root.BreakStartEndPointsPairs[0].EndPoint, XYZ(2, 2, 0));
    EXPECT_EQ(root.LandingDistance, 0.5);
    EXPECT_EQ(root.TextAttachmentDirection,
              r2010 ? TextAttachmentDirectionType::Vertical : TextAttachmentDirectionType::Horizontal);
    ASSERT_EQ(root.Lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        ExpectLine(*ct.LeaderRoots()[0]->Lines[i], *root.Lines[i], r2010);
    if (r2010) {
        ASSERT_TRUE(root.Lines[0]->GetLineType());
        EXPECT_EQ(root.Lines[0]->GetLineType()->Name(), "ByBlock");
    }
    EXPECT_EQ(c.ScaleFactor(), 1.5);
    EXPECT_EQ(c.ContentBasePoint(), XYZ(6, 5, 0));
    EXPECT_EQ(c.TextHeight(), 0.25);
    EXPECT_EQ(c.LandingGap(), 0.1);
    EXPECT_EQ(c.BlockContentConnection(), BlockContentConnectionType::BasePoint);
    EXPECT_TRUE(c.HasTextContents());
    EXPECT_EQ(c.TextLabel().value_or(""), "Pipe \\PDN 50");
    EXPECT_EQ(c.GetTextStyle()->Name(), "Standard");
    EXPECT_EQ(c.TextLocation(), XYZ(6.1, 5.2, 0));
    EXPECT_EQ(c.TextRotation(), 0.1);
    EXPECT_EQ(c.BoundaryWidth(), 4);
    EXPECT_EQ(c.LineSpacing(), LineSpacingStyle::Exactly);
    EXPECT_EQ(c.TextAttachmentPoint(), TextAttachmentPointType::Right);
    EXPECT_EQ(c.FlowDirection(), FlowDirectionType::ByStyle);
    EXPECT_EQ(c.BackgroundFillColor(), Color(int16_t(8)));
    EXPECT_EQ(c.BackgroundTransparency(), 7);
    EXPECT_TRUE(c.BackgroundFillEnabled());
    EXPECT_TRUE(c.BackgroundMaskFillOn());
    EXPECT_EQ(c.ColumnType(), 2);
    EXPECT_TRUE(c.TextHeightAutomatic());
    EXPECT_EQ(c.ColumnSizes(), (std::vector<double>{1.5, 2.5}));
    EXPECT_TRUE(c.WordBreak());
    EXPECT_EQ(c.BaseDirection(), XYZ(0, 1, 0));
    EXPECT_EQ(c.BaseVertical(), XYZ(-1, 0, 0));
    EXPECT_TRUE(c.NormalReversed());
    const Context blank;
    EXPECT_EQ(c.TextTopAttachment(), (r2010 ? ct : blank).TextTopAttachment());
    EXPECT_EQ(c.TextBottomAttachment(), (r2010 ? ct : blank).TextBottomAttachment());

    // The block multileader: attributes and the content matrix.
    auto block = Find<entities::MultiLeader>(*back, d.block->Handle());
    ASSERT_TRUE(block);
    ASSERT_TRUE(block->BlockContent());
    EXPECT_EQ(block->BlockContent()->Name(), "TAG");
    ASSERT_EQ(block->BlockAttributes().size(), 2u);
    EXPECT_EQ(block->BlockAttributes()[0].Text, "17");
    EXPECT_EQ(block->BlockAttributes()[0].Index, 1);
    EXPECT_EQ(block->BlockAttributes()[0].Width, 2.5);
    // The definition is compared by handle, because the document read back has its own object.
    // Handles survive the round trip, which Find depends on as well.
    ASSERT_TRUE(block->BlockAttributes()[0].AttributeDefinition);
    EXPECT_EQ(block->BlockAttributes()[0].AttributeDefinition->Handle(), d.definition->Handle());
    EXPECT_FALSE(block->BlockAttributes()[1].AttributeDefinition);
    EXPECT_EQ(block->BlockAttributes()[1].Text, "loose");
    const Context &bc = *block->ContextData();
    EXPECT_FALSE(bc.HasTextContents());
    EXPECT_TRUE(bc.HasContentsBlock());
    ASSERT_TRUE(bc.BlockContent());
    EXPECT_EQ(bc.BlockContent()->Name(), "TAG");
    EXPECT_EQ(bc.BlockContentLocation(), XYZ(10, 10, 0));
    EXPECT_EQ(bc.BlockContentRotation(), 0.75);
    EXPECT_EQ(bc.BlockContentColor(), Color(int16_t(7)));
    // Compares all 16 elements through the same index operator on both sides. As every element of
    // NumberedMatrix is different, one swapped pair is enough to fail.
    const math::Matrix4 m = bc.TransformationMatrix(), expected = NumberedMatrix();
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m[k], expected[k]) << "element " << k;

    // Fields: the children come back under their parent, the list names the field.
    auto field = Find<Field>(*back, d.field->Handle());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->EvaluatorId.value_or(""), "_text");
    // The two fallbacks differ, so the check also fails if the code were absent on both sides.
    EXPECT_EQ(field->FieldCode.value_or(""), d.field->FieldCode.value_or("?"));
    EXPECT_EQ(field->FormatString.value_or(""), "%tc1");
    EXPECT_EQ(field->EvaluationOptionFlags, EvaluationOptionFlags::OnDemand);
    EXPECT_EQ(field->FilingOptionFlags, FilingOptionFlags::NoFieldResult);
    EXPECT_EQ(field->FieldStateFlags, FieldStateFlags::Evaluated);
    EXPECT_EQ(field->EvaluationStatusFlags, EvaluationStatusFlags::Success);
    EXPECT_EQ(field->EvaluationErrorCode, 3);
    EXPECT_EQ(field->EvaluationErrorMessage.value_or(""), "none");
    EXPECT_EQ(field->Value.ToString(), "A-B");
    ASSERT_TRUE(field->Values.Find("Count"));
    EXPECT_EQ(field->Values.Find("Count")->ToString(), "42");
    ASSERT_EQ(field->CadObjects.size(), 1u);
    EXPECT_EQ(field->CadObjects[0]->Handle(), d.text->Handle());
    ASSERT_EQ(field->Children().Count(), 2u);
    EXPECT_EQ(field->Children()[0]->FieldCode.value_or(""), "\\AcVar Date");
    EXPECT_EQ(field->Children()[1]->FieldCode.value_or(""), "\\AcVar Filename");
    auto list = Find<FieldList>(*back, d.fields->Handle());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Fields().size(), 1u);
    // The list and the handle lookup have to yield the same object, so the list's reference was
    // resolved and not duplicated.
    EXPECT_EQ(list->Fields()[0].get(), field.get());

    // The contexts.
    auto insertContext = Find<BlockReferenceObjectContextData>(*back, d.insertContext->Handle());
    ASSERT_TRUE(insertContext);
    EXPECT_EQ(insertContext->Rotation(), 0.5);
    EXPECT_EQ(insertContext->InsertionPoint(), XYZ(3, 4, 5));
    EXPECT_EQ(insertContext->XScale(), 2);
    EXPECT_EQ(insertContext->YScale(), 3);
    EXPECT_EQ(insertContext->ZScale(), 4);
    EXPECT_TRUE(insertContext->Default());
    // MakeDrawing gives this context no scale of its own, so the 1:1 expected here is the default
    // scale, written as a handle and resolved again.
    ASSERT_TRUE(insertContext->GetScale());
    EXPECT_EQ(insertContext->GetScale()->Name(), "1:1");
    auto loose = Find<Context>(*back, d.looseContext->Handle());
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->Version(), 4);
    EXPECT_EQ(loose->BasePoint(), XYZ(1, 2, 3));
    ASSERT_EQ(loose->LeaderRoots().size(), 1u);
    EXPECT_EQ(loose->LeaderRoots()[0]->Lines[0]->Points, d.looseContext->LeaderRoots()[0]->Lines[0]->Points);
    (void)r2007;
}

// Creates one test per version, named after it. GoogleTest requires these suffixes to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, DwgAnnotationRoundTrip, ::testing::ValuesIn(kAll),
                         [](const auto &info) { return std::string(VersionName(info.param)); });

// ---- single records -------------------------------------------------------------------------

TEST(DwgAnnotationRecords, MultiLeaderOverridesClassVersionAndAttachmentsByVersion)
{
    // The three versions cover the changes in the layout: AC1021 has the arrowhead list but no
    // class version, AC1024 has the class version and the attachments, and AC1027 adds the last
    // flag.
    for (ACadVersion v : {ACadVersion::AC1021, ACadVersion::AC1024, ACadVersion::AC1027}) {
        SCOPED_TRACE(VersionName(v));
        Records r(v);
        auto style = Style(*r.doc);
        auto leader = TextLeader(*r.doc, style);
        // Writes the leader alone. The style needs no record, because the test reads the fields
        // directly and resolves no handles.
        r.writer->Entity(*leader);
        auto &f = r.OpenEntity(leader->Handle());
        if (v >= ACadVersion::AC1024) {
            EXPECT_EQ(f.ReadBitShort(), 2) << "class version";
        }
        // The context: its top attachment comes before the bottom one.
        r.reader->SkipContext();
        // From here on the reads follow the stored order, with values from TextLeader. References
        // such as the style, line type and arrowhead are kept in the handle stream, so they take
        // no place between these fields.
        EXPECT_EQ(f.ReadBitLong(), 0x8001);
        EXPECT_EQ(f.ReadBitShort(), 1);
        f.ReadCmColor();
        EXPECT_EQ(f.ReadBitLong(), 25);
        EXPECT_TRUE(f.ReadBit());
        EXPECT_TRUE(f.ReadBit());
        EXPECT_EQ(f.ReadBitDouble(), 0.5);
        EXPECT_EQ(f.ReadBitDouble(), 0.3);
        // Five enumerations in a row: content MText is 2, left attachment MiddleOfTopLine 1, right
        // attachment BottomOfBottomLine 4, horizontal text angle 1 and right alignment 2.
        EXPECT_EQ(f.ReadBitShort(), 2);
        EXPECT_EQ(f.ReadBitShort(), 1);
        EXPECT_EQ(f.ReadBitShort(), 4);
        EXPECT_EQ(f.ReadBitShort(), 1);
        EXPECT_EQ(f.ReadBitShort(), 2);
        f.ReadCmColor();
        EXPECT_TRUE(f.ReadBit());
        // The block content's colour, scale, rotation and connection are stored even though this
        // leader shows text, so they have to be read past to reach the annotation scale flag.
        f.ReadCmColor();
        EXPECT_EQ(f.Read3BitDouble(), XYZ(1, 1, 1));
        f.ReadBitDouble();
        f.ReadBitShort();
        EXPECT_TRUE(f.ReadBit());
        if (v < ACadVersion::AC1024) {
            EXPECT_EQ(f.ReadBitLong(), 0) << "the arrowhead overrides";
        }
        // A count of zero means no attribute entries follow, and the next bit is already the
        // negative text direction flag.
        EXPECT_EQ(f.ReadBitLong(), 0) << "block attributes";
        EXPECT_TRUE(f.ReadBit());
        EXPECT_EQ(f.ReadBitShort(), 3);
        EXPECT_EQ(f.ReadBitShort(), 2);
        EXPECT_EQ(f.ReadBitDouble(), 1.5);
        // The leader stores bottom before top, the reverse of its context. The values differ,
        // MiddleOfText being 2 and BottomLine 5, so a swapped order fails.
        if (v >= ACadVersion::AC1024) {
            EXPECT_EQ(f.ReadBitShort(), 1) << "attachment direction";
            EXPECT_EQ(f.ReadBitShort(), 2) << "bottom first";
            EXPECT_EQ(f.ReadBitShort(), 5) << "then top";
        }
        if (v >= ACadVersion::AC1027) {
            EXPECT_TRUE(f.ReadBit()) << "extended to text";
        }
    }
}

TEST(DwgAnnotationRecords, ContextTopBeforeBottomAndBlockMatrixByColumns)
{
    Records r(ACadVersion::AC1024);
    auto style = Style(*r.doc);
    auto leader = std::make_shared<entities::MultiLeader>();
    r.doc->ModelSpace()->Entities().Add(leader);
    leader->SetStyle(style);
    auto &c = *leader->ContextData();
    c.SetHasContentsBlock(true);
    c.SetTransformationMatrix(NumberedMatrix());
    // Top is 5 and bottom is 2, so the order in which tail reads them can be told from the values.
    c.SetTextTopAttachment(TextAttachmentType::BottomLine);
    c.SetTextBottomAttachment(TextAttachmentType::MiddleOfText);
    // A second leader whose context is left as constructed, to check the layout when there is
    // neither text nor block.
    auto empty = std::make_shared<entities::MultiLeader>();
    r.doc->ModelSpace()->Entities().Add(empty);
    empty->SetStyle(style);
    // Both records are written before the first is opened, because an opened reader works on a
    // copy of the stream's bytes.
    r.writer->Entity(*leader);
    r.writer->Entity(*empty);

    // Reads from the class version to the text flag, the part both leaders share: root count,
    // scale factor, content base point, then text height, arrowhead size and landing gap, then the
    // two side attachments, the alignment and the block connection.
    auto head = [](dwg::IDwgStreamReader &f) {
        EXPECT_EQ(f.ReadBitShort(), 2);
        EXPECT_EQ(f.ReadBitLong(), 0) << "no leader roots";
        f.ReadBitDouble();
        f.Read3BitDouble();
        for (int i = 0; i < 3; ++i) f.ReadBitDouble();
        for (int i = 0; i < 4; ++i) f.ReadBitShort();
        EXPECT_FALSE(f.ReadBit()) << "no text";
    };
    // Reads what follows the text and block branches: base point, base direction and base
    // vertical, the reversed-normal bit, and then the two attachments.
    auto tail = [](dwg::IDwgStreamReader &f) {
        for (int i = 0; i < 3; ++i) f.Read3BitDouble();
        f.ReadBit();
        EXPECT_EQ(f.ReadBitShort(), 5) << "top first";
        EXPECT_EQ(f.ReadBitShort(), 2) << "then bottom";
    };
    auto &f = r.OpenEntity(leader->Handle());
    head(f);
    EXPECT_TRUE(f.ReadBit()) << "has a block";
    // The block branch up to the matrix: normal, location and scale, then rotation and colour. The
    // block itself is a handle and does not appear among these reads.
    for (int i = 0; i < 3; ++i) f.Read3BitDouble();
    f.ReadBitDouble();
    f.ReadCmColor();
    // M00, M10, M20, M30, M01, ...: column c, row r holds 10 c + r + 1.
    std::vector<double> stream, expected;
    for (int i = 0; i < 16; ++i) stream.push_back(f.ReadBitDouble());
    // The inner loop runs over the columns, so the expected list starts 1, 11, 21, 31 and goes on
    // with 2, 12, 22, 32. Storing the columns one after another would give 1, 2, 3, 4 and fail.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) expected.push_back(10 * col + row + 1);
    EXPECT_EQ(stream, expected);
    tail(f);

    // Without text and block only the two flags come before the base point.
    auto &g = r.OpenEntity(empty->Handle());
    head(g);
    EXPECT_FALSE(g.ReadBit()) << "no block";
    // Set after the record was written, so it cannot change the stored bytes. The last check
    // therefore expects the top attachment of a newly constructed context, not BottomLine.
    empty->ContextData()->SetTextTopAttachment(TextAttachmentType::BottomLine);
    g.Read3BitDouble();
    g.Read3BitDouble();
    g.Read3BitDouble();
    g.ReadBit();
    EXPECT_EQ(g.ReadBitShort(), static_cast<int16_t>(Context().TextTopAttachment()));
}

TEST(DwgAnnotationRecords, MLeaderStyleEndsWithFlag298FromR2013)
{
    // AC1018 has neither the class version nor the attachments, AC1024 has both, and AC1027 adds
    // the final flag.
    for (ACadVersion v : {ACadVersion::AC1018, ACadVersion::AC1024, ACadVersion::AC1027}) {
        SCOPED_TRACE(VersionName(v));
        Records r(v);
        auto style = Style(*r.doc);
        r.writer->Object(*style);
        auto &f = r.OpenObject(style->Handle());
        if (v >= ACadVersion::AC1024) {
            EXPECT_EQ(f.ReadBitShort(), 2) << "class version";
        }
        // Content type Block, draw order LeaderFirst and leader order LeaderTailFirst each have
        // the value 1. The limit of 5 points after them is the first value that shows the stream
        // is in step.
        EXPECT_EQ(f.ReadBitShort(), 1);
        EXPECT_EQ(f.ReadBitShort(), 1);
        EXPECT_EQ(f.ReadBitShort(), 1);
        EXPECT_EQ(f.ReadBitLong(), 5);
        // Reads without a check only move the stream on, but their kinds and order still matter:
        // the two angles, path type, line colour and weight, then landing flag and gap, dogleg
        // flag and landing distance. One wrong kind would shift every field after it.
        f.ReadBitDouble();
        f.ReadBitDouble();
        f.ReadBitShort();
        f.ReadCmColor();
        f.ReadBitLong();
        f.ReadBit();
        f.ReadBitDouble();
        f.ReadBit();
        f.ReadBitDouble();
        // The description is stored here, after the landing distance, and not at the start as the
        // calls in Style might suggest. The arrowhead size lies between it and the default text.
        EXPECT_EQ(f.ReadVariableText(), "Balloon callouts");
        f.ReadBitDouble();
        EXPECT_EQ(f.ReadVariableText(), "TAG");
        for (int i = 0; i < 4; ++i) f.ReadBitShort();
        f.ReadCmColor();
        EXPECT_EQ(f.ReadBitDouble(), 0.35);
        f.ReadBit();
        f.ReadBit();
        f.ReadBitDouble();
        f.ReadCmColor();
        f.Read3BitDouble();
        f.ReadBit();
        f.ReadBitDouble();
        f.ReadBit();
        f.ReadBitShort();
        EXPECT_EQ(f.ReadBitDouble(), 2.5);
        f.ReadBit();
        f.ReadBit();
        EXPECT_EQ(f.ReadBitDouble(), 0.2) << "break gap size";
        // Vertical direction is 1, MiddleOfBottomLine 3 and CenterOfTextOverline 10. As in the
        // leader, bottom comes before top.
        if (v >= ACadVersion::AC1024) {
            EXPECT_EQ(f.ReadBitShort(), 1);
            EXPECT_EQ(f.ReadBitShort(), 3) << "bottom";
            EXPECT_EQ(f.ReadBitShort(), 10) << "top";
        }
        if (v >= ACadVersion::AC1027) {
            EXPECT_TRUE(f.ReadBit()) << "DXF 298";
        }
    }
}

TEST(DwgAnnotationRecords, FieldFormatTwiceBeforeR2007AndListFlagOne)
{
    // One version on each side of the change at AC1021, which dropped the first of the two format
    // strings.
    for (ACadVersion v : {ACadVersion::AC1018, ACadVersion::AC1021}) {
        SCOPED_TRACE(VersionName(v));
        Records r(v);
        auto field = std::make_shared<Field>();
        field->FieldCode = "\\AcVar Date";
        field->FormatString = "%tc1";
        auto list = std::make_shared<FieldList>();
        list->Fields().push_back(field);
        auto dictionary = std::static_pointer_cast<CadDictionary>(r.doc->RootDictionary());
        dictionary->Add("F", field);
        dictionary->Remove("ACAD_FIELDLIST");
        dictionary->Add("ACAD_FIELDLIST", list);
        r.writer->Object(*field);
        r.writer->Object(*list);
        auto &f = r.OpenObject(field->Handle());
        // The evaluator id, which this field does not set. It still takes its place as a string
        // and has to be read before the field code.
        f.ReadVariableText();
        EXPECT_EQ(f.ReadVariableText(), "\\AcVar Date");
        // Both counts are zero, children first and then referenced objects. Their handles would be
        // in the handle stream, so nothing else lies between the counts and the next field.
        EXPECT_EQ(f.ReadBitLong(), 0);
        EXPECT_EQ(f.ReadBitLong(), 0);
        if (v < ACadVersion::AC1021) {
            EXPECT_EQ(f.ReadVariableText(), "%tc1") << "the format string before the flags";
        }
        // The four flag fields and the error code, followed by the error message as text.
        for (int i = 0; i < 5; ++i) f.ReadBitLong();
        f.ReadVariableText();
        r.reader->Value();
        EXPECT_EQ(f.ReadVariableText(), "%tc1") << "the value string";
        // The length of the string just read: %tc1 has 4 characters.
        EXPECT_EQ(f.ReadBitLong(), 4);
        auto &g = r.OpenObject(list->Handle());
        // One field in the list. The flag bit comes after the count, and the field's handle is in
        // the handle stream.
        EXPECT_EQ(g.ReadBitLong(), 1);
        EXPECT_TRUE(g.ReadBit()) << "the flag bit";
    }
}

TEST(DwgAnnotationRecords, FieldValueStringWinsAndDuplicateKeysFail)
{
    // Writes a field record by hand in the layout before AC1021, with the format string in both
    // places but with different texts, and with one keyed value for each given key. The normal
    // writer writes the same text twice and could not show which one the reader keeps.
    auto fieldRecord = [](Records &r, Field &field, const std::vector<std::string> &keys) {
        r.writer->Fields(field, [&](RecordWriter &w, dwg::IDwgStreamWriter &s) {
            s.WriteVariableText("_text");
            s.WriteVariableText("code");
            s.WriteBitLong(0);
            s.WriteBitLong(0);
            s.WriteVariableText("first");
            for (int i = 0; i < 5; ++i) s.WriteBitLong(0);
            s.WriteVariableText("");
            CadValue value;
            w.Value(value);
            s.WriteVariableText("second");
            // The length of the second string, 6 characters, which has to match the text written
            // before it.
            s.WriteBitLong(6);
            s.WriteBitLong(static_cast<int32_t>(keys.size()));
            for (const auto &key : keys) {
                s.WriteVariableText(key);
                w.Value(value);
            }
        });
    };
    Records r(ACadVersion::AC1018);
    auto good = std::make_shared<Field>();
    auto bad = std::make_shared<Field>();
    auto dictionary = std::static_pointer_cast<CadDictionary>(r.doc->RootDictionary());
    // Adding the fields to the root dictionary gives them their handles, which the records are
    // written and looked up under.
    dictionary->Add("GOOD", good);
    dictionary->Add("BAD", bad);
    fieldRecord(r, *good, {"A", "B"});
    fieldRecord(r, *bad, {"A", "A"});
    std::shared_ptr<io::ICadObjectTemplate> tmpl;
    EXPECT_EQ(r.ReadError(good->Handle(), &tmpl), "");
    ASSERT_TRUE(tmpl);
    auto read = std::dynamic_pointer_cast<Field>(tmpl->GetCadObject());
    ASSERT_TRUE(read);
    // The string after the value replaces the one read before the flags.
    EXPECT_EQ(read->FormatString.value_or(""), "second");
    EXPECT_EQ(read->Values.Size(), 2u);
    // A repeated key makes the whole record fail instead of keeping the first or last value. The
    // message is compared word for word, so rewording it in the value map breaks this test.
    EXPECT_EQ(r.ReadError(bad->Handle()), "An item with the same key has already been added.");
}

TEST(DwgAnnotationRecords, BlockReferenceContextWithScaleZeroFailsItsRecord)
{
    Records r(ACadVersion::AC1018);
    auto context = std::make_shared<BlockReferenceObjectContextData>();
    auto dictionary = std::static_pointer_cast<CadDictionary>(r.doc->RootDictionary());
    dictionary->Add("CTX", context);
    // Each pass sets one axis to zero and the other two to 2. With zero = 1 the factors are 2, 0,
    // 2 and the error has to name YScale.
    for (int zero = 0; zero < 3; ++zero) {
        r.writer->Fields(*context, [&](RecordWriter &, dwg::IDwgStreamWriter &s) {
            s.WriteBitShort(3);
            s.WriteBit(true);
            s.WriteBit(false);
            // A null scale handle. The expected failure comes from the scale factors at the end of
            // the record, so everything before them has to be readable.
            s.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
            s.WriteBitDouble(0);
            s.Write3BitDouble({1, 2, 3});
            for (int i = 0; i < 3; ++i) s.WriteBitDouble(i == zero ? 0.0 : 2.0);
        });
        static const char *names[] = {"XScale", "YScale", "ZScale"};
        EXPECT_EQ(r.ReadError(context->Handle()), std::string(names[zero]) + " value must be none zero.");
        // Every pass writes the same context under the same handle, so the next one starts with an
        // empty stream and a new handle map. The stream is replaced first because the writer is
        // built on it; the document stays, and with it the context's handle.
        r.stream = std::make_shared<io::MemoryStream>();
        r.writer = std::make_unique<RecordWriter>(r.stream, *r.doc);
    }
}

// A drawing holding an MTEXT attribute context converts: the context is left out with a
// not-implemented notice, and so is its dictionary entry.
TEST(DwgAnnotationRecords, MTextAttributeContextIsLeftOutWithItsEntry)
{
    for (ACadVersion v : {ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(v));
        Drawing d = MakeDrawing();
        auto attribute = std::make_shared<MTextAttributeObjectContextData>();
        // The dictionary MakeDrawing created on the insert. It already holds the block reference
        // context as *A1, so the entry that goes and the one that stays are side by side.
        auto xdict = std::static_pointer_cast<CadDictionary>(d.insert->XDictionary());
        xdict->Add("*A3", attribute);
        Section section = WriteSection(*d.doc, v);
        // No handle in the map means no record was written. The neighbouring context has to be
        // there still, so one unsupported object does not take others with it.
        EXPECT_FALSE(section.map.count(attribute->Handle()));
        EXPECT_TRUE(section.map.count(d.insertContext->Handle()));
        // Searches for an element equal to the whole text, not for a part of it, so the notice has
        // to match exactly, including the type name.
        EXPECT_NE(std::find(section.notes.begin(), section.notes.end(),
                            "Object type not implemented Ostrel.Objects.MTextAttributeObjectContextData"),
                  section.notes.end());
        auto back = ReadSection(section, *d.doc, v);
        auto dictionary = Find<CadDictionary>(*back, xdict->Handle());
        ASSERT_TRUE(dictionary);
        // The dictionary itself survives with its other entry. Dropping *A3 along with its object
        // keeps the dictionary from naming a handle that has no record.
        EXPECT_TRUE(dictionary->ContainsKey("*A1"));
        EXPECT_FALSE(dictionary->ContainsKey("*A3"));
    }
}

} // namespace
