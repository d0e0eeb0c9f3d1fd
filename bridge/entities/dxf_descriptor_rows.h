// What the entities' description files (entities/*_dxf.cpp) write their row tables with: the
// names of the descriptor scheme and a row bound to a property's getter and setter. Included by
// those files only.
#pragma once

#include "entities/dxf_descriptors.h"

namespace ostrel::entities {

using document::Accessor;
using document::ClassDescriptor;
using document::CodeList;
using document::DxfSubClass;
using document::PropertyDescriptor;
using K = document::DxfValueKind;
using R = document::DxfReferenceType;

} // namespace ostrel::entities
