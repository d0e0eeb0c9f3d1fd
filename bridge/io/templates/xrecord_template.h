// Template of extended records: entries whose handles become the objects they name.
#pragma once

#include <memory>
#include <vector>

#include "document/cad_dictionary.h"
#include "io/templates/cad_template.h"

namespace ostrel::io {

class CadXRecordTemplate : public CadTemplateT<document::XRecord> {
public:
    CadXRecordTemplate() : CadXRecordTemplate(std::make_shared<document::XRecord>()) {}
    explicit CadXRecordTemplate(std::shared_ptr<document::XRecord> record) : CadTemplateT(std::move(record)) {}
    // A record the read placed in no document gives up its links with its template, so a link
    // back to itself or to an object that holds it frees with the read.
    ~CadXRecordTemplate() override;

    // An entry of the record whose value is a handle, replaced by its object on build.
    void AddHandleReference(document::XRecord::Entry &entry) { references_.push_back(&entry); }

protected:
    void build(CadDocumentBuilder &builder) override;

private:
    std::vector<document::XRecord::Entry *> references_;
};

} // namespace ostrel::io
