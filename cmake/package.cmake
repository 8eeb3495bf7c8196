# A Debian package of what the install puts in place (cpack -G DEB in the
# build directory): the five programs and their lower-case names, the
# shipped table, the manual pages, and the package's copyright and
# changelog, under /usr.
set(KIT_MAINTAINER "vasmkit developers <vasmkit@users.noreply.example.org>")
set(KIT_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vasmkit)

# The copyright file in Debian's machine-readable form, made from LICENSE:
# its holder, and its terms as a paragraph (lines indented, blank ones a
# lone dot).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(KIT_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission" terms_at)
string(SUBSTRING "${licence}" ${terms_at} -1 terms)
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " KIT_LICENCE_TERMS " ${terms}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/copyright.in ${KIT_DIST_DIR}/copyright @ONLY)
install(FILES ${KIT_DIST_DIR}/copyright DESTINATION ${KIT_DOC_DIR})

# The package is made from the kit's own tree (a native package): its
# changelog is changelog.gz.
configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.in ${KIT_DIST_DIR}/changelog @ONLY)
kit_gzip(${KIT_DIST_DIR}/changelog ${KIT_DIST_DIR}/changelog.gz)
add_custom_target(kit_changelog ALL DEPENDS ${KIT_DIST_DIR}/changelog.gz)
install(FILES ${KIT_DIST_DIR}/changelog.gz DESTINATION ${KIT_DOC_DIR})

set(CPACK_PACKAGE_NAME vasmkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KIT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "x86 table compiler, line editor, finder, tab expander, XOR cipher")
# Lines of the long description stay under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION [=[
Five console programs first designed for 16-bit DOS: ZEMRA compiles
an x86 instruction table into an OMF-86 object module, SCRIVA edits
text, TROVA finds lines, BLANCO expands tabs and VEXA enciphers with
exclusive-or.

Under their upper-case names they run byte for byte as designed, with
CR LF text; under their lower-case names they read and write this
host's LF text.]=])
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
