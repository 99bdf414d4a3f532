# The Debian package, made by `cpack` from the install rules (scripts/package.sh runs it):
# lumevara_<version>_<arch>.deb with the program in /usr/bin, the desktop file, the hicolor icons
# and the font's licence. Its dependencies are those dpkg-shlibdeps finds in the binary, plus Qt's
# own German texts, which the program loads at start.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumevara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Lumevara)
set(CPACK_PACKAGE_CONTACT "Lumevara <lumevara@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small text editor for web and script sources")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lumevara opens one file at a time (HTML, PHP, CSS, JS, plain text ...),\n"
    "guesses its encoding and shows it with line numbers, change bars, token\n"
    "colours, bracket matching and live search highlighting. It saves as UTF-8\n"
    "with CR LF, on request and when closed. German user interface.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
