# What `cmake --install` puts under the prefix, and the Debian package that `cpack -G DEB` makes
# of it: the executable, its manual page, the desktop entry, the AppStream file, the icon in every
# size, and the copyright file and changelog that Debian asks of every package.
include(GNUInstallDirs)

# Manual pages and the Debian changelog go compressed, without a time stamp (gzip -9n), so the
# package is the same on every build.
find_program(HF_GZIP gzip REQUIRED)
set(HF_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/resources/man/hollowfern.1.in ${HF_PACKAGING_DIR}/hollowfern.1
               @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog
               ${HF_PACKAGING_DIR}/changelog.Debian COPYONLY)
execute_process(COMMAND ${HF_GZIP} -9nf hollowfern.1 changelog.Debian
                WORKING_DIRECTORY ${HF_PACKAGING_DIR} COMMAND_ERROR_IS_FATAL ANY)
set(HF_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/hollowfern)

install(TARGETS hollowfern RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${HF_PACKAGING_DIR}/hollowfern.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright
              ${HF_PACKAGING_DIR}/changelog.Debian.gz DESTINATION ${HF_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${HF_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${HF_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${HF_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS HF_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${size}/${HF_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# What the install is checked against (tests/check_install.cmake, tests/check_package.cmake).
set(HF_INSTALLED_FILES
    ${CMAKE_INSTALL_BINDIR}/hollowfern
    ${CMAKE_INSTALL_MANDIR}/man1/hollowfern.1.gz
    ${HF_DOC_DIR}/copyright
    ${HF_DOC_DIR}/changelog.Debian.gz
    ${CMAKE_INSTALL_DATADIR}/applications/${HF_APP_ID}.desktop
    ${CMAKE_INSTALL_DATADIR}/metainfo/${HF_APP_ID}.metainfo.xml
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/${HF_APP_ID}.svg)
foreach(size IN LISTS HF_ICON_SIZES)
  list(APPEND HF_INSTALLED_FILES
       ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps/${HF_APP_ID}.png)
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/hf_install_manifest.cmake CONTENT [[
set(HF_APP_ID "@HF_APP_ID@")
set(HF_VERSION "@PROJECT_VERSION@")
set(HF_SOURCE_DIR "@PROJECT_SOURCE_DIR@")
set(HF_DOC_DIR "@HF_DOC_DIR@")
set(HF_MAN_PAGE "@CMAKE_INSTALL_MANDIR@/man1/hollowfern.1.gz")
set(HF_INSTALLED_FILES "@HF_INSTALLED_FILES@")
]] @ONLY)

set(HF_PACKAGE_MAINTAINER "Hollowfern developers <hollowfern@hollowfern.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hollowfern)
set(CPACK_PACKAGE_VENDOR "Hollowfern developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keep your photos in a private vault behind a password")
set(CPACK_PACKAGE_DESCRIPTION
    "Hollowfern copies the photos you import into a vault folder as enciphered\n\
files and opens the vault only with your password. Its library browses all\n\
photos, favorites and albums, searches and sorts them, previews them and runs\n\
slideshows.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HF_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://hollowfern.org/hollowfern")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library dependency names them: the window system plugins, the image
# format plugins (TIFF thumbnails, WebP and others) and the type database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins, shared-mime-info")
# The Wayland plugin: without it a Wayland session runs Hollowfern through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
