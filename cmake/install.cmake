# Installs the library with its SONAME links, the header, the tool, the store
# library (shared and static), a pkg-config file, a CMake package config and
# the manual page.
include(CMakePackageConfigHelpers)

install(TARGETS dtcheck_shared dtcheck_uci dtcheck_schema_shared EXPORT dtcheckTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS dtcheck_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The store as a static library too, for a device build that links its
# tool statically.
install(TARGETS dtcheck_uci_static ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(EXPORT dtcheckTargets NAMESPACE dtcheck:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dtcheck)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/dtcheckConfig.cmake.in
  ${PROJECT_BINARY_DIR}/dtcheckConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dtcheck)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dtcheckConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dtcheckConfig.cmake ${PROJECT_BINARY_DIR}/dtcheckConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dtcheck)

# The .pc files find their prefix from where they lie (${pcfiledir}), so the
# installed tree can move: from LIBDIR/pkgconfig back up to the prefix is one
# ".." per folder of that path ("lib/pkgconfig" gives "../..").
string(REGEX REPLACE "[^/]+" ".." DTCHECK_PC_TO_PREFIX "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
configure_file(${PROJECT_SOURCE_DIR}/cmake/dtcheck.pc.in ${PROJECT_BINARY_DIR}/dtcheck.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dtcheck.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The schema library: dtcheck-schema.pc, and find_package(dtcheck-schema)
# for dtcheck::schema (exported above with the other targets).
configure_file(${PROJECT_SOURCE_DIR}/cmake/dtcheck-schema.pc.in ${PROJECT_BINARY_DIR}/dtcheck-schema.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dtcheck-schema.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/dtcheck-schemaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/dtcheck-schemaConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dtcheck-schema)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dtcheck-schemaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dtcheck-schemaConfig.cmake ${PROJECT_BINARY_DIR}/dtcheck-schemaConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dtcheck-schema)

install(FILES ${PROJECT_SOURCE_DIR}/cli/dtcheck.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Shell completion, where bash-completion and zsh look under the prefix.
install(FILES ${PROJECT_SOURCE_DIR}/cli/completion/dtcheck.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME dtcheck)
install(FILES ${PROJECT_SOURCE_DIR}/cli/completion/_dtcheck DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
