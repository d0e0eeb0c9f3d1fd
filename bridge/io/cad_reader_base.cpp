/*
 * Picks a reader for a drawing file by the extension of its path, without looking at the content.
 * The path goes through extensionOf and GetFileFormat to CreateReader, which hands the callback on
 * to the DWG or DXF factory. Two free helpers stand apart from this: one finds an encoding, the
 * other opens a stream.
 */
#include "io/cad_reader_base.h"

#include "dwg/dwg_reader.h"
#include "dxf/reader/dxf_reader.h"
#include "io/cad_exception.h"

namespace ostrel::io {

std::shared_ptr<const Encoding> CodePageEncodingOrDefault(int32_t codePage, std::exception_ptr &failure)
{
    // Stays null when the code page is found, so a non-null value tells the caller that the result
    // is the Windows-1252 fallback.
    failure = nullptr;
    try {
        return Encoding::GetEncoding(codePage);
    } catch (const CadException &e) {
        // Other kinds of error are no reason to fall back and reach the caller.
        if (e.Kind() != ErrorKind::NotSupported) throw;
        failure = std::current_exception();
    }
    return TextEncoding::Windows1252();
}

std::shared_ptr<Stream> OpenSharedForReading(const std::string &path)
{
    // ReadWrite sharing accepts that another program has the file open for writing.
    return std::make_shared<FileStream>(path, FileMode::Open, FileAccess::Read, FileShare::ReadWrite);
}

namespace CadReaderFactory {

namespace {

// The extension of the file name, dot included; empty without one.
std::string extensionOf(const std::string &path)
{
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "v1.2/plan" gives an empty string, as
    // does "plan." with nothing after its dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size())
        return {};
    return path.substr(dot);
}

} // namespace

CadFileFormat GetFileFormat(const std::string &path)
{
    std::string extension = extensionOf(path);
    if (extension == ".dwg") return CadFileFormat::DWG;
    if (extension == ".dxf") return CadFileFormat::DXF;
    return CadFileFormat::Unknown;
}

std::unique_ptr<ICadReader> CreateReader(const std::string &path, NotificationCallback notification)
{
    switch (GetFileFormat(path)) {
    case CadFileFormat::DWG: return dwg::CreateDwgFileReader(path, std::move(notification));
    case CadFileFormat::DXF: return dxf::CreateDxfFileReader(path, std::move(notification));
    default: break;
    }
    throw CadException(ErrorKind::NotSupported, "Extension " + extensionOf(path) + " is not supported.");
}

} // namespace CadReaderFactory

} // namespace ostrel::io
