/*
 * Writes a fixed run of counts, texts and 16-byte blocks into the stream handed to the
 * constructor, so the order of the calls in Write is itself the layout of the section.
 */
#include "dwg/dwg_app_info_writer.h"

#include "io/encoding.h"

namespace ostrel::dwg {

DwgAppInfoWriter::DwgAppInfoWriter(document::ACadVersion version, std::shared_ptr<io::Stream> stream)
    : DwgSectionIO(version),
      _writer(DwgStreamWriterBase::GetStreamWriter(version, std::move(stream), io::Encoding::GetEncoding(1200)))
{
}

void DwgAppInfoWriter::Write()
{
    const std::string version = kVersion;
    _writer->WriteInt(3);
    _writer->WriteTextUnicode("AppInfoDataList");
    _writer->WriteInt(3);
    _writer->WriteBytes(_emptyArr);
    _writer->WriteTextUnicode(version);
    _writer->WriteBytes(_emptyArr);
    _writer->WriteTextUnicode("This is a comment from Ostrel");
    _writer->WriteBytes(_emptyArr);
    // The same string fills the separate version text and both version attributes here, which
    // keeps them equal.
    _writer->WriteTextUnicode("<ProductInformation name =\"Ostrel\" build_version=\"" + version +
                              "\" registry_version=\"" + version +
                              "\" install_id_string=\"Ostrel\" registry_localeID=\"1033\"/>");
    _writer->WriteSpearShift();
}

} // namespace ostrel::dwg
