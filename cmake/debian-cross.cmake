# Shared by the toolchain files: Debian's cross compiler for the triple in
# DTCHECK_CROSS_TRIPLE, its sysroot /usr/<triple>, and qemu-user running the
# target's programs (ctest, the test scripts) against that sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${DTCHECK_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DTCHECK_CROSS_TRIPLE}-g++)
set(DTCHECK_CROSS_SYSROOT /usr/${DTCHECK_CROSS_TRIPLE})
set(CMAKE_CROSSCOMPILING_EMULATOR ${DTCHECK_CROSS_QEMU} -L ${DTCHECK_CROSS_SYSROOT})

set(CMAKE_FIND_ROOT_PATH ${DTCHECK_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# A consumer's find_package also looks in the prefix it was given.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
