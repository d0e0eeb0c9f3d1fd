// Helper of the entity reader tests: an ENTITIES section made of (code, value) groups, read
// into a builder that records what it reports, and the built model-space entities.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document_fixtures.h"
#include "dxf/reader/dxf_section_readers.h"
#include "dxf_stream_support.h"
#include "entities/entity.h"
#include "io/dxf_document_builder.h"

namespace entity_read_test {

using namespace ostrel;
using Groups = std::vector<std::pair<int, std::string>>;

struct SectionRead {
    std::unique_ptr<document::CadDocument> doc = doc_test::NewDocument(0x1000);

    explicit SectionRead(const Groups &body, document::ACadVersion version = document::ACadVersion::AC1015,
                         bool failsafe = true)
        : builder(version, *doc, config(failsafe))
    {
        builder.OnNotification.Add([this](const void *, const io::NotificationEventArgs &n) {
            messages.emplace_back(n.GetNotificationType(), n.Message());
        });
        std::string text = "0\nSECTION\n2\nENTITIES\n";
        for (const auto &[code, value] : body) text += std::to_string(code) + "\n" + value + "\n";
        text += "0\nENDSEC\n0\nEOF\n";
        reader = ostrel_test::textReader(text);
        reader->ReadNext();
        reader->ReadNext();
        dxf::DxfEntitiesSectionReader section(*reader, builder);
        section.Read();
    }
    static dxf::DxfReaderConfiguration config(bool failsafe)
    {
        dxf::DxfReaderConfiguration c;
        c.Failsafe = failsafe;
        return c;
    }
    // Builds the document and returns its model-space entities in order.
    std::vector<std::shared_ptr<entities::Entity>> build()
    {
        builder.BuildDocument();
        std::vector<std::shared_ptr<entities::Entity>> out;
        for (const auto &e : builder.ModelSpaceTemplate->Typed()->Entities().Elements()) out.push_back(e);
        return out;
    }
    size_t count(io::NotificationType type) const
    {
        size_t n = 0;
        for (const auto &m : messages) n += m.first == type;
        return n;
    }
    // Warnings besides those of the tables, layers and dictionaries a file of entities alone
    // lacks.
    std::vector<std::string> warnings() const
    {
        std::vector<std::string> out;
        for (const auto &m : messages) {
            if (m.first != io::NotificationType::Warning) continue;
            bool expected = false;
            for (const char *prefix : {"Table ", "The root dictionary", "Ostrel.Tables.Layer table", "Layer "})
                expected = expected || m.second.rfind(prefix, 0) == 0;
            if (!expected) out.push_back(m.second);
        }
        return out;
    }
    bool has(io::NotificationType type, const std::string &message) const
    {
        for (const auto &m : messages)
            if (m.first == type && m.second == message) return true;
        return false;
    }
    // Whether any message of the level starts with the text.
    bool hasPrefix(io::NotificationType type, const std::string &prefix) const
    {
        for (const auto &m : messages)
            if (m.first == type && m.second.rfind(prefix, 0) == 0) return true;
        return false;
    }

    io::DxfDocumentBuilder builder;
    std::unique_ptr<dxf::DxfTextReader> reader;
    std::vector<std::pair<io::NotificationType, std::string>> messages;
};

template <class T> std::shared_ptr<T> as(const std::shared_ptr<entities::Entity> &e)
{
    return std::dynamic_pointer_cast<T>(e);
}

} // namespace entity_read_test
