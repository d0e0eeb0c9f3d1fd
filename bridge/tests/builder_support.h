// A document builder for template tests that records what it reports.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document_fixtures.h"
#include "io/cad_document_builder.h"

namespace builder_test {

using namespace ostrel;
using namespace ostrel::io;

class RecordingBuilder : public CadDocumentBuilder {
public:
    explicit RecordingBuilder(document::CadDocument &doc) : CadDocumentBuilder(document::ACadVersion::AC1032, doc)
    {
        OnNotification.Add([this](const void *, const NotificationEventArgs &n) {
            messages.push_back(n.Message());
            types.push_back(n.GetNotificationType());
        });
    }
    bool IgnoreProxyGraphics() const override { return ignoreProxyGraphics; }
    bool KeepUnknownEntities() const override { return keepUnknownEntities; }
    bool KeepUnknownNonGraphicalObjects() const override { return false; }

    bool Has(const std::string &m) const { return std::find(messages.begin(), messages.end(), m) != messages.end(); }
    // Adds the template with its object's handle and returns it.
    template <class T> std::shared_ptr<T> add(std::shared_ptr<T> tmpl, uint64_t handle)
    {
        tmpl->CadObject->SetHandle(handle);
        AddTemplate(tmpl);
        return tmpl;
    }

    bool ignoreProxyGraphics = true;
    bool keepUnknownEntities = false;
    std::vector<std::string> messages;
    std::vector<NotificationType> types;
};

// A document without defaults and a builder whose tables it has registered.
struct Fixture {
    std::unique_ptr<document::CadDocument> doc = doc_test::NewDocument(0x1000);
    RecordingBuilder builder{*doc};
    Fixture() { builder.RegisterTables(); }
};

} // namespace builder_test
