/*
 * Lets callers work with a document's object collections through a runtime kind, although each
 * collection has its own item type. withCollection turns the kind into the typed collection, and
 * the public functions pass it a generic lambda that checks, updates or removes a reference there.
 */
#include "document/collection_references.h"

#include "document/cad_document.h"
#include "document/object_collections.h"
#include "io/cad_exception.h"

namespace ostrel::document {

namespace {

// Calls act with the document's collection of the kind (null while unbound).
template <class Act>
decltype(auto) withCollection(const CadDocument &document, ObjectCollectionKind kind, Act &&act)
{
    // act is compiled for each collection type and must return the same type for all of them, as
    // the return type is deduced. A kind outside the list throws, even from HasObjectCollection.
    switch (kind) {
    case ObjectCollectionKind::Colors: return act(document.Colors());
    case ObjectCollectionKind::Materials: return act(document.Materials());
    case ObjectCollectionKind::MLineStyles: return act(document.MLineStyles());
    case ObjectCollectionKind::ImageDefinitions: return act(document.ImageDefinitions());
    case ObjectCollectionKind::PdfDefinitions: return act(document.PdfDefinitions());
    }
    throw CadException(ErrorKind::ArgumentOutOfRange, "Unknown object collection.", "kind");
}

CadException missingCollection()
{
    return CadException(ErrorKind::InvalidOperation, "The document holds no such collection.");
}

} // namespace

bool HasObjectCollection(const CadDocument &document, ObjectCollectionKind kind)
{
    return withCollection(document, kind, [](const auto &collection) { return collection != nullptr; });
}

std::shared_ptr<CadObject> UpdateCollectionReference(
    CadDocument &document, ObjectCollectionKind kind, CadObject &owner,
    std::shared_ptr<CadObject> entry, std::function<void(std::shared_ptr<CadObject>)> assign)
{
    // The explicit return type unites the branches, which would otherwise return pointers to
    // different item types.
    return withCollection(document, kind, [&](const auto &collection) -> std::shared_ptr<CadObject> {
        if (!collection) throw missingCollection();
        using Item = typename std::decay_t<decltype(*collection)>::ItemType;
        if (!entry) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "entry");
        if (!assign)
            throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "assignValue");
        // An entry of another class than the collection's items is refused before anything
        // changes.
        auto typed = std::dynamic_pointer_cast<Item>(entry);
        if (!typed)
            throw CadException(ErrorKind::InvalidCast, "Unable to cast object of type '" +
                                                           entry->QualifiedName() + "'.");
        // An entry without a name cannot be a named member: it stays the owner's own.
        if (typed->Name().empty()) return typed;
        // The wrapper adapts the typed callback to the caller's, which takes a CadObject. Moving
        // from assign is sound because one call runs just one branch.
        return collection->UpdateReference(
            owner, std::move(typed),
            [assign = std::move(assign)](std::shared_ptr<Item> value) { assign(std::move(value)); });
    });
}

void RemoveCollectionReference(CadDocument &document, ObjectCollectionKind kind,
                               const std::string &name, const CadObject &owner)
{
    withCollection(document, kind, [&](const auto &collection) {
        // An unbound collection is skipped here, whereas UpdateCollectionReference throws.
        if (collection) collection->RemoveReference(name, owner);
    });
}

} // namespace ostrel::document
