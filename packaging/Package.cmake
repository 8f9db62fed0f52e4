# The Debian package: the console, the PLC simulator, sqvdump, sqv2xtf and marlmosaic, each with its manual
# page, the desktop entry, the program's icon, the copyright file and the changelog. The build is the same
# with or without it; the package is made only when asked (`cpack -G DEB` in the build folder, or
# scripts/package.sh). A program joins the package with one marl_package_program line below.
include(GNUInstallDirs)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# An installed console keeps its settings per user, in the XDG folder (settings/DryEndConfig).
set_property(SOURCE settings/DryEndConfig.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             MARL_INSTALLED_FOLDER="${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/")

find_program(MARL_GZIP gzip REQUIRED)
# Turns a manual page's plain-text source into roff (packaging/ManPage.h).
add_executable(marl_manpage packaging/ManPage.cpp packaging/ManPageTool.cpp)
target_include_directories(marl_manpage PRIVATE ${CMAKE_SOURCE_DIR})
# Everything the package holds that the build makes: scripts/package.sh builds this target.
add_custom_target(marl_package ALL)

# A program of the package and the plain-text source of its manual page (section 1), kept beside its code.
# Installed stripped as Debian strips (no .comment, no .note), the page gzip-compressed as Debian keeps it.
function(marl_package_program program source)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
  endif()")
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND marl_manpage ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR}/${source} ${page}
    COMMAND ${MARL_GZIP} -9nf ${page}
    DEPENDS marl_manpage ${CMAKE_SOURCE_DIR}/${source}
    COMMENT "Manual page of ${program}" VERBATIM)
  add_custom_target(marl_man_${program} DEPENDS ${page}.gz)
  add_dependencies(marl_package ${program} marl_man_${program})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

marl_package_program(marltav app/marltav.1.txt)
marl_package_program(plcsim plcsim/plcsim.1.txt)
marl_package_program(sqvdump plcsim/sqvdump.1.txt)
marl_package_program(sqv2xtf plcsim/sqv2xtf.1.txt)
marl_package_program(marlmosaic mosaic/marlmosaic.1.txt)

install(FILES packaging/marl-tav.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME marl-tav.png)
install(FILES res/128-16.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/16x16/apps RENAME marl-tav.png)

# The package's documents: its copyright and, a native package's, the changelog (packaging/changelog, the
# top entry's version the project's).
set(MARL_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog)
add_custom_command(OUTPUT ${MARL_CHANGELOG}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${MARL_CHANGELOG}
  COMMAND ${MARL_GZIP} -9nf ${MARL_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(marl_changelog DEPENDS ${MARL_CHANGELOG}.gz)
add_dependencies(marl_package marl_changelog)
install(FILES packaging/copyright ${MARL_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marl-tav)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marl-tav)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Marl Tav")
set(CPACK_PACKAGE_CONTACT "Marl Tav maintainers <marl-tav@example.org>")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Topside console of a subsea survey payload
The console shows the payload's live side-scan, sub-bottom, multibeam and
vehicle data, commands the sonars, runs logging on the payload controller,
watches its alarms and replays recorded .sqv and .xtf files.
.
With the payload controller's simulator (plcsim), the lister of .sqv
recordings (sqvdump), their converter to XTF (sqv2xtf) and the maker of
seabed mosaics and depth grids of recordings as GeoTIFF (marlmosaic).")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link are found by dpkg-shlibdeps; the font the displays draw with is not.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_STRIP_FILES ON)
include(CPack)
