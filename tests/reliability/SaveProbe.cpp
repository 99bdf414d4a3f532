// Saves a text through the document saver, for fault-injection tests that run it under strace,
// as another user, with a file size limit or on a small file system, and kill it part way.
//
// Usage: lumevara_save_probe [--fsize BYTES] TARGET TEXT_FILE
//        lumevara_save_probe --open FILE
// TEXT_FILE holds the document's lines joined by '\n'. Prints the message box text on failure.
// Exit status: 0 saved, 1 save failed (message printed), 2 bad use. With --open it opens FILE
// as the window does and prints the message or notice the window would show.
// Just before and after the save it tries to open two marker paths that do not exist, so a
// system-call trace shows which calls belong to the save.
#include "OpenDocument.h"
#include "TextSaver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
        const document::OpenResult opened = document::openDocument(argv[2]);
        std::printf("%s", (opened.document ? opened.notice : opened.message).c_str());
        return opened.document ? 0 : 1;
    }
    int arg = 1;
    if (argc == 5 && std::strcmp(argv[1], "--fsize") == 0) {
        // Writes beyond the limit fail with EFBIG after a short write, instead of a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = std::strtoull(argv[2], nullptr, 10);
        const rlimit both{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &both) != 0)
            return 2;
        arg = 3;
    } else if (argc != 3) {
        std::fprintf(stderr, "usage: %s [--fsize BYTES] TARGET TEXT_FILE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[arg + 1], std::ios::binary);
    if (!in)
        return 2;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Two pieces, as the editor's gap hands them over.
    const std::string_view all(text);
    const std::size_t half = all.size() / 2;

    ::open("/nonexistent-lumevara-save-begins", O_RDONLY);
    const auto message = document::saveDocument(argv[arg], all.substr(0, half), all.substr(half));
    ::open("/nonexistent-lumevara-save-ends", O_RDONLY);
    if (message) {
        std::printf("%s\n", message->c_str());
        return 1;
    }
    return 0;
}
