// File names between the file system (bytes) and the window (QString), without loss.
//
// Linux file names are bytes and need not be valid UTF-8 (a Latin-1 "Grüße.txt"). Decoding
// such a name the usual way turns each stray byte into U+FFFD, which names another file. Here
// a byte that is not part of valid UTF-8 becomes the lone surrogate U+DC00 + byte instead (no
// valid UTF-8 decodes to one), and fileNameToBytes turns it back into that byte.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

class QUrl;

QString fileNameFromBytes(std::string_view bytes);
std::string fileNameToBytes(const QString &name);

// The name for captions and messages: each kept stray byte (and a NUL) shown as U+FFFD.
QString displayFileName(const QString &name);

// The local file a dropped URL names, its percent-encoded bytes kept; empty for other URLs. A
// host part of "localhost" or this machine's name is dropped; another host's file gives
// "//host/path".
QString droppedFileName(const QUrl &url);

// False for a dropped name that cannot be a file of this machine: another host's ("//host/..."),
// or one with a NUL (a browser's "foto.jpg%00.txt"), where the system would cut the name.
bool namesLocalFile(const QString &name);

// The first program argument, its bytes kept; nothing when there is none.
std::optional<QString> commandLineFileName();
