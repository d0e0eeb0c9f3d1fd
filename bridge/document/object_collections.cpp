/*
 * Names unnamed groups, checks what enters the group collection and fills the scale, material and
 * variable collections with their standard entries. Each typed Add ends in the shared dictionary,
 * which files an entry under the name it has at that moment, so a name must be settled first. The
 * CreateDefaults methods skip names already present, so they can run on a filled dictionary and
 * add just what it lacks.
 */
#include "document/object_collections.h"

#include <charconv>

namespace ostrel::document {

namespace {

// The number of the first run of decimal digits in a name, or none (no digits, or too many).
std::optional<uint64_t> firstNumber(const std::string &name)
{
    size_t a = name.find_first_of("0123456789");
    if (a == std::string::npos) return std::nullopt;
    size_t b = name.find_first_not_of("0123456789", a);
    if (b == std::string::npos) b = name.size();
    uint64_t n = 0;
    // The digits run from a up to b, so "*D12x7" gives 12. A run above the uint64_t range comes
    // back as an error code, not as an exception.
    auto r = std::from_chars(name.data() + a, name.data() + b, n);
    if (r.ec != std::errc()) return std::nullopt;
    return n;
}

} // namespace

void GroupCollection::Add(std::shared_ptr<Group> group)
{
    if (!group) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
    // Checked before the name or the dictionary is touched, so a refused group is left as it was.
    for (const auto &e : group->Entities())
        if (e->Document() != Document())
            throw CadException(ErrorKind::InvalidOperation,
                               "Entities in a group must be in the same document as the group "
                               "being added.");
    if (group->IsUnnamed()) {
        // Unnamed groups whose names carry no usable number do not take part in the count.
        std::optional<uint64_t> largest;
        for (const auto &g : Items()) {
            if (!g->IsUnnamed()) continue;
            if (auto n = firstNumber(g->Name()); n && (!largest || *n > *largest)) largest = n;
        }
        // With "*D3" and "*D7" present the next number is 8; with no numbers it is 0. The loop
        // then steps over names held by entries that were not counted, such as named groups or
        // other kinds of object.
        uint64_t next = largest ? *largest + 1 : 0;
        while (ContainsKey("*D" + std::to_string(next))) ++next;
        group->SetName("*D" + std::to_string(next));
    }
    ObjectDictionaryCollection::Add(group);
}

std::shared_ptr<Group>
GroupCollection::CreateGroup(const std::string &name,
                             const std::vector<std::shared_ptr<entities::Entity>> &entities)
{
    auto group = std::make_shared<Group>(name);
    Add(group);
    group->AddRange(entities);
    return group;
}

void ScaleCollection::CreateDefaults()
{
    struct Row {
        const char *name;
        double paper, drawing;
    };
    static const Row kRows[] = {
        {"1:1", 1, 1},   {"1:2", 1, 2},   {"1:4", 1, 4},     {"1:5", 1, 5},   {"1:8", 1, 8},
        {"1:10", 1, 10}, {"1:16", 1, 16}, {"1:20", 1, 20},   {"1:30", 1, 30}, {"1:40", 1, 40},
        {"1:50", 1, 50}, {"1:100", 1, 100}, {"2:1", 2, 1},   {"4:1", 4, 1},   {"8:1", 8, 1},
        {"10:1", 10, 1}, {"100:1", 100, 1},
    };
    // Just "1:1" gets the unit flag; it is also the entry that references to a removed scale fall
    // back to.
    for (const Row &r : kRows)
        addDefault(std::make_shared<Scale>(r.name, r.paper, r.drawing, r.paper == 1 && r.drawing == 1));
}

void MaterialCollection::CreateDefaults()
{
    for (const char *name : {Material::GlobalName, Material::ByLayerName, Material::ByBlockName})
        addDefault(std::make_shared<Material>(name));
}

void DictionaryVariableCollection::AddVariable(const std::string &name, const std::string &value)
{
    // A present name keeps its value, even when an entry of another kind holds it.
    if (ContainsKey(name)) return;
    Add(std::make_shared<DictionaryVariable>(name, value));
}

void DictionaryVariableCollection::AddOrUpdateVariable(const std::string &name,
                                                       const std::string &value)
{
    if (auto v = GetEntry(name)) v->SetValue(value);
    else Add(std::make_shared<DictionaryVariable>(name, value));
}

std::optional<std::string> DictionaryVariableCollection::GetValue(const std::string &name) const
{
    auto v = GetEntry(name);
    // Value() is itself optional, so none can mean either no such variable or a variable without a
    // value.
    return v ? v->Value() : std::nullopt;
}

void DictionaryVariableCollection::CreateDefaults()
{
    AddVariable(DictionaryVariable::CurrentMultiLeaderStyle, "Standard");
    AddVariable(DictionaryVariable::CurrentAnnotationScale, "1:1");
    AddVariable(DictionaryVariable::CurrentTableStyle, "Standard");
    AddVariable(DictionaryVariable::WipeoutFrame, "1");
    AddVariable("CVIEWDETAILSTYLE", "Metric50");
    AddVariable("CVIEWSECTIONSTYLE", "Metric50");
}

} // namespace ostrel::document
