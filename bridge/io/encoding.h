// Text encodings: the code pages DWG and DXF files name, the built-in Windows-1252 table
// encoding, the Unicode forms and the C library's iconv for every other code page.
//
// Texts are UTF-8 inside the library; an encoding turns them into the bytes of a file and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel::io {

// The code pages the library knows, by number.
enum class CodePage : int32_t {
    Unknown = 0, Ibm037 = 37, Ibm437 = 437, Asmo708 = 708, Dos720 = 720, Ibm737 = 737,
    Ibm775 = 775, Ibm850 = 850, Ibm852 = 852, Ibm855 = 855, Ibm857 = 857, Ibm860 = 860,
    Ibm861 = 861, Dos862 = 862, Ibm863 = 863, Ibm864 = 864, Ibm865 = 865, Cp866 = 866,
    Ibm869 = 869, Ibm870 = 870, Windows874 = 874, Cp875 = 875, Shift_jis = 932, Gb2312 = 936,
    Ksc5601 = 949, big5 = 950, Ibm1026 = 1026, Ibm01047 = 1047, Ibm01140 = 1140,
    Ibm01141 = 1141, Ibm01142 = 1142, Ibm01143 = 1143, Ibm01144 = 1144, Ibm01145 = 1145,
    Ibm01146 = 1146, Ibm01147 = 1147, Ibm01148 = 1148, Ibm01149 = 1149, Utf16 = 1200,
    UnicodeFFFE = 1201, Windows1250 = 1250, Windows1251 = 1251, Windows1252 = 1252,
    Windows1253 = 1253, Windows1254 = 1254, Windows1255 = 1255, Windows1256 = 1256,
    Windows1257 = 1257, Windows1258 = 1258, Johab = 1361, Macintosh = 10000,
    Xmacjapanese = 10001, Xmacchinesetrad = 10002, Xmackorean = 10003, Xmacarabic = 10004,
    Xmachebrew = 10005, Xmacgreek = 10006, Xmaccyrillic = 10007, Xmacchinesesimp = 10008,
    Xmacromanian = 10010, Xmacukrainian = 10017, Xmacthai = 10021, Xmacce = 10029,
    Xmacicelandic = 10079, Xmacturkish = 10081, Xmaccroatian = 10082, Utf32 = 12000,
    Utf32BE = 12001, XChineseCNS = 20000, Xcp20001 = 20001, XChineseEten = 20002,
    Xcp20003 = 20003, Xcp20004 = 20004, Xcp20005 = 20005, XIA5 = 20105, XIA5German = 20106,
    XIA5Swedish = 20107, XIA5Norwegian = 20108, Usascii = 20127, Xcp20261 = 20261,
    Xcp20269 = 20269, Ibm273 = 20273, Ibm277 = 20277, Ibm278 = 20278, Ibm280 = 20280,
    Ibm284 = 20284, Ibm285 = 20285, Ibm290 = 20290, Ibm297 = 20297, Ibm420 = 20420,
    Ibm423 = 20423, Ibm424 = 20424, XEBCDICKoreanExtended = 20833, IbmThai = 20838,
    Koi8r = 20866, Ibm871 = 20871, Ibm880 = 20880, Ibm905 = 20905, Ibm00924 = 20924,
    EUCJP = 20932, Xcp20936 = 20936, Xcp20949 = 20949, Cp1025 = 21025, Koi8u = 21866,
    Iso88591 = 28591, Iso88592 = 28592, Iso88593 = 28593, Iso88594 = 28594, Iso88595 = 28595,
    Iso88596 = 28596, Iso88597 = 28597, Iso88598 = 28598, Iso88599 = 28599,
    Iso885910 = 28600, Iso885913 = 28603, Iso885915 = 28605, XEuropa = 29001,
    Iso88598i = 38598, Iso2022jp = 50220, CsISO2022JP = 50221, Iso2022jp_jis = 50222,
    Iso2022kr = 50225, Xcp50227 = 50227, Eucjp = 51932, EUCCN = 51936, Euckr = 51949,
    Hzgb2312 = 52936, Gb18030 = 54936, Xisciide = 57002, Xisciibe = 57003, Xisciita = 57004,
    Xisciite = 57005, Xisciias = 57006, Xisciior = 57007, Xisciika = 57008, Xisciima = 57009,
    Xisciigu = 57010, Xisciipa = 57011, Utf7 = 65000, Utf8 = 65001,
};

// Whether a number is a member of CodePage.
bool IsListedCodePage(int32_t number);

// A text encoding: UTF-8 text to bytes and back.
class Encoding {
public:
    virtual ~Encoding() = default;

    virtual int32_t CodePage() const = 0;
    virtual std::string BodyName() const = 0;
    virtual std::string EncodingName() const { return BodyName(); }
    virtual std::string HeaderName() const { return BodyName(); }
    virtual std::string WebName() const { return BodyName(); }
    // The byte-order mark written before a text file, if any.
    virtual std::vector<uint8_t> GetPreamble() const { return {}; }

    // The bytes of a UTF-8 text; characters the encoding cannot hold become "?".
    virtual std::vector<uint8_t> GetBytes(std::string_view text) const = 0;
    // The UTF-8 text of the bytes; bytes that do not decode become U+FFFD.
    virtual std::string GetString(const uint8_t *data, size_t size) const = 0;
    std::string GetString(const std::vector<uint8_t> &bytes) const
    {
        return GetString(bytes.data(), bytes.size());
    }

    // UTF-8 without a byte-order mark: the library's default.
    static std::shared_ptr<const Encoding> Default();
    // UTF-8 with the byte-order mark EF BB BF as preamble.
    static std::shared_ptr<const Encoding> UTF8();
    static std::shared_ptr<const Encoding> ASCII();
    static std::shared_ptr<const Encoding> UTF7();
    static std::shared_ptr<const Encoding> Unicode();          // UTF-16 little-endian
    static std::shared_ptr<const Encoding> BigEndianUnicode(); // UTF-16 big-endian
    // The character-set converter: the encoding of any code page the platform provides
    // (Unicode forms, Windows-1252 and the rest through iconv). A code page the platform does
    // not know fails with not supported.
    static std::shared_ptr<const Encoding> GetEncoding(int32_t codePage);
};

// A single-byte encoding built from tables.
class TextEncoding : public Encoding {
public:
    // chars: the UTF-16 code unit of each byte; bytes: the byte of each character U+0000..U+00FF.
    // Characters above U+00FF in chars[0..254] form the reverse map; one that occurs twice fails
    // with duplicate key.
    TextEncoding(int32_t codePage, std::string name, const char16_t (&chars)[256],
                 const uint8_t (&bytes)[256]);

    using Encoding::GetString;

    int32_t CodePage() const override { return codePage_; }
    std::string BodyName() const override { return name_; }
    std::vector<uint8_t> GetBytes(std::string_view text) const override;
    std::string GetString(const uint8_t *data, size_t size) const override;

    // Code units chars[start .. start+count) into target from targetIndex; returns count.
    // A target too short fails with index out of range.
    int GetBytes(const char16_t *chars, size_t charCount, int start, int count, uint8_t *target,
                 size_t targetSize, int targetIndex) const;
    // Bytes into UTF-16 code units; returns count.
    int GetChars(const uint8_t *bytes, size_t byteCount, int start, int count, char16_t *target,
                 size_t targetSize, int targetIndex) const;
    int GetByteCount(int count) const { return count; }
    int GetCharCount(int count) const { return count; }
    int GetMaxByteCount(int n) const { return n; }
    int GetMaxCharCount(int n) const { return n; }

    // The built-in Windows-1252 encoding.
    static std::shared_ptr<TextEncoding> Windows1252();
    // The encoding of a listed code page: Windows-1252, ASCII, UTF-7 and UTF-8 are provided;
    // the other listed code pages give none (the caller asks Encoding::GetEncoding); Unknown,
    // Iso885910 and unlisted numbers give UTF-8 without a byte-order mark.
    static std::shared_ptr<const Encoding> GetListedEncoding(int32_t codePage);
    static std::shared_ptr<const Encoding> GetListedEncoding(io::CodePage codePage)
    {
        return GetListedEncoding(static_cast<int32_t>(codePage));
    }

private:
    uint8_t ByteOf(char32_t c) const;

    int32_t codePage_;
    std::string name_;
    char16_t chars_[256];
    uint8_t bytes_[256];
    std::unordered_map<char16_t, uint8_t> relation_;
};

} // namespace ostrel::io
