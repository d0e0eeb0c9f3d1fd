// Plot settings and layouts: defaults, refused values, the two-way link with the block
// record, the paper viewport and the layout's life in a document.
#include <gtest/gtest.h>

#include <memory>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/layout.h"
#include "document/tables.h"
#include "entities/viewport.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::document;
using math::XYZ;

TEST(PlotSettings, DefaultsAndPrintScale)
{
    PlotSettings s;
    EXPECT_EQ(s.PageName(), "none_device");
    EXPECT_EQ(s.PaperSize(), "ISO_A4_(210.00_x_297.00_MM)");
    EXPECT_EQ(s.PaperWidth(), 297.0);
    EXPECT_EQ(s.PaperHeight(), 210.0);
    EXPECT_EQ(s.PaperUnits(), PlotPaperUnits::Millimeters);
    EXPECT_EQ(s.GetPlotType(), PlotType::DrawingExtents);
    EXPECT_EQ(static_cast<int>(s.Flags()), 688);
    EXPECT_EQ(s.ShadePlotDPI(), 300);
    EXPECT_FALSE(s.SystemPrinterName());
    EXPECT_EQ(s.PrintScale(), 1.0);
    s.SetNumeratorScale(1);
    s.SetDenominatorScale(50);
    EXPECT_DOUBLE_EQ(s.PrintScale(), 0.02);
}

TEST(PlotSettings, OutOfRangeValuesAreRefusedAndKept)
{
    struct Case {
        const char *name;
        std::function<void(PlotSettings &)> set;
        const char *parameter;
        const char *message;
    };
    const Case cases[] = {
        {"numerator 0", [](PlotSettings &s) { s.SetNumeratorScale(0); }, "NumeratorScale",
         "Value must be greater than zero"},
        {"denominator -1", [](PlotSettings &s) { s.SetDenominatorScale(-1); },
         "DenominatorScale", "Value must be greater than zero"},
        {"dpi 99", [](PlotSettings &s) { s.SetShadePlotDPI(99); }, "value",
         "The valid shade plot DPI values range from 100 to 23767."},
    };
    for (const Case &c : cases) {
        PlotSettings s;
        s.SetNumeratorScale(2);
        s.SetDenominatorScale(4);
        auto e = test_support::raised([&] { c.set(s); });
        EXPECT_EQ(e.Kind(), ErrorKind::ArgumentOutOfRange) << c.name;
        EXPECT_EQ(e.ParamName(), c.parameter) << c.name;
        EXPECT_STREQ(e.what(), c.message) << c.name;
        EXPECT_EQ(s.NumeratorScale(), 2) << c.name;
        EXPECT_EQ(s.DenominatorScale(), 4) << c.name;
        EXPECT_EQ(s.ShadePlotDPI(), 300) << c.name;
    }
    PlotSettings s;
    s.SetShadePlotDPI(100);
    EXPECT_EQ(s.ShadePlotDPI(), 100);
    s.SetShadePlotDPI(30000);
    EXPECT_EQ(s.ShadePlotDPI(), 30000);
}

TEST(Layout, NamedLayoutMakesItsRecordAndPaperViewport)
{
    auto layout = std::make_shared<Layout>("Layout2", "*Paper_Space0");
    auto record = layout->AssociatedBlock();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Name(), "*Paper_Space0");
    EXPECT_EQ(record->GetLayout(), layout);
    ASSERT_EQ(layout->Viewports().size(), 1u);
    auto vp = layout->PaperViewport();
    EXPECT_EQ(vp->Width(), 297.0);
    EXPECT_EQ(vp->Height(), 210.0);
    EXPECT_EQ(vp->Center(), (XYZ{148.5, 105, 0}));
    EXPECT_EQ(layout->ToString(), "LAYOUT:Layout2");

    // A second update resizes the sheet instead of adding one.
    layout->SetPaperWidth(420);
    layout->SetPaperHeight(297);
    layout->UpdatePaperViewport();
    ASSERT_EQ(layout->Viewports().size(), 1u);
    EXPECT_EQ(vp->Width(), 420.0);
    EXPECT_EQ(vp->Center(), (XYZ{210, 148.5, 0}));

    for (const char *name : {"model", "MODEL", "Model"}) {
        auto model = std::make_shared<Layout>(name);
        EXPECT_FALSE(model->IsPaperSpace()) << name;
        EXPECT_TRUE(model->Viewports().empty()) << name;
        EXPECT_FALSE(model->PaperViewport()) << name;
    }
    EXPECT_EQ(std::make_shared<Layout>("Model")->ToString(), "LAYOUT:Model");

    Layout bare;
    EXPECT_FALSE(bare.AssociatedBlock());
    EXPECT_TRUE(bare.Viewports().empty());
    bare.AddViewport(std::make_shared<entities::Viewport>()); // no record: nothing happens
    auto e = test_support::raised([&] { bare.SetAssociatedBlock(nullptr); });
    EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
    EXPECT_EQ(e.ParamName(), "value");
}

TEST(Layout, CloneHoldsAClonedRecordWithoutLink)
{
    auto source = std::make_shared<Layout>("Sheet", "*Paper_Space3");
    auto clone = CloneTyped(*source);
    ASSERT_TRUE(clone->AssociatedBlock());
    EXPECT_NE(clone->AssociatedBlock(), source->AssociatedBlock());
    EXPECT_FALSE(clone->AssociatedBlock()->GetLayout());
    EXPECT_EQ(clone->AssociatedBlock()->Name(), "*Paper_Space3");
    EXPECT_EQ(clone->Name(), "Sheet");

    clone->SetPaperWidth(100);
    clone->SetTabOrder(7);
    clone->AssociatedBlock()->Entities().Add(std::make_shared<entities::Viewport>());
    EXPECT_EQ(source->PaperWidth(), 297.0);
    EXPECT_EQ(source->TabOrder(), 0);
    EXPECT_EQ(source->AssociatedBlock()->Entities().Count(), 1u);
    EXPECT_EQ(source->AssociatedBlock()->GetLayout(), source);
}

TEST(Layout, LifeInADocument)
{
    CadDocument doc;
    auto layout = std::make_shared<Layout>("Layout2", "*Paper_Space0");
    auto record = layout->AssociatedBlock();
    doc.Layouts()->Add(layout);
    EXPECT_EQ(layout->Document(), &doc);
    EXPECT_EQ(record->Document(), &doc);
    EXPECT_EQ(doc.BlockRecords()->operator[]("*Paper_Space0"), record);
    EXPECT_EQ(record->GetLayout(), layout);

    // A record of a taken name cannot come in with its layout.
    auto clash = std::make_shared<Layout>("Layout3", "*Paper_Space0");
    size_t objects = doc.ObjectCount();
    auto e = test_support::raised([&] { doc.Layouts()->Add(clash); });
    EXPECT_EQ(e.Kind(), ErrorKind::DuplicateKey);
    EXPECT_FALSE(doc.Layouts()->GetEntry("Layout3"));
    EXPECT_EQ(clash->Document(), nullptr);
    EXPECT_EQ(clash->Handle(), 0u);
    EXPECT_EQ(clash->AssociatedBlock()->GetLayout(), clash);
    EXPECT_EQ(doc.ObjectCount(), objects);

    // Removing the record takes the layout out of the layouts.
    doc.BlockRecords()->Remove("*Paper_Space0");
    EXPECT_FALSE(doc.Layouts()->GetEntry("Layout2"));
    EXPECT_EQ(layout->Document(), nullptr);
    EXPECT_EQ(record->Document(), nullptr);
    // The layout now holds a detached copy; the removed record no longer names it.
    EXPECT_NE(layout->AssociatedBlock(), record);
    EXPECT_FALSE(record->GetLayout());

    // A layout removed from the layouts leaves its record in the table.
    auto sheet = std::make_shared<Layout>("Sheet", "*Paper_Space7");
    auto sheetRecord = sheet->AssociatedBlock();
    doc.Layouts()->Add(sheet);
    doc.Layouts()->Remove("Sheet");
    EXPECT_EQ(sheetRecord->Document(), &doc);
    EXPECT_FALSE(sheetRecord->GetLayout());
    EXPECT_EQ(sheet->AssociatedBlock()->Document(), nullptr);
}

TEST(Layout, ModelAndLastPaperLayoutStay)
{
    CadDocument doc;
    const auto layouts = doc.Layouts();
    auto refused = [&](const char *name) {
        return test_support::raised([&] { layouts->Remove(name); }).Message();
    };
    EXPECT_EQ(refused("model"), "The Layout Model cannot be removed.");
    EXPECT_EQ(refused("Layout1"), "The Layout Layout1 cannot be removed.");
    layouts->Add(std::make_shared<Layout>("Sheet", "*Paper_Space7"));
    EXPECT_TRUE(layouts->Remove("Layout1"));
    EXPECT_EQ(refused("Sheet"), "The Layout Sheet cannot be removed.");
    EXPECT_FALSE(layouts->Remove("Nothing"));
    EXPECT_TRUE(layouts->GetEntry("Model") && layouts->GetEntry("Sheet"));
}

TEST(PlotSettings, CloneIsIndependent)
{
    PlotSettings source("A3 setup");
    source.SetPaperSize("ISO_A3_(297.00_x_420.00_MM)");
    source.SetUnprintableMargin({1, 2, 3, 4});
    auto clone = CloneTyped(source);
    EXPECT_EQ(clone->Name(), "A3 setup");
    EXPECT_EQ(clone->UnprintableMargin(), (PaperMargin{1, 2, 3, 4}));
    clone->SetPaperSize("other");
    clone->SetUnprintableMargin({});
    clone->SetName("B");
    EXPECT_EQ(source.PaperSize(), "ISO_A3_(297.00_x_420.00_MM)");
    EXPECT_EQ(source.UnprintableMargin(), (PaperMargin{1, 2, 3, 4}));
    EXPECT_EQ(source.Name(), "A3 setup");
}
