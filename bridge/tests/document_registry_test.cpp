// The handle registry of a document: handle rules, renumbering, collections and detaching.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/cad_dictionary.h"
#include "document/dwg_raw_record.h"
#include "document_fixtures.h"
#include "io/cad_exception.h"

using namespace doc_test;
using ostrel::CadException;
using ostrel::ErrorKind;

namespace {

// Exercises how a CadDocument registers objects, gives them handles from the header's seed,
// renumbers them and lets them go again. Objects join directly through AddCadObject or through a
// registered collection, which tells the document about later additions and removals. The registry
// tests cover handles and positions; the collection tests cover ownership, nesting and the end of
// a document's life. Refused operations are checked twice, once for the exception and once for
// state that has to stay as it was.
std::shared_ptr<TestObject> objectWithHandle(uint64_t handle)
{
    auto o = std::make_shared<TestObject>();
    o->SetHandle(handle);
    return o;
}

// Collects handles in the order of Objects(), which follows registry positions and not handle
// values, so a test can see which position an object took.
std::vector<uint64_t> handlesOf(const CadDocument &doc)
{
    std::vector<uint64_t> out;
    for (const auto &o : doc.Objects()) out.push_back(o->Handle());
    return out;
}

} // namespace

TEST(DocumentRegistry, HandleChoiceFollowsTheSeed)
{
    struct Case {
        const char *name;
        uint64_t seed, taken, handle, expectHandle, expectSeed;
    };
    // The seed ends above the handle just given: 500 with seed 40 moves it to 501, while 7 lies
    // below 40 and leaves it alone. A handle that is 0 or already taken is replaced by the seed,
    // here 40, which then becomes 41.
    const Case cases[] = {
        {"own handle above the seed is kept", 40, 0, 500, 500, 501},
        {"own handle below the seed is kept", 40, 0, 7, 7, 40},
        {"handle equal to the seed moves it", 40, 0, 40, 40, 41},
        {"handle 0 takes the seed", 40, 0, 0, 40, 41},
        {"taken handle takes the seed", 40, 12, 12, 40, 41},
    };
    for (const auto &c : cases) {
        auto doc = NewDocument(c.seed);
        if (c.taken) {
            doc->AddCadObject(objectWithHandle(c.taken));
            // Sets the seed again after the occupant has joined, so the case starts from its own
            // seed whatever the first add did to it.
            doc->Header()->SetHandleSeed(c.seed);
        }
        auto o = objectWithHandle(c.handle);
        doc->AddCadObject(o);
        EXPECT_EQ(o->Handle(), c.expectHandle) << c.name;
        EXPECT_EQ(doc->Header()->HandleSeed(), c.expectSeed) << c.name;
        EXPECT_EQ(doc->GetCadObject(c.expectHandle), o) << c.name;
        EXPECT_EQ(o->Document(), doc.get()) << c.name;
    }
}

TEST(DocumentRegistry, AddingTwiceFailsAndLeavesTheRegistry)
{
    auto doc = NewDocument();
    auto o = std::make_shared<TestObject>();
    doc->AddCadObject(o);
    try {
        doc->AddCadObject(o);
        FAIL() << "no exception";
    } catch (const CadException &e) {
        // The refusal has to come before a handle is drawn: the first add used 1 and left the seed
        // at 2, and the checks below expect that 2 unchanged.
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
        EXPECT_STREQ(e.what(), "The item with handle 1 is already assigned to a document");
    }
    EXPECT_EQ(doc->ObjectCount(), 1u);
    EXPECT_EQ(doc->Header()->HandleSeed(), 2u);
}

TEST(DocumentRegistry, SeedBelowARegisteredHandleChangesNothing)
{
    auto doc = NewDocument();
    doc->AddCadObject(objectWithHandle(5));
    // Puts the seed on a handle already in use. An object with handle 0 then asks for 5 and
    // collides with the registered one, and the add fails with DuplicateKey instead of searching
    // for the next free number.
    doc->Header()->SetHandleSeed(5);
    auto o = objectWithHandle(0);
    try {
        doc->AddCadObject(o);
        FAIL() << "no exception";
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::DuplicateKey);
    }
    // The failed add must leave no trace: the object keeps handle 0 and no document, and the seed
    // is not advanced.
    EXPECT_EQ(o->Handle(), 0u);
    EXPECT_EQ(o->Document(), nullptr);
    EXPECT_EQ(doc->Header()->HandleSeed(), 5u);
    EXPECT_EQ(doc->ObjectCount(), 1u);
}

TEST(DocumentRegistry, RestoreHandlesRenumbersInRegistryOrder)
{
    auto doc = NewDocument();
    auto a = objectWithHandle(3), b = objectWithHandle(10), c = objectWithHandle(42);
    doc->AddCadObject(a);
    doc->AddCadObject(b);
    doc->AddCadObject(c);
    // Numbers are given by position, starting at 1: 3, 10 and 42 become 1, 2 and 3, and the seed
    // drops from 43 to 4.
    doc->RestoreHandles();
    EXPECT_EQ(a->Handle(), 1u);
    EXPECT_EQ(b->Handle(), 2u);
    EXPECT_EQ(c->Handle(), 3u);
    EXPECT_EQ(doc->Header()->HandleSeed(), 4u);
    EXPECT_EQ(doc->GetCadObject(2), b);
    // The old handle 10 must stop resolving, so the lookup by handle has to be rebuilt along with
    // the handles.
    EXPECT_EQ(doc->GetCadObject(10), nullptr);
}

TEST(DocumentRegistry, RemovedPositionIsReusedLastFreedFirst)
{
    // The seed lies above the four handles, so they are all kept and the two later objects receive
    // 100 and 101.
    auto doc = NewDocument(100);
    auto a = objectWithHandle(3), b = objectWithHandle(10), c = objectWithHandle(42),
         d = objectWithHandle(50);
    for (auto &o : {a, b, c, d}) doc->AddCadObject(o);
    // The order of the two removals matters: c frees position 2 first and a frees position 0 last,
    // so position 0 is handed out first.
    doc->RemoveCadObject(*c);
    doc->RemoveCadObject(*a);
    EXPECT_EQ(a->Handle(), 0u);
    EXPECT_EQ(a->Document(), nullptr);
    auto e = objectWithHandle(0), f = objectWithHandle(0);
    doc->AddCadObject(e); // takes a's place (freed last)
    doc->AddCadObject(f); // then c's place
    // By position this reads 100, 10, 101, 50, which shows that a reused position does not keep
    // the handle of its former holder.
    EXPECT_EQ(handlesOf(*doc), (std::vector<uint64_t>{e->Handle(), 10, f->Handle(), 50}));
    // Renumbering goes by position and not by time of joining: f joined last but sits in third
    // place, so it gets 3.
    doc->RestoreHandles();
    EXPECT_EQ(e->Handle(), 1u);
    EXPECT_EQ(f->Handle(), 3u);
}

TEST(DocumentRegistry, RestoreHandlesClosesTheHolesOfALargeRegistry)
{
    auto doc = NewDocument(1);
    std::vector<std::shared_ptr<TestObject>> objects;
    // Handles start at 5000 with gaps of 3, so none of them coincides with a number from 1 to 2000
    // that renumbering gives out.
    for (uint64_t h = 0; h < 3000; ++h) objects.push_back(objectWithHandle(5000 + 3 * h));
    for (const auto &o : objects) doc->AddCadObject(o);
    std::vector<std::shared_ptr<TestObject>> left;
    // Frees positions 1, 4, 7 and so on. Of 3000 objects 1000 leave, and the 2000 in left keep
    // their relative order, so left[i] is expected to get handle i + 1.
    for (size_t i = 0; i < objects.size(); ++i)
        if (i % 3 == 1) doc->RemoveCadObject(*objects[i]);
        else left.push_back(objects[i]);
    doc->RestoreHandles();
    ASSERT_EQ(doc->ObjectCount(), left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i]->Handle(), i + 1);
        EXPECT_EQ(doc->GetCadObject(i + 1), left[i]);
    }
    // Probes both ends of the new range: 0 is no handle, and 2001 is the seed, not yet given to an
    // object.
    EXPECT_EQ(doc->GetCadObject(0), nullptr);
    EXPECT_EQ(doc->GetCadObject(left.size() + 1), nullptr);
    EXPECT_EQ(doc->Header()->HandleSeed(), left.size() + 1);
    // No freed place is left to take: a new object goes last, with the seed.
    auto added = objectWithHandle(0);
    doc->AddCadObject(added);
    EXPECT_EQ(added->Handle(), left.size() + 1);
    EXPECT_EQ(doc->Objects().back(), added);
}

TEST(DocumentRegistry, RestoreHandlesOfALargeRegistryFollowsItsUnknownRecords)
{
    // Enough objects to be renumbered in parts; unknown records in several parts name objects
    // of other parts, their owner and a handle no object has.
    auto doc = NewDocument(1);
    // Object i starts with handle 900000 + 7 * i and ends with i + 1, so each expected number
    // below can be worked out from its index.
    constexpr size_t kCount = 150000;
    std::vector<std::shared_ptr<CadObject>> objects;
    const size_t unknownAt[] = {3, 70000, 149999};
    for (size_t i = 0; i < kCount; ++i) {
        if (std::find(std::begin(unknownAt), std::end(unknownAt), i) != std::end(unknownAt)) {
            auto unknown = std::make_shared<UnknownNonGraphicalObject>(nullptr);
            unknown->SetHandle(900000 + 7 * i);
            unknown->RawRecord = std::make_shared<DwgRawRecord>();
            objects.push_back(unknown);
        } else {
            objects.push_back(objectWithHandle(900000 + 7 * i));
        }
    }
    for (const auto &o : objects) doc->AddCadObject(o);
    // The cast is valid only for the three indices in unknownAt; the other elements are
    // TestObject. The returned pointer shares the record, so writes through it reach the
    // registered object.
    const auto rawOf = [&](size_t i) { return static_cast<UnknownNonGraphicalObject &>(*objects[i]).RawRecord; };
    // References hold old handles, so they must be set before RestoreHandles. Indices 149998 and
    // 70000 become 149999 and 70001, while 12345 belongs to no object and becomes 0.
    rawOf(3)->References = {{5, 900000 + 7 * 149998}, {3, 900000 + 7 * 70000}, {5, 12345}};
    rawOf(70000)->OwnerHandle = 900000 + 7 * 3;
    // Handle 900000 is object 0, whose new handle is 1. The second reference is null already: it
    // stays 0 and produces no notice.
    rawOf(149999)->References = {{4, 900000}, {4, 0}};
    const auto notices = doc->RestoreHandles();
    // Samples one object in 997 to keep the loop short. The last index is not a multiple of 997,
    // so it is checked separately below.
    for (size_t i = 0; i < kCount; i += 997) ASSERT_EQ(objects[i]->Handle(), i + 1) << i;
    EXPECT_EQ(objects[kCount - 1]->Handle(), kCount);
    EXPECT_EQ(doc->GetCadObject(kCount), objects[kCount - 1]);
    EXPECT_EQ(doc->GetCadObject(70001), objects[70000]);
    EXPECT_EQ(doc->GetCadObject(kCount + 1), nullptr);
    EXPECT_EQ(doc->Header()->HandleSeed(), kCount + 1);
    EXPECT_EQ(rawOf(3)->References[0].Handle, 149999u);
    EXPECT_EQ(rawOf(3)->References[1].Handle, 70001u);
    EXPECT_EQ(rawOf(3)->References[2].Handle, 0u);
    EXPECT_EQ(rawOf(70000)->OwnerHandle, 4u);
    EXPECT_EQ(rawOf(149999)->References[0].Handle, 1u);
    EXPECT_EQ(rawOf(149999)->References[1].Handle, 0u);
    // The notice names the holder by its old handle, 900000 + 7 * 3 = 900021, although that object
    // has handle 4 by now. Only the reference to 12345 is reported.
    EXPECT_EQ(notices, (std::vector<std::string>{"UNKNOWN with handle 900021 names the object 12345, which is not in "
                                                 "the document: the reference is made null."}));
    auto added = objectWithHandle(0);
    doc->AddCadObject(added);
    EXPECT_EQ(added->Handle(), kCount + 1);
}

TEST(DocumentRegistry, LookupsByHandleAndKind)
{
    auto doc = NewDocument();
    auto o = std::make_shared<TestObject>("LINE");
    doc->AddCadObject(o);
    doc->AddCadObject(std::make_shared<TestObject>("LINE"));
    doc->AddCadObject(std::make_shared<TestObject>("ARC"));
    std::shared_ptr<TestObject> out;
    EXPECT_TRUE(doc->TryGetCadObject(o->Handle(), out));
    EXPECT_EQ(out, o);
    EXPECT_FALSE(doc->TryGetCadObject(0, out));
    // out still held o from the lookup before, so a failed lookup has to clear it and not just
    // return false.
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(doc->TryGetCadObject(999, out));
    std::shared_ptr<TestDictionary> wrongKind;
    // An object of another type counts as not found: the handle exists, but it names no
    // TestDictionary.
    EXPECT_FALSE(doc->TryGetCadObject(o->Handle(), wrongKind));
    EXPECT_EQ(doc->GetInstanceCount("LINE"), 2);
    // The count compares names with regard to case.
    EXPECT_EQ(doc->GetInstanceCount("line"), 0);
    EXPECT_EQ(doc->GetCadObject(0), nullptr);
}

TEST(DocumentRegistry, RemovingAnUnregisteredObjectDoesNothing)
{
    auto doc = NewDocument();
    auto registered = objectWithHandle(7);
    doc->AddCadObject(registered);
    auto stranger = objectWithHandle(7); // same number, never registered
    // Removal has to go by the object itself and not by its number; otherwise the stranger's 7
    // would throw out the registered object.
    doc->RemoveCadObject(*stranger);
    EXPECT_EQ(doc->GetCadObject(7), registered);
    auto zero = objectWithHandle(0);
    doc->RemoveCadObject(*zero);
    EXPECT_EQ(doc->ObjectCount(), 1u);
}

TEST(DocumentRegistry, DocumentWithoutHeaderRefusesRegistration)
{
    // Built with false, the document has no header and so no seed to draw handles from. Adding
    // must fail before the object enters the registry.
    CadDocument doc(false);
    EXPECT_EQ(doc.Header(), nullptr);
    EXPECT_THROW(doc.AddCadObject(std::make_shared<TestObject>()), CadException);
    EXPECT_EQ(doc.ObjectCount(), 0u);
}

TEST(DocumentCollections, RegisteredCollectionRegistersItsElements)
{
    auto doc = NewDocument();
    auto dict = std::make_shared<TestDictionary>();
    auto before = std::make_shared<TestObject>();
    // Added while the dictionary belongs to no document, so this object gets its handle only when
    // the collection is registered: the dictionary takes 1 first, then its element takes 2.
    dict->Add(before);
    doc->RegisterCollection(*dict);
    EXPECT_EQ(dict->Handle(), 1u);
    EXPECT_EQ(before->Handle(), 2u);
    auto after = std::make_shared<TestObject>();
    dict->Add(after);
    EXPECT_EQ(after->Document(), doc.get());
    EXPECT_EQ(after->Owner(), dict.get());
    // Removal from the collection also takes the object out of the document, which resets its
    // document, handle and owner.
    EXPECT_TRUE(dict->Remove(after));
    EXPECT_EQ(after->Document(), nullptr);
    EXPECT_EQ(after->Handle(), 0u);
    EXPECT_EQ(after->Owner(), nullptr);
}

TEST(DocumentCollections, NestedDictionariesLeaveRecursively)
{
    auto doc = NewDocument();
    auto root = std::make_shared<TestDictionary>();
    doc->SetRootDictionary(root);
    EXPECT_EQ(root->Owner(), doc.get());
    auto inner = std::make_shared<TestDictionary>();
    auto leaf = std::make_shared<TestObject>();
    // The leaf joins while inner is still detached, so registering inner has to walk the elements
    // it already holds.
    inner->Add(leaf);
    root->Add(inner); // registered through the add notification
    EXPECT_EQ(inner->Document(), doc.get());
    EXPECT_EQ(leaf->Document(), doc.get());
    auto later = std::make_shared<TestObject>();
    inner->Add(later); // the nested dictionary is observed too
    EXPECT_EQ(later->Document(), doc.get());
    // The four are root, inner, leaf and later.
    EXPECT_EQ(doc->ObjectCount(), 4u);

    // Removing the nested dictionary takes its contents along, including the element added after
    // registration. Only root remains.
    root->Remove(inner);
    EXPECT_EQ(inner->Document(), nullptr);
    EXPECT_EQ(leaf->Document(), nullptr);
    EXPECT_EQ(later->Document(), nullptr);
    EXPECT_EQ(doc->ObjectCount(), 1u);
    // No longer observed: additions stay detached.
    auto detached = std::make_shared<TestObject>();
    inner->Add(detached);
    EXPECT_EQ(detached->Document(), nullptr);
}

TEST(DocumentCollections, TablesCannotLeave)
{
    auto doc = NewDocument();
    auto layers = std::make_shared<TestLayersTable>();
    doc->RegisterCollection(*layers);
    EXPECT_EQ(doc->GetTable(DocumentTable::Layers), layers);
    EXPECT_EQ(doc->GetTable<TestLayersTable>(DocumentTable::Layers), layers);
    EXPECT_EQ(layers->Owner(), doc.get());
    try {
        // A table can be registered but not taken out again, and the refusal must leave it
        // attached to its document.
        doc->UnregisterCollection(*layers);
        FAIL() << "no exception";
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidOperation);
        EXPECT_STREQ(e.what(), "The collection Ostrel.Tables.Collections.LayersTable cannot be "
                               "removed from a document.");
    }
    EXPECT_EQ(layers->Document(), doc.get());
}

TEST(DocumentCollections, SeqendIsRegisteredWhileTheCollectionHasItems)
{
    auto doc = NewDocument();
    auto owner = std::make_shared<TestObject>("POLYLINE");
    doc->AddCadObject(owner);
    // Items and the closing seqend belong to the object passed here, not to the collection, as the
    // owner checks below show.
    SeqendCollection<TestObject, TestSeqend> vertices(owner.get());
    doc->RegisterCollection(vertices);
    EXPECT_EQ(vertices.Seqend(), nullptr);
    auto v1 = std::make_shared<TestObject>("VERTEX");
    vertices.Add(v1);
    // This copy of the pointer keeps the seqend alive after the collection drops it, so its
    // document can still be examined below.
    auto seqend = vertices.Seqend();
    ASSERT_NE(seqend, nullptr);
    EXPECT_EQ(seqend->Document(), doc.get());
    EXPECT_EQ(seqend->Owner(), owner.get());
    EXPECT_EQ(v1->Owner(), owner.get());
    // Taking out the last item also removes the seqend from both the collection and the document.
    vertices.Remove(v1);
    EXPECT_EQ(seqend->Document(), nullptr);
    EXPECT_EQ(vertices.Seqend(), nullptr);
    doc->UnregisterCollection(vertices);
}

TEST(DocumentCollections, ObjectsOutlivingTheDocumentForgetIt)
{
    auto o = std::make_shared<TestObject>();
    auto dict = std::make_shared<TestDictionary>();
    {
        // The inner scope destroys the document while o and dict live on outside it; both must
        // then report no document instead of a dangling pointer.
        auto doc = NewDocument();
        doc->RegisterCollection(*dict);
        dict->Add(o);
        EXPECT_EQ(o->Document(), doc.get());
    }
    EXPECT_EQ(o->Document(), nullptr);
    EXPECT_EQ(dict->Document(), nullptr);
    // The dead document's handlers do nothing.
    auto later = std::make_shared<TestObject>();
    dict->Add(later);
    EXPECT_EQ(later->Document(), nullptr);
}

// A registry large enough to be let go in parts on several threads: every object forgets the
// document wherever the parts end, and the registry's share is dropped exactly once.
TEST(DocumentCollections, LargeRegistryIsLetGoInParts)
{
    // Indices divisible by 3 go to kept, 23334 in all, and the other 46667 are held here only by
    // weak pointers.
    constexpr size_t kObjects = 70001;
    std::vector<std::shared_ptr<TestObject>> kept;
    std::vector<std::weak_ptr<TestObject>> dropped;
    auto table = std::make_shared<TestLayersTable>();
    {
        auto doc = NewDocument();
        doc->RegisterCollection(*table);
        for (size_t i = 0; i < kObjects; ++i) {
            auto o = std::make_shared<TestObject>();
            doc->AddCadObject(o);
            if (i % 3 == 0) kept.push_back(o);
            else dropped.push_back(o);
        }
        EXPECT_EQ(table->Owner(), doc.get());
    }
    for (const auto &o : kept) {
        ASSERT_EQ(o->Document(), nullptr);
        // With the document gone, kept holds the only share. A higher count would mean the
        // registry has not let go of the object.
        ASSERT_EQ(o.use_count(), 1);
    }
    // Nothing but the registry owned these objects, so they have to be destroyed together with it.
    for (const auto &w : dropped) ASSERT_TRUE(w.expired());
    EXPECT_EQ(table->Document(), nullptr);
    EXPECT_EQ(table->Owner(), nullptr);
    EXPECT_EQ(table.use_count(), 1);
}

TEST(DocumentCollections, RefusedAddLeavesTheCollectionUnchanged)
{
    auto first = NewDocument(), second = NewDocument();
    auto inFirst = std::make_shared<TestDictionary>(), inSecond = std::make_shared<TestDictionary>();
    first->RegisterCollection(*inFirst);
    second->RegisterCollection(*inSecond);
    auto line = std::make_shared<TestObject>("LINE");
    first->AddCadObject(line); // registered, but owned by nobody
    // The line belongs to the first document, so the second one refuses it while the dictionary is
    // adding it. The dictionary then has to undo the addition, leaving its count at 0 and the line
    // without an owner.
    EXPECT_THROW(inSecond->Add(line), CadException);
    EXPECT_EQ(inSecond->Count(), 0u);
    EXPECT_EQ(line->Owner(), nullptr);
    EXPECT_EQ(line->Document(), first.get());
    // The one object counted is inSecond itself.
    EXPECT_EQ(second->ObjectCount(), 1u);
}

namespace {

// Stands for a block record: its BLOCK and ENDBLK join right after it.
class WithCompanions : public TestObject {
public:
    WithCompanions()
        : TestObject("BLOCK_RECORD"), block(std::make_shared<TestObject>("BLOCK")),
          end(std::make_shared<TestObject>("ENDBLK"))
    {
    }
    // Returns the same two instances on each call, so the test can look at the objects the
    // document registered.
    std::vector<std::shared_ptr<CadObject>> CompanionObjects() const override
    {
        return {block, end};
    }
    // Notes the block's handle at the moment of assignment. It would still be 0 if the companions
    // joined after this call.
    void AssignDocument(CadDocument &doc) override
    {
        seenBlockHandle = block->Handle();
        TestObject::AssignDocument(doc);
    }
    std::shared_ptr<TestObject> block, end;
    uint64_t seenBlockHandle = 0;
};

} // namespace

TEST(DocumentRegistry, CompanionsJoinBeforeTheObjectIsAssigned)
{
    auto doc = NewDocument(10);
    // The record draws 10 first, then BLOCK gets 11 and ENDBLK 12, which leaves the seed at 13.
    // Only after that is the record assigned to the document.
    auto record = std::make_shared<WithCompanions>();
    doc->AddCadObject(record);
    EXPECT_EQ(record->Handle(), 10u);
    EXPECT_EQ(record->block->Handle(), 11u);
    EXPECT_EQ(record->end->Handle(), 12u);
    EXPECT_EQ(record->seenBlockHandle, 11u);
    EXPECT_EQ(record->end->Document(), doc.get());
    EXPECT_EQ(doc->Header()->HandleSeed(), 13u);
}

TEST(DocumentCollections, CollectionOfAnotherDocumentIsRefused)
{
    auto first = NewDocument(), second = NewDocument();
    auto dict = std::make_shared<TestDictionary>();
    first->RegisterCollection(*dict);
    // The refusal must come without leaving a subscription behind; otherwise the second document
    // would also react to the addition below.
    EXPECT_THROW(second->RegisterCollection(*dict), CadException);
    // The second document does not observe it.
    auto later = std::make_shared<TestObject>();
    dict->Add(later);
    EXPECT_EQ(later->Document(), first.get());
    EXPECT_EQ(second->ObjectCount(), 0u);
}
