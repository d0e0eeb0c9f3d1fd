// The notices of a successful conversion: repeated lines once with their count, lines that fit
// the reply whole, and the count of the rest.
#include <gtest/gtest.h>

#include <string>

#include "exports/conversion_notices.h"

using ostrel::exports::ConversionNotices;

TEST(ConversionNotices, LinesFitTheReplyWithTheCountOfTheRest)
{
    ConversionNotices notices;
    EXPECT_EQ(notices.Reply(4096), "");
    notices.Add("left out: 8 VISUALSTYLE objects");
    // The line break must turn into a space, since the reply uses line breaks to separate notices.
    notices.Add("second\nline");
    notices.Add("left out: 8 VISUALSTYLE objects");
    notices.Add("third");
    // Four were added, but the repeated one counts once.
    EXPECT_EQ(notices.Count(), 3u);
    // At 60, the first line (41 characters), a line break and "2 more notices." (15) make 57,
    // which fits. At 45 the first line would fit alone but not with the count, so only the count
    // remains. At 1 there is room for the terminator alone.
    struct Case {
        size_t size;
        const char *reply;
    } cases[] = {
        {4096, "left out: 8 VISUALSTYLE objects (2 times)\nsecond line\nthird"},
        {60, "left out: 8 VISUALSTYLE objects (2 times)\n2 more notices."},
        {45, "3 more notices."},
        {1, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(notices.Reply(c.size), c.reply) << c.size;
    // Strictly smaller, which leaves a byte for the terminating null.
    for (size_t size = 1; size < 80; ++size) EXPECT_LT(notices.Reply(size).size(), size) << size;
}

TEST(ConversionNotices, OnlyLossesAreReported)
{
    ConversionNotices notices;
    auto callback = notices.Callback();
    using ostrel::io::NotificationEventArgs;
    using ostrel::io::NotificationType;
    // The type alone does not decide: three of these five are warnings, yet only the "left out"
    // one is kept.
    callback(nullptr, NotificationEventArgs("[AcDbLine] Unhandled dxf code 999 with value x", NotificationType::None));
    callback(nullptr, NotificationEventArgs("Block record [*Model_Space] not found at line 9", NotificationType::Warning));
    callback(nullptr, NotificationEventArgs("Table VIEW not found in the document", NotificationType::Warning));
    callback(nullptr, NotificationEventArgs("Object not implemented : Ostrel.Objects.VisualStyle",
                                            NotificationType::NotImplemented));
    callback(nullptr, NotificationEventArgs("left out: 1 VISUALSTYLE object", NotificationType::Warning));
    EXPECT_EQ(notices.Reply(4096), "left out: 1 VISUALSTYLE object");
}
