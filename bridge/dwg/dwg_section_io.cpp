/*
 * Supplies what DWG section readers and writers share: sentinel tables, locator numbers, version
 * flags and notifications. A derived class passes its version to the constructor and then branches
 * on the flags. A sentinel mismatch is only reported through notify, so reading goes on, whereas
 * asking for the sentinel of a section that has none throws.
 */
#include "dwg/dwg_section_io.h"

#include "io/cad_exception.h"

namespace ostrel::dwg {

namespace {

int V(document::ACadVersion version) { return static_cast<int>(version); }

// The result refers into the map, so the map must outlive it; the function-local static maps below
// do.
const io::Bytes &Lookup(const std::unordered_map<std::string, io::Bytes> &map, const std::string &name)
{
    auto it = map.find(name);
    if (it == map.end())
        throw CadException(ErrorKind::KeyNotFound, "The given key '" + name + "' was not present in the dictionary.");
    return it->second;
}

} // namespace

const std::unordered_map<std::string, io::Bytes> &DwgSectionDefinition::StartSentinels()
{
    static const std::unordered_map<std::string, io::Bytes> map = {
        {Header, {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9, 0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F}},
        {Classes, {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5, 0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A}},
        {Preview, {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28, 0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B}},
    };
    return map;
}

const std::unordered_map<std::string, io::Bytes> &DwgSectionDefinition::EndSentinels()
{
    static const std::unordered_map<std::string, io::Bytes> map = {
        {Header, {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56, 0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0}},
        {Classes, {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A, 0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75}},
        {Preview, {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7, 0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4}},
    };
    return map;
}

const io::Bytes &DwgSectionDefinition::StartSentinel(const std::string &name) { return Lookup(StartSentinels(), name); }

const io::Bytes &DwgSectionDefinition::EndSentinel(const std::string &name) { return Lookup(EndSentinels(), name); }

std::optional<int> DwgSectionDefinition::GetSectionLocatorByName(const std::string &name)
{
    // The position in this array is the locator number, so the order must not change: Header is 0
    // and AuxHeader is 5.
    static const char *const locators[] = {Header, Classes, Handles, ObjFreeSpace, Template, AuxHeader};
    for (int i = 0; i < 6; ++i)
        if (name == locators[i])
            return i;
    return std::nullopt;
}

// The flags use the parameter because _version is declared after them and is not yet initialized.
// Their bounds differ: 27 sets both R2007Pre and R2007Plus, while 25 sets R2004Plus but not
// R2004Pre.
DwgSectionIO::DwgSectionIO(document::ACadVersion version)
    : R13_14Only(V(version) == 19 || V(version) == 21),
      R13_15Only(V(version) >= 19 && V(version) <= 23),
      R2000Plus(V(version) >= 23),
      R2004Pre(V(version) < 25),
      R2007Pre(V(version) < 28),
      R2004Plus(V(version) >= 25),
      R2007Plus(V(version) >= 27),
      R2010Plus(V(version) >= 29),
      R2013Plus(V(version) >= 31),
      R2018Plus(V(version) >= 33),
      _version(version)
{
}

bool DwgSectionIO::CheckSentinel(const io::Bytes &actual, const io::Bytes &expected)
{
    return actual == expected;
}

void DwgSectionIO::checkSentinel(IDwgStreamReader &reader, const io::Bytes &expected)
{
    // The sentinel is consumed whether or not it matches, so the caller continues just behind it.
    const io::Bytes sentinel = reader.ReadSentinel();
    if (!CheckSentinel(sentinel, expected))
        notify("Invalid section sentinel found in " + SectionName(), io::NotificationType::Warning);
}

void DwgSectionIO::notify(const std::string &message, io::NotificationType type, std::exception_ptr error)
{
    // With no subscriber, or while quiet, the message and any error passed with it are dropped.
    if (_quiet || OnNotification.Empty())
        return;
    OnNotification.Raise(this, io::NotificationEventArgs(message, type, std::move(error)));
}

} // namespace ostrel::dwg
