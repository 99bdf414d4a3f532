// Pastes from another X11 program (xclip owns the clipboard), on a real X server: the bytes
// arrive as the owner offers them, whichever text target it offers.
#include "ChildProcess.h"
#include "PastedText.h"
#include "TSynEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <list>
#include <memory>
#include <vector>

namespace {

// xclip offering `bytes` under `target` until another program takes the clipboard over; ready
// once Qt has heard of the new owner (else it would ask with the last owner's targets).
class ClipboardOwner
{
public:
    ClipboardOwner(const std::string &target, const std::string &bytes)
        : m_file(std::filesystem::temp_directory_path() /
                 ("lumevara-clipboard-" + std::to_string(::getpid()) + "-" +
                  std::to_string(++s_count)))
    {
        std::ofstream(m_file, std::ios::binary) << bytes;
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
        m_xclip.emplace(std::vector<std::string>{*findProgram("xclip"), "-quiet", "-selection",
                                                 "clipboard", "-t", target, "-i", m_file},
                        std::vector<std::string>{});
        const auto clipboardChanged = [&changed] {
            return std::any_of(changed.begin(), changed.end(), [](const QList<QVariant> &args) {
                return args.at(0).value<QClipboard::Mode>() == QClipboard::Clipboard;
            });
        };
        for (int i = 0; i < 50 && !clipboardChanged(); ++i)
            changed.wait(100);
        m_ready = clipboardChanged();
    }
    ~ClipboardOwner() { std::filesystem::remove(m_file); }
    bool ready() const { return m_ready; }

private:
    static inline int s_count = 0;
    std::filesystem::path m_file;
    std::optional<ChildProcess> m_xclip;
    bool m_ready = false;
};

TEST(ClipboardXcb, PasteFromAnotherProgramKeepsItsBytes)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs Xvfb for an X server";
    ASSERT_TRUE(findProgram("xclip")) << "xclip is missing (scripts/deps.sh installs it)";
    struct Case
    {
        const char *target;
        std::string offered;
        std::string pasted; // as the document holds it
    };
    const std::string small = pastedText(200, false);
    const std::string large = pastedText(3 << 20, false);
    const Case cases[] = {
        {"UTF8_STRING", small, withLfOnly(small)},
        {"UTF8_STRING", large, withLfOnly(large)},
        {"text/plain;charset=utf-8", large, withLfOnly(large)},
        // Latin-1, as ICCCM defines STRING.
        {"STRING",
         "Gr\xFC\xDF"
         "e\r\nStra\xDF"
         "e\r",
         "Grüße\nStraße\n"},
    };
    TSynEdit ed;
    ed.resize(400, 200);
    ed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    // Each paste asks for a progress of its own and drops it at its end. xclip announces no size
    // for a transfer in increments, so no share may be reported then (it would be made up).
    int started = 0;
    std::vector<std::int64_t> shares;
    auto alive = std::make_shared<int>();
    ed.setPasteProgress([&, alive]() -> syn::Progress {
        ++started;
        return [&shares, alive](std::int64_t done, std::int64_t total) {
            EXPECT_EQ(total, 1000);
            shares.push_back(done);
        };
    });
    std::list<ClipboardOwner> owners;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.target) + ", " + std::to_string(c.offered.size()) + " bytes");
        // Each owner lives on until the next takes over, so that Qt hears of one change only.
        ASSERT_TRUE(owners.emplace_back(c.target, c.offered).ready());
        // Pasted over the selected "orh".
        ed.setLines({QStringLiteral("vorher")});
        ed.setBlockBegin({2, 1});
        ed.setBlockEnd({5, 1});

        started = 0;
        shares.clear();
        QTest::keyClick(&ed, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(started, 1);
        EXPECT_EQ(alive.use_count(), 2) << "the paste kept its progress";
        EXPECT_TRUE(shares.empty());
        const std::string text = ed.editor().document().text();
        ASSERT_EQ(text.size(), c.pasted.size() + 3);
        EXPECT_TRUE(text == "v" + c.pasted + "er");
        EXPECT_FALSE(ed.selAvail());
        QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ed.editor().document().text(), "vorher");
    }
}

} // namespace
