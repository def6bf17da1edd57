# musl libc with Debian's musl-tools: musl-gcc for C, and g++ with the same
# specs for C++, which sees libstdc++'s headers (string_view, bit) but links
# as C: the libraries and the tool need no C++ runtime.
set(DTCHECK_MUSL_SPECS /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-musl/musl-gcc.specs)
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER g++)
execute_process(COMMAND g++ -dumpversion OUTPUT_VARIABLE DTCHECK_GXX_MAJOR OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[0-9]+" DTCHECK_GXX_MAJOR "${DTCHECK_GXX_MAJOR}")
set(CMAKE_CXX_FLAGS_INIT "-specs=${DTCHECK_MUSL_SPECS} -isystem /usr/include/c++/${DTCHECK_GXX_MAJOR} \
-isystem /usr/include/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/c++/${DTCHECK_GXX_MAJOR} \
-include ${CMAKE_CURRENT_LIST_DIR}/musl-libstdcxx.h")
# g++ would link libstdc++ into the compiler checks.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
