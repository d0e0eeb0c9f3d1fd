// The value template of table cells and fields.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "document/side_records.h"

namespace ostrel::io {

class CadDocumentBuilder;

// A cell or field value as read, with the handle of the object it refers to.
class CadValueTemplate {
public:
    explicit CadValueTemplate(std::shared_ptr<document::CadValue> value) : Value(std::move(value)) {}

    std::shared_ptr<document::CadValue> Value;
    std::optional<uint64_t> ValueHandle;

    const std::shared_ptr<document::CadValue> &GetCadValue() const { return Value; }
    // An object found under ValueHandle becomes the value, of type Handle.
    void Build(CadDocumentBuilder &builder);
};

} // namespace ostrel::io
