// Dictionaries, extended records and the small objects of the OBJECTS world.
#include <gtest/gtest.h>

#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document_fixtures.h"
#include "io/cad_exception.h"
#include "exception_support.h"

using namespace ostrel::document;
using ostrel::CadException;
using ostrel::ErrorKind;

namespace {

using test_support::kindOf;

// Takes any name, even an empty one, since it is the dictionary's Add that refuses a nameless
// entry.
std::shared_ptr<XRecord> record(const std::string &name)
{
    return std::make_shared<XRecord>(name);
}

} // namespace

// Pins the default entries by name, count and position. Position matters elsewhere:
// RegisteredDictionaryRegistersItsEntries expects ACAD_GROUP, the second name here, at index 1 of
// the entry handles.
TEST(Dictionary, RootHoldsTheDefaultDictionariesInOrder)
{
    auto root = CadDictionary::CreateRoot();
    EXPECT_EQ(root->Name(), "ROOT");
    const std::vector<std::string> expected = {
        "ACAD_COLOR",       "ACAD_GROUP",        "ACAD_LAYOUT",          "ACAD_MATERIAL",
        "ACAD_SORTENTS",    "ACAD_MLEADERSTYLE", "ACAD_MLINESTYLE",      "ACAD_TABLESTYLE",
        "ACAD_PLOTSETTINGS", "AcDbVariableDictionary", "ACAD_SCALELIST", "ACAD_VISUALSTYLE",
        "ACAD_IMAGE_DICT",  "ACAD_FIELDLIST"};
    EXPECT_EQ(root->EntryNames(), expected);
    for (const auto &e : root->Entries()) {
        EXPECT_EQ(e->Owner(), root.get());
        EXPECT_NE(std::dynamic_pointer_cast<CadDictionary>(e), nullptr);
    }
    // Lookup ignores case while the entry keeps its own spelling, so "acad_layout" finds the one
    // named "ACAD_LAYOUT".
    auto layouts = (*root)["acad_layout"];
    EXPECT_EQ(layouts->Name(), "ACAD_LAYOUT");

    // Defaults already present are kept.
    auto groups = root->GetEntry<CadDictionary>("ACAD_GROUP");
    root->CreateDefaultEntries();
    // Compares pointers rather than names, so a fresh group dictionary put in place of the old one
    // would fail even under the same name.
    EXPECT_EQ(root->GetEntry<CadDictionary>("ACAD_GROUP"), groups);
    EXPECT_EQ(root->Count(), 14u);

    // A clone holds clones, found the same way.
    auto copy = CloneTyped(*root);
    EXPECT_EQ(copy->EntryNames(), expected);
    auto copied = (*copy)["acad_layout"];
    EXPECT_NE(copied, layouts);
    // Cloning must point each copied entry at the new dictionary and leave the source's entries
    // with their owner; the removal below then shows that the two key sets are separate.
    EXPECT_EQ(copied->Owner(), copy.get());
    EXPECT_EQ(layouts->Owner(), root.get());
    copy->Remove("ACAD_GROUP");
    EXPECT_TRUE(root->ContainsKey("ACAD_GROUP"));
}

TEST(Dictionary, AddRemoveAndNames)
{
    CadDictionary d("D");
    std::string message;
    // kindOf runs the lambda and gives the kind of the exception it raised; the optional second
    // argument receives the message text.
    EXPECT_EQ(kindOf([&] { d.Add(record("")); }, &message), ErrorKind::NullArgument);
    EXPECT_EQ(message, "NonGraphicalObject [Ostrel.Objects.CadDictionary] must have a name");
    auto a = record("A");
    d.Add(a);
    // Keys that differ in case only are duplicates. Add raises an error on such a clash, whereas
    // TryAdd reports it by returning false.
    EXPECT_EQ(kindOf([&] { d.Add(record("a")); }), ErrorKind::DuplicateKey);
    EXPECT_FALSE(d.TryAdd(record("A")));
    EXPECT_EQ(d["a"], a);
    // Unlike std::map, the index operator inserts nothing for a missing key but raises
    // KeyNotFound.
    EXPECT_EQ(kindOf([&] { d["zz"]; }), ErrorKind::KeyNotFound);
    // The key exists but its entry is an XRecord, so the typed lookup gives null instead of an
    // error.
    EXPECT_EQ(d.GetEntry<CadDictionary>("A"), nullptr);
    std::shared_ptr<XRecord> typed;
    EXPECT_TRUE(d.TryGetEntry("A", typed));
    EXPECT_EQ(typed, a);

    // A freed place is taken by the next entry.
    d.Add(record("B"));
    d.Add(record("C"));
    std::shared_ptr<NonGraphicalObject> removed;
    // With A, B, C stored, removing B frees the middle place and E fills it, which gives A, E, C.
    // Callers can't take insertion order for entry order once something has been removed.
    EXPECT_TRUE(d.Remove("b", removed));
    EXPECT_EQ(removed->Owner(), nullptr);
    EXPECT_FALSE(d.Remove("b"));
    d.Add(record("E"));
    EXPECT_EQ(d.EntryNames(), (std::vector<std::string>{"A", "E", "C"}));

    // Renames re-key; a taken name fails and keeps the old key and name.
    a->SetName("Z");
    EXPECT_TRUE(d.ContainsKey("Z"));
    EXPECT_FALSE(d.ContainsKey("A"));
    // "c" clashes with the stored "C". The check must come before either side changes, or the
    // record's name and its key would differ after the error.
    EXPECT_EQ(kindOf([&] { a->SetName("c"); }), ErrorKind::DuplicateKey);
    EXPECT_EQ(a->Name(), "Z");
    EXPECT_EQ(d["Z"], a);
    // A removed entry no longer follows the dictionary.
    d.Remove("Z");
    // "E" is still a key of the dictionary, so this rename succeeds only if removal has cut the
    // link between the record and the dictionary.
    a->SetName("E");
    EXPECT_EQ(a->Name(), "E");

    d.Clear();
    EXPECT_EQ(d.Count(), 0u);
}

TEST(Dictionary, RegisteredDictionaryRegistersItsEntries)
{
    auto doc = doc_test::NewDocument();
    auto root = CadDictionary::CreateRoot();
    doc->SetRootDictionary(root);
    EXPECT_NE(root->Handle(), 0u);
    auto groups = root->GetEntry<CadDictionary>("ACAD_GROUP");
    EXPECT_EQ(groups->Document(), doc.get());
    // The root and its 14 default entries make 15, so the fixture's document counts no objects of
    // its own.
    EXPECT_EQ(doc->ObjectCount(), 15u);

    auto nested = std::make_shared<CadDictionary>("N");
    auto x = record("X");
    // X joins while the nested dictionary has no document and must be registered along with it
    // later; Y is added after that and must be registered at once. Both orders have to work.
    nested->Add(x);
    groups->Add(nested);
    EXPECT_EQ(x->Document(), doc.get());
    auto y = record("Y");
    nested->Add(y);
    EXPECT_EQ(doc->GetCadObject(y->Handle()), y);
    EXPECT_EQ(root->EntryHandles().size(), 14u);
    EXPECT_EQ(root->EntryHandles()[1], groups->Handle());

    // Removal takes the whole subtree out: N, X and Y had raised the count from 15 to 18, and it
    // falls back to 15.
    groups->Remove("N");
    EXPECT_EQ(x->Document(), nullptr);
    EXPECT_EQ(y->Document(), nullptr);
    EXPECT_EQ(nested->Document(), nullptr);
    EXPECT_EQ(doc->ObjectCount(), 15u);
}

TEST(Dictionary, DefaultEntryFollowsTheDocument)
{
    auto doc = doc_test::NewDocument();
    doc->SetRootDictionary(CadDictionary::CreateRoot());
    auto root = std::dynamic_pointer_cast<CadDictionary>(doc->RootDictionary());
    auto withDefault = std::make_shared<CadDictionaryWithDefault>();
    // The name has to be set before the dictionary is added, because an entry without a name is
    // refused.
    withDefault->SetName("ACAD_PLOTSTYLENAME");
    root->Add(withDefault);
    auto first = std::make_shared<DictionaryVariable>("Normal", "x");
    withDefault->SetDefaultEntry(first);
    EXPECT_EQ(first->Document(), doc.get());
    auto second = std::make_shared<DictionaryVariable>("Other", "y");
    // Setting a new default must release the former one from the document, otherwise it would stay
    // registered with nothing pointing to it. Null is accepted and just releases.
    withDefault->SetDefaultEntry(second);
    EXPECT_EQ(second->Document(), doc.get());
    EXPECT_EQ(first->Document(), nullptr);
    withDefault->SetDefaultEntry(nullptr);
    EXPECT_EQ(second->Document(), nullptr);

    // The clone shares the default entry object.
    withDefault->SetDefaultEntry(first);
    auto copy = CloneTyped(*withDefault);
    // Differs from ordinary entries, which are cloned: a change to the default entry made through
    // the copy is seen through the source too.
    EXPECT_EQ(copy->DefaultEntry(), first);
    EXPECT_EQ(withDefault->GetDxfClass()->ClassNumber, 500);
    EXPECT_EQ(withDefault->GetDxfClass()->DxfName, "ACDBDICTIONARYWDFLT");
}

TEST(Dictionary, ExtensionDictionaryIsARealDictionary)
{
    auto doc = doc_test::NewDocument();
    doc->SetRootDictionary(CadDictionary::CreateRoot());
    auto root = std::dynamic_pointer_cast<CadDictionary>(doc->RootDictionary());
    auto owner = record("Owner");
    // The record joins the document before its extension dictionary is made, so that the new
    // dictionary and what is later put in it are registered at once.
    root->Add(owner);
    auto xd = std::dynamic_pointer_cast<CadDictionary>(owner->CreateExtendedDictionary());
    ASSERT_NE(xd, nullptr);
    EXPECT_EQ(xd->Owner(), owner.get());
    EXPECT_EQ(xd->Document(), doc.get());
    auto inside = record("Inside");
    xd->Add(inside);
    EXPECT_EQ(inside->Document(), doc.get());
    // A second call returns the existing dictionary, so callers may ask for it without checking
    // first and lose no contents.
    EXPECT_EQ(owner->CreateExtendedDictionary(), xd);
}

TEST(XRecordEntries, LinkedObjectsAndClones)
{
    auto doc = doc_test::NewDocument();
    doc->SetRootDictionary(CadDictionary::CreateRoot());
    auto root = std::dynamic_pointer_cast<CadDictionary>(doc->RootDictionary());
    auto rec = record("R");
    root->Add(rec);
    auto target = root->GetEntry<CadDictionary>("ACAD_GROUP");

    struct Case {
        int code;
        bool linked;
    };
    // The value is the same dictionary each time, so the code alone decides whether an entry
    // counts as a link: 5, 330 and 1005 do, 1 and 40 don't.
    for (Case c : {Case{5, true}, Case{330, true}, Case{1005, true}, Case{1, false},
                   Case{40, false}}) {
        XRecord::Entry &e = rec->CreateEntry(c.code, DxfObject(target));
        EXPECT_EQ(e.HasLinkedObject(), c.linked) << c.code;
        EXPECT_EQ(e.GetReference() != nullptr, c.linked) << c.code;
        EXPECT_EQ(&e.Owner(), rec.get());
    }
    // An object of another document is not a reference of this record.
    auto other = doc_test::NewDocument();
    auto foreign = record("F");
    other->AddCadObject(foreign);
    EXPECT_EQ(rec->CreateEntry(330, DxfObject(foreign)).GetReference(), nullptr);
    // The expected text is built from DxfValue itself, so this checks the "code:value" form
    // without fixing how a number is written.
    EXPECT_EQ(rec->CreateEntry(40, 2.5).ToString(), "40:" + DxfValue(2.5).ToString());

    auto copy = CloneTyped(*rec);
    ASSERT_EQ(copy->Entries().size(), rec->Entries().size());
    EXPECT_EQ(&copy->Entries()[0]->Owner(), copy.get());
    EXPECT_EQ(copy->Entries()[1]->Code(), 330);
    rec->Clear();
    EXPECT_TRUE(rec->Entries().empty());
    // Five entries from the loop plus the foreign link and the number make 7. They survive the
    // clearing of the source because the clone has its own entries.
    EXPECT_EQ(copy->Entries().size(), 7u);
}

TEST(SmallObjects, ProxyUnknownVariablesAndPlaceHolders)
{
    ProxyObject proxy;
    proxy.SetMaintenanceVersion(3);
    proxy.SetVersion(ACadVersion::AC1015);
    // The maintenance version 3 fills the bits above the lower 16 and the drawing version gives
    // 0x17 below them: 3 * 0x10000 + 0x17 = 0x30017.
    EXPECT_EQ(proxy.DrawingFormat(), 0x30017);
    EXPECT_EQ(proxy.ProxyClassId(), 499);
    EXPECT_EQ(proxy.ClassNumber(), 0);
    auto cls = std::make_shared<DxfClass>();
    cls->ClassNumber = 512;
    cls->DxfName = "MYOBJ";
    cls->CppClassName = "AcDbMine";
    proxy.SetDxfClass(cls);
    EXPECT_EQ(proxy.ClassNumber(), 512);

    // With a class, the object takes its names from it; with null it falls back to fixed ones, so
    // neither getter may read the class unchecked.
    UnknownNonGraphicalObject known(cls), bare(nullptr);
    EXPECT_EQ(known.ObjectName(), "MYOBJ");
    EXPECT_EQ(known.SubclassMarker(), "AcDbMine");
    EXPECT_EQ(bare.ObjectName(), "UNKNOWN");
    EXPECT_EQ(bare.SubclassMarker(), "AcDbEntity");
    EXPECT_EQ(bare.GetObjectType(), ObjectType::UNDEFINED);

    DictionaryVariable v("CANNOSCALE", "1:1");
    EXPECT_EQ(v.ToString(), "DICTIONARYVAR:CANNOSCALE:0");
    EXPECT_EQ(v.GetDxfClass()->DxfName, "DICTIONARYVAR");
    EXPECT_EQ(AcdbPlaceHolder().GetDxfClass()->CppClassName, "AcDbPlaceHolder");
    EXPECT_EQ(AcdbPlaceHolder().GetObjectType(), ObjectType::ACDBPLACEHOLDER);
}
