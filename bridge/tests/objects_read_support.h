// The OBJECTS section reader on a small section given as groups: the templates it files and
// what it reports, and the document built from them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/cad_document.h"
#include "dxf/reader/dxf_objects_reader.h"
#include "dxf_stream_support.h"
#include "io/dxf_document_builder.h"

namespace objects_test {

using namespace ostrel;
using io::NotificationType;

using Groups = std::vector<std::pair<int, std::string>>;

// Each group becomes two lines, so {0, "SECTION"} turns into "0", newline, "SECTION", newline. A
// value must not contain a newline, or the codes and values after it would change places.
inline std::string dxfText(const Groups &groups)
{
    std::string out;
    for (const auto &[code, value] : groups) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

// Construct it with the groups between the section's name and ENDSEC, call run() or fails(), then
// query the templates and messages. A second run() reads the same groups again into the same
// builder and message list.
struct ObjectsRead {
    explicit ObjectsRead(const Groups &body, bool failsafe = false)
        : builder(document::ACadVersion::AC1032, doc, config(failsafe))
    {
        // The handler captures this, so the object has to stay where it was constructed.
        builder.OnNotification.Add([this](const void *, const io::NotificationEventArgs &n) {
            messages.emplace_back(n.GetNotificationType(), n.Message());
        });
        groups = {{0, "SECTION"}, {2, "OBJECTS"}};
        groups.insert(groups.end(), body.begin(), body.end());
        groups.push_back({0, "ENDSEC"});
        groups.push_back({0, "EOF"});
    }
    // Static because the constructor calls it while the members are still being initialized.
    static dxf::DxfReaderConfiguration config(bool failsafe)
    {
        dxf::DxfReaderConfiguration c;
        c.Failsafe = failsafe;
        c.KeepUnknownNonGraphicalObjects = true;
        return c;
    }
    // Reads the section; a read error leaves it.
    void run()
    {
        reader = ostrel_test::textReader(dxfText(groups));
        // The first call reads (0, SECTION) and the second (2, OBJECTS), so the section reader
        // starts at the section's name.
        reader->ReadNext();
        reader->ReadNext();
        dxf::DxfObjectsSectionReader section(*reader, builder);
        section.Read();
    }
    bool fails()
    {
        // Messages reported before the exception stay available to the caller.
        try {
            run();
        } catch (const std::exception &) {
            return true;
        }
        return false;
    }
    template <class T> std::shared_ptr<T> get(uint64_t handle) const { return builder.GetObjectTemplate<T>(handle); }
    template <class T> std::shared_ptr<T> object(uint64_t handle) const
    {
        // Null means either that no template has this handle or that its object is not a T.
        auto tmpl = builder.GetObjectTemplate<io::CadTemplate>(handle);
        return tmpl ? std::dynamic_pointer_cast<T>(tmpl->CadObject) : nullptr;
    }
    int count(NotificationType type, const std::string &message) const
    {
        int n = 0;
        for (const auto &m : messages)
            if (m.first == type && m.second == message) ++n;
        return n;
    }
    bool has(NotificationType type, const std::string &message) const { return count(type, message) > 0; }
    // The messages of one level, in order.
    std::vector<std::string> of(NotificationType type) const
    {
        std::vector<std::string> out;
        for (const auto &m : messages)
            if (m.first == type) out.push_back(m.second);
        return out;
    }

    // Members are constructed in the order of declaration, and builder takes doc, so doc must stay
    // first.
    document::CadDocument doc{false};
    io::DxfDocumentBuilder builder;
    Groups groups;
    std::unique_ptr<dxf::DxfTextReader> reader;
    std::vector<std::pair<NotificationType, std::string>> messages;
};

} // namespace objects_test
