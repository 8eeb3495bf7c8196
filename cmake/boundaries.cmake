# Run at every build (cmake -DROOT=<source dir> -P boundaries.cmake): the
# boundaries of the tree.
# - Only the host layer (clib/host/) talks to the operating system: no
#   other source of the kit includes an operating-system header.
# - The runtime's private headers (clib/internal/) are the runtime's: only
#   clib/ and the runtime's own tests include them.
# - The tests' code is the tests': no program, library or fuzz target
#   includes anything under tests/.
set(os_headers "unistd\\.h|fcntl\\.h|termios\\.h|signal\\.h|dirent\\.h|poll\\.h|pwd\\.h|grp\\.h|sys/[a-z_]+\\.h|csignal")
set(kit_dirs clib asm zemra pattern scriva filters fuzz bench)
set(sources "")
foreach(d ${kit_dirs} tests)
  file(GLOB_RECURSE found ${ROOT}/${d}/*.cpp ${ROOT}/${d}/*.h)
  list(APPEND sources ${found})
endforeach()
set(bad "")
foreach(f ${sources})
  file(RELATIVE_PATH rel ${ROOT} ${f})
  if(NOT rel MATCHES "^tests/" AND NOT rel MATCHES "^clib/host/" AND NOT rel MATCHES "^fuzz/" AND NOT rel MATCHES "^bench/")
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*<(${os_headers})>")
    if(hits)
      list(APPEND bad "${rel}: ${hits} (only clib/host/ talks to the operating system)")
    endif()
  endif()
  if(NOT rel MATCHES "^clib/" AND NOT rel MATCHES "^tests/clib/")
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"clib/internal/")
    if(hits)
      list(APPEND bad "${rel}: ${hits} (clib/internal/ is the runtime's own)")
    endif()
  endif()
  if(NOT rel MATCHES "^tests/")
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"tests/")
    if(hits)
      list(APPEND bad "${rel}: ${hits} (tests/ is the tests' own)")
    endif()
  endif()
endforeach()
if(bad)
  string(REPLACE ";" "\n  " bad "${bad}")
  message(FATAL_ERROR "A boundary of the tree is crossed:\n  ${bad}")
endif()
