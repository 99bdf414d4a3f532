// The program's own German words for the error numbers that file work meets, so that a message
// reads in one language whatever the user's locale; the system's text only for the rare rest.
#include "PosixIo.h"

#include <cerrno>
#include <cstring>

namespace document::io {

namespace {

const char *germanText(int error)
{
    switch (error) {
    case ENOENT:
        return "Datei oder Ordner nicht vorhanden";
    case EACCES:
    case EPERM:
        return "Keine Berechtigung";
    case EROFS:
        return "Das Dateisystem ist schreibgeschützt";
    case ENOSPC:
        return "Kein Platz mehr auf dem Datenträger";
    case EDQUOT:
        return "Das Speicherkontingent ist erschöpft";
    case ENAMETOOLONG:
        return "Der Name ist zu lang";
    case EISDIR:
        return "Ist ein Ordner";
    case ENOTDIR:
        return "Ein Teil des Pfades ist kein Ordner";
    case EBUSY:
        return "Das Gerät oder die Datei ist belegt";
    case ETXTBSY:
        return "Die Datei wird von einem laufenden Programm benutzt";
    case ELOOP:
        return "Zu viele Ebenen symbolischer Verknüpfungen";
    case EMLINK:
        return "Zu viele Verknüpfungen";
    case EIO:
        return "Ein-/Ausgabefehler";
    case EEXIST:
        return "Die Datei ist schon vorhanden";
    case EXDEV:
        return "Nicht über die Grenze eines Dateisystems hinweg möglich";
    case EFBIG:
        return "Die Datei ist zu groß";
    case ENFILE:
        return "Zu viele offene Dateien im System";
    case EMFILE:
        return "Zu viele offene Dateien";
    case ENOMEM:
        return "Nicht genug Arbeitsspeicher";
    case ENXIO:
    case ENODEV:
        return "Das Gerät ist nicht vorhanden";
    case EAGAIN:
        return "Vorübergehend nicht verfügbar";
    case EINTR:
        return "Unterbrochen";
    case EINVAL:
        return "Ungültiges Argument";
    case ENOTEMPTY:
        return "Der Ordner ist nicht leer";
    case EOVERFLOW:
        return "Der Wert ist zu groß";
    case ENOLCK:
        return "Keine Sperren verfügbar";
    case EOPNOTSUPP:
        return "Vom Dateisystem nicht unterstützt";
    case ESTALE:
        return "Die Datei auf dem Netzlaufwerk ist nicht mehr gültig";
    case ETIMEDOUT:
        return "Zeitüberschreitung";
    case EBADF:
        return "Ungültiger Dateideskriptor";
    default:
        return nullptr;
    }
}

} // namespace

std::string errorText(int error)
{
    const char *text = germanText(error);
    return text ? text : std::strerror(error);
}

} // namespace document::io
