# `cpack -G DEB` in the build directory makes vivivav_<version>_<arch>.deb from the install rules.
set(CPACK_PACKAGE_NAME vivivav)
set(CPACK_PACKAGE_VENDOR "vivivav developers")
set(CPACK_PACKAGE_CONTACT "vivivav developers <vivivav@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Preprocessor for an extended MML dialect (chiptune music)")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the shared libraries the binary links (Qt when the window is built).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
