// The settings only the DXF writer knows: decimals of doubles, the header variables written
// and whether optional groups are written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "io/cad_configuration.h"

namespace ostrel::dxf {

// The handles of the entities a write left out, added from any writing thread.
class LeftOutEntities {
public:
    void Add(uint64_t handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handles_.insert(handle);
    }
    std::unordered_set<uint64_t> Handles() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return handles_;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_set<uint64_t> handles_;
};

class DxfWriterConfiguration : public io::CadWriterConfiguration {
public:
    // The header variables written by default.
    static const std::array<const char *, 41> &Variables();

    DxfWriterConfiguration();

    // Decimals of doubles in ASCII output; absent gives the shortest round-trip form.
    std::optional<int> DecimalPrecision;
    // Write every header variable that has a value instead of the configured set.
    bool WriteAllHeaderVariables = false;
    // Write the groups the class maps mark as optional.
    bool WriteOptionalValues = true;
    // ASCII code lines right-aligned in three places; without it a code line is its digits.
    bool PadGroupCodes = true;
    // Below AC1021, text past ASCII as "\U+" and four upper-case hexadecimal digits per UTF-16
    // unit, whatever the code page; the file is then ASCII throughout.
    bool EscapeWideText = false;
    // When set, receives the handle of every entity the writer leaves out (with its notice).
    std::shared_ptr<LeftOutEntities> LeftOut;

    // The names written when WriteAllHeaderVariables is false (exact comparison).
    const std::unordered_set<std::string> &HeaderVariables() const { return headerVariables_; }
    // Adds a name of the header map; another name raises invalid argument "name".
    void AddHeaderVariable(const std::string &name);
    // Removes an added name; one of the default names (any letter case) raises invalid
    // argument "name".
    bool RemoveHeaderVariable(const std::string &name);

private:
    std::unordered_set<std::string> headerVariables_;
};

} // namespace ostrel::dxf
