// Module loading: refusals, names, the listing, the save hook and start-up loading.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/document.h"
#include "app/document_files.h"
#include "app_test_support.h"
#include "cmd_support.h"
#include "modules/module_host.h"
#include "modules_support.h"

namespace {

using modules_test::example_copy;
using modules_test::host;

struct Loaded {
    int32_t status;
    uint64_t id;
    std::string out;
};

Loaded load_with(const std::string &path, const char *mode, const char *name = "example")
{
    ::setenv("EXAMPLE_MODULE_MODE", mode, 1);
    ::setenv("EXAMPLE_MODULE_NAME", name, 1);
    testing::internal::CaptureStdout();
    Loaded r{0, 0, ""};
    r.status = host().module->module_load(path.c_str(), path.size(), &r.id);
    r.out = testing::internal::GetCapturedStdout();
    ::unsetenv("EXAMPLE_MODULE_MODE");  // read at start-up only; later loads in this process get a plain module
    ::setenv("EXAMPLE_MODULE_NAME", "example", 1);
    return r;
}

int count_of(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ModuleLoading, RefusalsLeaveNoModuleBehind)
{
    app_test::TempDir dir;
    uint64_t before = 0;
    host().module->module_count(&before);
    struct Case {
        const char *name;
        const char *mode;
        int32_t status;
        int shutdowns;
    };
    const Case cases[] = {
        {"init returns 5", "init5", 5, 0},
        {"empty module name", "noname", KV_E_INVALID_ARGUMENT, 1},
        {"info of minor 21", "minor21", KV_E_ABI_MISMATCH, 0},
    };
    const bool commands_before = module_command_exists("EXAMPLECHILD");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = "refused" + std::to_string(n++);
        Loaded r = load_with(example_copy(dir.path, name + ".so"), c.mode, name.c_str());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(count_of(r.out, "example: shutdown"), c.shutdowns) << r.out;
        uint64_t count = 0;
        host().module->module_count(&count);
        EXPECT_EQ(count, before);
        EXPECT_EQ(module_command_exists("EXAMPLECHILD"), commands_before) << "commands of a refused module go";
    }
    uint64_t id = 0;
    EXPECT_EQ(host().module->module_load("", 0, &id), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(host().module->module_load("x.so", 4, nullptr), KV_E_INVALID_ARGUMENT);
    std::string missing = dir / "missing.so";
    EXPECT_EQ(host().module->module_load(missing.c_str(), missing.size(), &id), KV_E_IO);
    // A library without kv_plugin_init.
    EXPECT_EQ(host().module->module_load(FAKE_OSTREL_LIBRARY, std::strlen(FAKE_OSTREL_LIBRARY), &id),
              KV_E_ABI_MISMATCH);
}

TEST(ModuleLoading, OnePathOnceAndOneNameOnce)
{
    app_test::TempDir dir;
    std::string first = example_copy(dir.path, "first.so");
    Loaded a = load_with(first, "nocommands", "twin");
    ASSERT_EQ(a.status, KV_OK);
    EXPECT_EQ(load_with(first, "nocommands", "other").status, KV_E_ALREADY_EXISTS);
    Loaded twin = load_with(example_copy(dir.path, "second.so"), "nocommands", "twin");
    EXPECT_EQ(twin.status, KV_E_ALREADY_EXISTS);
    EXPECT_EQ(count_of(twin.out, "example: shutdown"), 1);

    ModuleListing listing;
    ASSERT_EQ(host().module->module_info_at(0, sizeof listing, &listing), KV_OK);
    EXPECT_EQ(listing.module_id, a.id) << "newest first";
    EXPECT_STREQ(listing.name, "twin");
    EXPECT_STREQ(listing.version, "1.0");
    char real[4096];
    ASSERT_NE(realpath(first.c_str(), real), nullptr);
    EXPECT_STREQ(listing.path, real);
    EXPECT_EQ(host().module->module_info_at(0, sizeof listing - 1, &listing), KV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(host().module->module_info_at(1000, sizeof listing, &listing), KV_E_NOT_FOUND);

    testing::internal::CaptureStdout();
    EXPECT_EQ(host().module->module_unload(a.id), KV_OK);
    EXPECT_EQ(count_of(testing::internal::GetCapturedStdout(), "example: shutdown"), 1);
    EXPECT_EQ(host().module->module_unload(a.id), KV_E_NOT_FOUND);
}

// A bare file name names a file in the working folder, never a library of the system folders.
TEST(ModuleLoading, BareNameLoadsOnlyFromTheWorkingFolder)
{
    app_test::TempDir dir;
    example_copy(dir.path, "bare_module.so");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    uint64_t id = 0;
    int32_t system_library = host().module->module_load("libm.so.6", 9, &id);
    Loaded local = load_with("bare_module.so", "nocommands", "bare");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(system_library, KV_E_IO);
    EXPECT_EQ(local.status, KV_OK);
    host().module->module_unload(local.id);
}

TEST(ModuleLoading, SaveHookRefusalStopsTheSave)
{
    app_test::TempDir dir;
    Loaded busy = load_with(example_copy(dir.path, "busy.so"), "busysave", "busy");
    ASSERT_EQ(busy.status, KV_OK);
    Document *doc = new Document;
    document_init(doc);
    EXPECT_EQ(module_prepare_save(doc), KV_E_BUSY);
    std::string target = dir / "kept.dxf";
    EXPECT_FALSE(document_save_as(doc, target.c_str(), 1, 1032));
    EXPECT_FALSE(app_test::exists(target));
    EXPECT_STREQ(doc->message_log[doc->log_count - 1],
                 "Project data could not be prepared for saving: KV_E_BUSY. Check the material definitions "
                 "before retrying.");
    EXPECT_EQ(host().module->module_unload(busy.id), KV_OK);
    EXPECT_EQ(module_prepare_save(doc), KV_OK);
    document_free(doc);
    delete doc;
}

// An exception thrown out of a C++ module's callback stops at the host: the module is named in
// the log and unloaded, and the program and its drawing go on.
TEST(ModuleLoading, ExceptionsOfAModuleUnloadItAndKeepTheDrawing)
{
    app_test::TempDir dir;
    struct Case {
        const char *mode;
        const char *callback;
    };
    const Case cases[] = {{"init", "kv_plugin_init"}, {"command", "command callback"}, {"save", "save callback"}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        cmd_test::Doc d;
        document_registry_activate(d.doc);
        d.add_line({0, 0, 0}, {10, 0, 0});
        uint64_t before = 0, after = 0;
        host().module->module_count(&before);
        std::string path = dir / ("thrower" + std::to_string(n++) + ".so");
        std::filesystem::copy_file(THROWING_MODULE, path);
        ::setenv("THROWING_MODULE_MODE", c.mode, 1);
        uint64_t id = 0;
        int32_t st = host().module->module_load(path.c_str(), path.size(), &id);
        ::unsetenv("THROWING_MODULE_MODE");
        std::string target = dir / (std::string(c.mode) + ".dxf");
        if (std::strcmp(c.mode, "init") == 0) {
            EXPECT_EQ(st, KV_E_INTERNAL);
            EXPECT_TRUE(d.logged("Module " + path + " failed: an exception left its kv_plugin_init.")) << d.last_log();
        } else {
            ASSERT_EQ(st, KV_OK);
            if (std::strcmp(c.mode, "command") == 0) {
                d.run("THROWNOW");
                module_pump();
            } else {
                EXPECT_FALSE(document_save_as(d.doc, target.c_str(), 1, 1032));
                EXPECT_FALSE(app_test::exists(target));
            }
            EXPECT_TRUE(d.logged(std::string("Module thrower failed: an exception left its ") + c.callback +
                                 ". The module is unloaded; the drawing is kept."))
                << d.last_log();
        }
        host().module->module_count(&after);
        EXPECT_EQ(after, before) << "the failed module is gone";
        EXPECT_FALSE(module_command_exists("THROWNOW"));
        EXPECT_EQ(d.doc->drawing.entities.count, 1u);
        // Without the module the drawing saves.
        EXPECT_TRUE(document_save_as(d.doc, target.c_str(), 1, 1032)) << d.last_log();
    }
}

TEST(ModuleLoading, BaseNamesCompareAfterTheLastSeparator)
{
    EXPECT_TRUE(module_file_basename_equal("/opt/a/qora.so", "qora.so"));
    EXPECT_TRUE(module_file_basename_equal("C:\\m\\qora.so", "x/qora.so"));
    EXPECT_FALSE(module_file_basename_equal("/opt/a/qora.so", "/opt/a/Qora.so"));
}

}  // namespace
