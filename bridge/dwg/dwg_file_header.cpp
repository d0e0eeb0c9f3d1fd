/*
 * Chooses the header object for a file version and keeps the named sections of the newer
 * containers. CreateFileHeader maps a version to the class of its family. The base class refuses
 * sections by name, as R13 to R2000 files locate them by number; the AC18 class, and AC21 through
 * it, overrides this with a map for lookup and a list that keeps the order of adding.
 */
#include "dwg/dwg_file_header.h"

#include "dwg/dwg_stream_reader.h"
#include "io/cad_exception.h"

namespace ostrel::dwg {

std::string DwgSectionLocatorRecord::ToString() const
{
    return "Number : " + (Number ? std::to_string(*Number) : std::string()) + " | Seeker : " +
           std::to_string(Seeker) + " | Size : " + std::to_string(Size);
}

std::unique_ptr<DwgFileHeader> DwgFileHeader::CreateFileHeader(document::ACadVersion version)
{
    using document::ACadVersion;
    const int v = static_cast<int>(version);
    if (version == ACadVersion::Unknown)
        throw CadException(ErrorKind::NotSupported, "File version not recognized");
    // Versions numbered 0 to 9 are known but refused, with an error that names them; other values
    // the switch does not list get the general message.
    if (v >= 0 && v <= 9)
        throw CadException(ErrorKind::NotSupported, "File version not supported: " + VersionName(version));
    switch (version) {
    case ACadVersion::AC1012:
    case ACadVersion::AC1014:
    case ACadVersion::AC1015: return std::make_unique<DwgFileHeaderAC15>(version);
    case ACadVersion::AC1018:
    case ACadVersion::AC1024:
    case ACadVersion::AC1027:
    case ACadVersion::AC1032: return std::make_unique<DwgFileHeaderAC18>(version);
    case ACadVersion::AC1021: return std::make_unique<DwgFileHeaderAC21>(version);
    default: throw CadException(ErrorKind::NotSupported, "File version not recognized");
    }
}

void DwgFileHeader::AddSection(const std::string &)
{
    throw CadException(ErrorKind::NotImplemented, "Sections by name are not kept in this file version.");
}

DwgSectionDescriptor &DwgFileHeader::GetDescriptor(const std::string &)
{
    throw CadException(ErrorKind::NotImplemented, "Sections by name are not kept in this file version.");
}

const io::Bytes &DwgFileHeaderAC15::EndSentinel()
{
    static const io::Bytes sentinel = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                       0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
    return sentinel;
}

void DwgSectionDescriptor::SetCompressedCode(int32_t code)
{
    if (code != 1 && code != 2)
        throw CadException(ErrorKind::FormatError, "Invalid section compression code: " + std::to_string(code));
    compressedCode_ = code;
}

void DwgFileHeaderAC18::AddSection(const std::string &name) { AddSection(DwgSectionDescriptor(name)); }

void DwgFileHeaderAC18::AddSection(DwgSectionDescriptor descriptor)
{
    const std::string name = descriptor.Name;
    // A second section of the same name throws before the list is touched, so the map and
    // DescriptorOrder hold the same names.
    if (!Descriptors.emplace(name, std::move(descriptor)).second)
        throw CadException(ErrorKind::DuplicateKey, "An item with the same key has already been added. Key: " + name);
    DescriptorOrder.push_back(name);
}

DwgSectionDescriptor &DwgFileHeaderAC18::GetDescriptor(const std::string &name)
{
    auto it = Descriptors.find(name);
    if (it == Descriptors.end())
        throw CadException(ErrorKind::KeyNotFound, "The given key '" + name + "' was not present in the dictionary.");
    // The reference stays valid while more sections are added, as a std::map does not move its
    // elements.
    return it->second;
}

} // namespace ostrel::dwg
