// PDF underlays: defaults, checks, class record, clones and the placement under transforms.
#include "entities/underlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "exception_support.h"
#include "math/matrix.h"

using namespace ostrel;
using namespace ostrel::entities;
using math::Matrix3;
using math::Matrix4;
using math::Transform;
using math::XY;
using math::XYZ;

namespace {

constexpr double kPi = std::numbers::pi;

// Each call makes a new definition, so underlays in different tests or cases do not share one.
std::shared_ptr<document::PdfUnderlayDefinition> definitionNamed(const std::string &name)
{
    auto d = std::make_shared<document::PdfUnderlayDefinition>();
    d->SetName(name);
    return d;
}

// The world point of a point of the underlay's own frame (page units).
XYZ place(const PdfUnderlay &u, const XYZ &local)
{
    const double c = std::cos(u.Rotation()), s = std::sin(u.Rotation());
    // The scales act on the page's own axes, so they must come before the rotation; with unequal
    // scales the reverse order would skew the page.
    const double x = local.X * u.XScale(), y = local.Y * u.YScale();
    // With scales 2 and 3 and a rotation of 30 degrees, local (1,0,0) becomes about (1.732, 1, 0).
    // An insert point of (10,20,0) and a +Z normal then put it at (11.732, 21, 0).
    const XYZ inPlane(c * x - s * y, s * x + c * y, 0);
    // Normalised so that the length of the normal cannot stretch the offset along it; only ZScale
    // does that.
    const XYZ n = math::VectorExtensions::Normalize(u.Normal());
    return u.InsertPoint() + Matrix3::ArbitraryAxis(u.Normal()).Transpose() * inPlane +
           n * (local.Z * u.ZScale());
}

// Sines and cosines leave rounding errors, so each coordinate gets a small tolerance instead of an
// exact comparison.
void expectNear(const XYZ &a, const XYZ &b)
{
    EXPECT_NEAR(a.X, b.X, 1e-9);
    EXPECT_NEAR(a.Y, b.Y, 1e-9);
    EXPECT_NEAR(a.Z, b.Z, 1e-9);
}

} // namespace

TEST(UnderlayPdf, DefaultsChecksAndClassRecord)
{
    PdfUnderlay u(definitionNamed("sheet"));
    EXPECT_EQ(u.Definition()->Name(), "sheet");
    EXPECT_EQ(u.Contrast(), 100);
    EXPECT_EQ(u.Fade(), 0);
    EXPECT_EQ(static_cast<int>(u.Flags()), 11);
    EXPECT_EQ(u.XScale(), 1.0);
    EXPECT_EQ(u.Normal(), XYZ(0, 0, 1));
    EXPECT_EQ(u.SubclassMarker(), "AcDbUnderlayReference");
    EXPECT_EQ(u.ObjectName(), "PDFUNDERLAY");
    u.SetInsertPoint(XYZ(50, 60, 70));
    // Even with an insert point set, the box is Null and not a point, so an underlay adds no
    // extent of its own.
    EXPECT_EQ(u.GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);

    auto cls = u.GetDxfClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->CppClassName, "AcDbPdfReference");
    EXPECT_EQ(static_cast<int>(cls->DwgVersion), 26);
    EXPECT_EQ(static_cast<int>(cls->GetProxyFlags()), 4095);

    EXPECT_EQ(test_support::kindOf([&] { u.SetDefinition(nullptr); }), ErrorKind::NullArgument);
    EXPECT_EQ(u.Definition()->Name(), "sheet");

    // Holding the setter as a member pointer lets one loop check all three scales; the name serves
    // both as the start of the message and as the expected parameter name.
    struct Case {
        const char *name;
        void (PdfUnderlay::*set)(double);
    };
    for (const Case &c : {Case{"XScale", &PdfUnderlay::SetXScale},
                          Case{"YScale", &PdfUnderlay::SetYScale},
                          Case{"ZScale", &PdfUnderlay::SetZScale}}) {
        const CadException e = test_support::raised([&] { (u.*c.set)(0); });
        EXPECT_EQ(e.Kind(), ErrorKind::ArgumentOutOfRange);
        EXPECT_EQ(e.Message(), std::string(c.name) + " value must be none zero.");
        EXPECT_EQ(e.ParamName(), c.name);
    }
    EXPECT_EQ(u.XScale(), 1.0);
    // Only zero is refused. Negative scales are valid.
    u.SetYScale(-2);
    EXPECT_EQ(u.YScale(), -2);

    // 101 is the first value past the upper limit, and the refusal leaves the contrast at 100.
    EXPECT_EQ(test_support::messageOf([&] { u.SetContrast(101); }),
              "Invalid Contrast value: 101, must be in range 0-100");
    EXPECT_EQ(u.Contrast(), 100);
    // The limit itself is allowed. Setting 100 first also gives the refused 200 a non-default
    // value to preserve.
    u.SetFade(100);
    EXPECT_EQ(test_support::kindOf([&] { u.SetFade(200); }), ErrorKind::InvalidArgument);
    EXPECT_EQ(u.Fade(), 100);
}

TEST(UnderlayPdf, CloneOwnsDefinitionAndClip)
{
    auto definition = definitionNamed("sheet");
    definition->SetPage("2");
    PdfUnderlay source(definition);
    // The accessor returns a reference to the stored list, so assigning to it changes the underlay
    // directly.
    source.ClipBoundaryVertices() = {XY(0, 0), XY(1, 1)};
    auto copy = std::dynamic_pointer_cast<PdfUnderlay>(source.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Definition(), definition);
    EXPECT_EQ(copy->Definition()->Page(), "2");

    // Each edit touches one thing a shallow copy might share or mix up: the definition, the clip
    // list and a plain value. The source is read afterwards.
    copy->Definition()->SetPage("7");
    copy->ClipBoundaryVertices().push_back(XY(2, 2));
    copy->SetXScale(4);
    EXPECT_EQ(definition->Page(), "2");
    EXPECT_EQ(source.ClipBoundaryVertices().size(), 2u);
    EXPECT_EQ(source.XScale(), 1);

    // An underlay built without a definition must still clone, passing the null on.
    PdfUnderlay bare;
    EXPECT_EQ(std::dynamic_pointer_cast<PdfUnderlay>(bare.Clone())->Definition(), nullptr);
}

// Every point of the page lands where the transform takes it, reflections included.
TEST(UnderlayPdf, TransformKeepsThePageOnItsImage)
{
    // A rotation times a single-axis mirror has determinant -1 in either order, so this case is a
    // reflection that no pure rotation could stand in for.
    const Matrix4 turnAndMirror =
        Matrix4::CreateFromAxisAngle(XYZ(0, 0, 1), kPi / 2) * Matrix4::CreateScale(XYZ(-1, 1, 1));
    struct Case {
        const char *name;
        Transform transform;
    };
    // Each scaling here has factors of equal size, apart from sign. Unequal ones would skew a page
    // turned by 30 degrees, and one rotation with per-axis scales cannot describe a skewed page.
    const Case cases[] = {
        {"translation", Transform::CreateTranslation(XYZ(3, -4, 5))},
        {"turn about Z", Transform::CreateRotation(XYZ(0, 0, 1), kPi / 2)},
        {"turn about X", Transform::CreateRotation(XYZ(1, 0, 0), kPi / 2)},
        {"uniform scale", Transform::CreateScaling(XYZ(2, 2, 2), XYZ(1, 1, 0))},
        {"mirror X", Transform::CreateScaling(XYZ(-1, 1, 1))},
        {"mirror Y", Transform::CreateScaling(XYZ(1, -1, 1))},
        {"mirror Z", Transform::CreateScaling(XYZ(1, 1, -1))},
        {"mirror and turn", Transform(turnAndMirror)},
    };
    // The origin and one step along each axis fix an affine map completely, so agreement on these
    // points means agreement for the whole page. (2,3,0) adds a mixed point, and (0,0,1) catches a
    // normal that ends up on the wrong side.
    const XYZ probes[] = {XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(0, 1, 0), XYZ(2, 3, 0), XYZ(0, 0, 1)};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PdfUnderlay u(definitionNamed("p"));
        u.SetInsertPoint(XYZ(10, 20, 0));
        // A slanted page with unequal scales makes swapped axes or a wrong sign visible; with a
        // rotation of zero and equal scales some of those errors would cancel out.
        u.SetRotation(kPi / 6);
        u.SetXScale(2);
        u.SetYScale(3);
        std::vector<XYZ> expected;
        // Has to run before u.ApplyTransform, because place reads the current state of the
        // underlay. For the translation case, (1,0,0) sits at about (11.732, 21, 0) and is
        // expected at (14.732, 17, 5).
        for (const XYZ &p : probes) expected.push_back(c.transform.ApplyTransform(place(u, p)));
        u.ApplyTransform(c.transform);
        for (size_t i = 0; i < std::size(probes); ++i) expectNear(place(u, probes[i]), expected[i]);
    }
}

TEST(UnderlayPdf, QuarterTurnAndScaleValues)
{
    PdfUnderlay u(definitionNamed("p"));
    u.SetInsertPoint(XYZ(1, 0, 0));
    // The insert point moves from (1,0,0) to (0,1,0) and the same 90 degrees are added to a
    // rotation that started at zero.
    u.ApplyTransform(Transform::CreateRotation(XYZ(0, 0, 1), kPi / 2));
    EXPECT_EQ(u.InsertPoint(), XYZ(0, 1, 0));
    EXPECT_NEAR(u.Rotation(), kPi / 2, 1e-12);
    EXPECT_EQ(u.Normal(), XYZ(0, 0, 1));
    u.ApplyTransform(Transform::CreateScaling(XYZ(2, 3, 4)));
    EXPECT_DOUBLE_EQ(u.XScale(), 2);
    EXPECT_DOUBLE_EQ(u.YScale(), 3);
    EXPECT_DOUBLE_EQ(u.ZScale(), 4);
}
