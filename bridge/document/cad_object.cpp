/*
 * Keeps the state shared by the objects of a drawing and moves it in and out of a document.
 * Reactors and the extension dictionary sit in a block that stays unallocated until something is
 * stored, so the reading methods take a null block to mean "none" and only the storing ones call
 * links(). AssignDocument and UnassignDocument carry the extension dictionary and the extended
 * data along with the object.
 */
#include "document/cad_object.h"

#include <algorithm>

#include "document/cad_document.h"

namespace ostrel::document {

CadObject::CadObject() = default;

// The handle, document, owner and collection slot are left out here, so they take their default
// values instead of the source's. The extended data is bound to the copy, not to the source.
CadObject::CadObject(const CadObject &other)
    : IHandledCadObject(other),
      std::enable_shared_from_this<CadObject>(),
      extendedData_(this)
{
    if (other.links_ && other.links_->xdictionary) {
        auto &dictionary = links().xdictionary;
        dictionary = other.links_->xdictionary->Clone();
        dictionary->SetOwner(this);
    }
}

CadObject::~CadObject()
{
    // An extension dictionary that outlives this object (held elsewhere too) loses its owner.
    if (links_ && links_->xdictionary && links_->xdictionary->Owner() == this) links_->xdictionary->SetOwner(nullptr);
}

bool CadObject::dropSharedLinks()
{
    if (!links_) return true;
    // Tested before any key is reset, so a false result leaves the object untouched.
    if (links_->xdictionary) return false;
    for (auto &entry : links_->extendedData) entry.first.reset();
    return true;
}

CadObject::Links &CadObject::links()
{
    if (!links_) links_ = std::make_unique<Links>();
    return *links_;
}

std::vector<std::shared_ptr<CadObject>> CadObject::Reactors() const
{
    std::vector<std::shared_ptr<CadObject>> out;
    if (!links_) return out;
    out.reserve(links_->reactors.size());
    // An expired reactor is kept as null, so the result matches the stored list position by
    // position.
    for (const auto &w : links_->reactors) out.push_back(w.lock());
    return out;
}

void CadObject::AddReactor(const std::shared_ptr<CadObject> &reactor)
{
    links().reactors.push_back(reactor);
}

// Removes the first match only: with A stored twice, one call leaves the second A. A null argument
// matches the first expired entry, since that also locks to null.
bool CadObject::RemoveReactor(const std::shared_ptr<CadObject> &reactor)
{
    if (!links_) return false;
    auto &reactors = links_->reactors;
    for (auto it = reactors.begin(); it != reactors.end(); ++it) {
        if (it->lock() == reactor) {
            reactors.erase(it);
            return true;
        }
    }
    return false;
}

void CadObject::CleanReactors()
{
    if (!links_) return;
    std::erase_if(links_->reactors, [this](const std::weak_ptr<CadObject> &w) {
        auto r = w.lock();
        // While the object has no document, this keeps the live reactors that have none either.
        return !r || r->Document() != document_;
    });
}

void CadObject::SetXDictionary(std::shared_ptr<CadObject> dictionary)
{
    if (!dictionary) return;
    // Registered first: a dictionary the document refuses leaves this object as it was.
    if (document_) {
        if (auto *view = dictionary->AsDictionary()) document_->RegisterCollection(*view);
    }
    auto &held = links().xdictionary;
    held = std::move(dictionary);
    held->SetOwner(this);
}

std::shared_ptr<CadObject> CadObject::ReleaseXDictionary()
{
    if (!links_ || !links_->xdictionary) return nullptr;
    std::shared_ptr<CadObject> dictionary = std::move(links_->xdictionary);
    links_->xdictionary = nullptr;
    if (dictionary->Owner() == this) dictionary->SetOwner(nullptr);
    return dictionary;
}

std::shared_ptr<CadObject> CadObject::CreateExtendedDictionary()
{
    if (!XDictionary()) SetXDictionary(NewExtensionDictionary());
    return XDictionary();
}

std::string CadObject::ToString() const
{
    return ObjectName() + ":" + std::to_string(handle_);
}

bool CadObject::IsValid(CadFileFormat, ACadVersion, std::vector<std::string> &messages) const
{
    // Messages from an earlier call are dropped, so a true result leaves the list empty.
    messages.clear();
    if (HasZeroNormal()) {
        messages.push_back("Normal vector cannot be zero.");
        return false;
    }
    return true;
}

bool CadObject::IsValid(CadFileFormat format, ACadVersion version) const
{
    std::vector<std::string> messages;
    // Calls the virtual overload, so a derived class's checks run here too.
    return IsValid(format, version, messages);
}

// Also registers an extension dictionary set while the object had no document, which
// SetXDictionary could only store.
void CadObject::AssignDocument(CadDocument &document)
{
    document_ = &document;
    if (links_ && links_->xdictionary) {
        if (auto *view = links_->xdictionary->AsDictionary()) document.RegisterCollection(*view);
    }
    if (!extendedData_.Empty()) extendedData_.BindToDocument(document);
}

void CadObject::UnassignDocument()
{
    // Must run before document_ is cleared, as the dictionary is unregistered through it. The
    // dictionary itself stays held, so a later AssignDocument registers it again.
    if (links_ && links_->xdictionary && document_) {
        if (auto *view = links_->xdictionary->AsDictionary()) document_->UnregisterCollection(*view);
    }
    handle_ = 0;
    document_ = nullptr;
    if (!extendedData_.Empty()) extendedData_.DetachFromDocument();
    if (links_) links_->reactors.clear();
}

} // namespace ostrel::document
