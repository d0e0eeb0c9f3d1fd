// The base of the named objects that are not symbol-table records.
#pragma once

#include <string>

#include "document/cad_object.h"

namespace ostrel::document {

// A named object of the OBJECTS world; the name is the key a dictionary holds it under.
class NonGraphicalObject : public CadObject, public INamedCadObject {
public:
    NonGraphicalObject() = default;

    std::string Name() const override { return name_; }
    // Raises OnNameChanged (old, new) first, then stores the name.
    void SetName(const std::string &name) override;

    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    // "{ObjectName}:{Name}:{Handle}", or "{ObjectName}:{Handle}" without a name.
    std::string ToString() const override;

protected:
    // The clone is known to no dictionary: its rename listeners are dropped.
    NonGraphicalObject(const NonGraphicalObject &other);
    // Stores the name through the virtual setter.
    void initName(const std::string &name) { SetName(name); }

private:
    std::string name_;
};

} // namespace ostrel::document
