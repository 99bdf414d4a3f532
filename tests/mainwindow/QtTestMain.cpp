// Test main for widget tests: GoogleTest inside the program's own application object.
#include "TApplication.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

namespace {

// Every test gets a state folder of its own: journals of unsaved edits that one test's window
// leaves behind are not offered to the next, and nothing goes to the real home.
class FreshStateFolder : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_folder = std::make_unique<QTemporaryDir>();
        qputenv("XDG_STATE_HOME", m_folder->path().toLocal8Bit());
    }
    void OnTestEnd(const ::testing::TestInfo &) override { m_folder.reset(); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace

// The leak checker's suppressions, built into every widget test program so that they hold
// however the program is started. An exception that a handler lets escape unwinds through Qt's
// event delivery, which is built without exception cleanup: the reference count of a QPointer
// on Qt's stack is never released. The application object's default error report relies on
// exactly that path.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStateFolder);
    // Test discovery runs the program at build time, outside the test script's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
