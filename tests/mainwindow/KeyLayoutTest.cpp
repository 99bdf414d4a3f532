// Ctrl+S from a keyboard layout without Latin letters saves, as it does on a US layout.
#include "MainWindowFixture.h"
#include "ShowMessage.h"
#include "TSynEdit.h"
#include "TempFolder.h"

#include <QKeyEvent>

namespace {

using KeyLayoutTest = MainWindowTest;

TEST_F(KeyLayoutTest, CtrlSOnARussianLayoutSaves)
{
    QStringList messages;
    setMessageBoxHook([&messages](const QString &text) {
        messages << text;
        return false;
    });
    TempFolder folder;
    const fs::path file = folder.write("a.txt", "x");
    form->FormDropFiles(form.get(), {QString::fromStdString(file.string())});
    form->SynEdit->editor().typeText("1");

    // Ctrl and the key marked S and Ы, as X11 delivers it with a Russian layout: the Cyrillic
    // letter as key and text, the key's place in the native scan code (xkb key code 39).
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, 0x42B, Qt::ControlModifier, 39, 0x6D9, 0x4, QStringLiteral("ы"));
        QCoreApplication::sendEvent(form->SynEdit, &key);
    }
    EXPECT_EQ(TempFolder::read(file), "1x\r\n");
    EXPECT_EQ(form->SynEdit->lineText(0), QStringLiteral("1x"));
    EXPECT_TRUE(messages.isEmpty());
    form.reset();
    setMessageBoxHook({});
}

} // namespace
