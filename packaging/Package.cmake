# The Debian package: the console, the PLC simulator, sqvdump, sqv2xtf and marlmosaic, the desktop entry
# and the program's icon. The build is the same with or without it; the package is made only when asked
# (`cpack -G DEB` in the build folder, or scripts/package.sh).
include(GNUInstallDirs)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# An installed console keeps its settings per user, in the XDG folder (settings/DryEndConfig).
set_property(SOURCE settings/DryEndConfig.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             MARL_INSTALLED_FOLDER="${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/")

install(TARGETS marltav plcsim sqvdump sqv2xtf marlmosaic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/marl-tav.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME marl-tav.png)
install(FILES res/128-16.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/16x16/apps RENAME marl-tav.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marl-tav)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Marl Tav")
set(CPACK_PACKAGE_CONTACT "Marl Tav maintainers <marl-tav@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Topside console of a subsea survey payload")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Shows the payload's live side-scan, sub-bottom, multibeam and vehicle data, commands the sonars, runs \
logging on the payload controller, watches alarms and replays recorded .sqv and .xtf files. With the PLC \
simulator (plcsim), the recording lister (sqvdump), the XTF converter (sqv2xtf) and the seabed mosaic maker (marlmosaic).")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link are found by dpkg-shlibdeps; the font the displays draw with is not.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_STRIP_FILES ON)
include(CPack)
