// Error descriptions inside the German messages are German whatever the user's locale.
#include "Messages.h"
#include "PosixIo.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <locale.h>
#include <new>
#include <string>

namespace {

// The error numbers file work meets: each must have German words of the program's own.
const int fileErrors[] = {ENOENT, EACCES,  EPERM, EROFS,   ENOSPC, EDQUOT, ENAMETOOLONG,
                          EISDIR, ENOTDIR, EBUSY, ETXTBSY, ELOOP,  EMLINK, EIO,
                          EEXIST, EXDEV,   EFBIG, ENFILE,  EMFILE};

class ErrorTextInLocale : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        m_saved = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, GetParam()) == nullptr)
            GTEST_SKIP() << "the locale " << GetParam()
                         << " is not installed on this machine (see `locale -a`)";
    }
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

TEST_P(ErrorTextInLocale, FileErrorsReadInGerman)
{
    using document::io::errorText;
    EXPECT_EQ(errorText(ENOENT), "Datei oder Ordner nicht vorhanden");
    EXPECT_EQ(errorText(EACCES), "Keine Berechtigung");
    EXPECT_EQ(errorText(ENOSPC), "Kein Platz mehr auf dem Datenträger");
    // The system's texts follow the locale, in the C locale English.
    const locale_t english = newlocale(LC_ALL_MASK, "C", locale_t(0));
    for (const int error : fileErrors) {
        const std::string text = errorText(error);
        EXPECT_NE(text, strerror_l(error, english));
        EXPECT_FALSE(text.empty()) << error;
    }
    freelocale(english);
    // An error number file work hardly meets keeps the system's text.
    EXPECT_EQ(errorText(ECHILD), std::strerror(ECHILD));
}

INSTANTIATE_TEST_SUITE_P(Locales, ErrorTextInLocale, testing::Values("C.UTF-8", "de_DE.UTF-8"),
                         [](const auto &info) {
                             return std::string(info.param).substr(0, 5) == "de_DE" ? "German"
                                                                                    : "C";
                         });

TEST(ErrorText, MemoryShortageReadsInGerman)
{
    const std::bad_alloc shortage;
    const std::bad_array_new_length tooLong;
    for (const std::exception *error : {static_cast<const std::exception *>(&shortage),
                                        static_cast<const std::exception *>(&tooLong)})
        EXPECT_EQ(document::unexpectedFailureText(*error),
                  "Es ist nicht genug Arbeitsspeicher frei (eine Speicheranforderung ist "
                  "fehlgeschlagen).");
}

} // namespace
