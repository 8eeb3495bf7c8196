# Cross-building the programs for big-endian IBM Z with Debian's cross
# compiler (g++-s390x-linux-gnu); qemu-user runs them against its C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KIT_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-cross.cmake)
