#include "document/cad_object.h"

#include <algorithm>

#include "document/cad_document.h"

namespace ostrel::document {

CadObject::CadObject() = default;

CadObject::CadObject(const CadObject &other)
    : IHandledCadObject(other),
      std::enable_shared_from_this<CadObject>(),
      extendedData_(this)
{
    if (other.xdictionary_) {
        xdictionary_ = other.xdictionary_->Clone();
        xdictionary_->SetOwner(this);
    }
}

CadObject::~CadObject() = default;

std::vector<std::shared_ptr<CadObject>> CadObject::Reactors() const
{
    std::vector<std::shared_ptr<CadObject>> out;
    out.reserve(reactors_.size());
    for (const auto &w : reactors_) out.push_back(w.lock());
    return out;
}

void CadObject::AddReactor(const std::shared_ptr<CadObject> &reactor)
{
    reactors_.push_back(reactor);
}

bool CadObject::RemoveReactor(const std::shared_ptr<CadObject> &reactor)
{
    for (auto it = reactors_.begin(); it != reactors_.end(); ++it) {
        if (it->lock() == reactor) {
            reactors_.erase(it);
            return true;
        }
    }
    return false;
}

void CadObject::CleanReactors()
{
    std::erase_if(reactors_, [this](const std::weak_ptr<CadObject> &w) {
        auto r = w.lock();
        return !r || r->Document() != document_;
    });
}

void CadObject::SetXDictionary(std::shared_ptr<CadObject> dictionary)
{
    if (!dictionary) return;
    xdictionary_ = std::move(dictionary);
    xdictionary_->SetOwner(this);
    if (document_) {
        if (auto *view = xdictionary_->AsDictionary()) document_->RegisterCollection(*view);
    }
}

std::shared_ptr<CadObject> CadObject::CreateExtendedDictionary()
{
    if (!xdictionary_) SetXDictionary(NewExtensionDictionary());
    return xdictionary_;
}

std::string CadObject::ToString() const
{
    return ObjectName() + ":" + std::to_string(handle_);
}

bool CadObject::IsValid(CadFileFormat, ACadVersion, std::vector<std::string> &messages) const
{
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
    return IsValid(format, version, messages);
}

void CadObject::AssignDocument(CadDocument &document)
{
    document_ = &document;
    if (xdictionary_) {
        if (auto *view = xdictionary_->AsDictionary()) document.RegisterCollection(*view);
    }
    if (!extendedData_.Empty()) extendedData_.BindToDocument(document);
}

void CadObject::UnassignDocument()
{
    if (xdictionary_ && document_) {
        if (auto *view = xdictionary_->AsDictionary()) document_->UnregisterCollection(*view);
    }
    handle_ = 0;
    document_ = nullptr;
    if (!extendedData_.Empty()) extendedData_.DetachFromDocument();
    reactors_.clear();
}

} // namespace ostrel::document
