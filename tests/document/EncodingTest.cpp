// Encoding guess on real files: marks, the structural UTF-8 test, and where the sample ends.
#include "Encoding.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <memory>

using document::GuessEncoding;
using document::IsValidUTF8;

namespace {

struct GuessCase
{
    const char *name;
    std::string bytes;
    const char *expected;
};

class GuessEncodingTable : public ::testing::TestWithParam<GuessCase>
{
};

TEST_P(GuessEncodingTable, WholeFileShorterThanSample)
{
    TempFolder folder;
    const fs::path file = folder.write("sample.bin", GetParam().bytes);
    std::ifstream stream(file, std::ios::binary);
    EXPECT_EQ(GuessEncoding(stream), GetParam().expected);
    // The stream is back at the start and yields the same bytes.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, GuessEncodingTable,
    ::testing::Values(GuessCase{"Empty", "", "UTF-8"}, GuessCase{"Ascii", "A", "UTF-8"},
                      GuessCase{"LoneHighByte", "\xE4", "ANSI"},
                      GuessCase{"Utf8Mark", "\xEF\xBB\xBF\xFF\xFF", "UTF-8"},
                      GuessCase{"HalfUtf8Mark", "\xEF\xBB", "ANSI"},
                      GuessCase{"Utf16LeMarkOnly", "\xFF\xFE", "UTF-16LE"},
                      GuessCase{"Utf16LeMarkThenZeros", std::string("\xFF\xFE\0\0", 4), "UTF-16LE"},
                      GuessCase{"Utf16BeMark", std::string("\xFE\xFF\0H", 4), "UTF-16BE"},
                      GuessCase{"Hallo", "Hallo", "UTF-8"},
                      GuessCase{"GruesseWindows1252",
                                "Gr\xFC\xDF"
                                "e",
                                "ANSI"},
                      GuessCase{"GruesseUtf8",
                                "Gr\xC3\xBC\xC3\x9F"
                                "e",
                                "UTF-8"},
                      GuessCase{"CutByEndOfFile", "A\xC3", "ANSI"},
                      GuessCase{"LeadThenAscii",
                                "\xC3"
                                "A",
                                "ANSI"},
                      GuessCase{"StrayContinuation",
                                "\x80"
                                "A",
                                "ANSI"},
                      GuessCase{"Overlong", "\xC0\x80", "UTF-8"},
                      GuessCase{"EncodedSurrogate", "\xED\xA0\x80", "UTF-8"},
                      GuessCase{"AboveUnicode", "\xF5\x80\x80\x80", "UTF-8"},
                      GuessCase{"FiveByteLead", "\xF8\x88\x80\x80\x80", "ANSI"},
                      GuessCase{"Utf16WithoutMark", std::string("H\0i\0", 4), "UTF-8"}),
    [](const auto &info) { return std::string(info.param.name); });

std::string guessFile(const std::string &bytes)
{
    TempFolder folder;
    std::ifstream stream(folder.write("f", bytes), std::ios::binary);
    return GuessEncoding(stream);
}

TEST(GuessEncoding, OnlyTheFirst1024BytesCount)
{
    // ASCII for the whole sample, Windows-1252 behind it.
    EXPECT_EQ(guessFile(std::string(1024, 'a') + "Gr\xFC\xDF"
                                                 "e"),
              "UTF-8");
    EXPECT_EQ(guessFile(std::string(1023, 'a') + "\xFC" + "rest"), "ANSI");
}

TEST(GuessEncoding, CharacterCutBySampleEndOfLongerFileIsValid)
{
    const std::string euro = "\xE2\x82\xAC";
    // The sample ends after one and after two bytes of the euro sign; the file goes on.
    EXPECT_EQ(guessFile(std::string(1023, 'a') + euro + "b"), "UTF-8");
    EXPECT_EQ(guessFile(std::string(1022, 'a') + euro), "UTF-8");
    // Cut by the file's true end at exactly 1024 bytes: invalid.
    EXPECT_EQ(guessFile(std::string(1022, 'a') + euro.substr(0, 2)), "ANSI");
    // What is there of the cut character must still be continuation bytes.
    EXPECT_EQ(guessFile(std::string(1022, 'a') +
                        "\xE2"
                        "a" +
                        "more"),
              "ANSI");
    // A lead byte that can never start a character is not rescued by the cut.
    EXPECT_EQ(guessFile(std::string(1023, 'a') + "\xF8" + "more"), "ANSI");
}

// A lead byte near the sample's end is judged by the bytes of the file behind the sample.
TEST(GuessEncoding, ACutCharacterMustBeCompletedByTheBytesBehindTheSample)
{
    const std::string a1023(1023, 'a');
    // Windows-1252 "ä" as the sample's last byte, then text: the lead owes two continuations.
    EXPECT_EQ(guessFile(a1023 + "\xE4rger"), "ANSI");
    EXPECT_EQ(guessFile(std::string(1022, 'a') + "\xE4\x80rger"), "ANSI");
    EXPECT_EQ(guessFile(a1023 + "\xC3" + "a"), "ANSI");
    // Completed behind the sample, by one, two or three bytes.
    EXPECT_EQ(guessFile(std::string(1021, 'a') + "\xF0\x9F\x98\x80"), "UTF-8");
    EXPECT_EQ(guessFile(std::string(1022, 'a') + "\xF0\x9F\x98\x80z"), "UTF-8");
    EXPECT_EQ(guessFile(a1023 + "\xF0\x9F\x98\x80"), "UTF-8");
    // Cut by the file's true end behind the sample, like one cut inside it: invalid.
    EXPECT_EQ(guessFile(a1023 + "\xF0\x9F\x98"), "ANSI");
    EXPECT_EQ(guessFile(a1023 + "\xE2"), "ANSI");
}

TEST(GuessEncoding, KeepsAPositionInTheMiddle)
{
    TempFolder folder;
    std::ifstream stream(folder.write("f", "xyz\xE4"), std::ios::binary);
    stream.seekg(3);
    EXPECT_EQ(GuessEncoding(stream), "ANSI");
    EXPECT_EQ(stream.tellg(), 3);
}

TEST(IsValidUTF8, NeverReadsAtOrBeyondSize)
{
    // Exactly sized heap copies: the address sanitizer reports any read past the end.
    for (const std::string &bytes : {std::string("\xC3"), std::string("\xE2\x82"),
                                     std::string("\xF0\x9F\x98"), std::string("ok\xC3\xA4")}) {
        auto buffer = std::make_unique<unsigned char[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), buffer.get());
        EXPECT_EQ(IsValidUTF8(buffer.get(), std::int32_t(bytes.size())), bytes == "ok\xC3\xA4");
    }
    EXPECT_TRUE(IsValidUTF8(nullptr, 0));
    const unsigned char cut[] = {0xC3, 0xA4};
    EXPECT_FALSE(IsValidUTF8(cut, 1)); // the byte at index Size is not looked at
}

} // namespace
