// The editor commands, listed once; the list yields the enum and the names.
#pragma once

#include <string_view>

namespace syn {

// Every command a key can be bound to, in the order of their first key binding.
#define SYN_EDITOR_COMMANDS(X)                                                                     \
    X(ecUp)                                                                                        \
    X(ecSelUp)                                                                                     \
    X(ecScrollUp)                                                                                  \
    X(ecDown)                                                                                      \
    X(ecSelDown)                                                                                   \
    X(ecScrollDown)                                                                                \
    X(ecLeft)                                                                                      \
    X(ecSelLeft)                                                                                   \
    X(ecWordLeft)                                                                                  \
    X(ecSelWordLeft)                                                                               \
    X(ecRight)                                                                                     \
    X(ecSelRight)                                                                                  \
    X(ecWordRight)                                                                                 \
    X(ecSelWordRight)                                                                              \
    X(ecPageDown)                                                                                  \
    X(ecSelPageDown)                                                                               \
    X(ecPageBottom)                                                                                \
    X(ecSelPageBottom)                                                                             \
    X(ecPageUp)                                                                                    \
    X(ecSelPageUp)                                                                                 \
    X(ecPageTop)                                                                                   \
    X(ecSelPageTop)                                                                                \
    X(ecLineStart)                                                                                 \
    X(ecSelLineStart)                                                                              \
    X(ecEditorTop)                                                                                 \
    X(ecSelEditorTop)                                                                              \
    X(ecLineEnd)                                                                                   \
    X(ecSelLineEnd)                                                                                \
    X(ecEditorBottom)                                                                              \
    X(ecSelEditorBottom)                                                                           \
    X(ecToggleMode)                                                                                \
    X(ecCopy)                                                                                      \
    X(ecPaste)                                                                                     \
    X(ecDeleteChar)                                                                                \
    X(ecCut)                                                                                       \
    X(ecDeleteLastChar)                                                                            \
    X(ecDeleteLastWord)                                                                            \
    X(ecUndo)                                                                                      \
    X(ecRedo)                                                                                      \
    X(ecLineBreak)                                                                                 \
    X(ecSelectAll)                                                                                 \
    X(ecBlockIndent)                                                                               \
    X(ecInsertLine)                                                                                \
    X(ecDeleteWord)                                                                                \
    X(ecBlockUnindent)                                                                             \
    X(ecDeleteLine)                                                                                \
    X(ecDeleteEOL)                                                                                 \
    X(ecGotoMarker0)                                                                               \
    X(ecGotoMarker1)                                                                               \
    X(ecGotoMarker2)                                                                               \
    X(ecGotoMarker3)                                                                               \
    X(ecGotoMarker4)                                                                               \
    X(ecGotoMarker5)                                                                               \
    X(ecGotoMarker6)                                                                               \
    X(ecGotoMarker7)                                                                               \
    X(ecGotoMarker8)                                                                               \
    X(ecGotoMarker9)                                                                               \
    X(ecSetMarker0)                                                                                \
    X(ecSetMarker1)                                                                                \
    X(ecSetMarker2)                                                                                \
    X(ecSetMarker3)                                                                                \
    X(ecSetMarker4)                                                                                \
    X(ecSetMarker5)                                                                                \
    X(ecSetMarker6)                                                                                \
    X(ecSetMarker7)                                                                                \
    X(ecSetMarker8)                                                                                \
    X(ecSetMarker9)                                                                                \
    X(EcFoldLevel1)                                                                                \
    X(EcFoldLevel2)                                                                                \
    X(EcFoldLevel3)                                                                                \
    X(EcFoldLevel4)                                                                                \
    X(EcFoldLevel5)                                                                                \
    X(EcFoldLevel6)                                                                                \
    X(EcFoldLevel7)                                                                                \
    X(EcFoldLevel8)                                                                                \
    X(EcFoldLevel9)                                                                                \
    X(EcFoldLevel0)                                                                                \
    X(EcFoldCurrent)                                                                               \
    X(EcUnFoldCurrent)                                                                             \
    X(EcToggleMarkupWord)                                                                          \
    X(ecNormalSelect)                                                                              \
    X(ecColumnSelect)                                                                              \
    X(ecLineSelect)                                                                                \
    X(ecTab)                                                                                       \
    X(ecShiftTab)                                                                                  \
    X(ecMatchBracket)                                                                              \
    X(ecColSelUp)                                                                                  \
    X(ecColSelDown)                                                                                \
    X(ecColSelLeft)                                                                                \
    X(ecColSelRight)                                                                               \
    X(ecColSelPageDown)                                                                            \
    X(ecColSelPageBottom)                                                                          \
    X(ecColSelPageUp)                                                                              \
    X(ecColSelPageTop)                                                                             \
    X(ecColSelLineStart)                                                                           \
    X(ecColSelLineEnd)                                                                             \
    X(ecColSelEditorTop)                                                                           \
    X(ecColSelEditorBottom)

// Expands one macro list three times, into the enumerators, their count and their names, so that
// the three stay in step when a command is added or moved. Values run from 0 in list order: ecUp
// is 0, ecSelUp 1, ecScrollUp 2, and ecColSelEditorBottom, the last, 97. commandName relies on
// this by using the value as an index into its table. Inserting an entry in the middle therefore
// renumbers the commands behind it.
enum class Command : int
{
#define SYN_COMMAND_ENUM(name) name,
    // Each entry becomes its name and a comma, and an enum accepts the comma after the last one.
    // The ten ecGotoMarker and the ten ecSetMarker entries stand in digit order, so ecGotoMarker0
    // is 47 and ecGotoMarker3 is 50. The fold levels run from 1 to 9 and then 0: EcFoldLevel1 is
    // 67, EcFoldLevel9 is 75 and EcFoldLevel0 is 76, so adding a digit to EcFoldLevel1 does not
    // follow the names. In the list itself every entry but the last needs its trailing backslash,
    // because the macro ends at the first line without one.
    SYN_EDITOR_COMMANDS(SYN_COMMAND_ENUM)
#undef SYN_COMMAND_ENUM
};

// The entry's name is ignored and each one adds +1, so the initializer reads 0 +1 +1 and so on, a
// constant expression that gives 98 for the present list. Valid command values are those from 0 up
// to, but not including, this count. The semicolon stands alone after the #undef because a
// directive needs a line of its own, and the declaration continues around it.
inline constexpr int CommandCount = 0
#define SYN_COMMAND_COUNT(name) +1
    SYN_EDITOR_COMMANDS(SYN_COMMAND_COUNT)
#undef SYN_COMMAND_COUNT
    ;

// The command's name as written in the key table ("ecSelWordLeft"); for tests and messages.
constexpr std::string_view commandName(Command command)
{
    // The # operator turns each entry into a string literal exactly as it is spelled in the list,
    // so the mixed prefixes "ec" and "Ec" are kept and a renamed entry changes its text here too.
    // The array is local, but the views point at string literals, which live as long as the
    // program, so a returned name stays valid after the call. Its length equals CommandCount
    // because both come from the same list.
    constexpr std::string_view names[] = {
#define SYN_COMMAND_NAME(name) #name,
        SYN_EDITOR_COMMANDS(SYN_COMMAND_NAME)
#undef SYN_COMMAND_NAME
    };
    // A scoped enum does not convert to an integer by itself, hence the cast. Its underlying type
    // is int, so a Command made by a cast can hold values that are not in the list, negative ones
    // included.
    const int index = static_cast<int>(command);
    // Both bounds are checked before the table is read: 9 gives "ecSelWordLeft" and 97 gives
    // "ecColSelEditorBottom", while -1 and 98 give an empty view. Callers can thus recognise a
    // value outside the list by the empty name, as no entry has one. The function also works in
    // constant expressions, where reading outside the array would not compile.
    return index >= 0 && index < CommandCount ? names[index] : std::string_view();
}

} // namespace syn
