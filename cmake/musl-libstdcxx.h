/* Forced into every C++ file of a musl build: libstdc++'s headers are
   configured for glibc and test its version with this macro, which musl
   lacks. Only their header-only parts are used; nothing of libstdc++ links. */
#ifndef __GLIBC_PREREQ
#define __GLIBC_PREREQ(major, minor) 0
#endif
