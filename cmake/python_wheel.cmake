# `cmake --build BUILD --target python_wheel`: the Python package with the
# three libraries inside, as BUILD/wheel/dtcheck-VERSION-py3-none-PLATFORM.whl
# (python/build_wheel.sh, which installs this build into a scratch prefix).
add_custom_target(python_wheel
  COMMAND ${CMAKE_COMMAND} -E env CMAKE_COMMAND=${CMAKE_COMMAND}
          ${PROJECT_SOURCE_DIR}/python/build_wheel.sh ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/wheel
  USES_TERMINAL VERBATIM)
# Everything `cmake --install` installs must be built first.
add_dependencies(python_wheel dtcheck_shared dtcheck_uci dtcheck_uci_static dtcheck_schema_shared dtcheck_cli)
