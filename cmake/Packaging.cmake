# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh does the whole road).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marrowick)
set(CPACK_PACKAGE_VENDOR "Marrowick Workshop Software")
set(CPACK_PACKAGE_CONTACT "Marrowick Workshop Software <packages@marrowick.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tool stores manager for the workshop")
# Debian keeps the lines of the long description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Marrowick keeps a workshop's catalogue of tools, its supplier address book
and its tooling orders, and books deliveries against an order so that stock,
allocated quantities and unit values stay right. Old Jet database files can be
read as well.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The linked libraries (Qt widgets, print support, SQL, mdbtools, zint) are found by dpkg-shlibdeps. What the
# program loads at run time is listed: the SQLite driver (stores files) and the PostgreSQL driver (a stores
# server) of Qt, its platform plugins, and the fonts its windows and printed orders use.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, fonts-liberation, libzint2.11, libmdb3, libsqlite3-0")
# The file dialogs and the look of the desktop the program runs on.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-xdgdesktopportal-platformtheme, qt6-gtk-platformtheme")

include(CPack)
