// Objects, clones, reactors, extension dictionaries, owned collections and references.
#include <gtest/gtest.h>

#include "document/reference_handler.h"
#include "document_fixtures.h"
#include "io/cad_exception.h"
#include "io/slot_map.h"
#include "io/strings.h"

#include <map>
#include <optional>
#include <random>

using namespace doc_test;
using ostrel::CadException;
using ostrel::ErrorKind;

TEST(DocumentObject, TextAndValidity)
{
    TestObject line("LINE");
    line.SetHandle(0x1F);
    // The text is the object name, a colon and the handle in decimal: 0x1F is 31.
    EXPECT_EQ(line.ToString(), "LINE:31");
    // The leftover entry shows that IsValid empties the caller's list before checking. If it only
    // appended, "stale" would survive a successful check.
    std::vector<std::string> messages{"stale"};
    EXPECT_TRUE(line.IsValid(CadFileFormat::DXF, ACadVersion::AC1032, messages));
    EXPECT_TRUE(messages.empty());
    line.zeroNormal = true;
    EXPECT_FALSE(line.IsValid(CadFileFormat::DXF, ACadVersion::AC1032, messages));
    EXPECT_EQ(messages, std::vector<std::string>{"Normal vector cannot be zero."});
    // The overload without a message list gives the same verdict for callers that need no reasons.
    EXPECT_FALSE(line.IsValid(CadFileFormat::DWG, ACadVersion::AC1015));
}

TEST(DocumentObject, CloneIsDetachedAndOwnsItsExtensionDictionary)
{
    auto doc = NewDocument();
    auto owner = std::make_shared<TestDictionary>();
    // With the owner registered, whatever is added to it afterwards joins the document too. The
    // source therefore already belongs to the document when it gets its extension dictionary
    // below.
    doc->RegisterCollection(*owner);
    auto source = std::make_shared<TestObject>("LINE");
    owner->Add(source);
    auto xdict = std::make_shared<TestDictionary>();
    auto entry = std::make_shared<TestObject>("XRECORD");
    xdict->Add(entry);
    source->SetXDictionary(xdict);
    EXPECT_EQ(xdict->Document(), doc.get()); // registered with the object's document
    EXPECT_EQ(entry->Document(), doc.get());
    auto reactor = std::make_shared<TestObject>();
    source->AddReactor(reactor);

    auto clone = source->Clone();
    // Handle 0 stands for no handle. A clone that kept the source's handle would clash with it
    // once both were in the same document.
    EXPECT_EQ(clone->Handle(), 0u);
    EXPECT_EQ(clone->Document(), nullptr);
    EXPECT_EQ(clone->Owner(), nullptr);
    EXPECT_TRUE(clone->Reactors().empty());
    EXPECT_TRUE(clone->ExtendedData().Empty());
    ASSERT_NE(clone->XDictionary(), nullptr);
    // A different dictionary, owned by the clone: the copy goes down through the dictionary to its
    // entries, so neither side shares an object with the other.
    EXPECT_NE(clone->XDictionary(), xdict);
    EXPECT_EQ(clone->XDictionary()->Owner(), clone.get());
    // The cast gives access to Count and the index operator, which belong to the collection side
    // of the fixture.
    auto cloneDict = std::dynamic_pointer_cast<TestDictionary>(clone->XDictionary());
    ASSERT_EQ(cloneDict->Count(), 1u);
    EXPECT_NE((*cloneDict)[0], entry);

    // Changing the clone leaves the source alone.
    cloneDict->Add(std::make_shared<TestObject>());
    EXPECT_EQ(xdict->Count(), 1u);
    EXPECT_EQ(source->Reactors().size(), 1u);
    EXPECT_EQ(source->XDictionary(), xdict);

    // Null keeps the present dictionary.
    source->SetXDictionary(nullptr);
    EXPECT_EQ(source->XDictionary(), xdict);
}

TEST(DocumentObject, LeavingTheDocumentDetachesTheExtensionDictionary)
{
    auto doc = NewDocument();
    auto owner = std::make_shared<TestDictionary>();
    doc->RegisterCollection(*owner);
    auto object = std::make_shared<TestObject>();
    auto xdict = std::make_shared<TestDictionary>();
    auto entry = std::make_shared<TestObject>();
    xdict->Add(entry);
    // Order matters in this test: the dictionary is attached while the object is still outside, so
    // joining the document later must carry it along.
    object->SetXDictionary(xdict); // detached: nothing registered yet
    EXPECT_EQ(xdict->Document(), nullptr);
    // One Add takes in the object, its extension dictionary and that dictionary's entry. Leaving
    // has to undo the same chain.
    owner->Add(object);
    EXPECT_EQ(entry->Document(), doc.get());
    auto reactor = std::make_shared<TestObject>();
    object->AddReactor(reactor);
    owner->Remove(object);
    EXPECT_EQ(xdict->Document(), nullptr);
    EXPECT_EQ(entry->Document(), nullptr);
    // The handle goes back to 0 on leaving, so the entry can later join a document as a new object
    // would.
    EXPECT_EQ(entry->Handle(), 0u);
    EXPECT_TRUE(object->Reactors().empty());
    // The object, its dictionary and the entry are gone again and the reactor never joined, which
    // leaves the registered owner.
    EXPECT_EQ(doc->ObjectCount(), 1u);
}

TEST(DocumentObject, Reactors)
{
    auto doc = NewDocument();
    auto a = std::make_shared<TestObject>(), inDoc = std::make_shared<TestObject>(),
         outside = std::make_shared<TestObject>();
    doc->AddCadObject(a);
    doc->AddCadObject(inDoc);
    a->AddReactor(inDoc);
    a->AddReactor(outside);
    // Reactors form a plain list, not a set: adding the same object twice keeps both entries,
    // hence the size of 3.
    a->AddReactor(inDoc);
    EXPECT_EQ(a->Reactors().size(), 3u);
    EXPECT_TRUE(a->RemoveReactor(inDoc));
    // Just the first match is removed. From inDoc, outside, inDoc the later inDoc stays, behind
    // outside.
    EXPECT_EQ(a->Reactors(), (std::vector<std::shared_ptr<CadObject>>{outside, inDoc}));
    // Cleaning drops reactors that are not in the object's document. Here outside goes and inDoc
    // stays.
    a->CleanReactors();
    EXPECT_EQ(a->Reactors(), (std::vector<std::shared_ptr<CadObject>>{inDoc}));
    // Cleaning already took this one out, so there is nothing left to remove and the result is
    // false.
    EXPECT_FALSE(a->RemoveReactor(outside));
}

TEST(DocumentObject, ExtensionDictionaryIsMadeOnce)
{
    TestObject o;
    // The object belongs to no document here, so making the dictionary doesn't depend on one.
    auto made = o.CreateExtendedDictionary();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ObjectName(), "DICTIONARY");
    EXPECT_EQ(o.CreateExtendedDictionary(), made);
    TestObject p;
    auto existing = std::make_shared<TestDictionary>();
    p.SetXDictionary(existing);
    // A dictionary set by hand counts as the existing one: the call returns it instead of
    // replacing it, which would lose its entries.
    EXPECT_EQ(p.CreateExtendedDictionary(), existing);
}

TEST(DocumentCollection, AddRefusals)
{
    TestObject owner, otherOwner;
    CadObjectCollection<TestObject> items(&owner), others(&otherOwner);
    auto line = std::make_shared<TestObject>();
    // Adding makes owner the owner of line. The second case relies on this when it offers line to
    // the other collection.
    items.Add(line);
    // Each row is one Add that must throw. A null message means that the text is not compared,
    // just the kind and the parameter name.
    struct Case {
        const char *name;
        CadObjectCollection<TestObject> *target;
        std::shared_ptr<TestObject> item;
        ErrorKind kind;
        const char *message;
    };
    auto loose = std::make_shared<TestObject>();
    loose->SetOwner(&otherOwner); // owned elsewhere, not in this collection
    const Case cases[] = {
        {"null", &items, nullptr, ErrorKind::NullArgument, nullptr},
        {"owned by another", &others, line, ErrorKind::InvalidArgument,
         "Item Ostrel.Tests.TestObject already has an owner"},
        {"owned, not present", &items, loose, ErrorKind::InvalidArgument,
         "Item Ostrel.Tests.TestObject already has an owner"},
    };
    for (const auto &c : cases) {
        try {
            c.target->Add(c.item);
            // Reached if Add did not throw. It records the failure without leaving the loop, so
            // the remaining rows still run.
            ADD_FAILURE() << c.name;
        } catch (const CadException &e) {
            EXPECT_EQ(e.Kind(), c.kind) << c.name;
            EXPECT_EQ(e.ParamName(), "item") << c.name;
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message) << c.name;
            }
        }
    }
    // With an owner still set, Add would stop at the ownership check with the other message.
    // Clearing it lets the call get as far as the check for duplicates.
    line->SetOwner(nullptr); // present but unowned
    try {
        items.Add(line);
        FAIL();
    } catch (const CadException &e) {
        EXPECT_STREQ(e.what(), "Item Ostrel.Tests.TestObject is already in the collection");
    }
    // No refused call changed anything: items still holds line alone and others stays empty.
    EXPECT_EQ(items.Count(), 1u);
    EXPECT_EQ(others.Count(), 0u);
}

TEST(DocumentCollection, VetoClearAndPositions)
{
    TestObject owner;
    CadObjectCollection<TestObject> items(&owner);
    std::vector<std::shared_ptr<TestObject>> objs;
    for (int i = 0; i < 4; ++i) objs.push_back(std::make_shared<TestObject>());
    items.AddRange({objs[0], objs[1], objs[2]});
    EXPECT_EQ(items[1], objs[1]);
    // A position past the end gives null instead of throwing.
    EXPECT_EQ(items[3], nullptr);

    // OnBeforeRemove runs before anything changes. Setting Cancel makes Remove return false and
    // leaves both the child's owner and the count as they were.
    auto veto = items.OnBeforeRemove.Subscribe([](CollectionChangedEventArgs &e) { e.Cancel = true; });
    EXPECT_FALSE(items.Remove(objs[1]));
    EXPECT_EQ(objs[1]->Owner(), &owner);
    EXPECT_EQ(items.Count(), 3u);
    items.OnBeforeRemove.Unsubscribe(veto);

    EXPECT_TRUE(items.Remove(objs[1]));
    // The child is no longer held, so a second removal reports false and does not throw.
    EXPECT_FALSE(items.Remove(objs[1]));
    // Removing objs[1] left a hole at position 1, which objs[3] now fills. The order becomes 0, 3,
    // 2 and not 0, 2, 3, so enumeration does not follow the order of insertion after a removal.
    items.Add(objs[3]); // takes the freed position
    EXPECT_EQ(items.Elements(), (std::vector<std::shared_ptr<TestObject>>{objs[0], objs[3], objs[2]}));

    int removed = 0;
    items.OnRemove.Subscribe([&](CollectionChangedEventArgs &) { ++removed; });
    items.Clear();
    // Clear raises OnRemove once for each child it held, so subscribers see the same notifications
    // as for single removals.
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(items.Count(), 0u);
    // This covers objs[1] as well, whose owner was cleared by its own removal earlier.
    for (auto &o : objs) EXPECT_EQ(o->Owner(), nullptr);
}

// A damaged DWG can name one dictionary as the extension dictionary of an object that is never
// placed and as an entry elsewhere: the dictionary outlives the object and must not point at it.
TEST(DocumentObject, AnExtensionDictionaryOutlivingItsObjectForgetsIt)
{
    auto xdict = std::make_shared<TestDictionary>();
    auto other = std::make_shared<TestDictionary>();
    {
        // The inner scope ends the object's life while xdict lives on through the outer pointer. A
        // remaining owner pointer would dangle.
        auto object = std::make_shared<TestObject>();
        object->SetXDictionary(xdict);
        EXPECT_EQ(xdict->Owner(), object.get());
    }
    EXPECT_EQ(xdict->Owner(), nullptr);
    // Owned by someone else by then: left as it is.
    {
        auto object = std::make_shared<TestObject>();
        object->SetXDictionary(xdict);
        // The dictionary has moved to another owner before the object dies. The object may clear
        // the owner just when it still names the object itself, or it would take the dictionary
        // away from other.
        xdict->SetOwner(other.get());
    }
    EXPECT_EQ(xdict->Owner(), other.get());
}

// Dictionaries of a damaged file that hold each other, never placed in the document (the
// extension dictionary of an object that leaves it): leaving the document ends.
TEST(DocumentCollection, DictionariesHoldingEachOtherLeaveTheDocument)
{
    auto doc = NewDocument();
    auto a = std::make_shared<TestDictionary>(), b = std::make_shared<TestDictionary>();
    a->Add(b);
    // Now each dictionary is an entry of the other, so a walk that simply follows the children
    // would go from a to b and back forever.
    b->Add(a);
    auto object = std::make_shared<TestObject>();
    doc->AddCadObject(object);
    const size_t count = doc->ObjectCount();
    // Neither dictionary was registered, so the call has nothing to take out. It must still return
    // and leave the unrelated object and the count untouched.
    doc->UnregisterCollection(*a);
    EXPECT_EQ(doc->ObjectCount(), count);
    EXPECT_EQ(object->Document(), doc.get());
    // Breaks the ring of shared pointers. While a and b hold each other, neither could be freed at
    // the end of the test.
    b->Remove(a);
}

TEST(DocumentCollection, ChildrenOutlivingTheCollectionForgetTheOwner)
{
    auto child = std::make_shared<TestObject>();
    {
        TestObject owner;
        // Declared after owner, so it is destroyed first, while owner still exists. Its
        // destruction is what resets the owner of the child that lives on.
        CadObjectCollection<TestObject> items(&owner);
        items.Add(child);
        EXPECT_EQ(child->Owner(), &owner);
    }
    EXPECT_EQ(child->Owner(), nullptr);
}

TEST(DocumentCollection, SeqendNotifications)
{
    TestObject owner;
    SeqendCollection<TestObject, TestSeqend> vertices(&owner);
    // The counters tell apart the end marker's own events from those of the ordinary children.
    int added = 0, removed = 0;
    vertices.OnSeqendAdded.Subscribe([&](CollectionChangedEventArgs &e) {
        EXPECT_EQ(e.Item->ObjectName(), "SEQEND");
        ++added;
    });
    vertices.OnSeqendRemoved.Subscribe([&](CollectionChangedEventArgs &) { ++removed; });
    EXPECT_EQ(vertices.Seqend(), nullptr);
    auto a = std::make_shared<TestObject>(), b = std::make_shared<TestObject>();
    vertices.Add(a);
    vertices.Add(b);
    // Only the first child brings the end marker in. The second Add finds it present and raises no
    // further event.
    EXPECT_EQ(added, 1);
    EXPECT_NE(vertices.Seqend(), nullptr);
    // The marker belongs to the same owner as the vertices, although the test never added it
    // itself.
    EXPECT_EQ(vertices.Seqend()->Owner(), &owner);
    vertices.Remove(a);
    // One vertex is left, so the marker has to stay.
    EXPECT_EQ(removed, 0);
    auto veto = vertices.OnBeforeRemove.Subscribe([](CollectionChangedEventArgs &e) { e.Cancel = true; });
    // b is the last vertex, but the removal is vetoed. The marker must not go before the veto is
    // known, or a collection that still has a vertex would lose it.
    EXPECT_FALSE(vertices.Remove(b));
    EXPECT_EQ(removed, 0);
    vertices.OnBeforeRemove.Unsubscribe(veto);
    vertices.Remove(b);
    // Removing the last vertex takes the marker along, and Seqend is null again as before the
    // first Add.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(vertices.Seqend(), nullptr);
}

// A child whose owner was cleared can join a second collection; each finds, enumerates and
// removes it on its own, whichever leaves first (both hold it in slot 0).
TEST(DocumentCollection, ChildHeldByTwoCollections)
{
    for (bool firstLeavesFirst : {true, false}) {
        TestObject ownerA, ownerB;
        // Held by pointer so that the second pass of the loop can destroy this collection while it
        // still contains x.
        auto first = std::make_unique<CadObjectCollection<TestObject>>(&ownerA);
        CadObjectCollection<TestObject> second(&ownerB);
        auto x = std::make_shared<TestObject>(), y = std::make_shared<TestObject>();
        first->Add(x);
        // Add refuses an owned item, so the owner must be cleared by hand before the second
        // collection accepts x. The first collection goes on holding it.
        x->SetOwner(nullptr);
        second.Add(x);
        second.Add(y);
        EXPECT_TRUE(first->Contains(*x));
        EXPECT_TRUE(second.Contains(*x));
        if (firstLeavesFirst) {
            EXPECT_TRUE(first->Remove(x));
            EXPECT_FALSE(first->Contains(*x));
            EXPECT_TRUE(second.Contains(*x));
            // Slot 0 of the first collection now holds a different child, while x is still in slot
            // 0 of the second. A position remembered for one collection must not be used for the
            // other.
            first->Add(std::make_shared<TestObject>()); // another child in slot 0 of the first
            EXPECT_TRUE(second.Remove(x));
        } else {
            EXPECT_TRUE(second.Remove(x));
            EXPECT_FALSE(second.Remove(x));
            EXPECT_TRUE(first->Contains(*x));
            x->SetOwner(nullptr);
            second.Add(x); // takes the freed slot 0 again
            EXPECT_EQ(second.Elements(), (std::vector<std::shared_ptr<TestObject>>{x, y}));
            // Destroying a collection that contains x may end just its own hold on x. The next two
            // checks show that the second collection still finds it and can remove it.
            first.reset();
            EXPECT_TRUE(second.Contains(*x));
            EXPECT_TRUE(second.Remove(x));
        }
        EXPECT_FALSE(second.Contains(*x));
        // Removing x leaves y as the only element, whichever collection let go of x first.
        EXPECT_EQ(second.Elements(), (std::vector<std::shared_ptr<TestObject>>{y}));
        // Free of both, it joins a third collection as any new child does.
        TestObject ownerC;
        CadObjectCollection<TestObject> third(&ownerC);
        x->SetOwner(nullptr);
        third.Add(x);
        EXPECT_TRUE(third.Contains(*x));
        EXPECT_TRUE(third.Remove(x));
        EXPECT_EQ(third.Count(), 0u);
    }
}

TEST(DocumentReferences, HolderLifecycle)
{
    CadObjectReferenceHandler<std::string, std::string> refs;
    auto a = std::make_shared<TestObject>(), b = std::make_shared<TestObject>();
    std::string aLayer = "WALLS", bLayer = "WALLS";
    int aCalls = 0, bCalls = 0;
    // The callback is how the handler writes a new value into the holder. The counters show
    // whether and how often it ran.
    refs.AddReference("WALLS", a, [&](std::string v) { aLayer = v; ++aCalls; });
    refs.AddReference("WALLS", b, [&](std::string v) { bLayer = v; ++bCalls; });
    EXPECT_EQ(refs.GetReferences("WALLS").size(), 2u);
    EXPECT_TRUE(refs.GetReferences("walls").empty()); // exact keys

    // Renaming moves both registrations to the new key and calls no setter, since the counts
    // checked further down include only the later replacement.
    refs.ChangeKey("WALLS", "OUTER");
    EXPECT_TRUE(refs.GetReferences("WALLS").empty());
    EXPECT_EQ(refs.GetReferences("OUTER").size(), 2u);
    // An unknown source key changes nothing. It must not be treated as an empty list moved onto
    // OUTER, which would wipe the two references there.
    refs.ChangeKey("NONE", "OUTER");
    EXPECT_EQ(refs.GetReferences("OUTER").size(), 2u);

    // Given an object, the call only forgets that holder: its setter does not run and bLayer keeps
    // its value.
    refs.RemoveReference("OUTER", *b);
    EXPECT_EQ(refs.GetReferences("OUTER"), (std::vector<std::shared_ptr<CadObject>>{a}));

    // Given a value, the call passes it to the setter of each holder still registered and then
    // drops the key. b was forgotten just before, so a alone gets "0".
    refs.RemoveReference("OUTER", std::string("0"));
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 0);
    EXPECT_EQ(aLayer, "0");
    EXPECT_TRUE(refs.GetReferences("OUTER").empty());
    refs.RemoveReference("OUTER", std::string("1"));
    // The key is gone after the first replacement, so the second value reaches nobody.
    EXPECT_EQ(aCalls, 1);
}

// A key moved onto a key that has references replaces them; a list that empties goes, and one
// made again under the same key is not touched by forgetting a registration of the old one.
TEST(DocumentReferences, KeysMovedOntoTakenAndEmptiedLists)
{
    CadObjectReferenceHandler<std::string, std::string> refs;
    auto a = std::make_shared<TestObject>(), b = std::make_shared<TestObject>(), c = std::make_shared<TestObject>();
    int aCalls = 0, bCalls = 0, cCalls = 0;
    refs.AddReference("OLD", a, [&](std::string) { ++aCalls; });
    refs.AddReference("NEW", b, [&](std::string) { ++bCalls; });
    // NEW already lists b. After the move it lists a alone, and b is dropped without its setter
    // being called, as the zero count at the end confirms.
    refs.ChangeKey("OLD", "NEW");
    using Objects = std::vector<std::shared_ptr<CadObject>>;
    EXPECT_EQ(refs.GetReferences("NEW"), (Objects{a}));
    refs.RemoveReference("NEW", *b); // replaced: nothing to forget
    EXPECT_EQ(refs.GetReferences("NEW"), (Objects{a}));
    // Forgetting the last holder empties the list, which removes the key. The next AddReference
    // therefore starts a fresh list.
    refs.RemoveReference("NEW", *a);
    EXPECT_TRUE(refs.GetReferences("NEW").empty());
    refs.AddReference("NEW", c, [&](std::string) { ++cCalls; });
    // a was registered in the earlier list under this key, not in the present one. A remembered
    // position from back then must not hit c, which now stands at the front.
    refs.RemoveReference("NEW", *a);
    EXPECT_EQ(refs.GetReferences("NEW"), (Objects{c}));
    refs.RemoveReference("NEW", std::string("0"));
    // a was forgotten and b was replaced, so c is the one holder that hears of the new value.
    EXPECT_EQ(aCalls, 0);
    EXPECT_EQ(bCalls, 0);
    EXPECT_EQ(cCalls, 1);
}

// Forgetting references is constant time: many objects bound to one key, most of them forgotten
// again, leave exactly the others, in the order they were added.
TEST(DocumentReferences, ManyHoldersForgottenInAnyOrder)
{
    CadObjectReferenceHandler<std::string, std::string> refs;
    std::vector<std::shared_ptr<TestObject>> objects;
    // Sized up front because the callbacks keep a reference to the vector and write by index. The
    // index itself is captured by value, so each callback counts for its own object.
    std::vector<int> calls(200000, 0);
    for (int i = 0; i < 200000; ++i) {
        objects.push_back(std::make_shared<TestObject>());
        refs.AddReference("0", objects.back(), [&calls, i](std::string) { ++calls[i]; });
    }
    for (int i = 0; i < 200000; ++i)
        if (i % 5 != 0) refs.RemoveReference("0", *objects[i]);
    refs.RemoveReference("1", *objects[0]);  // another key: nothing happens
    auto left = refs.GetReferences("0");
    // Each fifth object stays: 200000 / 5 = 40000. The check is fatal because a longer list would
    // make objects[k * 5] below run past the end.
    ASSERT_EQ(left.size(), 40000u);
    for (size_t k = 0; k < left.size(); ++k) EXPECT_EQ(left[k], objects[k * 5]) << k;
    refs.RemoveReference("0", std::string("X"));
    int called = 0;
    for (int i = 0; i < 200000; ++i) {
        // Each holder left is called exactly once and each forgotten one not at all.
        EXPECT_EQ(calls[i], i % 5 == 0 ? 1 : 0) << i;
        called += calls[i];
    }
    EXPECT_EQ(called, 40000);
}

TEST(SlotMap, OrderReuseAndLookup)
{
    ostrel::io::SlotMap<int, std::string> m;
    for (int k : {1, 2, 3, 4}) EXPECT_TRUE(m.Insert(k, std::to_string(k)));
    // Insert does not overwrite: a key that is present keeps its value and the call returns false.
    // InsertOrAssign further down is the call that replaces.
    EXPECT_FALSE(m.Insert(2, "x"));
    EXPECT_TRUE(m.Erase(2));
    EXPECT_TRUE(m.Erase(4)); // the last slot, freed after 2
    EXPECT_FALSE(m.Erase(4));
    m.Insert(5, "5"); // takes 4's slot (freed most recently)
    m.Insert(6, "6"); // then 2's
    m.Insert(7, "7"); // then a new slot
    std::vector<int> order;
    for (const auto &[k, v] : m) order.push_back(k);
    // Keys 1 to 4 fill slots 0 to 3, and erasing frees slot 1, then slot 3. The last freed is used
    // first, so 5 goes to slot 3, 6 to slot 1 and 7 to the new slot 4. Read by slot, that gives 1,
    // 6, 3, 5, 7.
    EXPECT_EQ(order, (std::vector<int>{1, 6, 3, 5, 7}));
    EXPECT_EQ(m.At(1)->first, 6);
    // The slots run from 0 to 4, so 5 is past the end and gives null.
    EXPECT_EQ(m.At(5), nullptr);
    m.InsertOrAssign(3, "three");
    EXPECT_EQ(*m.Find(3), "three");
    // Take moves the value out and erases the key in one step, so the lookup that follows finds
    // nothing and the size falls from 5 to 4.
    EXPECT_EQ(m.Take(3).value(), "three");
    EXPECT_EQ(m.Find(3), nullptr);
    EXPECT_EQ(m.Size(), 4u);
}

namespace {

// Collides every key into a few buckets so probing and deletion shifts are exercised.
struct PoorHash {
    // Key -1, used by helpers below, gives a remainder of -1, which the cast turns into the
    // largest size_t. That is still a valid hash value.
    size_t operator()(int k) const { return static_cast<size_t>(k % 3); }
};

// Runs the same random edits on the map and on a simple model, then compares order, values, size
// and lookups. The map must start empty, as the model does.
template <class Map>
void checkAgainstModel(Map &m, unsigned seed)
{
    // Model: slots in order plus a stack of freed slots.
    std::vector<std::optional<int>> slots;
    // Used as a stack, because the map hands out the most recently freed slot first. A queue here
    // would predict another order.
    std::vector<size_t> freed;
    std::map<int, size_t> where;
    // A fixed seed makes a failure repeatable. Taking remainders of the raw numbers avoids the
    // library's distributions, whose results may differ between implementations.
    std::mt19937 rng(seed);
    for (int step = 0; step < 4000; ++step) {
        // With 300 keys over 4000 steps, keys come up again and again, so refused inserts and
        // erases of absent keys occur as well as successful ones.
        int key = static_cast<int>(rng() % 300);
        // Two of three steps insert, so the map stays well filled while holes keep appearing.
        if (rng() % 3 != 0) {
            bool inserted = m.Insert(key, key * 2);
            EXPECT_EQ(inserted, where.count(key) == 0);
            if (inserted) {
                size_t pos;
                if (!freed.empty()) {
                    pos = freed.back();
                    freed.pop_back();
                    slots[pos] = key;
                } else {
                    pos = slots.size();
                    slots.push_back(key);
                }
                where[key] = pos;
            }
        } else {
            bool erased = m.Erase(key);
            EXPECT_EQ(erased, where.count(key) == 1);
            if (erased) {
                // The slot becomes a hole and does not close up, so the positions stored for the
                // other keys stay right.
                slots[where[key]].reset();
                freed.push_back(where[key]);
                where.erase(key);
            }
        }
    }
    std::vector<int> expected, actual;
    for (const auto &s : slots)
        if (s) expected.push_back(*s);
    for (const auto &[k, v] : m) {
        actual.push_back(k);
        EXPECT_EQ(v, k * 2);
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(m.Size(), where.size());
    // Asks for absent keys too: a deletion that breaks a probe chain shows up as a present key
    // that can't be found.
    for (int k = 0; k < 300; ++k) EXPECT_EQ(m.Contains(k), where.count(k) == 1) << k;
}

} // namespace

// The same check runs with three hashes, since slot order must depend on the edits alone and not
// on how keys spread over the index.
TEST(SlotMap, MatchesTheOrderModelUnderRandomEdits)
{
    ostrel::io::SlotMap<int, int> plain;
    checkAgainstModel(plain, 1);
    ostrel::io::SlotMap<int, int, PoorHash> colliding;
    checkAgainstModel(colliding, 2);
    // Filled to 7/8 of its index.
    ostrel::io::SlotMap<int, int, ostrel::io::HandleRunHash> runs;
    checkAgainstModel(runs, 3);
}

namespace {

// Renumbers a map left with holes by random edits, dropping odd values, and checks the order,
// the new keys, the lookups and that later inserts append.
template <class Map>
void checkRenumber(Map &m, unsigned seed)
{
    std::mt19937 rng(seed);
    for (int step = 0; step < 3000; ++step) {
        const int key = static_cast<int>(rng() % 400) + 1000;
        if (rng() % 3 != 0) m.Insert(key, key);
        else m.Erase(key);
    }
    std::vector<int> order, ahead, visited;
    for (const auto &[k, v] : m) order.push_back(v);
    // The first callback hears of elements before the second one visits them. The visits
    // themselves must follow plain iteration order.
    m.ForEachAhead(3, [&](const auto &e) { ahead.push_back(e.second); }, [&](const auto &e) { visited.push_back(e.second); });
    EXPECT_EQ(visited, order);
    // Every element past the first `distance` slots is announced, in order.
    const auto announcedTail = [&](size_t distance) {
        // The distance counts slots, some of which may be holes, so the number of announced
        // elements is not fixed. With 10 elements and a distance of 3, between 7 and 10 are
        // announced, and they must be exactly the last ones of the order.
        return ahead.size() + distance >= order.size() && ahead.size() <= order.size() &&
               std::equal(ahead.begin(), ahead.end(), order.end() - static_cast<std::ptrdiff_t>(ahead.size()));
    };
    EXPECT_TRUE(announcedTail(3));

    std::vector<int> kept;
    for (int v : order)
        if (v % 2 == 0) kept.push_back(v);
    ahead.clear();
    // The arguments are the distance, the early callback, the test for keeping an element and the
    // function giving its new key. The position counts kept elements only: the first gets key 0,
    // the next 7, then 14.
    m.Renumber(
        2, [&](const auto &e) { ahead.push_back(e.second); }, [](const auto &e) { return e.second % 2 == 0; },
        [](size_t position, const auto &) { return static_cast<int>(position) * 7; });
    // Compared with the full old order, so elements that are about to be dropped are announced as
    // well.
    EXPECT_TRUE(announcedTail(2));
    std::vector<int> keys, values;
    for (const auto &[k, v] : m) keys.push_back(k), values.push_back(v);
    EXPECT_EQ(values, kept);
    ASSERT_EQ(m.Size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(keys[i], static_cast<int>(i) * 7);
        ASSERT_NE(m.Find(static_cast<int>(i) * 7), nullptr);
        EXPECT_EQ(*m.Find(static_cast<int>(i) * 7), kept[i]);
    }
    // Old and new keys can overlap, so the old range can't simply be expected empty. For example,
    // 1001 is 7 * 143 and must be found just when more than 143 elements were kept.
    for (int k = 1000; k < 1400; ++k)
        EXPECT_EQ(m.Contains(k), k % 7 == 0 && static_cast<size_t>(k / 7) < kept.size()) << k;
    EXPECT_TRUE(m.Insert(-1, -1));
    // No holes are left after renumbering, so the insert has to open a new slot right behind the
    // kept ones.
    EXPECT_EQ(m.At(kept.size())->first, -1);
    EXPECT_TRUE(m.Erase(0));
    // Erasing the first element must not disturb the lookup of its neighbour, whose key is 1 * 7.
    EXPECT_EQ(*m.Find(7), kept[1]);
}

} // namespace

TEST(SlotMap, RenumberClosesHolesAndKeepsOrder)
{
    ostrel::io::SlotMap<int, int> plain;
    checkRenumber(plain, 4);
    ostrel::io::SlotMap<int, int, PoorHash> colliding;
    checkRenumber(colliding, 5);
    ostrel::io::SlotMap<int, int, ostrel::io::HandleRunHash> runs;
    checkRenumber(runs, 6);
}

namespace {

// Keys a map by position with parts of `part` items run one after another, in an order that
// is not the parts' own, and checks the keys, the lookups and later edits.
template <class Map>
void checkKeyByPosition(Map &m, size_t count, size_t part)
{
    // The value equals the slot position, which lets the checks below spot an element that got the
    // wrong key. The starting keys all leave remainder 2 when divided by 3, so under PoorHash they
    // share one hash value.
    for (size_t i = 0; i < count; ++i) m.Insert(static_cast<int>(3 * i + 11), static_cast<int>(i));
    m.KeyByPosition([part](size_t n, const auto &run) {
        // The ranges go from the back to the front and together cover each position once. With n =
        // 10 and part = 4 they are 6 to 10, 2 to 6 and 0 to 2, the end not included.
        for (size_t begin = 0; begin < n; begin += part) run(n - std::min(n, begin + part), n - begin);
    });
    ASSERT_EQ(m.Size(), count);
    size_t position = 0;
    for (const auto &[k, v] : m) {
        EXPECT_EQ(k, static_cast<int>(position));
        EXPECT_EQ(v, static_cast<int>(position));
        ++position;
    }
    for (size_t i = 0; i < count; ++i) {
        const int *found = m.Find(static_cast<int>(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(*found, static_cast<int>(i));
    }
    // With 5000 items this key existed before: 3 * 1663 + 11 = 5000. It must be gone now that keys
    // are positions.
    EXPECT_FALSE(m.Contains(static_cast<int>(count)));
    EXPECT_FALSE(m.Contains(-1));
    EXPECT_TRUE(m.Erase(5));
    // Key 6 must still be found after its neighbour was erased, otherwise this insert would
    // succeed and create a duplicate.
    EXPECT_FALSE(m.Insert(6, 0));
    EXPECT_TRUE(m.Insert(-1, -1));
    EXPECT_EQ(*m.Find(-1), -1);
    EXPECT_EQ(*m.Find(static_cast<int>(count) - 1), static_cast<int>(count) - 1);
}

} // namespace

TEST(SlotMap, KeyByPositionInPartsFindsEveryKey)
{
    // Parts of a few buckets leave many keys to place after them; one part leaves none.
    for (size_t part : {size_t(1), size_t(5), size_t(64), size_t(1) << 30}) {
        // Adds the part size to failure messages, since the helper's own lines are the same for
        // each round.
        SCOPED_TRACE(part);
        ostrel::io::SlotMap<int, int> plain;
        checkKeyByPosition(plain, 5000, part);
        ostrel::io::SlotMap<int, int, PoorHash> colliding;
        // Fewer items here, because PoorHash has just three values for these keys and each lookup
        // must probe through a long run.
        checkKeyByPosition(colliding, 700, part);
        ostrel::io::SlotMap<int, int, ostrel::io::HandleRunHash> runs;
        checkKeyByPosition(runs, 5000, part);
    }
    ostrel::io::SlotMap<int, int> holed;
    holed.Insert(1, 1);
    holed.Insert(2, 2);
    // Leaves slot 0 empty. Positions would then not match a gapless run of keys, so KeyByPosition
    // throws logic_error.
    holed.Erase(1);
    EXPECT_THROW(holed.KeyByPosition([](size_t n, const auto &run) { run(0, n); }), std::logic_error);
}

TEST(SlotMap, CaseFreeNameKeys)
{
    ostrel::io::SlotMap<std::string, int, ostrel::io::NameHash, ostrel::io::NameEqual> names;
    EXPECT_TRUE(names.Insert("Walls", 1));
    EXPECT_FALSE(names.Insert("WALLS", 2));
    EXPECT_EQ(*names.Find("walls"), 1);
    // FindKey returns the spelling that was stored first, so a name keeps its case however it is
    // looked up.
    EXPECT_EQ(*names.FindKey("wALLS"), "Walls");
}

TEST(Event, OrderTokensAndReentry)
{
    ostrel::io::Event<int> ev;
    std::vector<int> calls;
    // Declared before the first handler because that handler captures it by reference. The real
    // token is assigned further down, before the first raise.
    ostrel::io::EventToken second = 0;
    auto first = ev.Subscribe([&](int &v) {
        calls.push_back(1);
        ev.Unsubscribe(second); // takes effect on the next raise
        v += 1;
    });
    second = ev.Subscribe([&](int &v) { calls.push_back(v * 10); });
    EXPECT_NE(first, second);
    int v = 1;
    ev.Raise(v);
    // The first handler raises v from 1 to 2, and the second then records 2 * 10 = 20. It still
    // runs although it was unsubscribed during this raise.
    EXPECT_EQ(calls, (std::vector<int>{1, 20}));
    ev.Raise(v);
    EXPECT_EQ(calls, (std::vector<int>{1, 20, 1}));
    // The first handler already removed this token, so the call finds nothing and returns false.
    EXPECT_FALSE(ev.Unsubscribe(second));
    ostrel::io::Event<int> other;
    auto t = other.Subscribe([](int &) {});
    EXPECT_FALSE(ev.Unsubscribe(t)); // tokens never collide across events
    EXPECT_EQ(ev.Count(), 1u);
}

// A dictionary of another document is refused before the object holds it.
TEST(DocumentObject, ARefusedExtensionDictionaryLeavesTheObjectAsItWas)
{
    auto doc = NewDocument(), other = NewDocument();
    auto object = std::make_shared<TestObject>();
    doc->AddCadObject(object);
    auto taken = std::make_shared<TestDictionary>();
    other->RegisterCollection(*taken);
    // With no owner left, the check after the refusal can tell whether the failed call set one.
    taken->SetOwner(nullptr);
    // Only the refusal matters here, so any standard exception is accepted.
    EXPECT_THROW(object->SetXDictionary(taken), std::exception);
    EXPECT_FALSE(object->HasXDictionary());
    EXPECT_EQ(taken->Owner(), nullptr);
    // The dictionary stays with its own document: the failed call must neither move it nor take it
    // out.
    EXPECT_EQ(taken->Document(), other.get());
}
