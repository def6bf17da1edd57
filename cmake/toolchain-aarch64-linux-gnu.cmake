# 64-bit ARM, glibc: g++-aarch64-linux-gnu and qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DTCHECK_CROSS_TRIPLE aarch64-linux-gnu)
set(DTCHECK_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
