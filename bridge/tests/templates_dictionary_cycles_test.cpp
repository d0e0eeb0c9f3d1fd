// Dictionaries a read built that hold themselves or each other: freed with the builder when
// nothing else holds them, left whole when something does.
#include <gtest/gtest.h>

#include "builder_support.h"
#include "document/cad_dictionary.h"
#include "io/templates/cad_dictionary_template.h"

using namespace builder_test;

namespace {

// Dictionaries 0x10.. named after their handles, with the entries and links of a case.
struct Links {
    const char *name;
    std::vector<std::vector<uint64_t>> entries; // of 0x10, 0x11, ...
    std::vector<uint64_t> xdictionaries;        // 0 for none
    std::optional<uint64_t> defaultOfFirst; // the first is then a dictionary with default
};

std::vector<std::shared_ptr<CadDictionaryTemplate>> buildCase(Fixture &f, const Links &c)
{
    std::vector<std::shared_ptr<CadDictionaryTemplate>> templates;
    for (size_t i = 0; i < c.entries.size(); ++i) {
        std::shared_ptr<CadDictionaryTemplate> t;
        if (i == 0 && c.defaultOfFirst) {
            auto w = std::make_shared<CadDictionaryWithDefaultTemplate>();
            w->DefaultEntryHandle = c.defaultOfFirst;
            t = w;
        } else {
            t = std::make_shared<CadDictionaryTemplate>();
        }
        // Names built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
        std::string name = "D";
        t->Typed()->SetName(name.append(std::to_string(0x10 + i)));
        for (uint64_t handle : c.entries[i]) {
            std::string entry = "E";
            t->Entries.Add(entry.append(std::to_string(handle)), handle);
        }
        if (i < c.xdictionaries.size() && c.xdictionaries[i]) t->XDictHandle = c.xdictionaries[i];
        templates.push_back(f.builder.add(t, 0x10 + i));
    }
    for (auto &t : templates) t->Build(f.builder);
    return templates;
}

const Links kCycles[] = {
    {"itself", {{0x10}}, {}, {}},
    {"each other", {{0x11}, {0x12}, {0x10}}, {}, {}},
    {"extension dictionary", {{0x11}, {}}, {0, 0x10}, {}},
    {"its own extension dictionary", {{}}, {0x10}, {}},
    {"default entry", {{}, {0x10}}, {}, 0x11},
    {"itself and a tail", {{0x10, 0x11}, {0x12}, {}}, {}, {}},
};

} // namespace

TEST(DictionaryTemplate, DictionariesHoldingEachOtherFreeWithTheBuilder)
{
    for (const Links &c : kCycles) {
        SCOPED_TRACE(c.name);
        std::vector<std::weak_ptr<document::CadDictionary>> weak;
        {
            Fixture f;
            for (const auto &t : buildCase(f, c)) weak.push_back(t->Typed());
            ASSERT_TRUE(f.builder.messages.empty()) << f.builder.messages[0];
        }
        for (size_t i = 0; i < weak.size(); ++i) EXPECT_TRUE(weak[i].expired()) << i;
    }
}

// One of a cycle held from outside keeps the whole cycle as it was read.
TEST(DictionaryTemplate, HeldCycleStaysWhole)
{
    for (const Links &c : kCycles) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<document::CadDictionary> held;
        std::vector<std::weak_ptr<document::CadDictionary>> weak;
        {
            Fixture f;
            for (const auto &t : buildCase(f, c)) weak.push_back(t->Typed());
            held = weak.front().lock();
        }
        for (size_t i = 0; i < weak.size(); ++i) {
            auto dictionary = weak[i].lock();
            ASSERT_TRUE(dictionary) << i;
            EXPECT_EQ(dictionary->Count(), c.entries[i].size()) << i;
        }
        for (size_t i = 0; i < c.xdictionaries.size(); ++i)
            EXPECT_EQ(weak[i].lock()->HasXDictionary(), c.xdictionaries[i] != 0) << i;
        // Undone by hand so the test frees what it read.
        std::vector<std::shared_ptr<document::CadObject>> out;
        for (auto &w : weak)
            if (auto d = w.lock()) {
                d->ReleaseEntries(out);
                if (auto x = d->ReleaseXDictionary()) out.push_back(x);
                if (auto *with = dynamic_cast<document::CadDictionaryWithDefault *>(d.get())) {
                    EXPECT_TRUE(with->DefaultEntry());
                    out.push_back(with->ReleaseDefaultEntry());
                }
            }
        out.clear();
        held.reset();
        for (size_t i = 0; i < weak.size(); ++i) EXPECT_TRUE(weak[i].expired()) << i;
    }
}

// A damaged file names a dictionary that another one holds as an entry as the extension
// dictionary of an object inside it: the link is left out and the dictionary keeps its owner.
TEST(DictionaryTemplate, AnOwnedDictionaryIsNotTakenAsAnExtensionDictionary)
{
    std::vector<std::weak_ptr<document::CadDictionary>> weak;
    {
        Fixture f;
        const Links c{"taken", {{0x11}, {0x12}, {}}, {0, 0, 0x11}, {}};
        auto templates = buildCase(f, c);
        for (const auto &t : templates) weak.push_back(t->Typed());
        EXPECT_EQ(weak[1].lock()->Owner(), weak[0].lock().get());
        EXPECT_EQ(weak[2].lock()->Owner(), weak[1].lock().get());
        EXPECT_FALSE(weak[2].lock()->HasXDictionary());
        EXPECT_EQ(weak[1].lock()->Count(), 1u);
        ASSERT_EQ(f.builder.messages.size(), 1u);
        EXPECT_NE(f.builder.messages[0].find("is held by another object and was left out"), std::string::npos)
            << f.builder.messages[0];
    }
    for (size_t i = 0; i < weak.size(); ++i) EXPECT_TRUE(weak[i].expired()) << i;
}
