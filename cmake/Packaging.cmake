# The Debian package: `cmake --build --preset release --target package` makes
# build/release/norvane_<version>_<arch>.deb.
#
# The program keeps its own folder, /usr/lib/norvane: Norvane with its application module in
# data/ (where the host looks for it, beside itself), norvane-cli, and in lib/ the engine they
# share, found through $ORIGIN (a private library: one folder below /usr/lib/norvane, so that
# the package needs no ldconfig). /usr/bin links to both programs. The desktop entry, the icons
# in the hicolor sizes, the AppStream metainfo and both man pages go where desktops and man
# look for them, the copyright and the changelog into /usr/share/doc/norvane; `lintian` finds
# nothing to warn about (scripts/package_test.sh).
include(GNUInstallDirs)

set(NORVANE_HOMEPAGE "https://norvane.org" CACHE STRING
    "The project's web address, named in the AppStream metainfo (its screenshots are below it)")

set(norvane_libdir lib/norvane)
set_target_properties(Norvane norvane-cli PROPERTIES INSTALL_RPATH "$ORIGIN/lib")
set_target_properties(app PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS Norvane norvane-cli RUNTIME DESTINATION ${norvane_libdir})
install(TARGETS engine LIBRARY DESTINATION ${norvane_libdir}/lib NAMELINK_SKIP)
install(TARGETS app LIBRARY DESTINATION ${norvane_libdir}/data)

set(links ${CMAKE_BINARY_DIR}/package/bin)
file(MAKE_DIRECTORY ${links})
foreach(program Norvane norvane-cli)
    file(CREATE_LINK ../lib/norvane/${program} ${links}/${program} SYMBOLIC)
    install(FILES ${links}/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

set(linux ${PROJECT_SOURCE_DIR}/host/linux)
install(FILES ${linux}/org.norvane.Norvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${linux}/icons/norvane-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME norvane.png)
endforeach()
configure_file(${linux}/org.norvane.Norvane.metainfo.xml
               ${CMAKE_BINARY_DIR}/package/org.norvane.Norvane.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/org.norvane.Norvane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Manual pages and the changelog go compressed, as Debian wants them (gzip -9n: no name or time
# in the header, so that the same sources give the same package). norvane-cli's page is written
# at build time from the table of commands (tools/norvane-cli/CMakeLists.txt).
set(package_files ${CMAKE_BINARY_DIR}/package)
configure_file(${linux}/Norvane.1.in ${package_files}/Norvane.1 @ONLY)
configure_file(${linux}/changelog.in ${package_files}/changelog @ONLY)
foreach(plain Norvane.1 changelog)
    add_custom_command(OUTPUT ${package_files}/${plain}.gz
                       COMMAND gzip -9nfk ${package_files}/${plain}
                       DEPENDS ${package_files}/${plain}
                       COMMENT "Compressing ${plain} for the package")
endforeach()
add_custom_target(norvane_package_files ALL DEPENDS ${package_files}/Norvane.1.gz
                                                    ${package_files}/changelog.gz)
install(FILES ${package_files}/Norvane.1.gz ${package_files}/norvane-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_files}/changelog.gz ${linux}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/norvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvane)
set(CPACK_PACKAGE_VENDOR Norvane)
set(CPACK_PACKAGE_CONTACT "Norvane <packages@norvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "tuner for a twelve-output car-audio DSP amplifier over Bluetooth LE")
# One paragraph of lines below 80 characters: each becomes a line of the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Norvane connects to the amplifier over Bluetooth LE and tunes it while you"
       "listen: volumes, delays, phases, routing, crossovers, a 36-band equalizer"
       "per output with its live response curve, automatic EQ from measurements,"
       "bass management, noise gates and presets. It also works offline, with a"
       "simulated amplifier; norvane-cli does the same from scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries the programs link come from dpkg-shlibdeps; Qt's platform plugins (the window
# on X11 and Wayland) are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# BlueZ for a real amplifier, a font with the screens' Chinese, Qt's own dialogs in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "bluez, fonts-noto-cjk | fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${NORVANE_HOMEPAGE})
set(CPACK_STRIP_FILES ON)
include(CPack)
