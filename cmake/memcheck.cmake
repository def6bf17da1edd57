# Before editing anything here, read CONTRIBUTING.md at the project root.
# valgrind memcheck over the test binaries (-DDTCHECK_VALGRIND=ON, then
# `ctest -L memcheck`): any memory error or leak fails the row. valgrind runs
# some 30 to 50 times slower, so the rows shrink what only costs time there:
# the hostile tests' huge values to 1 MiB, the stress test to one round, the
# regex enumeration to patterns of 3 characters, and
# the 2 GiB length test is left to the sanitizer run. The Heap tests count
# the calls of glibc's allocator, which valgrind replaces: they skip here;
# the tests that count read calls count none (valgrind reads for itself).
find_program(DTCHECK_VALGRIND_COMMAND valgrind REQUIRED)
set(DTCHECK_MEMCHECK ${DTCHECK_VALGRIND_COMMAND} --quiet --error-exitcode=99 --leak-check=full
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible)

add_test(NAME memcheck_unit_tests
         COMMAND ${DTCHECK_MEMCHECK} $<TARGET_FILE:unit_tests>
                 --gtest_filter=-TextLength.TwoGibibytesCountAsTheLargest32BitLength:Heap.*)
set_tests_properties(memcheck_unit_tests PROPERTIES LABELS memcheck
  ENVIRONMENT "DTCHECK_UNDER_VALGRIND=1;DTCHECK_HOSTILE_MIB=1;DTCHECK_STRESS_ROUNDS=1;DTCHECK_HOSTILE_RULES=10000;DTCHECK_REGEX_ENUM_LENGTH=3;DTCHECK_SLOWDOWN=100")

foreach(target parse config schema explain regex)
  add_test(NAME memcheck_fuzz_corpus_${target}
           COMMAND ${DTCHECK_MEMCHECK} $<TARGET_FILE:${target}_replay>
                   ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
  set_tests_properties(memcheck_fuzz_corpus_${target} PROPERTIES LABELS memcheck)
endforeach()

# The tool's own test, with the tool run under valgrind: an error changes
# its exit status to 99, which the test reports.
list(JOIN DTCHECK_MEMCHECK " " DTCHECK_MEMCHECK_LINE)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/memcheck/dtcheck
     CONTENT "#!/bin/sh\nexec ${DTCHECK_MEMCHECK_LINE} --log-file=${PROJECT_BINARY_DIR}/memcheck/dtcheck.%p.log $<TARGET_FILE:dtcheck_cli> \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_test(NAME memcheck_cli COMMAND bash ${PROJECT_SOURCE_DIR}/tests/cli_test.sh ${PROJECT_BINARY_DIR}/memcheck/dtcheck)
set_tests_properties(memcheck_cli PROPERTIES LABELS memcheck)
add_test(NAME memcheck_schema_cli
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/schema_cli_test.sh ${PROJECT_BINARY_DIR}/memcheck/dtcheck)
set_tests_properties(memcheck_schema_cli PROPERTIES LABELS memcheck)
foreach(script cli_options cli_diagnostics)
  add_test(NAME memcheck_${script}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/${script}_test.sh ${PROJECT_BINARY_DIR}/memcheck/dtcheck)
  set_tests_properties(memcheck_${script} PROPERTIES LABELS memcheck)
endforeach()
