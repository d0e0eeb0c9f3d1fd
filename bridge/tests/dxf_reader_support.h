// Helpers of the DXF section reader tests: groups as ASCII DXF text, and one section read into a
// builder that records what it reports.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/cad_document.h"
#include "dxf/reader/dxf_reader_configuration.h"
#include "dxf_stream_support.h"
#include "io/dxf_document_builder.h"

namespace ostrel_test {

using Groups = std::vector<std::pair<int, std::string>>;

inline std::string dxfText(const Groups &groups)
{
    std::string out;
    for (const auto &[code, value] : groups) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

// The section `name` holding `body`, read by TSection into a builder that records what it
// reports. run() reads it; the reader is left where the section reader stopped.
template <class TSection> struct SectionRead {
    SectionRead(const char *name, const Groups &body, ostrel::document::ACadVersion version,
                ostrel::dxf::DxfReaderConfiguration config)
        : builder(version, doc, std::move(config))
    {
        builder.OnNotification.Add([this](const void *, const ostrel::io::NotificationEventArgs &n) {
            messages.emplace_back(n.GetNotificationType(), n.Message());
        });
        groups = {{0, "SECTION"}, {2, name}};
        groups.insert(groups.end(), body.begin(), body.end());
        groups.push_back({0, "ENDSEC"});
        groups.push_back({0, "EOF"});
    }
    void run()
    {
        reader = textReader(dxfText(groups));
        reader->ReadNext();
        reader->ReadNext();
        TSection section(*reader, builder);
        section.Read();
    }
    bool has(ostrel::io::NotificationType type, const std::string &message) const
    {
        for (const auto &m : messages)
            if (m.first == type && m.second == message) return true;
        return false;
    }
    size_t count(ostrel::io::NotificationType type) const
    {
        size_t n = 0;
        for (const auto &m : messages) n += m.first == type;
        return n;
    }

    ostrel::document::CadDocument doc{false};
    ostrel::io::DxfDocumentBuilder builder;
    Groups groups;
    std::unique_ptr<ostrel::dxf::DxfTextReader> reader;
    std::vector<std::pair<ostrel::io::NotificationType, std::string>> messages;
};

} // namespace ostrel_test
