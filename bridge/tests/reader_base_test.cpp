// The reader and writer bases: code-page encodings, notification forwarding, the reader's
// input stream, the writer's document preparation and the reader factory.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/tables.h"
#include "exception_support.h"
#include "io/cad_reader_base.h"
#include "io/cad_writer_base.h"

using namespace ostrel;
using namespace ostrel::io;

namespace {

// Keeps what a callback hears in parallel vectors: index i in each one describes the same
// notification. The handler captures this, so a Heard must stay in place and outlive the reader or
// writer it is given to. Declaring it before them is enough, since locals are destroyed in reverse
// order.
struct Heard {
    std::vector<std::string> messages;
    std::vector<NotificationType> types;
    std::vector<const void *> senders;
    std::vector<bool> withException;

    NotificationCallback callback()
    {
        return [this](const void *sender, const NotificationEventArgs &n) {
            messages.push_back(n.Message());
            types.push_back(n.GetNotificationType());
            senders.push_back(sender);
            // Only the presence of an exception is kept, so nothing recorded here points into the
            // event arguments once the call is over.
            withException.push_back(n.Exception() != nullptr);
        };
    }
    // The messages of a level.
    std::vector<std::string> at(NotificationType type) const
    {
        // Picks messages by the level stored at the same index and keeps their order of arrival. A
        // level that was never raised gives an empty vector.
        std::vector<std::string> out;
        for (size_t i = 0; i < messages.size(); ++i)
            if (types[i] == type) out.push_back(messages[i]);
        return out;
    }
};

// The smallest concrete reader: Read and ReadHeader parse nothing and hand out what the base
// holds, so a test sees the state its constructors left. The using declarations make base members
// public for direct checks.
class TestReader : public CadReaderBase<CadReaderConfiguration> {
public:
    explicit TestReader(NotificationCallback cb) : CadReaderBase(std::move(cb)) {}
    TestReader(std::shared_ptr<Stream> stream, NotificationCallback cb) : CadReaderBase(std::move(stream), std::move(cb)) {}
    TestReader(const std::string &path, NotificationCallback cb) : CadReaderBase(path, std::move(cb)) {}

    std::shared_ptr<document::CadDocument> Read() override { return document_; }
    // Needs a document but may still return null, because a freshly constructed document has no
    // header.
    std::shared_ptr<document::CadHeader> ReadHeader() override { return document_->Header(); }

    using CadReaderBase::encoding_;
    using CadReaderBase::fileStream_;
    using CadReaderBase::forwardNotifications;
    using CadReaderBase::getListedEncoding;
    using CadReaderBase::onProgressEventEnabled;
};

// A concrete writer that records which blocks the base passes to updateDimensions, and in which
// order, without touching any dimension.
class TestWriter : public CadWriterBase<CadWriterConfiguration> {
public:
    TestWriter(std::shared_ptr<Stream> stream, std::shared_ptr<document::CadDocument> doc)
        : CadWriterBase(std::move(stream), std::move(doc)) {}
    void Dispose() override {}

    using CadWriterBase::encoding_;
    using CadWriterBase::forwardNotifications;
    std::vector<std::string> updated;

protected:
    void updateDimensions(document::BlockRecord &record) override { updated.push_back(record.Name()); }
};

// Builds the smallest document the writer tests need: a header with the given code page and four
// block records in a fixed order. Model space is spelled in capitals, so the dimension test passes
// only if that spelling is recognised too.
std::shared_ptr<document::CadDocument> documentWithBlocks(const std::string &codePage)
{
    auto doc = std::make_shared<document::CadDocument>(false);
    auto header = std::make_shared<document::CadHeader>(document::ACadVersion::AC1018);
    header->SetCodePage(codePage);
    doc->SetHeader(header);
    auto records = std::make_shared<document::BlockRecordsTable>();
    for (const char *name : {"A", "*MODEL_SPACE", "*Paper_Space", "B"})
        records->Add(std::make_shared<document::BlockRecord>(name));
    doc->RegisterCollection(*records);
    return doc;
}

} // namespace

TEST(ReaderBase, StartsWithDefaultsAnEmptyDocumentAndUtf8)
{
    Heard heard;
    TestReader reader(heard.callback());
    EXPECT_TRUE(reader.Configuration().Failsafe);
    EXPECT_FALSE(reader.Configuration().KeepUnknownEntities);
    ASSERT_NE(reader.Read(), nullptr);
    // The document exists from construction but is bare, so callers get a non-null document whose
    // header is null until something sets one.
    EXPECT_EQ(reader.Read()->Header(), nullptr);
    EXPECT_EQ(reader.Read()->ObjectCount(), 0u);
    // 65001 is the Windows number of UTF-8. The empty preamble means that this encoding carries no
    // byte order mark.
    EXPECT_EQ(reader.encoding_->CodePage(), 65001);
    EXPECT_TRUE(reader.encoding_->GetPreamble().empty());
    // The answer depends on whether a handler is attached, not on what it does: an empty lambda is
    // enough to turn it true.
    EXPECT_FALSE(reader.onProgressEventEnabled());
    reader.OnProgress.Add([](const void *, const ProgressEventArgs &) {});
    EXPECT_TRUE(reader.onProgressEventEnabled());
}

// Code pages the platform has give their encoding silently; others warn and fall back.
TEST(ReaderBase, CodePagesAndTheWindows1252Fallback)
{
    Heard heard;
    TestReader reader(heard.callback());
    auto cyrillic = reader.getListedEncoding(1251);
    EXPECT_EQ(cyrillic->CodePage(), 1251);
    // Byte C0 is U+0410 in Windows-1251, which UTF-8 writes as D0 90, so decoded text comes back
    // as UTF-8.
    EXPECT_EQ(cyrillic->GetString(std::vector<uint8_t>{0xC0}), "\xD0\x90"); // А
    EXPECT_TRUE(heard.messages.empty());

    for (int code : {0, 12345}) {
        auto fallback = reader.getListedEncoding(code);
        EXPECT_EQ(fallback->CodePage(), 1252) << code;
        // Byte 80 tells Windows-1252 from Latin-1: the first has the euro sign there, the second a
        // control character.
        EXPECT_EQ(fallback->GetString(std::vector<uint8_t>{0x80}), "\xE2\x82\xAC") << code; // €
    }
    ASSERT_EQ(heard.messages.size(), 2u);
    EXPECT_EQ(heard.messages[0], "Encoding with codee 0 not found, using Windows-1252 as default");
    EXPECT_EQ(heard.messages[1], "Encoding with codee 12345 not found, using Windows-1252 as default");
    EXPECT_EQ(heard.types[1], NotificationType::Warning);
    // The fallback does not throw. The reason travels inside the warning as an exception, with the
    // reader itself as sender.
    EXPECT_TRUE(heard.withException[1]);
    EXPECT_EQ(heard.senders[1], static_cast<const void *>(&reader));
}

TEST(ReaderBase, ForwardedNotificationsTakeTheReaderAsSender)
{
    Heard heard;
    TestReader reader(heard.callback());
    NotificationEventHandler section;
    section.Add(reader.forwardNotifications());
    int sectionReader = 0;
    // The section raises with its own address, yet the callback must hear the reader: the
    // forwarding handler swaps the sender and passes message and level on. The int serves merely
    // as an address that differs from the reader's.
    section.Raise(&sectionReader, NotificationEventArgs("inner", NotificationType::Error));
    ASSERT_EQ(heard.messages, std::vector<std::string>{"inner"});
    EXPECT_EQ(heard.senders[0], static_cast<const void *>(&reader));
    EXPECT_EQ(heard.types[0], NotificationType::Error);
}

TEST(ReaderBase, WrapsTheStreamAtItsPositionAndDisposeClosesIt)
{
    auto stream = std::make_shared<MemoryStream>(std::vector<uint8_t>{1, 2, 3, 4, 5});
    stream->SetPosition(3);
    TestReader reader(stream, {});
    // Positions count from zero, so position 3 holds the value 4. A reader that rewound the stream
    // would get 1 here.
    EXPECT_EQ(reader.fileStream_->ReadByte(), 4);
    reader.Dispose();
    // Disposing closes the stream itself, even though the test still shares ownership of it.
    EXPECT_FALSE(stream->CanRead());
}

TEST(ReaderBase, OpensFilesSharedAndFailsOnMissingOrLockedOnes)
{
    char path[] = "/tmp/ostrel_reader_base_XXXXXX";
    // mkstemp writes the final name over the X characters, which is why path is a writable array
    // and not a pointer to a literal.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "xyz", 3), 3);
    close(fd);
    {
        // The inner block ends both readers before the same file is opened exclusively below.
        TestReader first(path, {});
        TestReader second(path, {}); // two readers share the file
        EXPECT_EQ(second.fileStream_->ReadByte(), 'x');
    }
    {
        // Opened without a sharing argument, this stream keeps others out while it lives, so the
        // reader's constructor fails with InvalidOperation.
        FileStream exclusive(path, FileMode::Open, FileAccess::ReadWrite);
        EXPECT_EQ(test_support::kindOf([&] { TestReader locked(path, {}); }), ErrorKind::InvalidOperation);
    }
    // Removing the file turns the same path into a missing one for the last check, whose message
    // has to contain that path.
    std::remove(path);
    std::string message;
    EXPECT_EQ(test_support::kindOf([&] { TestReader missing(path, {}); }, &message), ErrorKind::InvalidOperation);
    EXPECT_NE(message.find(path), std::string::npos);
}

TEST(ReaderFactory, FileFormatsByExactExtension)
{
    // The last extension decides and its case matters: "plan.dxf.bak" counts as .bak, and a dot in
    // a folder name does not count. A bare ".dxf" is DXF, although std::filesystem would see no
    // extension in it.
    const std::pair<const char *, CadFileFormat> cases[] = {
        {"a/b/plan.dwg", CadFileFormat::DWG}, {"plan.dxf", CadFileFormat::DXF},
        {"plan.DXF", CadFileFormat::Unknown}, {"plan.Dwg", CadFileFormat::Unknown},
        {"plan", CadFileFormat::Unknown},     {"dir.dxf/plan", CadFileFormat::Unknown},
        {"plan.dxf.bak", CadFileFormat::Unknown}, {".dxf", CadFileFormat::DXF},
    };
    for (const auto &[path, format] : cases) EXPECT_EQ(CadReaderFactory::GetFileFormat(path), format) << path;

    std::string message;
    // The test creates no such file, so NotSupported shows that the extension is judged before the
    // file is opened.
    EXPECT_EQ(test_support::kindOf([] { CadReaderFactory::CreateReader("plan.txt"); }, &message), ErrorKind::NotSupported);
    EXPECT_EQ(message, "Extension .txt is not supported.");
    EXPECT_EQ(test_support::kindOf([] { CadReaderFactory::CreateReader("plan"); }, &message), ErrorKind::NotSupported);
    // The extension includes its dot, so a name without one leaves nothing between the two spaces.
    EXPECT_EQ(message, "Extension  is not supported.");
}

TEST(WriterBase, EncodingFollowsTheHeaderCodePage)
{
    // Each row holds the code page name, the expected number and the expected warning, null for
    // none. Letter case and the hyphen in UTF-8 make no difference. An unknown name becomes code
    // 0, which the warning quotes before 1252 is used.
    const std::tuple<const char *, int, const char *> cases[] = {
        {"ANSI_1251", 1251, nullptr},
        {"ansi_1252", 1252, nullptr},
        {"UTF-8", 65001, nullptr},
        {"utf8", 65001, nullptr},
        {"NOT_A_CODEPAGE", 1252, "Encoding with code 0 not found, using Windows-1252 as default"},
    };
    for (const auto &[name, code, warning] : cases) {
        Heard heard;
        TestWriter writer(std::make_shared<MemoryStream>(), documentWithBlocks(name));
        writer.OnNotification.Add(heard.callback());
        writer.Write();
        // The encoding is looked at after Write, and the assertion stops the test before a null
        // one would be dereferenced.
        ASSERT_NE(writer.encoding_, nullptr);
        EXPECT_EQ(writer.encoding_->CodePage(), code) << name;
        auto warnings = heard.at(NotificationType::Warning);
        if (warning)
            EXPECT_EQ(warnings, std::vector<std::string>{warning}) << name;
        else
            EXPECT_TRUE(warnings.empty()) << name;
    }
}

// Model space is regenerated by its own setting only; the block setting covers the rest in
// table order.
TEST(WriterBase, DimensionUpdatesFollowTheSettings)
{
    // The last row shows two passes: the table holds "A" first, yet "*MODEL_SPACE" is updated
    // ahead of it, and the block pass then skips model space so that it is not updated twice.
    const std::tuple<bool, bool, std::vector<std::string>> cases[] = {
        {false, false, {}},
        {true, false, {"*MODEL_SPACE"}},
        {false, true, {"A", "*Paper_Space", "B"}},
        {true, true, {"*MODEL_SPACE", "A", "*Paper_Space", "B"}},
    };
    for (const auto &[inModel, inBlocks, expected] : cases) {
        TestWriter writer(std::make_shared<MemoryStream>(), documentWithBlocks("ANSI_1252"));
        writer.Configuration().UpdateDimensionsInModel = inModel;
        writer.Configuration().UpdateDimensionsInBlocks = inBlocks;
        writer.Write();
        EXPECT_EQ(writer.updated, expected) << inModel << inBlocks;
    }
}

TEST(WriterBase, ForwardingKeepsTheSectionWriterAsSender)
{
    Heard heard;
    TestWriter writer(std::make_shared<MemoryStream>(), documentWithBlocks("ANSI_1252"));
    writer.OnNotification.Add(heard.callback());
    NotificationEventHandler section;
    section.Add(writer.forwardNotifications());
    int sectionWriter = 0;
    section.Raise(&sectionWriter, NotificationEventArgs("from section", NotificationType::Warning));
    ASSERT_EQ(heard.messages, std::vector<std::string>{"from section"});
    // Unlike the reader, the writer passes the original sender through, so a listener can tell
    // which section spoke.
    EXPECT_EQ(heard.senders[0], static_cast<const void *>(&sectionWriter));

    EXPECT_EQ(test_support::kindOf([] { TestWriter none(std::make_shared<MemoryStream>(), nullptr); }),
              ErrorKind::NullArgument);
}
