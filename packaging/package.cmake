# The Debian package: `cpack -G DEB` in a build folder configured with the `package` preset
# (scripts/package.sh does both). Its dependencies are computed from the installed binaries by
# dpkg-shlibdeps; the Qt platform plugins are named as well, since Qt loads them at run time.
set(QL_PACKAGE_MAINTAINER
  "QL-60258 test panel maintainers <maintainers@users.noreply.c-seed-5164557d.example>"
  CACHE STRING "The Debian package's Maintainer field: a name and <an address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The first line is the synopsis; CPack indents the rest and marks the empty lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "test panel for QL-60258 digital I/O cards
An interactive panel for the QL-60258, a digital I/O card with 48 points in
six 8-bit ports, interrupt logic and a 32-bit timer/counter: find the
installed cards, pick one, and exercise its ports, debounce, interrupts and
timer/counter by hand.

Also contains ql60258-selftest, which tests cards carrying the loopback test
plug and says whether each is good, with a JUnit report for a production line,
and ql60258-io, which drives a card from scripts, one command a run, with text
or JSON output.

The programs drive the cards through the vendor's driver library
libQL60258.so, which is not part of this package. Without it they run on
simulated cards (--simulate).")
include(CPack)
