// Templates of dictionaries: entry names with the handles of their objects.
#pragma once

#include "document/cad_dictionary.h"
#include "io/templates/cad_template.h"

namespace ostrel::io {

class CadDictionaryTemplate : public CadTemplateT<document::CadDictionary>, public ICadDictionaryTemplate {
public:
    CadDictionaryTemplate() : CadDictionaryTemplate(std::make_shared<document::CadDictionary>()) {}
    explicit CadDictionaryTemplate(std::shared_ptr<document::CadDictionary> dictionary)
        : CadTemplateT(std::move(dictionary)) {}

    // Entry name -> handle of its object, in insertion order.
    InsertionMap<std::string, std::optional<uint64_t>> Entries;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadDictionaryWithDefaultTemplate : public CadDictionaryTemplate {
public:
    CadDictionaryWithDefaultTemplate()
        : CadDictionaryTemplate(std::make_shared<document::CadDictionaryWithDefault>()) {}
    explicit CadDictionaryWithDefaultTemplate(std::shared_ptr<document::CadDictionaryWithDefault> d)
        : CadDictionaryTemplate(std::move(d)) {}

    std::optional<uint64_t> DefaultEntryHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
