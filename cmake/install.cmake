# Installing the kit: the five programs with lower-case links, the shipped
# instruction table, and a manual page for each program under both its
# names, compressed as Debian wants them.
include(GNUInstallDirs)

set(KIT_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/vasmkit)
set(KIT_MAN_DIR ${CMAKE_INSTALL_MANDIR}/man1)
# What the build makes only for the install: compressed pages and documents.
set(KIT_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${KIT_DIST_DIR})

# kit_install_link(DIR LINK TARGET): a symbolic link DIR/LINK to TARGET,
# which lies beside it; in the install's manifest, so that the manifest
# names everything an uninstall must remove.
function(kit_install_link dir link target)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/${link}\")
    message(STATUS \"Installing: \${link} -> ${target}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK ${target} \"\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")
  ")
endfunction()

# kit_gzip(SOURCE OUTPUT): OUTPUT compressed from SOURCE at the highest
# level, with no name or time in its header, so that it is the same on
# every build.
function(kit_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

# An install that strips (cpack, cmake --install --strip) also drops the
# compiler's notes, which strip alone keeps.
function(kit_install_strip_notes file)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  ")
endfunction()

set(pages)
foreach(prog ZEMRA SCRIVA TROVA BLANCO VEXA)
  string(TOLOWER ${prog} lower)
  install(TARGETS ${prog} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kit_install_strip_notes(${CMAKE_INSTALL_BINDIR}/${prog})
  # Users here type lower case; the link points at the program beside it.
  kit_install_link(${CMAKE_INSTALL_BINDIR} ${lower} ${prog})
  kit_gzip(${CMAKE_SOURCE_DIR}/man/${lower}.1 ${KIT_DIST_DIR}/${lower}.1.gz)
  list(APPEND pages ${KIT_DIST_DIR}/${lower}.1.gz)
  install(FILES ${KIT_DIST_DIR}/${lower}.1.gz DESTINATION ${KIT_MAN_DIR})
  kit_install_link(${KIT_MAN_DIR} ${prog}.1.gz ${lower}.1.gz)
endforeach()
add_custom_target(kit_pages ALL DEPENDS ${pages})

install(FILES ${CMAKE_SOURCE_DIR}/tables/80X86.MIT DESTINATION ${KIT_SHARE_DIR})
