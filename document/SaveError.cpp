// The failure of a save and the sentences that report it.
#include "SaveError.h"

#include "PosixIo.h"

namespace document {

std::string quoted(const std::filesystem::path &path)
{
    return "„" + path.string() + "“";
}

void refuse(const std::string &sentence)
{
    throw SaveError(SaveError::Kind::Create, sentence);
}

void cannotWrite(const std::filesystem::path &path, int error)
{
    refuse("Die Datei " + quoted(path) + " kann nicht geschrieben werden (" + io::errorText(error) +
           ").");
}

} // namespace document
