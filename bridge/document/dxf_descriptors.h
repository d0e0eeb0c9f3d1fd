// The DXF descriptions of the document's classes: the non-graphical objects and the table
// entries.
#pragma once

#include "document/class_descriptor.h"

namespace ostrel::document {

// NonGraphicalObject: an empty subclass without a marker of its own.
const ClassDescriptor &NonGraphicalObjectDescriptor();
const ClassDescriptor &BookColorDescriptor();

// TableEntry: the empty marker AcDbSymbolTableRecord; flags 70, name 2.
const ClassDescriptor &TableEntryDescriptor();
const ClassDescriptor &AppIdDescriptor();
const ClassDescriptor &LayerDescriptor();
const ClassDescriptor &LineTypeDescriptor();
const ClassDescriptor &TextStyleDescriptor();
// DIMSTYLE: its handle is written on 105.
const ClassDescriptor &DimensionStyleDescriptor();
const ClassDescriptor &UCSDescriptor();
const ClassDescriptor &ViewDescriptor();
const ClassDescriptor &VPortDescriptor();

} // namespace ostrel::document
