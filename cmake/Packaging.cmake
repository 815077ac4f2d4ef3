# `cpack` in the build tree makes a Debian package of the program, the engine library and their
# resources, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorza3d)
set(CPACK_PACKAGE_VENDOR "Quorza 3D")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Live flight tracker: air traffic as 3D aircraft over a 3D globe")
set(CPACK_PACKAGE_CONTACT "Quorza 3D developers <quorza3d@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Libraries the program links come from dpkg-shlibdeps; what it only loads at run time is named:
# the GL drivers, Qt's X11 platform plugin and the fonts the interface uses.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/GL-map")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, libegl-mesa0, qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
