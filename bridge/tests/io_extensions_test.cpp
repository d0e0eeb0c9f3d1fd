// Range checks, enumeration flags and texts, string splitting, sequences and environment.
#include "io/checks.h"
#include "io/collection_extensions.h"
#include "io/enum_extensions.h"
#include "io/environment.h"
#include "io/string_extensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>

using namespace ostrel;
using namespace ostrel::io;
using namespace ostrel::io::StringExtensions;

namespace {

// Each value is one bit of its own, so a set of them reads as a sum: A with C is 5.
enum class Flags : int16_t { None = 0, A = 1, B = 2, C = 4 };
// The rows feed edge cases below: None carries no text, and the texts of A and C differ only in
// case, so a lookup that ignores case finds two candidates.
inline constexpr EnumMember<Flags> kFlagsMembers[] = {
    {Flags::None, "None"}, {Flags::A, "A", "alpha"}, {Flags::B, "B", "beta"}, {Flags::C, "C", "Alpha"},
};
// The unnamed parameter only lets the enum's type choose this overload; its value is not used.
constexpr std::span<const EnumMember<Flags>> EnumMembers(Flags) { return kFlagsMembers; }

using Args = std::vector<std::string>;

} // namespace

TEST(Checks, InRange)
{
    using namespace ObjectExtensions;
    // The flag after the message says whether the bounds themselves are valid: 1.0 against 0 to 1
    // passes with true and throws with false.
    EXPECT_NO_THROW(InRange(1.0, 0, 1, "m", true, "n"));
    EXPECT_THROW(InRange(1.0, 0, 1, "m", false, "n"), CadException);
    // NaN compares false with both bounds, so a check that only asks whether a value is below or
    // above them would let it through.
    EXPECT_THROW(InRange(std::nan(""), 0, 1, "m", true, "n"), CadException);
    // This form takes no message and builds one from the name and the two bounds.
    EXPECT_NO_THROW(InRange(0.5, 0, 1, true, "AmbientColorFactor"));
    try {
        InRange(2.0, 0, 1, true, "AmbientColorFactor");
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::ArgumentOutOfRange);
        EXPECT_EQ(e.Message(), "AmbientColorFactor valid values are from 0 to 1.");
        EXPECT_EQ(e.ParamName(), "AmbientColorFactor");
    }
    try {
        // The bounds appear in the message in their short form, 0.01 and 10, without padding
        // zeros.
        InRange(11.0, 0.01, 10, true, "FacetResolution");
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Message(), "FacetResolution valid values are from 0.01 to 10.");
    }
    // Integers follow the same rule: 5 is the upper bound itself, and it is excluded here.
    EXPECT_THROW(InRange(5, 1, 5, "m", false, "n"), CadException);
    const int *null = nullptr;
    try {
        ThrowIfNull(null, "value");
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
        EXPECT_EQ(e.ParamName(), "value");
    }
    // The predicate describes the failure, not the valid case: 3 > 2 holds and throws, 1 > 2 does
    // not. The message may be left out.
    EXPECT_THROW(ThrowIf(ErrorKind::InvalidOperation, 3, [](int v) { return v > 2; }, "too big"), CadException);
    EXPECT_NO_THROW(ThrowIf(ErrorKind::InvalidOperation, 1, [](int v) { return v > 2; }));
}

TEST(EnumExtensions, FlagsAndTexts)
{
    using namespace EnumExtensions;
    Flags v = Flags::A;
    // 1 with 4 added is 5; taking 1 away again leaves 4, which is C alone.
    AddFlag(v, Flags::C);
    EXPECT_EQ(static_cast<int>(v), 5);
    RemoveFlag(v, Flags::A);
    EXPECT_EQ(v, Flags::C);
    EXPECT_EQ(GetValueByName<Flags>("B"), Flags::B);
    // The name lookup minds case and answers None for a name it does not find, so a caller cannot
    // tell an unknown name from "None".
    EXPECT_EQ(GetValueByName<Flags>("b"), Flags::None);
    // Parse ignores case only when asked to, also takes the number of a member, and throws where
    // GetValueByName would fall back to None.
    EXPECT_EQ(Parse<Flags>("b", true), Flags::B);
    EXPECT_EQ(Parse<Flags>("4"), Flags::C);
    EXPECT_THROW(Parse<Flags>("b"), CadException);
    // The first member in declaration order whose text matches ignoring case.
    EXPECT_EQ(ParseByStringValue<Flags>("ALPHA"), Flags::A);
    // Starting from B makes it visible that a failed try resets the output instead of leaving it
    // alone.
    Flags out = Flags::B;
    EXPECT_FALSE(TryParseByStringValue<Flags>("gamma", out));
    EXPECT_EQ(out, Flags::None);
    try {
        // An unknown text is reported with the kind NullArgument, although the text passed is not
        // null.
        ParseByStringValue<Flags>("gamma");
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
        EXPECT_EQ(e.ParamName(), "value");
    }
    EXPECT_EQ(GetStringValue(Flags::B).value(), "beta");
    EXPECT_FALSE(GetStringValue(Flags::None).has_value());
    EXPECT_EQ(getEnumType(14).value(), "double");
    EXPECT_FALSE(getEnumType(17).has_value());
}

TEST(StringExtensions, ToArgsWithQuotes)
{
    // Two spaces stand before d, so an empty argument lies between them. The first flag keeps the
    // quotes, the second drops empty arguments.
    const std::string s = "a \"b c\"  d";
    EXPECT_EQ(ToArgs(s, false, true), (Args{"a", "b c", "d"}));
    EXPECT_EQ(ToArgs(s, false, false), (Args{"a", "b c", "", "d"}));
    EXPECT_EQ(ToArgs(s, true, true), (Args{"a", "\"b c\"", "d"}));
    EXPECT_EQ(ToArgs("x,y,,z", ',', false, true), (Args{"x", "y", "z"}));
    // With empty arguments kept, an empty text gives one empty argument, not an empty list.
    EXPECT_EQ(ToArgs("", false, false), (Args{""}));
}

TEST(StringExtensions, ToArgsWithPairs)
{
    // Reading goes on after the closing character, past the prefix and both delimiters.
    const std::map<char, char> pairs{{'(', ')'}, {'[', ']'}};
    struct Case {
        const char *text;
        // True leaves the outer pair of characters in the argument: "a (b c) d" then gives "(b c)"
        // instead of "b c". Inner pairs stay either way, as in "fx (y) z".
        bool keep;
        Args expected;
    } cases[] = {
        {"a (b c) d", false, {"a", "b c", "d"}},
        {"a (b c) d", true, {"a", "(b c)", "d"}},
        {"f(x y) g[1 2] h", true, {"f(x y)", "g[1 2]", "h"}},
        {"f(x (y) z) w", false, {"fx (y) z", "w"}},
        {"(a)(b)", true, {"(a)", "(b)"}},
        {"one two", false, {"one", "two"}},
        {"p(q)", false, {"pq"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToArgs(c.text, ' ', pairs, c.keep), c.expected) << c.text;
    // An opening character that is never closed is an error, not an argument running to the end.
    EXPECT_THROW(ToArgs("a (b", ' ', pairs, false), CadException);
}

TEST(StringExtensions, BetweenLinesAndHex)
{
    std::string r;
    // Nested pairs are counted, so the first ")" closes only the inner "(" and reading ends at the
    // second.
    EXPECT_TRUE(TryReadBetween("x(a(b)c)y", '(', ')', r));
    EXPECT_EQ(r, "a(b)c");
    EXPECT_TRUE(TryReadBetween("x(a(b)c)y", '(', ')', r, true));
    EXPECT_EQ(r, "(a(b)c)");
    // With the same character on both ends nothing can nest, so the second quote closes and "cd"
    // is left out.
    EXPECT_TRUE(TryReadBetween("'ab'cd'", '\'', '\'', r));
    EXPECT_EQ(r, "ab");
    EXPECT_FALSE(TryReadBetween("", '(', ')', r));
    try {
        ReadBetween("x(a", '(', ')');
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::FormatError);
        EXPECT_STREQ(e.what(), "Closing character not found, this is an open line.");
    }
    // Both kinds of line break count, and one at the very end adds no empty line, while a blank
    // line in the middle is kept.
    EXPECT_EQ(GetLines(std::string("a\r\nb\n")).value(), (Args{"a", "b"}));
    EXPECT_EQ(GetLines(std::string("a\n\nb")).value(), (Args{"a", "", "b"}));
    EXPECT_FALSE(GetLines(std::nullopt).has_value());
    EXPECT_EQ(ByteExtensions::ToHexString({0x0A, 0xFF}), "0AFF");
    EXPECT_EQ(ToByteArray("0AFF"), (std::vector<uint8_t>{0x0A, 0xFF}));
    // An odd number of digits and a character that is no hex digit are both refused.
    EXPECT_THROW(ToByteArray("0AF"), CadException);
    EXPECT_THROW(ToByteArray("0G"), CadException);
    EXPECT_TRUE(IsNumeric(std::string(" -1,234.5e2 ")));
    EXPECT_FALSE(IsNumeric(std::string("12a")));
    EXPECT_FALSE(IsNumeric(std::nullopt));
    std::string rest;
    // The delimiter stays at the head of the rest. When it is missing, the whole text is returned
    // and the rest is emptied.
    EXPECT_EQ(ReadUntil("key=value", '=', rest), "key");
    EXPECT_EQ(rest, "=value");
    EXPECT_EQ(ReadUntil("plain", '=', rest), "plain");
    EXPECT_EQ(rest, "");
    size_t index = 0;
    // The position in the text decides, not the order of the candidates: "(" at 3 comes before "["
    // at 5.
    EXPECT_EQ(FirstEqual("abc(d[", "[(", index).value(), '(');
    EXPECT_EQ(index, 3u);
    EXPECT_FALSE(FirstEqual("abc", "xy").has_value());
    // The last character is two bytes in UTF-8 and both go; cutting one would leave a broken
    // sequence.
    EXPECT_EQ(RemoveLast("ab\xC3\xA9"), "ab");
    // Only spaces are stripped, so the tab stops it.
    EXPECT_EQ(RemoveStartWhiteSpaces("  \tx"), "\tx");
    // The second index is exclusive: 1 to 3 takes the characters at 1 and 2.
    EXPECT_EQ(SubstringByIndex("abcdef", 1, 3), "bc");
    EXPECT_FALSE(TryGet("abc", 3).has_value());
    EXPECT_EQ(TryGet("abc", 2).value(), 'c');
    try {
        TrowIfNullOrEmpty(std::string());
        FAIL();
    } catch (const CadException &e) {
        EXPECT_STREQ(e.what(), "String cannot be null or empty");
    }
}

TEST(CollectionExtensions, SequencesAndQueues)
{
    using namespace CollectionExtensions;
    const std::vector<int> three{1, 2, 3};
    // The 7 shows that a failed lookup writes the default value over the output. A negative index
    // throws instead of returning false.
    int item = 7;
    EXPECT_FALSE(TryGet(three, 3, item));
    EXPECT_EQ(item, 0);
    EXPECT_TRUE(TryGet(three, 2, item));
    EXPECT_EQ(item, 3);
    EXPECT_THROW(TryGet(three, -1, item), CadException);
    // Only the run at the end is dropped; the 0 between 1 and 2 stays. A sequence made of nothing
    // else throws.
    EXPECT_EQ(RemoveLastEquals(std::list<int>{1, 0, 2, 0, 0}, 0), (std::vector<int>{1, 0, 2}));
    EXPECT_THROW(RemoveLastEquals(std::vector<int>{0, 0}, 0), CadException);
    EXPECT_TRUE(IsEmpty(std::vector<int>{}));
    auto q = ToQueue(three);
    EXPECT_EQ(QueueExtensions::TryDequeue(q), 1);
    int v = 0;
    EXPECT_TRUE(QueueExtensions::TryDequeue(q, v));
    EXPECT_EQ(v, 2);
    // This takes the 3, the last element. The next call finds the queue empty and returns 0, which
    // only the form with a bool result can tell from a stored 0.
    QueueExtensions::TryDequeue(q);
    EXPECT_EQ(QueueExtensions::TryDequeue(q), 0);
    int sum = 0;
    std::vector<int> copy = three;
    ForEach(copy, [&](int &e) { sum += e; });
    EXPECT_EQ(sum, 6);
}

TEST(Environment, VariablesAndTry)
{
    const std::string name = "OSTREL_TEST_VARIABLE";
    // The environment belongs to the whole process and may come with this variable set, so the
    // test clears it before and after.
    EnvironmentVars::Delete(name);
    EXPECT_FALSE(EnvironmentVars::Get(name).has_value());
    EXPECT_FALSE(EnvironmentVars::Get<int>(name).has_value());
    EnvironmentVars::SetIfNull(name, "42");
    // The variable already holds "42", so this call must change nothing.
    EnvironmentVars::SetIfNull(name, "43");
    EXPECT_EQ(EnvironmentVars::Get(name).value(), "42");
    EXPECT_EQ(EnvironmentVars::Get<int>(name).value(), 42);
    EnvironmentVars::Set(name, "2.5");
    EXPECT_EQ(EnvironmentVars::Get<double>(name).value(), 2.5);
    // A text that is not wholly an integer throws; "2.5" is not cut to 2.
    EXPECT_THROW(EnvironmentVars::Get<int>(name), CadException);
    EnvironmentVars::Set(name, "True");
    EXPECT_TRUE(EnvironmentVars::Get<bool>(name).value());
    EXPECT_THROW(EnvironmentVars::Set(name, "x", EnvironmentVariableTarget::Machine), CadException);
    EnvironmentVars::Delete(name);
    EXPECT_FALSE(EnvironmentVars::Get(name).has_value());

    // Do turns an exception into a false result and hands it over through the pointer, which stays
    // empty on success.
    std::exception_ptr error;
    EXPECT_TRUE(Try::Do([] {}, error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(Try::Do([] { throw CadException(ErrorKind::InvalidOperation, "boom"); }, error));
    EXPECT_TRUE(error);

    struct Shape {
        virtual ~Shape() = default;
        virtual int Sides() const = 0;
    };
    struct Square : Shape {
        int Sides() const override { return 4; }
    };
    struct Plain {};
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_TRUE((ReflectionExtensions::HasInterface<Shape, Square>()));
    EXPECT_FALSE((ReflectionExtensions::HasInterface<Shape, Plain>()));
    EXPECT_THROW((ReflectionExtensions::HasInterface<Plain, Square>()), CadException);
}
