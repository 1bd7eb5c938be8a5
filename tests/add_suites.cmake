# Included by CTest for each test program (program, prefix and folder set by the includer):
# registers every test suite the program lists as one test "<prefix>:<suite>".
execute_process(COMMAND "${program}" --gtest_list_tests
                WORKING_DIRECTORY "${folder}"
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listing_errors
                RESULT_VARIABLE listed
                TIMEOUT 60)
if(NOT listed EQUAL 0)
  # A program that cannot list its tests still shows in the run, as a failing test.
  add_test("${prefix}:listing" "${program}" --gtest_list_tests)
  set_tests_properties("${prefix}:listing" PROPERTIES WORKING_DIRECTORY "${folder}")
  return()
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot, a typed suite's with a comment.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${prefix}:${suite}" "${program}" "--gtest_filter=${suite}.*" --gtest_brief=1)
    set_tests_properties("${prefix}:${suite}" PROPERTIES
                         WORKING_DIRECTORY "${folder}"
                         ENVIRONMENT "ORVANE_HEADLESS=1;ALSOFT_DRIVERS=null"
                         TIMEOUT 900)
    # Suites named "...Program" drive the real client, which runs in a process of its own for
    # every test: they carry the label "client", so that a run can leave them out where the
    # whole test programs already ran them.
    if(suite MATCHES "Program$")
      set_tests_properties("${prefix}:${suite}" PROPERTIES LABELS client)
    endif()
  endif()
endforeach()
