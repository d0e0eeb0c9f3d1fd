// Type tests by an object's dynamic type, remembered per type. A dynamic_cast that fails walks
// the whole class tree, which makes passes over a million objects costly; its answer depends on
// the dynamic type alone, so it is asked once per type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace ostrel::document {

// Whether an object is a T (what dynamic_cast<const T *> tells), kept for the last few types.
template <class T>
class TypeTest {
public:
    template <class Object>
    bool operator()(const Object &object)
    {
        const std::type_info *type = &typeid(object);
        Slot &slot = slots_[(reinterpret_cast<uintptr_t>(type) >> 4) & (kSlots - 1)];
        if (slot.type != type) {
            slot.type = type;
            slot.is = dynamic_cast<const T *>(&object) != nullptr;
        }
        return slot.is;
    }

private:
    struct Slot {
        const std::type_info *type = nullptr;
        bool is = false;
    };
    static constexpr size_t kSlots = 8;
    Slot slots_[kSlots];
};

} // namespace ostrel::document
