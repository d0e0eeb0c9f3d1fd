// Extended data: records, control-string framing, records from value kinds and the dictionary
// keyed by application ids that become the document's own.
#include <gtest/gtest.h>

#include "document/extended_data.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "io/cad_exception.h"

using namespace ostrel::document;
using ostrel::CadException;
using ostrel::ErrorKind;

namespace {

// Turns the records into a short string for comparison: control strings give their brace, and any
// other record gives 'x'. An opening brace, a text and a closing brace become "{x}".
std::string framing(const ExtendedData &data)
{
    std::string out;
    for (const auto &r : data.Records) {
        auto *c = dynamic_cast<const ExtendedDataControlString *>(r.get());
        out += c ? c->Value() : 'x';
    }
    return out;
}

} // namespace

// AddControlStrings looks at the two ends of the list: it puts "{" in front unless the first
// record opens, and "}" at the back unless the last one closes. It does not balance braces in
// between, so "}x" becomes "{}x}" and "{x{" becomes "{x{}".
TEST(TablesExtendedData, ControlStringsFrameTheRecords)
{
    struct Case {
        const char *name;
        std::vector<std::shared_ptr<ExtendedDataRecord>> records;
        std::string expected;
    };
    // The helpers make new records on each call, so no two cases share one.
    auto open = [] { return ExtendedDataControlString::Open(); };
    auto close = [] { return ExtendedDataControlString::Close(); };
    auto text = [] { return std::make_shared<ExtendedDataString>("t"); };
    const Case cases[] = {
        {"empty", {}, "{}"},
        {"framed", {open(), text(), close()}, "{x}"},
        {"ends open", {open(), text(), open()}, "{x{}"},
        {"starts closing", {close(), text()}, "{}x}"},
        {"bare", {text()}, "{x}"},
    };
    for (const auto &c : cases) {
        ExtendedData data(c.records);
        data.AddControlStrings();
        EXPECT_EQ(framing(data), c.expected) << c.name;
    }
    // Open() must hand out a new object per call, because a control string can be changed:
    // SetIsClosing on a shared one would flip the brace in other lists.
    EXPECT_NE(ExtendedDataControlString::Open(), ExtendedDataControlString::Open());
    // The argument false makes an opening brace. Changing the flag afterwards must also change the
    // raw value, which is what the record holds as its text.
    ExtendedDataControlString cs(false);
    cs.SetIsClosing(true);
    EXPECT_EQ(cs.RawValue().Get<std::string>(), "}");
    EXPECT_EQ(cs.Code(), DxfCode::ExtendedDataControlString);
}

// Create picks the record class from the value kind, and several kinds share a class: Bool is
// stored as a 16-bit integer and Int64 as a 32-bit one. The fatal casts on these two come before
// the static_cast that relies on them.
TEST(TablesExtendedData, RecordsFromValueKinds)
{
    using K = GroupCodeValueType;
    auto i16 = ExtendedDataRecord::Create(K::Bool, DxfValue(true));
    ASSERT_TRUE(dynamic_cast<ExtendedDataInteger16 *>(i16.get()));
    EXPECT_EQ(static_cast<ExtendedDataInteger16 &>(*i16).Value(), 1);
    auto i32 = ExtendedDataRecord::Create(K::Int64, DxfValue(int64_t(5)));
    ASSERT_TRUE(dynamic_cast<ExtendedDataInteger32 *>(i32.get()));
    EXPECT_EQ(static_cast<ExtendedDataInteger32 &>(*i32).Value(), 5);
    auto text = ExtendedDataRecord::Create(K::String, DxfValue("abc"));
    EXPECT_EQ(text->Code(), DxfCode::ExtendedDataAsciiString);
    EXPECT_EQ(text->ToString(), "ExtendedDataAsciiString:abc");
    auto point = ExtendedDataRecord::Create(K::Point3D, DxfValue(ostrel::math::XYZ{1, 2, 3}));
    EXPECT_EQ(point->Code(), DxfCode::ExtendedDataXCoordinate);
    auto real = ExtendedDataRecord::Create(K::Double, DxfValue(2.5));
    EXPECT_EQ(static_cast<ExtendedDataReal &>(*real).Value(), 2.5);
    auto handle = ExtendedDataRecord::Create(K::Handle, DxfValue(uint64_t(0x2A)));
    EXPECT_EQ(static_cast<ExtendedDataHandle &>(*handle).Value(), 0x2Au);
    auto chunk = ExtendedDataRecord::Create(K::Chunk, DxfValue());
    EXPECT_TRUE(static_cast<ExtendedDataBinaryChunk &>(*chunk).Value().empty());

    // 1 << 40 is 1099511627776, well above the 32-bit limit of 2147483647. Create has to throw
    // here and not cut the number down.
    EXPECT_THROW(ExtendedDataRecord::Create(K::Int32, DxfValue(int64_t(1) << 40)), CadException);
    // A kind and a value that don't belong together, a point and a plain number, are refused when
    // the record is created.
    EXPECT_THROW(ExtendedDataRecord::Create(K::Point3D, DxfValue(1.0)), CadException);
    try {
        ExtendedDataRecord::Create(K::None, DxfValue(1.0));
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::NotSupported);
    }
    // A typed record reads its own type only: a raw value of another type is an invalid cast.
    struct Retyped : ExtendedDataReal {
        using ExtendedDataReal::ExtendedDataReal;
        // Gives the test a way to put a value of a foreign type into a real record after
        // construction, which the typed constructor does not allow.
        void Hold(DxfValue v) { setRawValue(std::move(v)); }
    } r(1.5);
    EXPECT_EQ(r.Value(), 1.5);
    r.Hold(DxfValue(std::string("x")));
    try {
        r.Value();
        FAIL() << "a text read as a real";
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidCast);
    }
}

// The lookups treat names differently: ContainsKeyName compares case, so "MYAPP" is not found,
// while TryGet and Get ignore it. ContainsKey takes the application id object itself.
TEST(TablesExtendedData, DictionaryByIdAndByName)
{
    doc_test::TestObject owner;
    ExtendedDataDictionary &xd = owner.ExtendedData();
    auto app = std::make_shared<AppId>("MyApp");
    // Add returns a reference to the stored data, so the record pushed here lands in the
    // dictionary.
    xd.Add(app).Records.push_back(std::make_shared<ExtendedDataInteger16>(int16_t(7)));
    EXPECT_TRUE(xd.ContainsKey(*app));
    EXPECT_TRUE(xd.ContainsKeyName("MyApp"));
    EXPECT_FALSE(xd.ContainsKeyName("MYAPP"));
    ExtendedData *found = nullptr;
    EXPECT_TRUE(xd.TryGet("MYAPP", found));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Records.size(), 1u);
    EXPECT_EQ(&xd.Get("myapp"), found);
    EXPECT_THROW(xd.Get("other"), CadException);
    EXPECT_THROW(xd.Add(app), CadException);
    // TryAdd keeps an entry that is already there and returns it. The empty data passed in is not
    // used, and the record with 7 survives.
    EXPECT_EQ(&xd.TryAdd("MYAPP", ExtendedData()), found);
    // Adding by name does not stop at a key that differs in case, so "myapp" now stands beside
    // "MyApp". GetExtendedDataByName can't give both a place and reports a duplicate key.
    xd.Add("myapp");
    EXPECT_EQ(xd.Count(), 2u);
    try {
        xd.GetExtendedDataByName();
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::DuplicateKey);
    }
    xd.Clear();
    EXPECT_TRUE(xd.Empty());
}

// While an object is in a document, the keys of its extended data must be the application ids of
// that document's table. The test follows them as the layer joins the document, gains a key there
// and leaves.
TEST(TablesExtendedData, KeysBecomeTheDocumentsApplicationIds)
{
    auto doc = doc_test::NewDocument();
    auto appIds = AppIdsTable::Create(*doc);
    auto acad = AppId::Default();
    // ACAD has to be in the table before the layer is added, since that is the entry the layer's
    // own "acad" key is to be matched with.
    appIds->Add(acad);
    auto layers = LayersTable::Create(*doc);

    auto layer = std::make_shared<Layer>("Walls");
    auto own = std::make_shared<AppId>("acad");
    layer->ExtendedData().Add(own).Records.push_back(std::make_shared<ExtendedDataString>("x"));
    auto fresh = std::make_shared<AppId>("Fresh");
    layer->ExtendedData().Add(fresh);
    EXPECT_TRUE(layer->ExtendedData().ContainsKey(*own));

    layers->Add(layer);
    // ContainsKey goes by the id object, not its name: the layer's "acad" has been replaced by the
    // table's entry. The check on Records below shows that the data moved to the new key.
    EXPECT_FALSE(layer->ExtendedData().ContainsKey(*own));
    EXPECT_TRUE(layer->ExtendedData().ContainsKey(*acad));
    EXPECT_EQ(layer->ExtendedData().Get(*acad).Records.size(), 1u);
    // The table had no "Fresh", so the layer's own id object was added to it and no copy was made.
    EXPECT_EQ((*appIds)["fresh"], fresh);
    EXPECT_EQ(fresh->Document(), doc.get());

    // Inside the document a new id is looked up in the table.
    layer->ExtendedData().Add("ACAD_X");
    EXPECT_TRUE(appIds->Contains("acad_x"));

    // Leaving the document replaces every id by a detached clone.
    layers->Remove("Walls");
    EXPECT_FALSE(layer->ExtendedData().ContainsKey(*acad));
    ExtendedData *data = nullptr;
    EXPECT_TRUE(layer->ExtendedData().TryGet("ACAD", data));
    // The keys are still found by name after removal, but they belong to no document, so later
    // changes to the table's ids do not reach this layer.
    EXPECT_EQ(layer->ExtendedData().Entries()[0].first->Document(), nullptr);

    // Handle records resolve through the document.
    auto other = std::make_shared<Layer>("Other");
    layers->Add(other);
    ExtendedDataLayer ref(other->Handle());
    EXPECT_EQ(ref.ResolveReference(*doc), other);
    ExtendedDataLayer missing(9999);
    // An unknown handle gives null, and so does the handle of an object of another class, such as
    // the application id table below. Callers must test the result.
    EXPECT_EQ(missing.ResolveReference(*doc), nullptr);
    ExtendedDataLayer wrongClass(appIds->Handle());
    EXPECT_EQ(wrongClass.ResolveReference(*doc), nullptr);
}
