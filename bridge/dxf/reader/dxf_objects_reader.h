// The OBJECTS section reader: one template per non-graphical object, filled group by group by
// the routine of the object's class and handed to the document builder.
//
// A routine has the shape `bool (template, map)`: it is entered on the group to look at and
// returns true when it took that group. It may fall back on the class map of a marker through
// `assignFromMap`; when it read ahead it leaves the first group it did not take current and
// sets `lockPointer`. Groups nobody takes go to the common object codes of the base.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/class_descriptor.h"
#include "document/dxf_map.h"
#include "dxf/reader/dxf_section_reader_base.h"
#include "io/templates/cad_template.h"
#include "math/matrix.h"

namespace ostrel::dxf {

class DxfObjectsSectionReader : public DxfSectionReaderBase {
public:
    using Routine = bool (DxfObjectsSectionReader::*)(io::CadTemplate &tmpl, document::DxfMap &map);

    using DxfSectionReaderBase::DxfSectionReaderBase;

    // Entered on the 2 "OBJECTS" group, left on the "ENDSEC" group.
    void Read() override;

    // One object from its 0 group to the 0 group of the next record: its template, or null for
    // an object that is skipped.
    std::shared_ptr<io::CadTemplate> readObject();

    // The routines of the dispatch table (dxf_objects_reader.cpp).
    bool readObjectSubclassMap(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readDictionary(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readDictionaryWithDefault(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readXRecord(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readGroup(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBookColor(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readLayout(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readPlotSettings(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readScale(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readVisualStyle(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readMLineStyle(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readMaterial(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readSpatialFilter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readGeoData(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readProxyObject(io::CadTemplate &tmpl, document::DxfMap &map);

private:
    // The generic loop of one object, entered on its 0 group.
    std::shared_ptr<io::CadTemplate> readObjectCodes(std::shared_ptr<io::CadTemplate> tmpl,
                                                     const document::ClassDescriptor &type, Routine routine);
    // SORTENTSTABLE reads its whole record itself.
    std::shared_ptr<io::CadTemplate> readSortentsTable();
    std::shared_ptr<io::CadTemplate> readUnknownObject(const std::string &name);
    void readXRecordEntries(io::CadTemplate &tmpl);

    // The current group onto the object through the class map of the marker; a marker the
    // class does not declare is a read error of the object.
    bool assignFromMap(io::CadTemplate &tmpl, const document::DxfMap &map, std::string_view marker);
    // Sixteen values from the current group on (the groups' codes are not examined), taken
    // column by column.
    math::Matrix4 readMatrixValues(int count);

    // The byte chunks (310, 311) of the proxy object being read.
    std::vector<uint8_t> proxyBinaryData_, proxyData_;
};

} // namespace ostrel::dxf
