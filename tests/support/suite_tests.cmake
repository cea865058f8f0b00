# Read by ctest as it starts: one test for each test suite of each room's
# test program, which runs the suite's tests in one process. A program
# started under the sanitizers costs about half a second before its first
# test, so a process for each test would spend most of the suite's time
# starting. The suites named in orv_tests_alone, whose every test plays for
# many seconds, are a test for each of their tests instead (Suite.Test), so
# that they spread over the cores. The suites are listed again only when a
# program changed, all programs at once. A program that cannot list its
# tests is one test that runs it whole, so its failure shows.
# Set by the includer: orv_rooms and orv_programs (each room and its
# program), orv_tests_alone, orv_suite_dir (where the lists are kept and
# the tests run), orv_suite_env (their environment), orv_suite_limits
# (SUITE=SECONDS or SUITE.TEST=SECONDS for the suites and the tests of
# orv_tests_alone whose time limit is not 120 s),
# orv_time_scale (what every limit is multiplied by) and orv_suite_lister
# (list_suites.sh).
cmake_policy(VERSION 3.20)
foreach(pair IN LISTS orv_suite_limits)
  string(REGEX REPLACE "=.*" "" suite "${pair}")
  string(REGEX REPLACE ".*=" "" seconds "${pair}")
  set("orv_limit_${suite}" ${seconds})
endforeach()
set(stale)
foreach(room program IN ZIP_LISTS orv_rooms orv_programs)
  set(list "${orv_suite_dir}/${room}_tests.suites")
  if(EXISTS "${program}" AND (NOT EXISTS "${list}" OR NOT "${list}" IS_NEWER_THAN "${program}"))
    list(APPEND stale "${program}" "${list}")
  endif()
endforeach()
if(stale)
  execute_process(COMMAND sh "${orv_suite_lister}" ${stale} TIMEOUT 600)
endif()

# A suite's name, or where rooms share it, the room's program and the name.
set(seen)
set(shared)
foreach(room program IN ZIP_LISTS orv_rooms orv_programs)
  set(list "${orv_suite_dir}/${room}_tests.suites")
  if(EXISTS "${program}" AND EXISTS "${list}")
    file(STRINGS "${list}" lines_${room})
    foreach(line IN LISTS lines_${room})
      string(REGEX REPLACE " .*" "" suite "${line}")
      if(suite IN_LIST seen)
        list(APPEND shared "${suite}")
      endif()
      list(APPEND seen "${suite}")
    endforeach()
  endif()
endforeach()

# name, program, filter, cost, seconds: the test, the order in which ctest
# starts it when it has not timed it yet (the most tests first, as no long
# one should be left to end alone) and its time limit before scaling.
macro(orv_unit_test name program filter cost seconds)
  math(EXPR limit "${seconds} * ${orv_time_scale}")
  add_test("${name}" "${program}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${orv_suite_dir}" ENVIRONMENT "${orv_suite_env}"
                       COST ${cost} TIMEOUT ${limit})
endmacro()

# A suite's time limit before scaling.
macro(orv_suite_limit suite)
  if(DEFINED "orv_limit_${suite}")
    set(seconds ${orv_limit_${suite}})
  else()
    set(seconds 120)
  endif()
endmacro()

foreach(room program IN ZIP_LISTS orv_rooms orv_programs)
  if(NOT EXISTS "${program}")
    add_test(${room}_tests_NOT_BUILT ${room}_tests_NOT_BUILT)
    math(EXPR limit "120 * ${orv_time_scale}")
    set_tests_properties(${room}_tests_NOT_BUILT PROPERTIES TIMEOUT ${limit})
  elseif(NOT DEFINED lines_${room})
    math(EXPR limit "1800 * ${orv_time_scale}")
    add_test(${room}_tests "${program}")
    set_tests_properties(${room}_tests PROPERTIES WORKING_DIRECTORY "${orv_suite_dir}" ENVIRONMENT "${orv_suite_env}"
                         TIMEOUT ${limit})
  else()
    foreach(line IN LISTS lines_${room})
      string(REPLACE " " ";" fields "${line}")
      list(POP_FRONT fields suite count)
      set(name "${suite}")
      if(suite IN_LIST shared)
        set(name "${room}_tests.${suite}")
      endif()
      orv_suite_limit("${suite}")
      if(suite IN_LIST orv_tests_alone)
        set(suite_seconds ${seconds})
        foreach(test IN LISTS fields)
          set(seconds ${suite_seconds})
          if(DEFINED "orv_limit_${suite}.${test}")
            set(seconds ${orv_limit_${suite}.${test}})
          endif()
          orv_unit_test("${name}.${test}" "${program}" "${suite}.${test}" 30 ${seconds})
        endforeach()
      else()
        math(EXPR cost "${count} / 5")
        orv_unit_test("${name}" "${program}" "${suite}.*" ${cost} ${seconds})
      endif()
    endforeach()
  endif()
endforeach()
