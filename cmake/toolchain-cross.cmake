# What both cross toolchains share, for a Debian triple KIT_TRIPLE: the
# compiler, the target's root under /usr/TRIPLE, and qemu-user as the
# emulator CMake runs the target's programs through.
set(CMAKE_CXX_COMPILER ${KIT_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KIT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${KIT_TRIPLE})
