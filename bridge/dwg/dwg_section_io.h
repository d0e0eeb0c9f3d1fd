// The base of every DWG section reader and writer: version flags, the section's name, its
// sentinels and the notifications it raises; and the constants of the sections.
#pragma once

#include "document/acad_version.h"
#include "dwg/dwg_stream_reader.h"
#include "io/notification.h"

#include <exception>
#include <optional>
#include <string>
#include <unordered_map>

namespace ostrel::dwg {

// Section names, sentinels and R13-R2000 locator numbers.
class DwgSectionDefinition {
public:
    static constexpr const char *AcDbObjects = "AcDb:AcDbObjects";
    static constexpr const char *AppInfo = "AcDb:AppInfo";
    static constexpr const char *AuxHeader = "AcDb:AuxHeader";
    static constexpr const char *Header = "AcDb:Header";
    static constexpr const char *Classes = "AcDb:Classes";
    static constexpr const char *Handles = "AcDb:Handles";
    static constexpr const char *ObjFreeSpace = "AcDb:ObjFreeSpace";
    static constexpr const char *Template = "AcDb:Template";
    static constexpr const char *SummaryInfo = "AcDb:SummaryInfo";
    static constexpr const char *Preview = "AcDb:Preview";
    static constexpr const char *FileDepList = "AcDb:FileDepList";
    static constexpr const char *RevHistory = "AcDb:RevHistory";
    static constexpr const char *AcDsPrototype = "AcDb:AcDsPrototype_1b";

    static const std::unordered_map<std::string, io::Bytes> &StartSentinels();
    static const std::unordered_map<std::string, io::Bytes> &EndSentinels();
    // The sentinel of a section; a section without one fails with key not found.
    static const io::Bytes &StartSentinel(const std::string &name);
    static const io::Bytes &EndSentinel(const std::string &name);
    // The locator number of a section name (exact comparison), or none.
    static std::optional<int> GetSectionLocatorByName(const std::string &name);
};

// The version flags, name, sentinel check and notifications of one section's reader or writer.
class DwgSectionIO {
public:
    explicit DwgSectionIO(document::ACadVersion version);
    virtual ~DwgSectionIO() = default;

    virtual std::string SectionName() const = 0;

    // True when both arrays have the same length and bytes.
    static bool CheckSentinel(const io::Bytes &actual, const io::Bytes &expected);

    io::NotificationEventHandler OnNotification;

    const bool R13_14Only;
    const bool R13_15Only;
    const bool R2000Plus;
    const bool R2004Pre;
    const bool R2007Pre;
    const bool R2004Plus;
    const bool R2007Plus;
    const bool R2010Plus;
    const bool R2013Plus;
    const bool R2018Plus;

    document::ACadVersion Version() const { return _version; }

protected:
    // Reads 16 bytes and raises a Warning when they differ from the expected sentinel.
    void checkSentinel(IDwgStreamReader &reader, const io::Bytes &expected);
    // Calls the subscribers, if any, with this section as sender.
    void notify(const std::string &message, io::NotificationType type, std::exception_ptr error = nullptr);

    document::ACadVersion _version;
    // While set, notify reports nothing.
    bool _quiet = false;
};

} // namespace ostrel::dwg
