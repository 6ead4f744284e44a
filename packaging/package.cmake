# `cpack -G DEB` in a build tree: zelvatro_<version>_<arch>.deb holding what
# install.cmake installs under /usr, its dependencies taken from the shared
# libraries the program links (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME zelvatro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelvatro developers")
set(CPACK_PACKAGE_CONTACT "Zelvatro developers <zelvatro@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "modular tone generator")
set(CPACK_PACKAGE_DESCRIPTION
    "Build a small signal-flow patch of oscillators, noise, a microphone, volume controls,\n adders and multipliers, hear it live and watch its waveform traces.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
