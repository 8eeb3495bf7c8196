# The fuzz targets, shared by the libFuzzer build (fuzz/) and the replay
# build of the test suite (tests/fuzz/).  Each target is its own source, the
# common frame, the test library it checks against, and for a whole program
# that program's main module with its main renamed, so that the frame can
# call it in a child.
set(KIT_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KIT_FUZZ_TARGETS pattern zemra scriva trova blanco vexa omf)

# The end of a program and its file calls pass through the frame.
set(KIT_FUZZ_WRAP
  -Wl,--wrap=_exit -Wl,--wrap=open -Wl,--wrap=open64 -Wl,--wrap=rename
  -Wl,--wrap=renameat2 -Wl,--wrap=link -Wl,--wrap=unlink)

# kit_fuzz_target(EXE NAME DRIVER): builds EXE for target NAME with the
# given driver source (empty for libFuzzer's own).
function(kit_fuzz_target exe name driver)
  set(main_pattern "")
  set(main_zemra ${CMAKE_SOURCE_DIR}/zemra/main.cpp)
  set(main_scriva ${CMAKE_SOURCE_DIR}/scriva/main.cpp)
  set(main_trova ${CMAKE_SOURCE_DIR}/filters/trova.cpp)
  set(main_blanco ${CMAKE_SOURCE_DIR}/filters/blanco.cpp)
  set(main_vexa ${CMAKE_SOURCE_DIR}/filters/vexa.cpp)
  set(main_omf "")
  set(libs_pattern kit_refwalk scriva_core pattern clib)
  set(libs_zemra zemra_core asmlib clib)
  set(libs_scriva scriva_core pattern clib)
  set(libs_trova pattern chkout clib)
  set(libs_blanco chkout clib)
  set(libs_vexa chkout clib)
  set(libs_omf asmlib clib)

  set(sources ${KIT_FUZZ_DIR}/fuzz_${name}.cpp ${KIT_FUZZ_DIR}/driver.cpp ${driver})
  if(main_${name})
    list(APPEND sources ${main_${name}})
    set_source_files_properties(${main_${name}} PROPERTIES COMPILE_DEFINITIONS main=kit_main_${name})
  endif()
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${libs_${name}})
  target_link_options(${exe} PRIVATE ${KIT_FUZZ_WRAP})
endfunction()
