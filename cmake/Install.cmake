# Install rules and the Debian package: the app, its desktop entry, D-Bus service
# file, icons and AppStream metainfo, all named after the application id.

# The icon name the app shows in its windows and notifications.
set(HOLMVIK_ICON_NAME "${HOLMVIK_APP_ID}")
set(HOLMVIK_INSTALLED_BINARY "${CMAKE_INSTALL_FULL_BINDIR}/holmvik")
set(HOLMVIK_DATA_OUT "${PROJECT_BINARY_DIR}/data")

install(TARGETS holmvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry: the same template as the per-user installer's. Its
# placeholders are filled in a function, so that their short names stay local.
function(holmvik_configure_entry template output exec)
  set(NAME "Holmvik")
  set(EXEC "${exec}")
  set(ICON "${HOLMVIK_ICON_NAME}")
  set(APP_ID "${HOLMVIK_APP_ID}")
  set(SCHEME "${HOLMVIK_CALLBACK_SCHEME}")
  configure_file(${template} ${output} @ONLY)
endfunction()

holmvik_configure_entry(${PROJECT_SOURCE_DIR}/resources/app.desktop.in
                        ${HOLMVIK_DATA_OUT}/${HOLMVIK_APP_ID}.desktop "${HOLMVIK_INSTALLED_BINARY}")
install(FILES ${HOLMVIK_DATA_OUT}/${HOLMVIK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# D-Bus activation: the session bus starts the app as a GApplication service.
set(HOLMVIK_SERVICE_TEMPLATE ${PROJECT_SOURCE_DIR}/resources/app.service.in)
set(HOLMVIK_SERVICE_OUT ${HOLMVIK_DATA_OUT}/${HOLMVIK_APP_ID}.service)
if(EXISTS ${HOLMVIK_SERVICE_TEMPLATE})
  holmvik_configure_entry(${HOLMVIK_SERVICE_TEMPLATE} ${HOLMVIK_SERVICE_OUT} "${HOLMVIK_INSTALLED_BINARY}")
else()
  file(WRITE ${HOLMVIK_SERVICE_OUT}
       "[D-BUS Service]\nName=${HOLMVIK_APP_ID}\nExec=${HOLMVIK_INSTALLED_BINARY} --gapplication-service\n")
endif()
install(FILES ${HOLMVIK_SERVICE_OUT} DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)

# Icons: the scalable one as drawn, and the bitmap sizes desktops ask for, rendered
# from it at build time.
install(FILES ${PROJECT_SOURCE_DIR}/resources/holmvik.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${HOLMVIK_ICON_NAME}.svg)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(HOLMVIK_ICON_PNGS "")
  foreach(size 16 24 32 48 64 128 256 512)
    set(png ${HOLMVIK_DATA_OUT}/icons/${size}x${size}/${HOLMVIK_ICON_NAME}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${HOLMVIK_DATA_OUT}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
              --output=${png} ${PROJECT_SOURCE_DIR}/resources/holmvik.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/resources/holmvik.svg
      VERBATIM)
    list(APPEND HOLMVIK_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(holmvik-icons ALL DEPENDS ${HOLMVIK_ICON_PNGS})
else()
  message(WARNING "rsvg-convert (librsvg2-bin) not found: only the scalable icon is installed")
endif()

# AppStream metainfo.
string(TIMESTAMP HOLMVIK_RELEASE_DATE "%Y-%m-%d" UTC)
set(HOLMVIK_METAINFO ${HOLMVIK_DATA_OUT}/${HOLMVIK_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/app.metainfo.xml.in ${HOLMVIK_METAINFO} @ONLY)
install(FILES ${HOLMVIK_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# What Debian's policy asks of every package: the copyright file, the changelog and a
# manual page, the last two compressed as dpkg-deb expects (gzip -9n: no name, no date).
find_program(GZIP gzip REQUIRED)
string(TIMESTAMP HOLMVIK_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(CPACK_PACKAGE_VERSION "${HOLMVIK_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${HOLMVIK_BUILD_NUMBER}")
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in
               ${HOLMVIK_DATA_OUT}/doc/changelog.Debian @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/holmvik.1 ${HOLMVIK_DATA_OUT}/man/holmvik.1 COPYONLY)
set(HOLMVIK_DOC_GZ ${HOLMVIK_DATA_OUT}/doc/changelog.Debian.gz ${HOLMVIK_DATA_OUT}/man/holmvik.1.gz)
add_custom_command(
  OUTPUT ${HOLMVIK_DOC_GZ}
  COMMAND ${GZIP} -9nkf ${HOLMVIK_DATA_OUT}/doc/changelog.Debian ${HOLMVIK_DATA_OUT}/man/holmvik.1
  DEPENDS ${HOLMVIK_DATA_OUT}/doc/changelog.Debian ${HOLMVIK_DATA_OUT}/man/holmvik.1
  VERBATIM)
add_custom_target(holmvik-docs ALL DEPENDS ${HOLMVIK_DOC_GZ})
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${HOLMVIK_DATA_OUT}/doc/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/holmvik)
install(FILES ${HOLMVIK_DATA_OUT}/man/holmvik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. Its dependencies are what dpkg-shlibdeps finds the binary needs.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "holmvik")
set(CPACK_PACKAGE_VENDOR "Holmvik")
set(CPACK_PACKAGE_CONTACT "Holmvik <support@holmvik.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Your company's Holmvik workspace on the desktop")
# The extended description in lines of under 80 characters, as Debian's policy asks.
set(CPACK_PACKAGE_DESCRIPTION
    "Holmvik finds your company from your work e-mail address, signs you in\n\
through your browser and shows your company's web workspace in a single\n\
native window, with its notifications, downloads and dialogs bridged to\n\
the desktop.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sign-in opens the default browser through the desktop's URL handlers.
# Spelling is checked with whichever hunspell dictionaries are installed.
# File choosers and screen capture go through the desktop portal. Its back end is
# whichever the desktop already has (GNOME, KDE, sway and the other wlroots desktops
# each bring their own); only where none is installed does apt take the first, the
# GTK one, which pulls in no desktop. The GNOME one first would bring GNOME Shell and
# its display manager onto an Xfce or openbox machine. Screen capture needs a back end
# with ScreenCast (not the GTK one), PipeWire and its GStreamer source.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, hunspell-en-us | hunspell-dictionary, xdg-desktop-portal, \
xdg-desktop-portal-gtk | xdg-desktop-portal-backend, pipewire, gstreamer1.0-pipewire")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hunspell-de-de, hunspell-fr, hunspell-ar")
include(CPack)
