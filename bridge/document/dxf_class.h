// DXF class records (the CLASSES section of DXF and the classes section of DWG).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/acad_version.h"
#include "io/slot_map.h"

namespace ostrel::document {

class CadDocument;

// What a proxy of a class allows.
enum class ProxyFlags : uint16_t {
    None = 0,
    EraseAllowed = 1,
    TransformAllowed = 2,
    ColorChangeAllowed = 4,
    LayerChangeAllowed = 8,
    LinetypeChangeAllowed = 16,
    LinetypeScaleChangeAllowed = 32,
    VisibilityChangeAllowed = 64,
    CloningAllowed = 128,
    LineweightChangeAllowed = 256,
    PlotStyleNameChangeAllowed = 512,
    AllOperationsExceptCloningAllowed = 895,
    AllOperationsAllowed = 1023,
    DisablesProxyWarningDialog = 1024,
    R13FormatProxy = 32768,
};

constexpr ProxyFlags operator|(ProxyFlags a, ProxyFlags b)
{
    return static_cast<ProxyFlags>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}
constexpr ProxyFlags operator&(ProxyFlags a, ProxyFlags b)
{
    return static_cast<ProxyFlags>(static_cast<uint16_t>(a) & static_cast<uint16_t>(b));
}

// One class definition.
class DxfClass {
public:
    static constexpr const char *DefaultApplicationName = "ObjectDBX Classes";

    std::string ApplicationName = DefaultApplicationName; // DXF 3
    std::string CppClassName;                             // DXF 2, also the subclass marker
    std::string DxfName;                                  // DXF 1, the collection's key
    int32_t InstanceCount = 0;                            // DXF 91
    int16_t ClassNumber = 500;
    ACadVersion DwgVersion = static_cast<ACadVersion>(0); // raw number; 20 and 22 occur
    int16_t MaintenanceVersion = 0;
    bool WasZombie = false;                               // DXF 280

    // 498 for entities, 499 for other objects; kept consistent with IsAnEntity.
    int16_t ItemClassId() const { return itemClassId_; }
    void SetItemClassId(int16_t id)
    {
        itemClassId_ = id;
        isAnEntity_ = id == 498;
    }
    // DXF 281.
    bool IsAnEntity() const { return isAnEntity_; }
    void SetIsAnEntity(bool entity)
    {
        isAnEntity_ = entity;
        itemClassId_ = entity ? 498 : 499;
    }

    // DXF 90.
    ProxyFlags GetProxyFlags() const { return proxyFlags_; }
    void SetProxyFlags(ProxyFlags flags) { proxyFlags_ = flags; }

    // "{DxfName}:{ClassNumber}".
    std::string ToString() const;

private:
    ProxyFlags proxyFlags_ = ProxyFlags::None;
    int16_t itemClassId_ = 0;
    bool isAnEntity_ = false;
};

// Implemented by object and entity classes that need a class definition.
class IDxfClassDefined {
public:
    virtual ~IDxfClassDefined() = default;
    virtual std::shared_ptr<DxfClass> GetDxfClass() const = 0;
};

// A new definition of a modelled class by its class name ("BookColor", "RasterImage"), or
// null for a class without one.
std::shared_ptr<DxfClass> GetDxfClassDefinition(std::string_view className);

// The application name of the WIPEOUTVARIABLES class.
extern const char *const kWipeoutVariablesApplicationName;

// The document's class definitions, keyed by DXF name without regard to case.
class DxfClassCollection {
public:
    explicit DxfClassCollection(CadDocument &document) : document_(&document) {}

    CadDocument &Document() const { return *document_; }
    size_t Count() const { return classes_.Size(); }
    bool IsReadOnly() const { return false; }

    // Inserts under its DXF name; a taken name is a duplicate-key error.
    void Add(std::shared_ptr<DxfClass> dxfClass);
    // Inserts when the name is free.
    bool TryAdd(std::shared_ptr<DxfClass> dxfClass);
    // Refreshes the instance count of a present class of that name, or inserts the class.
    void AddOrUpdate(std::shared_ptr<DxfClass> dxfClass);
    // One more instance of a present class, or inserts the class with count 1.
    void IncreaseInstanceCount(std::shared_ptr<DxfClass> dxfClass);
    bool Remove(const DxfClass &dxfClass);
    void Clear() { classes_.Clear(); }

    bool Contains(std::string_view dxfName) const;
    bool Contains(const DxfClass &dxfClass) const;

    std::shared_ptr<DxfClass> GetByName(std::string_view dxfName) const;
    bool TryGetByName(std::string_view dxfName, std::shared_ptr<DxfClass> &out) const;
    std::shared_ptr<DxfClass> GetByClassNumber(int16_t number) const;
    bool TryGetByClassNumber(int16_t number, std::shared_ptr<DxfClass> &out) const;

    // The classes in enumeration order.
    std::vector<std::shared_ptr<DxfClass>> Items() const;

    // Numbers the classes 500, 501, ... in enumeration order.
    void ResetClassNumbers();
    // Renumbers and adds the default classes with their instance counts.
    void UpdateDxfClasses();

private:
    CadDocument *document_;
    io::SlotMap<std::string, std::shared_ptr<DxfClass>> classes_;
};

} // namespace ostrel::document
