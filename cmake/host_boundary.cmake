# Run at every build (cmake -DROOT=<source dir> -P host_boundary.cmake):
# only the host layer (clib/host*) talks to the operating system, so no
# other source of the kit may include an operating-system header.
set(os_headers "unistd\\.h|fcntl\\.h|termios\\.h|signal\\.h|dirent\\.h|poll\\.h|pwd\\.h|grp\\.h|sys/[a-z_]+\\.h|csignal")
file(GLOB_RECURSE sources
  ${ROOT}/clib/*.cpp ${ROOT}/clib/*.h ${ROOT}/asm/*.cpp ${ROOT}/asm/*.h
  ${ROOT}/zemra/*.cpp ${ROOT}/zemra/*.h ${ROOT}/pattern/*.cpp ${ROOT}/pattern/*.h
  ${ROOT}/scriva/*.cpp ${ROOT}/scriva/*.h ${ROOT}/filters/*.cpp ${ROOT}/filters/*.h)
set(bad "")
foreach(f ${sources})
  get_filename_component(name ${f} NAME)
  if(name MATCHES "^host")
    continue()
  endif()
  file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*<(${os_headers})>")
  if(hits)
    list(APPEND bad "${f}: ${hits}")
  endif()
endforeach()
if(bad)
  string(REPLACE ";" "\n  " bad "${bad}")
  message(FATAL_ERROR "Only the host layer (clib/host*) may include operating-system headers:\n  ${bad}")
endif()
