// The DXF descriptions of the dictionaries and the other non-graphical objects.
#pragma once

#include "document/dxf_descriptors.h"

namespace ostrel::document {

// These are functions, not global objects, so a description can name another by address as its
// base, the way BookColorDescriptor names NonGraphicalObjectDescriptor, without that one having
// been built first.
const ClassDescriptor &CadDictionaryDescriptor();
const ClassDescriptor &CadDictionaryWithDefaultDescriptor();
const ClassDescriptor &DictionaryVariableDescriptor();
const ClassDescriptor &XRecordDescriptor();
const ClassDescriptor &ProxyObjectDescriptor();
const ClassDescriptor &AcdbPlaceHolderDescriptor();
const ClassDescriptor &MaterialDescriptor();
const ClassDescriptor &VisualStyleDescriptor();
const ClassDescriptor &MLineStyleDescriptor();
const ClassDescriptor &ScaleDescriptor();
const ClassDescriptor &GroupDescriptor();
const ClassDescriptor &SortEntitiesTableDescriptor();
const ClassDescriptor &ImageDefinitionDescriptor();
const ClassDescriptor &ImageDefinitionReactorDescriptor();
const ClassDescriptor &RasterVariablesDescriptor();
const ClassDescriptor &WipeoutVariablesDescriptor();
// UnderlayDefinition: an empty subclass; file 1 goes under the definition's marker.
const ClassDescriptor &UnderlayDefinitionDescriptor();
// The PDF definition and its base class both return AcDbUnderlayDefinition as their subclass
// marker, so the marker alone does not tell the two levels apart.
const ClassDescriptor &PdfUnderlayDefinitionDescriptor();
const ClassDescriptor &FilterDescriptor();
// Here the two levels differ: the base class has the marker AcDbFilter, the spatial filter
// AcDbSpatialFilter.
const ClassDescriptor &SpatialFilterDescriptor();
const ClassDescriptor &GeoDataDescriptor();
const ClassDescriptor &AecCleanupGroupDescriptor();
const ClassDescriptor &AecWallStyleDescriptor();
const ClassDescriptor &AecBinRecordDescriptor();

} // namespace ostrel::document
