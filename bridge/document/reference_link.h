// A reference field that is its own registration with the reference handler of the entry's
// container: while bound it sits in the handler's list of the entry's key, so renames carry it to
// the new key and a removal re-points it, at no allocation. It leaves the list when it is
// released, set or destroyed; a handler that goes first releases it.
#pragma once

#include <cstdint>
#include <utility>

namespace ostrel::document {

class CadObject;
template <class TKey, class TValue> class CadObjectReferenceHandler;

struct ReferenceList;

// A place in a list of references: a ring through the list's head. The list a node sits in,
// its kind and its remove rule share one word (lists are at least 8-aligned).
struct ReferenceNode {
    enum class NodeKind : uint8_t { Head, Holder, Link };

    explicit ReferenceNode(NodeKind kind) : bits_(static_cast<uintptr_t>(kind)) {}
    ReferenceNode(const ReferenceNode &) = delete;
    ReferenceNode &operator=(const ReferenceNode &) = delete;

    bool Listed() const { return Next != nullptr; }
    // Enters the ring just before at (at the end when at is the head).
    void PutBefore(ReferenceNode &at)
    {
        Prev = at.Prev;
        Next = &at;
        at.Prev->Next = this;
        at.Prev = this;
    }
    void Unlink()
    {
        Prev->Next = Next;
        Next->Prev = Prev;
        Prev = Next = nullptr;
    }
    // Takes the listed node's place; the other leaves the ring.
    void Replace(ReferenceNode &listed)
    {
        Prev = listed.Prev;
        Next = listed.Next;
        Prev->Next = this;
        Next->Prev = this;
        listed.Prev = listed.Next = nullptr;
    }

    NodeKind Kind() const { return static_cast<NodeKind>(bits_ & kKindMask); }
    // Whether a removal without a replacement leaves the referring field as it is.
    bool KeepOnRemove() const { return (bits_ & kKeepBit) != 0; }
    void SetKeepOnRemove(bool keep) { bits_ = keep ? bits_ | kKeepBit : bits_ & ~kKeepBit; }
    // The list a holder or link sits in, or null.
    ReferenceList *In() const { return reinterpret_cast<ReferenceList *>(bits_ & ~kTagMask); }
    void SetIn(ReferenceList *list) { bits_ = reinterpret_cast<uintptr_t>(list) | (bits_ & kTagMask); }

    ReferenceNode *Prev = nullptr;
    ReferenceNode *Next = nullptr;

private:
    static constexpr uintptr_t kKindMask = 3;
    static constexpr uintptr_t kKeepBit = 4;
    static constexpr uintptr_t kTagMask = 7;
    uintptr_t bits_;
};

// The references to one key: the head of their ring and the handler that keeps it.
struct alignas(8) ReferenceList {
    ReferenceList() : Head(ReferenceNode::NodeKind::Head) { Head.Prev = Head.Next = &Head; }
    ReferenceList(const ReferenceList &) = delete;
    ReferenceList &operator=(const ReferenceList &) = delete;

    bool Empty() const { return Head.Next == &Head; }

    ReferenceNode Head;
    const void *Handler = nullptr;
};

template <class TValue> class ReferenceLink : private ReferenceNode {
public:
    ReferenceLink() : ReferenceNode(NodeKind::Link) {}
    explicit ReferenceLink(TValue value) : ReferenceNode(NodeKind::Link), value_(std::move(value)) {}
    ~ReferenceLink() { Release(); }

    const TValue &Get() const { return value_; }
    // Whether the field is registered, i.e. follows its entry.
    bool IsBound() const { return Listed(); }
    // Drops the registration; the value stays.
    void Release()
    {
        if (Listed()) Unlink();
        SetIn(nullptr);
    }
    // Stores a value that follows nothing.
    void Set(TValue value)
    {
        Release();
        value_ = std::move(value);
    }

private:
    template <class, class> friend class CadObjectReferenceHandler;

    CadObject *owner_ = nullptr;     // the object the field belongs to
    TValue value_;
};

} // namespace ostrel::document
