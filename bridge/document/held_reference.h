// A reference to an object that can own the referring one (through its extension
// dictionary): held weakly while both belong to the same document, which then owns the target,
// so the two form no cycle; held strongly otherwise. A copy holds its target strongly.
#pragma once

#include <memory>

namespace ostrel::document {

class CadDocument;

template <class T> class HeldReference {
public:
    HeldReference() = default;
    HeldReference(const HeldReference &other) : strong_(other.Get()) {}
    HeldReference &operator=(const HeldReference &other)
    {
        if (this != &other) {
            strong_ = other.Get();
            weak_.reset();
        }
        return *this;
    }

    std::shared_ptr<T> Get() const { return strong_ ? strong_ : weak_.lock(); }

    // Holds the target, weakly when it belongs to the referring object's document.
    void Hold(std::shared_ptr<T> target, const CadDocument *document)
    {
        if (target && document && target->Document() == document) {
            weak_ = target;
            strong_.reset();
        } else {
            strong_ = std::move(target);
            weak_.reset();
        }
    }

private:
    std::shared_ptr<T> strong_;
    std::weak_ptr<T> weak_;
};

} // namespace ostrel::document
