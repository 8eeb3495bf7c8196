# A Debian package of what the install puts in place (cpack -G DEB in the
# build directory): the five programs and their lower-case names, the
# shipped table and the manual pages, under /usr.
set(CPACK_PACKAGE_NAME vasmkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vasmkit developers <vasmkit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "x86 instruction-table compiler, line editor, line finder, tab expander and XOR cipher filter")
set(CPACK_PACKAGE_DESCRIPTION
    "Five console programs first designed for 16-bit DOS, run byte for byte as designed under their upper-case names (CR LF text) and with this host's LF text under their lower-case names: ZEMRA compiles an x86 instruction table into an OMF-86 object module, SCRIVA edits text, TROVA finds lines, BLANCO expands tabs, VEXA enciphers with exclusive-or.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
