// Notification and progress records, their callback lists and the reader and writer settings.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "document/layer.h"
#include "entities/line.h"
#include "io/cad_configuration.h"
#include "io/notification.h"

using namespace ostrel::io;
using namespace ostrel;

TEST(Notifications, CallbacksRunInOrderAndCanBeRemoved)
{
    NotificationEventHandler handler;
    NotificationEventArgs args("msg", NotificationType::Warning);
    // Raised before any callback is attached: the first callback below expects the address of
    // sender, so it would fail on this null.
    handler.Raise(nullptr, args); // nothing attached: no effect

    std::string log;
    int sender = 0;
    auto a = handler.Add([&](const void *s, const NotificationEventArgs &n) {
        EXPECT_EQ(s, &sender);
        log.append("a:").append(n.Message()).append(";");
    });
    handler.Add([&](const void *, const NotificationEventArgs &n) {
        // The type is logged as its number, so Warning appears as the 2 in "b2;".
        log.append("b").append(std::to_string(int(n.GetNotificationType()))).append(";");
    });
    handler.Raise(&sender, args);
    EXPECT_EQ(log, "a:msg;b2;");
    EXPECT_TRUE(handler.Remove(a));
    // The token from Add works once; a second Remove finds nothing and returns false.
    EXPECT_FALSE(handler.Remove(a));
    log.clear();
    handler.Raise(&sender, args);
    EXPECT_EQ(log, "b2;");
    EXPECT_EQ(args.Exception(), nullptr);

    NotificationEventArgs withError("bad", NotificationType::Error,
                                    std::make_exception_ptr(CadException(ErrorKind::FormatError, "x")));
    EXPECT_NE(withError.Exception(), nullptr);
}

// A callback that adds another while raising changes only later raises; adding from other
// threads while raising is safe.
TEST(Notifications, RaiseUsesTheListItSaw)
{
    NotificationEventHandler handler;
    int calls = 0;
    handler.Add([&](const void *, const NotificationEventArgs &) {
        ++calls;
        // The callback grows the list it is being called from. The first raise makes calls 1 and
        // attaches the second callback without running it; the second raise runs both, so 1 + 1 +
        // 100 gives 102.
        if (calls == 1) handler.Add([&](const void *, const NotificationEventArgs &) { calls += 100; });
    });
    NotificationEventArgs args("m", NotificationType::None);
    handler.Raise(nullptr, args);
    EXPECT_EQ(calls, 1);
    handler.Raise(nullptr, args);
    EXPECT_EQ(calls, 102);

    std::atomic<int> seen{0};
    NotificationEventHandler shared;
    std::thread adder([&] {
        for (int i = 0; i < 200; ++i) {
            // Each Add is paired with a Remove, so the list holds one callback at most and ends
            // empty. How many raises meet a callback depends on scheduling, so seen is not
            // checked.
            auto t = shared.Add([&](const void *, const NotificationEventArgs &) { ++seen; });
            shared.Remove(t);
        }
    });
    for (int i = 0; i < 200; ++i) shared.Raise(nullptr, args);
    // Join before checking: until the thread ends a callback may still be attached, and destroying
    // a joinable std::thread ends the process.
    adder.join();
    EXPECT_TRUE(shared.Empty());
}

TEST(Notifications, ObjectDataDescribesTheObject)
{
    document::Layer layer("Walls");
    CadObjectData named(layer, 5u, std::nullopt, std::nullopt);
    ASSERT_TRUE(named.Name().has_value());
    EXPECT_EQ(*named.Name(), "Walls");
    EXPECT_EQ(named.ObjectName(), "LAYER");
    // The layer never got a handle, so it reads 0, while the owner handle is the 5 passed in.
    EXPECT_EQ(named.Handle(), 0u);
    EXPECT_EQ(named.OwnerHandle(), 5u);
    EXPECT_FALSE(named.XDictHandle().has_value());
    EXPECT_FALSE(named.GetEntityData().has_value());
    EXPECT_EQ(named.ToString(), "LAYER:0");

    entities::Line line;
    line.SetHandle(0x2A);
    // The two references have the same type and are told apart by position: the layer comes first,
    // then the line type. The checks on Layer.Name and LineType.Handle would catch a swap.
    EntityData entity(ReferenceData(std::nullopt, std::nullopt), document::Color(int16_t(3)), false,
                      ReferenceData("0", 0x10u), ReferenceData(std::nullopt, 0x14u), 1.5,
                      document::LineWeightType::ByLayer);
    CadObjectData unnamed(line, std::nullopt, 7u, entity);
    EXPECT_FALSE(unnamed.Name().has_value());
    // ToString prints the handle in decimal, so 0x2A becomes 42.
    EXPECT_EQ(unnamed.ToString(), "LINE:42");
    ASSERT_TRUE(unnamed.GetEntityData().has_value());
    EXPECT_EQ(unnamed.GetEntityData()->Layer.Name, "0");
    EXPECT_EQ(unnamed.GetEntityData()->LineType.Handle, 0x14u);

    ProgressEventHandler progress;
    // Starts at a stage other than the raised one, so Build can come only from the callback.
    ReadStage stage = ReadStage::Read;
    progress.Add([&](const void *, const ProgressEventArgs &p) { stage = p.Stage(); });
    progress.Raise(nullptr, ProgressEventArgs(ReadStage::Build, unnamed));
    EXPECT_EQ(stage, ReadStage::Build);
}

TEST(Settings, Defaults)
{
    CadReaderConfiguration r;
    EXPECT_TRUE(r.Failsafe);
    EXPECT_TRUE(r.IgnoreProxyGraphics);
    EXPECT_FALSE(r.KeepUnknownEntities);
    EXPECT_FALSE(r.KeepUnknownNonGraphicalObjects);

    CadWriterConfiguration w;
    // Settings are grouped by expected default; a new one is covered only once it is listed here
    // or below.
    const bool set[] = {w.CloseStream, w.WriteACISData, w.WriteXData, w.WriteXRecords};
    const bool clear[] = {w.ResetDxfClasses, w.UpdateDimensionsInBlocks, w.UpdateDimensionsInModel,
                          w.WriteDynamicBlockData, w.WriteShapes};
    for (bool b : set) EXPECT_TRUE(b);
    for (bool b : clear) EXPECT_FALSE(b);
}
