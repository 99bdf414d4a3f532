// Code page by locale, as Windows would pick it, and conversions through ICU.
#include "CodePage.h"

#include <gtest/gtest.h>

using document::codePageForLocale;
using document::convertCodePageToUtf8;

namespace {

TEST(CodePage, ForLocale)
{
    const std::pair<const char *, int> cases[] = {
        {"de_DE.UTF-8", 1252},
        {"en_US", 1252},
        {"C", 1252},
        {"POSIX", 1252},
        {"", 1252},
        {"pl_PL.UTF-8", 1250},
        {"cs_CZ", 1250},
        {"ru_RU.UTF-8", 1251},
        {"uk_UA", 1251},
        {"sr_RS", 1251},
        {"sr_RS@latin", 1250},
        {"el_GR.UTF-8", 1253},
        {"tr_TR", 1254},
        {"az_AZ", 1254},
        {"he_IL", 1255},
        {"ar_EG.UTF-8", 1256},
        {"fa_IR", 1256},
        {"lt_LT", 1257},
        {"et_EE", 1257},
        {"vi_VN", 1258},
        {"th_TH.UTF-8", 874},
        {"ja_JP.UTF-8", 932},
        {"zh_CN.UTF-8", 936},
        {"zh_SG", 936},
        {"ko_KR.EUC-KR", 949},
        {"zh_TW.UTF-8", 950},
        {"zh_HK", 950},
        {"ZH_tw", 950},
        {"zh-Hant-TW", 950},
        {"zh-Hans-HK", 936},
    };
    for (const auto &[locale, codePage] : cases)
        EXPECT_EQ(codePageForLocale(locale), codePage) << locale;
}

TEST(CodePage, FollowsTheUserLocaleVariables)
{
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "ru_RU.UTF-8", 1);
    setenv("LANG", "el_GR.UTF-8", 1);
    EXPECT_EQ(document::ansiCodePage(), 1251);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(document::ansiCodePage(), 932);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    EXPECT_EQ(document::ansiCodePage(), 1252);
}

TEST(CodePage, ConvertsToUtf8)
{
    EXPECT_EQ(convertCodePageToUtf8("\xE4", 1252), "\xC3\xA4");             // ä
    EXPECT_EQ(convertCodePageToUtf8("\x80", 1252), "\xE2\x82\xAC");         // €
    EXPECT_EQ(convertCodePageToUtf8("\xC4\xE0", 1251), "\xD0\x94\xD0\xB0"); // Да
    EXPECT_EQ(convertCodePageToUtf8("\x82\xA0", 932), "\xE3\x81\x82");      // あ
    EXPECT_EQ(convertCodePageToUtf8("a\nb\xE4\nc", 1252), "a\nb\xC3\xA4\nc");
    EXPECT_EQ(convertCodePageToUtf8("plain ascii", 1250), "plain ascii");
    // Long enough that the output has to grow several times.
    const std::string many(100000, '\x80');
    std::string euros;
    for (int i = 0; i < 100000; ++i)
        euros += "\xE2\x82\xAC";
    EXPECT_EQ(convertCodePageToUtf8(many, 1252), euros);
    EXPECT_THROW(convertCodePageToUtf8("\xE4", 4711), document::CodePageError);
}

} // namespace
