# 32-bit big-endian MIPS, glibc: g++-mips-linux-gnu and qemu-user.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(DTCHECK_CROSS_TRIPLE mips-linux-gnu)
set(DTCHECK_CROSS_QEMU qemu-mips)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
