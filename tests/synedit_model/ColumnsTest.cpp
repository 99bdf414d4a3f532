// Byte index <-> screen column: tabs, wide characters, multi-byte and invalid UTF-8.
#include "Columns.h"

#include <gtest/gtest.h>

namespace {

TEST(Columns, ByteToColumnAndBack)
{
    struct Case
    {
        const char *line;
        std::int64_t byte;
        std::int64_t column;
    };
    const Case cases[] = {
        {"abc", 2, 2},
        {"abc", 5, 5}, // past the end every byte is a column
        {"\tx", 1, 8}, // tab to the next stop
        {"ab\tx", 3, 8},
        {"\xC3\xA4x", 2, 1}, // ä is two bytes, one cell
        {"\xE4\xB8\xAD"
         "x",
         3, 2}, // 中 is wide
        {"\xEF\xBC\xA1"
         "x",
         3, 2},              // fullwidth A
        {"\xFF\xFEx", 2, 2}, // invalid bytes are one cell each
        {"\xE4\xB8x", 2, 2}, // truncated sequence: two invalid bytes
        {"\xC0\xAFx", 2, 2}, // overlong form is invalid
        {"a\xF0\x9F\x98\x80"
         "b",
         5, 3}, // emoji (wide) after a
        {"\xE4\xB8\xAD\t", 3, 2},
        {"\xE4\xB8\xAD\t", 4, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(syn::byteToColumn(c.line, c.byte), c.column);
        const syn::ColumnHit hit = syn::hitColumn(c.line, c.column);
        EXPECT_EQ(hit.byte, c.byte);
        EXPECT_EQ(hit.column, c.column);
    }
}

TEST(Columns, ColumnInsideACharacter)
{
    // Inside a tab the caret may stay; on the second cell of a wide character it moves back.
    EXPECT_EQ(syn::snapColumn("a\tb", 4), 4);
    EXPECT_EQ(syn::hitColumn("a\tb", 4).byte, 1);
    EXPECT_EQ(syn::hitColumn("a\tb", 4).cells, 7);
    EXPECT_EQ(syn::snapColumn("x\xE4\xB8\xAD"
                              "y",
                              2),
              1);
    EXPECT_EQ(syn::snapColumn("x\xE4\xB8\xAD"
                              "y",
                              3),
              3);
    EXPECT_EQ(syn::insertByte("x\xE4\xB8\xAD"
                              "y",
                              2),
              1);
    EXPECT_EQ(syn::insertByte("abc", 10), 3);
    EXPECT_TRUE(syn::hitColumn("abc", 3).pastEnd);
}

TEST(Columns, LineWidth)
{
    EXPECT_EQ(syn::lineWidth(""), 0);
    EXPECT_EQ(syn::lineWidth("\t\t"), 16);
    EXPECT_EQ(syn::lineWidth("Sch\xC3\xB6n"), 5);
    EXPECT_EQ(syn::lineWidth("\xE4\xB8\xAD\xE6\x96\x87"), 4);
    EXPECT_EQ(syn::lineWidth("\xFF"), 1);
}

} // namespace
