# Cross-building the programs for 64-bit Arm with Debian's cross compiler
# (g++-aarch64-linux-gnu); qemu-user runs them against its C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KIT_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-cross.cmake)
