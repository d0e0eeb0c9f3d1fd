// Extended data by application: the part an object needs to join and leave a document.
#pragma once

#include <cstddef>

namespace ostrel::document {

class CadDocument;
class CadObject;

// The extended data of one object, keyed by application id.
class ExtendedDataDictionary {
public:
    explicit ExtendedDataDictionary(CadObject *owner) : owner_(owner) {}

    CadObject *Owner() const { return owner_; }
    size_t Count() const { return 0; }
    bool Empty() const { return Count() == 0; }
    void Clear() {}

    // Binds every application id to the document's id of the same name.
    void BindToDocument(CadDocument &) {}
    // Replaces every application id by a detached clone.
    void DetachFromDocument() {}

private:
    CadObject *owner_;
};

} // namespace ostrel::document
