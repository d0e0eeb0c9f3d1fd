// Registered application names, the keys of extended data.
#pragma once

#include "document/table_entry.h"

namespace ostrel::document {

// A table record for one application name. Default() builds a new "ACAD" record on each call
// instead of sharing one, so two results are separate objects.
class AppId : public TableEntry {
public:
    static constexpr const char *DefaultName = "ACAD";
    static constexpr const char *BlockRepBTag = "AcDbBlockRepBTag";
    static constexpr const char *BlockRepETag = "AcDbBlockRepETag";

    AppId() = default;
    explicit AppId(const std::string &name) : TableEntry(name, "AppId") {}

    // A new record "ACAD".
    static std::shared_ptr<AppId> Default() { return std::make_shared<AppId>(DefaultName); }

    std::string ObjectName() const override { return "APPID"; }
    ObjectType GetObjectType() const override { return ObjectType::APPID; }
    std::string SubclassMarker() const override { return "AcDbRegAppTableRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tables.AppId"; }
    std::shared_ptr<CadObject> Clone() const override { return std::make_shared<AppId>(*this); }

    // Public because Clone() copies through make_shared, which constructs from outside the class
    // and could not reach a protected constructor.
    AppId(const AppId &other) = default;
};

} // namespace ostrel::document
