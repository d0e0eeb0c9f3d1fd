// Letting go of objects that hold nothing but each other.
#pragma once

#include <memory>
#include <vector>

namespace ostrel::document {

class CadObject;

// Frees the objects among those given, and among what they hold, that are held only through
// the links they have to each other (extension dictionaries, dictionary entries and default
// entries, the objects extended records link to): each lets go of those links. An object held
// from anywhere else, or registered in a document, stays as it is with all it holds.
void ReleaseCycles(const std::vector<std::weak_ptr<CadObject>> &watched);

// Objects that may end up holding each other, checked by ReleaseCycles when the watch ends.
class CycleWatch {
public:
    CycleWatch() = default;
    CycleWatch(const CycleWatch &) = delete;
    CycleWatch &operator=(const CycleWatch &) = delete;
    ~CycleWatch();

    void Watch(const std::shared_ptr<CadObject> &object) { watched_.push_back(object); }

private:
    std::vector<std::weak_ptr<CadObject>> watched_;
};

} // namespace ostrel::document
