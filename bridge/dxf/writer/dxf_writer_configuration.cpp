/*
 * Keeps the set of header variable names the DXF writer is configured to write. The constructor
 * fills it with the fixed default names, AddHeaderVariable extends it with names the header map
 * knows, and RemoveHeaderVariable takes out added names but refuses the defaults, which therefore
 * stay in the set.
 */
#include "dxf/writer/dxf_writer_configuration.h"

#include <cctype>

#include "document/cad_header.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

namespace {

std::string lowered(const std::string &s)
{
    std::string out(s);
    // tolower is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast to unsigned char.
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

const std::array<const char *, 41> &DxfWriterConfiguration::Variables()
{
    // The size must match the number of names: a larger one would leave null pointers at the end,
    // and the constructor builds a string from each entry.
    static const std::array<const char *, 41> names = {
        "$ACADVER",    "$DWGCODEPAGE", "$LASTSAVEDBY", "$HANDSEED",    "$ANGBASE",
        "$ANGDIR",     "$ATTMODE",     "$AUNITS",      "$AUPREC",      "$CECOLOR",
        "$CELTSCALE",  "$CELTYPE",     "$CELWEIGHT",   "$CLAYER",      "$CMLJUST",
        "$CMLSCALE",   "$CMLSTYLE",    "$DIMSTYLE",    "$TEXTSIZE",    "$TEXTSTYLE",
        "$LUNITS",     "$LUPREC",      "$MIRRTEXT",    "$EXTNAMES",    "$INSBASE",
        "$INSUNITS",   "$MEASUREMENT", "$LTSCALE",     "$LWDISPLAY",   "$PDMODE",
        "$PDSIZE",     "$PLINEGEN",    "$PSLTSCALE",   "$SPLINESEGS",  "$SURFU",
        "$SURFV",      "$TDCREATE",    "$TDUCREATE",   "$TDUPDATE",    "$TDUUPDATE",
        "$TDINDWG",
    };
    return names;
}

DxfWriterConfiguration::DxfWriterConfiguration()
{
    for (const char *name : Variables()) headerVariables_.insert(name);
}

void DxfWriterConfiguration::AddHeaderVariable(const std::string &name)
{
    static const document::HeaderMap map = document::CadHeader::GetHeaderMap();
    if (!map.ContainsKey(name))
        throw CadException(ErrorKind::InvalidArgument,
                           "The variable " + name + " does not exist in the header", "name");
    headerVariables_.insert(name);
}

bool DxfWriterConfiguration::RemoveHeaderVariable(const std::string &name)
{
    // The check against the defaults ignores case but the erase does not, so an added name in
    // another spelling removes nothing and gives false.
    const std::string key = lowered(name);
    for (const char *fixed : Variables())
        if (lowered(fixed) == key)
            throw CadException(ErrorKind::InvalidArgument,
                               "The variable " + name + " cannot be removed from the set", "name");
    return headerVariables_.erase(name) > 0;
}

} // namespace ostrel::dxf
