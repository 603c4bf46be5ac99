# `cmake --build build --target package` makes the two releases:
#   Veltro-Orvik-linux.tar.gz  the runnable tree (component "tree"), the file
#                              the self-update downloads; sign it with
#                              tools/orvik-sign and publish it with update.json
#   veltro-orvik_<version>_<arch>.deb  the system-wide installation (component "system")
set(CPACK_PACKAGE_NAME veltro-orvik)
set(CPACK_PACKAGE_VENDOR "Veltro Audio")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "spectrum survey for wireless microphones and in-ear monitors")
set(CPACK_PACKAGE_CONTACT "Veltro Audio <support@veltro-audio.example>")
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake)
set(CPACK_THREADS 0)

# The release archive: one top-level directory named like the archive.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_TREE_FILE_NAME Veltro-Orvik-linux)

# The Debian package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_SYSTEM_PACKAGE_NAME veltro-orvik)
set(CPACK_DEBIAN_SYSTEM_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.veltro-audio.example/download")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Beside the shared libraries dpkg-shlibdeps finds: the QML modules the pages
# import and the program that records the screen.
set(CPACK_DEBIAN_SYSTEM_PACKAGE_DEPENDS
    "qml-module-qtquick2, qml-module-qtquick-controls2, qml-module-qtquick-templates2, libqcustomplot2.1, ffmpeg")
# The first line of the package's description is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Veltro Orvik drives a small USB spectrum analyser running tinySA-family
firmware and shows the live spectrum of 450 to 950 MHz with max-hold,
peak and valley marks and monitoring points. A timed scan proposes quiet
frequencies for wireless microphones; scans are kept as presets and exported
as CSV or PNG, and the screen can be recorded through ffmpeg.")
set(CPACK_DEBIAN_SYSTEM_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")

include(CPack)
