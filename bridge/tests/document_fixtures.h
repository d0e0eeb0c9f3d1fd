// Small object classes for the document tests.
#pragma once

#include <memory>
#include <string>

#include "document/cad_document.h"
#include "document/cad_object_collection.h"

namespace doc_test {

using namespace ostrel::document;

// A plain object with a settable object name.
class TestObject : public CadObject {
public:
    // The default name serves tests that only need some object and never look at its name.
    explicit TestObject(std::string name = "TESTOBJ") : name_(std::move(name)) {}
    std::string ObjectName() const override { return name_; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbTest"; }
    std::string QualifiedName() const override { return "Ostrel.Tests.TestObject"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::make_shared<TestObject>(*this);
    }
    // Public so that a test can flip it on a live object. HasZeroNormal hands it to the validity
    // check, which then fails with "Normal vector cannot be zero."
    bool zeroNormal = false;

protected:
    bool HasZeroNormal() const override { return zeroNormal; }

private:
    std::string name_;
};

// An object that owns a collection of objects and is registered as a dictionary.
class TestDictionary : public CadObject, public CadObjectCollection<CadObject> {
public:
    using CadObject::Owner;
    // CadObject comes first in the base list, so it is already constructed when its address goes
    // to the collection as the owner of the children.
    TestDictionary() : CadObjectCollection<CadObject>(this) {}
    // The collection base is built anew on this object instead of being copied. Copying it would
    // share the children with the source and leave them owned by the source.
    TestDictionary(const TestDictionary &other)
        : CadObject(other), CadObjectCollection<CadObject>(this)
    {
        // Each child is cloned because Add refuses an item that already has an owner. Add also
        // throws on null, so a child whose Clone returns null, as TestLayersTable does, stops the
        // copy.
        for (const auto &item : other.Elements()) Add(item->Clone());
    }
    std::string ObjectName() const override { return "DICTIONARY"; }
    ObjectType GetObjectType() const override { return ObjectType::DICTIONARY; }
    std::string SubclassMarker() const override { return "AcDbDictionary"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.CadDictionary"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::make_shared<TestDictionary>(*this);
    }
    // Lets code that holds only a CadObject reach the collection side without a cast.
    IObservableCadCollection *AsDictionary() override { return this; }
    std::vector<std::shared_ptr<CadObject>> Items() const override
    {
        // The qualified name calls the base version directly. Without it this override would call
        // itself without end.
        return CadObjectCollection<CadObject>::Items();
    }
};

// A collection that stands for the layer table.
class TestLayersTable : public CadObject, public CadObjectCollection<CadObject> {
public:
    using CadObject::Owner;
    TestLayersTable() : CadObjectCollection<CadObject>(this) {}
    std::string ObjectName() const override { return "TABLE"; }
    ObjectType GetObjectType() const override { return ObjectType::LAYER_CONTROL_OBJ; }
    std::string SubclassMarker() const override { return "AcDbSymbolTable"; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Tables.Collections.LayersTable";
    }
    // Null means that this table has no clone, so callers must check the result before they use
    // it.
    std::shared_ptr<CadObject> Clone() const override { return nullptr; }
    DocumentTable TableKind() const override { return DocumentTable::Layers; }
    std::vector<std::shared_ptr<CadObject>> Items() const override
    {
        // Qualified for the same reason as in TestDictionary: a plain call would recurse.
        return CadObjectCollection<CadObject>::Items();
    }
};

class TestSeqend : public TestObject {
public:
    TestSeqend() : TestObject("SEQEND") {}
};

// A document without defaults, holding a header.
inline std::unique_ptr<CadDocument> NewDocument(uint64_t seed = 1)
{
    auto doc = std::make_unique<CadDocument>(false);
    // The header has to be in place before the next line reaches through it to set the handle
    // seed.
    doc->SetHeader(std::make_shared<CadHeader>());
    doc->Header()->SetHandleSeed(seed);
    return doc;
}

} // namespace doc_test
