# What an installed program brings besides itself: the desktop entry, the
# MIME type for *.plist, icons in the hicolor theme, the AppStream metadata,
# the manual page and the Debian documents; and CPack set up to make a .deb
# of the whole install (scripts/package).
#
# Paths are plain share/... below the prefix: the program finds its runtime
# and skins relative to bin/, so the layout must not move with
# GNUInstallDirs' multiarch lib folder.
if(NOT TARGET quorvel)
  return()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QUORVEL_GZIP gzip REQUIRED)

set(_share "${CMAKE_SOURCE_DIR}/share")
set(_out "${CMAKE_BINARY_DIR}/share")

# The icons are drawn from the window icon's own drawing at every size.
set(_icon_sizes 16 32 48 64 128 256)
set(_icons "${_out}/icons/hicolor/scalable/apps/quorvel.svg")
foreach(size IN LISTS _icon_sizes)
  list(APPEND _icons "${_out}/icons/hicolor/${size}x${size}/apps/quorvel.png")
endforeach()
add_custom_command(
  OUTPUT ${_icons}
  COMMAND Python3::Interpreter "${_share}/icons/draw_icons.py" "${_out}/icons"
  DEPENDS "${_share}/icons/draw_icons.py" "${CMAKE_SOURCE_DIR}/res/bitmaps/draw_bitmaps.py"
  COMMENT "Drawing the desktop icons"
  VERBATIM)

# Debian wants manual pages and changelogs compressed, without a time stamp
# in the header so that the package builds the same twice.
function(quorvel_gzip source output)
  get_filename_component(dir "${output}" DIRECTORY)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND "${QUORVEL_GZIP}" -9n -c "${source}" > "${output}"
    DEPENDS "${source}"
    VERBATIM)
endfunction()
quorvel_gzip("${_share}/man/quorvel.1" "${_out}/man/man1/quorvel.1.gz")
quorvel_gzip("${_share}/doc/changelog" "${_out}/doc/quorvel/changelog.gz")

add_custom_target(quorvel_share ALL
  DEPENDS ${_icons} "${_out}/man/man1/quorvel.1.gz" "${_out}/doc/quorvel/changelog.gz")

install(FILES "${_share}/applications/quorvel.desktop" DESTINATION share/applications)
# The same file name as the per-user registration writes, so the program can
# tell that the system already knows the type.
install(FILES "${_share}/mime/quorvel-application-x-propertylist.xml" DESTINATION share/mime/packages)
install(FILES "${_share}/metainfo/com.marbrook.quorvel.metainfo.xml" DESTINATION share/metainfo)
install(DIRECTORY "${_out}/icons/hicolor" DESTINATION share/icons)
install(FILES "${_out}/man/man1/quorvel.1.gz" DESTINATION share/man/man1)
install(FILES "${_share}/doc/copyright" "${_out}/doc/quorvel/changelog.gz" DESTINATION share/doc/quorvel)

# The Debian package of everything installed above and by the areas.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR Marbrook)
set(CPACK_PACKAGE_CONTACT "Marbrook <quorvel@marbrook.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for XML and binary property lists")
# CPack puts the summary first and indents the rest as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Quorvel opens a property list in either of its forms, XML or binary,
shows its XML text in a source editor (colouring, folding, line numbers,
bookmarks, find and replace, undo) and saves it back in the form it came
in. A text that is not a valid property list never reaches the disk.

The package holds the editor, its property-list runtime, the built-in
skins, the desktop entry and the MIME type for *.plist files.]=])
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Library dependencies come from the binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Needs no library can show: the built-in texts are Chinese, and without a
# CJK font they are empty boxes; Qt's own dialogs speak the program's
# language through Qt's translation catalogues.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
