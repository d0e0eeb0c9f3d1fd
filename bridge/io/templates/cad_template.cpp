#include "io/templates/cad_template.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

#include "document/app_id.h"
#include "document/cad_dictionary.h"
#include "entities/proxy_entity.h"
#include "entities/unknown_entity.h"
#include "io/cad_document_builder.h"

namespace ostrel::io {

SharedName::Node *SharedName::intern(const std::string &text)
{
    // The names this thread made last, each with a reference of the cache's own; a thread's
    // cache is released when the thread ends.
    constexpr size_t kSize = 8;
    struct Recent {
        Node *Nodes[kSize] = {};
        size_t Next = 0;
        ~Recent()
        {
            for (Node *node : Nodes) release(node);
        }
    };
    thread_local Recent recent;
    for (Node *node : recent.Nodes)
        if (node && node->Text == text) {
            retain(node);
            return node;
        }
    Node *node = new Node(text);
    retain(node);
    Node *&slot = recent.Nodes[recent.Next];
    recent.Next = (recent.Next + 1) % kSize;
    release(slot);
    slot = node;
    return node;
}

std::string FormatHandle(std::optional<uint64_t> handle)
{
    return handle ? std::to_string(*handle) : std::string();
}

std::string TemplateTypeName(const ICadObjectTemplate &tmpl, bool qualified)
{
    const std::type_info &info = typeid(tmpl);
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                                      std::free);
    std::string name = status == 0 && demangled ? demangled.get() : info.name();
    // A generic template is named without its arguments and without the T of its C++ name.
    auto open = name.find('<');
    bool generic = open != std::string::npos;
    if (generic) name.resize(open);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    if (generic && name.size() > 1 && name.back() == 'T') name.pop_back();
    return qualified ? "Ostrel.IO.Templates." + name : name;
}

void CadTemplate::Build(CadDocumentBuilder &builder)
{
    if (HasBeenBuilt) return;
    HasBeenBuilt = true;
    build(builder);
    if (DxfClass && CadObject && !dynamic_cast<const document::IDxfClassDefined *>(CadObject.get()) &&
        !dynamic_cast<const document::UnknownNonGraphicalObject *>(CadObject.get()) &&
        !dynamic_cast<const entities::ProxyEntity *>(CadObject.get()) &&
        !dynamic_cast<const entities::UnknownEntity *>(CadObject.get()))
        builder.Notify(CadObject->QualifiedName() + " does not implement IDxfClassDefined",
                       NotificationType::Warning);
    builder.NotifyProgress(ReadStage::Build, *this);
}

namespace {

// A dictionary another object or the document already owns: a damaged file names it as an
// extension dictionary too, and linking it would take it from its owner.
bool HeldElsewhere(const document::CadObject &dictionary, const document::CadObject &holder)
{
    return dictionary.Owner() && dictionary.Owner() != &holder;
}

} // namespace

void CadTemplate::build(CadDocumentBuilder &builder)
{
    std::shared_ptr<document::CadDictionary> xdict;
    if (XDictHandle && builder.TryGetCadObject(XDictHandle, xdict)) {
        if (HeldElsewhere(*xdict, *CadObject))
            builder.Notify("The extension dictionary " + FormatHandle(XDictHandle) + " of " + CadObject->ToString() +
                               " is held by another object and was left out",
                           NotificationType::Warning);
        else
            CadObject->SetXDictionary(xdict);
    }

    for (uint64_t handle : ReactorsHandles) {
        std::shared_ptr<document::CadObject> reactor;
        if (builder.TryGetCadObject(handle, reactor))
            CadObject->AddReactor(reactor);
        else
            builder.Notify("Reactor with handle " + std::to_string(handle) + " not found",
                           NotificationType::Warning);
    }

    for (const auto &[handle, records] : EDataTemplate) {
        std::shared_ptr<document::AppId> app;
        if (builder.TryGetCadObject(handle, app))
            CadObject->ExtendedData().Add(app, records);
        else
            builder.Notify("AppId in extended data with handle " + std::to_string(handle) + " not found",
                           NotificationType::Warning);
    }

    for (const auto &[name, records] : EDataTemplateByAppName) {
        std::shared_ptr<document::AppId> app;
        if (builder.TryGetTableEntry(name, app))
            CadObject->ExtendedData().Add(app, records);
        else
            builder.Notify("AppId in extended data with handle " + name + " not found",
                           NotificationType::Warning);
    }
}

CadObjectData CadTemplate::GetObjectData() const
{
    return CadObjectData(*CadObject, OwnerHandle, XDictHandle, std::nullopt);
}

std::string CadTemplate::ToString() const
{
    return CadObject ? CadObject->ToString() : std::string();
}

void CadTemplate::notifyUnresolvedTableReference(CadDocumentBuilder &builder, const std::string &typeName,
                                                 std::optional<uint64_t> handle, const std::string &name)
{
    builder.Notify(typeName + " table reference with handle: " + FormatHandle(handle) + " | name: " + name +
                       " not found for " + CadObject->QualifiedName() + " with handle " +
                       std::to_string(CadObject->Handle()),
                   NotificationType::Warning);
}

} // namespace ostrel::io
