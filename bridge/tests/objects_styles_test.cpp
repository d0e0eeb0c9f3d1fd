// Materials, visual styles and multiline styles.
#include <gtest/gtest.h>

#include "document/material.h"
#include "document/mline_style.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "io/cad_exception.h"
#include "exception_support.h"

using namespace ostrel::document;
using ostrel::CadException;
using ostrel::ErrorKind;

namespace {

using test_support::kindOf;

} // namespace

TEST(ObjectsMaterial, DefaultsAndFactorRanges)
{
    Material m("Steel");
    EXPECT_EQ(m.ChannelFlags(), MaterialChannelFlags::UseDiffuse);
    EXPECT_EQ(m.Opacity(), 1.0);
    EXPECT_EQ(m.SpecularGlossFactor(), 0.5);
    for (MapSource s : {m.DiffuseMapSource(), m.SpecularMapSource(), m.ReflectionMapSource(),
                        m.OpacityMapSource(), m.BumpMapSource(), m.RefractionMapSource()})
        EXPECT_EQ(s, MapSource::UseImageFile);
    EXPECT_EQ(m.BumpProjectionMethod(), ProjectionMethod::Planar);
    EXPECT_EQ(m.RefractionTilingMethod(), TilingMethod::Tile);
    // One diagonal and one other entry are enough to tell an identity matrix from one filled with
    // a single value.
    EXPECT_EQ(m.OpacityMatrix().M00, 1.0);
    EXPECT_EQ(m.OpacityMatrix().M01, 0.0);
    EXPECT_EQ(m.AmbientColorMethod(), ColorMethod::Current);
    EXPECT_EQ(m.SpecularColorMethod(), ColorMethod::Current);
    EXPECT_FALSE(m.Description().has_value());
    EXPECT_EQ(m.GetDxfClass()->DxfName, "MATERIAL");

    // Pointers to the members let one loop put the three factors through the same checks, each
    // with its own message.
    struct Case {
        void (Material::*set)(double);
        double (Material::*get)() const;
        const char *message;
    };
    const Case cases[] = {
        {&Material::SetAmbientColorFactor, &Material::AmbientColorFactor,
         "AmbientColorFactor valid values are from 0 to 1."},
        {&Material::SetDiffuseColorFactor, &Material::DiffuseColorFactor,
         "DiffuseColorFactor valid values are from 0 to 1."},
        {&Material::SetSpecularColorFactor, &Material::SpecularColorFactor,
         "SpecularColorFactor valid values are from 0 to 1."},
    };
    // Both limits belong to the range. 1 is set last, so the final check of the loop, which
    // expects 1.0, shows that the refused 1.5 and -0.1 left the value alone.
    for (const Case &c : cases) {
        (m.*c.set)(0);
        (m.*c.set)(1);
        std::string message;
        EXPECT_EQ(kindOf([&] { (m.*c.set)(1.5); }, &message), ErrorKind::ArgumentOutOfRange);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(kindOf([&] { (m.*c.set)(-0.1); }), ErrorKind::ArgumentOutOfRange);
        EXPECT_EQ((m.*c.get)(), 1.0);
    }
    // The loop left the diffuse factor of m at 1.0, so a clone that shared its state would make it
    // 0.25 here.
    auto copy = CloneTyped(m);
    copy->SetDiffuseColorFactor(0.25);
    EXPECT_EQ(m.DiffuseColorFactor(), 1.0);
}

TEST(ObjectsVisualStyle, EverythingStartsAtZero)
{
    VisualStyle v(VisualStyle::DefaultName);
    EXPECT_EQ(v.Name(), "2dWireframe");
    EXPECT_EQ(v.GetFaceColorMode(), FaceColorMode::NoColor);
    EXPECT_EQ(v.GetColor().Word(), 0u);
    EXPECT_EQ(v.Brightness(), 0.0);
    EXPECT_FALSE(v.RasterFile().has_value());
    EXPECT_EQ(v.GetDxfClass()->DxfName, "VISUALSTYLE");
}

TEST(ObjectsMLineStyle, DefaultElementsAndOwnership)
{
    auto style = MLineStyle::Default();
    EXPECT_EQ(style->Name(), "Standard");
    // The angles are in radians, so this is 90 degrees.
    EXPECT_DOUBLE_EQ(style->StartAngle(), M_PI / 2);
    EXPECT_DOUBLE_EQ(style->EndAngle(), M_PI / 2);
    EXPECT_EQ(style->FillColor(), Color::ByLayer);
    // ASSERT stops the test here, since the next lines index both elements.
    ASSERT_EQ(style->Elements().size(), 2u);
    EXPECT_EQ(style->Elements()[0]->Offset(), 0.5);
    EXPECT_EQ(style->Elements()[1]->Offset(), -0.5);
    for (const auto &e : style->Elements()) {
        EXPECT_EQ(e->Owner(), style.get());
        EXPECT_EQ(e->GetColor(), Color::ByLayer);
        EXPECT_EQ(e->GetLineType()->Name(), "ByLayer");
        // The style is in no document yet, so its line types belong to none either.
        EXPECT_EQ(e->GetLineType()->Document(), nullptr);
    }
    MLineStyle other("Other");
    std::string message;
    // An element has one owner at a time. The refusal names the style that holds it, and it leaves
    // the other style without elements.
    EXPECT_EQ(kindOf([&] { other.AddElement(style->Elements()[0]); }, &message),
              ErrorKind::InvalidArgument);
    EXPECT_EQ(message, "Element already assigned to a MLineStyle: Standard");
    EXPECT_TRUE(other.Elements().empty());

    // A clone has copies of the elements and of their line types.
    auto copy = CloneTyped(*style);
    ASSERT_EQ(copy->Elements().size(), 2u);
    // These compare pointers: equal contents are expected, but not the same objects.
    EXPECT_NE(copy->Elements()[0], style->Elements()[0]);
    EXPECT_EQ(copy->Elements()[0]->Owner(), copy.get());
    EXPECT_NE(copy->Elements()[0]->GetLineType(), style->Elements()[0]->GetLineType());
    copy->Elements()[1]->SetOffset(3);
    EXPECT_EQ(style->Elements()[1]->Offset(), -0.5);
}

TEST(ObjectsMLineStyle, ElementsUseTheDocumentsLineTypes)
{
    auto doc = doc_test::NewDocument();
    // The table must exist before the style is added, because the style's line types are matched
    // against it on entry.
    auto lineTypes = LineTypesTable::Create(*doc);
    auto style = MLineStyle::Default();
    doc->AddCadObject(style);
    // The table had no "ByLayer": the first element's line type became the table's record.
    auto byLayer = (*lineTypes)["ByLayer"];
    // Both elements end up with the same record, so the second one's line type was replaced by it.
    for (const auto &e : style->Elements()) EXPECT_EQ(e->GetLineType(), byLayer);
    EXPECT_EQ(byLayer->Document(), doc.get());

    // A new line type of a known name is replaced by the record; a new name is added.
    auto dashed = std::make_shared<LineType>("Dashed");
    style->Elements()[0]->SetLineType(dashed);
    // The name was new to the table, so the very object that was set is now the record.
    EXPECT_EQ((*lineTypes)["Dashed"], dashed);
    auto another = std::make_shared<MLineStyle::Element>();
    // The name differs from the record only in case, so this checks that the lookup ignores case.
    // The line type is set while the element has no style; AddElement is what brings it to the
    // record.
    another->SetLineType(std::make_shared<LineType>("dashed"));
    style->AddElement(another);
    EXPECT_EQ(another->GetLineType(), dashed);

    // Removal gives the elements line types of their own outside the document, so the style no
    // longer refers to the table's records.
    doc->RemoveCadObject(*style);
    for (const auto &e : style->Elements()) {
        EXPECT_EQ(e->GetLineType()->Document(), nullptr);
        EXPECT_NE(e->GetLineType(), byLayer);
        EXPECT_NE(e->GetLineType(), dashed);
    }
    // This element was given "dashed", but the name now has the capital of the record, which shows
    // that its line type was taken from the record.
    EXPECT_EQ(style->Elements()[2]->GetLineType()->Name(), "Dashed");
}
