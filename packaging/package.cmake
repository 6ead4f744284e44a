# `cpack -G DEB` in a build tree: zelvatro_<version>_<arch>.deb holding what
# install.cmake installs under /usr, its dependencies taken from the shared
# libraries the program links (dpkg-shlibdeps). scripts/package_test.sh keeps
# it lintian-clean.
set(CPACK_PACKAGE_NAME zelvatro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelvatro developers")
set(CPACK_PACKAGE_CONTACT "Zelvatro developers <maintainers@zelvatro.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zelvatro.org/")
# The summary, then the long description: lines of at most 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "modular tone generator
Build a small signal-flow patch of oscillators, noise, a microphone, volume
controls, adders and multipliers, hear it live and watch its waveform traces.
It also runs without a window, on a virtual screen, clock and sound devices,
driven by a script, for tests and recordings.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
