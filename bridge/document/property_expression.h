// Property-accessor maps: getters and setters of the properties a class's static description
// marks with one kind of descriptor, by a text key.
//
// A class supplies the rows of its description for a descriptor kind by specialising
// PropertyRows<TObject, TAttribute>:
//
//   template <> struct PropertyRows<CadHeader, HeaderVariable> {
//       using Value = DxfValue;
//       static std::vector<PropertyRow<CadHeader, HeaderVariable, DxfValue>> Get();
//       static std::string Key(const PropertyDescription &, const HeaderVariable &);
//   };
//
// PropertyExpression<TObject, TAttribute>::Shared() then builds the map once (thread-safe) and
// shares it between threads.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "io/cad_exception.h"

namespace ostrel::document {

// A property's name and value type.
struct PropertyDescription {
    std::string Name;
    std::string ValueType;
};

// One property of a static description: its descriptor and its accessors (empty when the
// property cannot be read or written).
template <class TObject, class TAttribute, class TValue>
struct PropertyRow {
    PropertyDescription Property;
    TAttribute Attribute;
    std::function<TValue(const TObject &)> Getter;
    std::function<void(TObject &, const TValue &)> Setter;
};

template <class TObject, class TAttribute>
struct PropertyRows;

template <class TObject, class TAttribute>
class PropertyExpression {
public:
    using Value = typename PropertyRows<TObject, TAttribute>::Value;
    using Row = PropertyRow<TObject, TAttribute, Value>;

    struct Prop {
        std::function<Value(const TObject &)> Getter;
        std::function<void(TObject &, const Value &)> Setter;
        TAttribute Attribute;
        PropertyDescription Property;
    };

    using KeyFunction =
        std::function<std::string(const PropertyDescription &, const TAttribute &)>;

    // One Prop per row under the key the key function gives; a repeated key keeps its first.
    PropertyExpression(const std::vector<Row> &rows, const KeyFunction &key)
    {
        for (const Row &row : rows) {
            std::string k = key(row.Property, row.Attribute);
            if (props_.count(k)) continue;
            props_.emplace(k, Prop{row.Getter, row.Setter, row.Attribute, row.Property});
            keys_.push_back(std::move(k));
        }
    }

    // The map of the class's description, built once and shared.
    static const PropertyExpression &Shared()
    {
        static const PropertyExpression instance(PropertyRows<TObject, TAttribute>::Get(),
                                                 &PropertyRows<TObject, TAttribute>::Key);
        return instance;
    }

    // A key that is not present is a key-not-found error.
    const Prop &GetProperty(const std::string &key) const
    {
        auto it = props_.find(key);
        if (it == props_.end())
            throw CadException(ErrorKind::KeyNotFound,
                               "The given key '" + key + "' was not present in the dictionary.");
        return it->second;
    }

    const Prop *TryGetProperty(const std::string &key) const
    {
        auto it = props_.find(key);
        return it == props_.end() ? nullptr : &it->second;
    }

    // The keys in the order of the description.
    const std::vector<std::string> &Keys() const { return keys_; }
    size_t Count() const { return keys_.size(); }

private:
    std::unordered_map<std::string, Prop> props_;
    std::vector<std::string> keys_;
};

} // namespace ostrel::document
