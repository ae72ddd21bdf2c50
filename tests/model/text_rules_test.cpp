/*
 * Fixes the rules for trimming text and for reading a 32-bit integer from it. The three readers
 * differ in how they refuse a text: tryReadInt gives nullopt, readIntLenient gives a fallback, and
 * readIntStrict throws an AppError that quotes the text. Trimming is a separate step with a wider
 * idea of blank, so a leading tab that trim would remove makes a reader refuse.
 */
#include "model/text_rules.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "model/app_error.h"

namespace {

using model::AppError;
using model::readIntLenient;
using model::readIntStrict;
using model::trim;
using model::tryReadInt;

// std::string rather than const char* so that cases can hold NUL bytes.
struct TrimCase {
    std::string input;
    std::string expected;
};

// Bytes 0x00 to 0x20 are dropped at the ends only, while 0x7F and bytes from 0x80 up stay. The
// comparison has to be unsigned: as a signed char, 0x80 is negative, would count as below the
// blank and would be lost.
TEST(TextRulesTest, TrimDropsControlAndBlankBytesAtBothEnds) {
    const TrimCase cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"  abc  ", "abc"},
        {"\tabc\t", "abc"},
        {"\r\nabc\r\n", "abc"},
        {std::string("\0\x01\x1f abc \x1f\x01\0", 11), "abc"},
        {"\177abc\177", "\177abc\177"},
        {"a b\tc", "a b\tc"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {" \t\r\n ", ""},
        {std::string(" \0 ", 3), ""},
        {"\xc3\xa9", "\xc3\xa9"},
        {" \xc2\xa0x\xc2\xa0 ", "\xc2\xa0x\xc2\xa0"},
        {"\x80\x20", "\x80"},
        {"\x21", "\x21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(trim(c.input), c.expected);
    }
}

struct ReadCase {
    std::string input;
    std::optional<std::int32_t> expected;
};

// An accepted text is leading spaces, at most one sign, an optional $, x, X, 0x or 0X, then digits
// to the very end. The range is tested on the signed result, so $80000000 is refused while
// -$80000000 is INT32_MIN, and $FFFFFFFF does not turn into -1. Overflow depends on the value and
// not on the length, so a long run of leading zeros is fine.
TEST(TextRulesTest, TryReadIntAcceptsAndRefuses) {
    const ReadCase cases[] = {
        // decimal
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"123456", 123456},
        {"+42", 42},
        {"-42", -42},
        {"-0", 0},
        {"   12", 12},
        {"  -12", -12},
        {" +12", 12},
        // every hex prefix, both digit cases
        {"$ff", 255},
        {"$FF", 255},
        {"$00ff", 255},
        {"xAb", 0xab},
        {"XaB", 0xab},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0x0", 0},
        {"$0", 0},
        {"-$10", -16},
        {"+0x10", 16},
        {"  -X7fffffff", -2147483647},
        // int32 limits and one past them
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", INT32_MIN},
        {"$80000000", std::nullopt},
        {"-$80000001", std::nullopt},
        {"$FFFFFFFF", std::nullopt},
        {"0000000000000000000000002147483647", 2147483647},
        {"99999999999999999999", std::nullopt},
        {"-99999999999999999999999999999999999999", std::nullopt},
        {"$FFFFFFFFFFFFFFFFFFFFFFFF", std::nullopt},
        // malformed
        {"", std::nullopt},
        {" ", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"x", std::nullopt},
        {"0x", std::nullopt},
        {"-0x", std::nullopt},
        {"+$", std::nullopt},
        {"00x1", std::nullopt},
        {"0$1", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"- 1", std::nullopt},
        {"$ 1", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"\t12", std::nullopt},
        {"12\n", std::nullopt},
        {"1a", std::nullopt},
        {"$fg", std::nullopt},
        {"0xg", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"h10", std::nullopt},
        {"\xef\xbc\x91", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(tryReadInt(c.input), c.expected);
        // -777 is not the expected value of any case, so a fallback cannot be mistaken for a
        // number that was read.
        EXPECT_EQ(readIntLenient(c.input, -777), c.expected.value_or(-777));
    }
}

TEST(TextRulesTest, ReadIntLenientDefaultsToZero) {
    // With no second argument the fallback is 0, which the caller cannot tell from a text that
    // reads as 0.
    EXPECT_EQ(readIntLenient("junk"), 0);
    EXPECT_EQ(readIntLenient("$1f"), 31);
}

TEST(TextRulesTest, ReadIntStrictReturnsValueOfAcceptedText) {
    const ReadCase cases[] = {
        {"0", 0},
        {" -15", -15},
        {"$7FFFFFFF", 2147483647},
        {"-2147483648", INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Each case in this table must hold a value, since dereferencing an empty optional is
        // undefined behaviour.
        EXPECT_EQ(readIntStrict(c.input), *c.expected);
    }
}

struct StrictErrorCase {
    std::string input;
    std::string message;
};

// The message quotes the text as given, with its blanks and tab still inside the quotes. A number
// out of range gets the same wording as a malformed one.
TEST(TextRulesTest, ReadIntStrictNamesRefusedTextExactly) {
    const StrictErrorCase cases[] = {
        {"", "'' is not a valid integer value"},
        {" 12 ", "' 12 ' is not a valid integer value"},
        {"abc", "'abc' is not a valid integer value"},
        {"0x", "'0x' is not a valid integer value"},
        {"2147483648", "'2147483648' is not a valid integer value"},
        {"\t5", "'\t5' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        try {
            readIntStrict(c.input);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error raised";
        } catch (const AppError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

}  // namespace
