// Templates of the symbol tables and their entries.
#pragma once

#include "io/cad_document_builder.h"
#include "io/templates/cad_template.h"

namespace ostrel::io {

template <class T>
class CadTableTemplate : public CadTemplateT<document::Table<T>>, public ICadTableTemplate {
public:
    explicit CadTableTemplate(std::shared_ptr<document::Table<T>> table)
        : CadTemplateT<document::Table<T>>(std::move(table)) {}

    HandleSet &EntryHandles() override { return entryHandles_; }

protected:
    void build(CadDocumentBuilder &builder) override
    {
        CadTemplate::build(builder);
        auto table = this->Typed();
        for (uint64_t handle : entryHandles_) {
            std::shared_ptr<T> entry;
            if (!builder.TryGetCadObject<T>(handle, entry)) continue;
            try {
                table->Add(entry);
            } catch (const CadException &e) {
                if (e.Kind() == ErrorKind::InvalidArgument || e.Kind() == ErrorKind::DuplicateKey)
                    builder.Notify("[" + table->SubclassMarker() + "] the entry " + entry->Name() +
                                       " already exists",
                                   NotificationType::Error, std::current_exception());
                else
                    builder.Notify(addFailure(handle, *entry), NotificationType::Error, std::current_exception());
            } catch (const std::exception &) {
                builder.Notify(addFailure(handle, *entry), NotificationType::Error, std::current_exception());
            }
        }
    }

private:
    static std::string addFailure(uint64_t handle, const T &entry)
    {
        return "Error adding the entry [handle : " + std::to_string(handle) + "] [type : " +
               entry.QualifiedName() + "]";
    }
    HandleSet entryHandles_;
};

template <class T>
class CadTableEntryTemplate : public CadTemplateT<T>, public ICadTableEntryTemplate {
public:
    explicit CadTableEntryTemplate(std::shared_ptr<T> entry) : CadTemplateT<T>(std::move(entry)) {}

    // The plain class name of the entry type.
    std::string Type() const override
    {
        std::string q = this->CadObject->QualifiedName();
        auto dot = q.rfind('.');
        return dot == std::string::npos ? q : q.substr(dot + 1);
    }
    std::string Name() const override { return this->Typed()->Name(); }
};

} // namespace ostrel::io
