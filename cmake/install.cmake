# Installing the kit: the five programs with lower-case links, the shipped
# instruction table, and a manual page for each program.
include(GNUInstallDirs)

set(KIT_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/vasmkit)

foreach(prog ZEMRA SCRIVA TROVA BLANCO VEXA)
  install(TARGETS ${prog} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  string(TOLOWER ${prog} lower)
  # Users here type lower case; the link points at the program beside it.
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${lower}\")
    message(STATUS \"Installing: \${link} -> ${prog}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK ${prog} \"\${link}\" SYMBOLIC)
  ")
  install(FILES ${CMAKE_SOURCE_DIR}/man/${lower}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/tables/80X86.MIT DESTINATION ${KIT_SHARE_DIR})
