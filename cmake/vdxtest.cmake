# The project's test helpers. Every test is judged by what it prints as well as by how it ends: under
# Wine a program that dies of an integer division by zero exits with status 0, so an exit status alone
# can turn a crash into a pass.

# Lines that fail any test: Wine's report of an unhandled exception (on standard output and on
# standard error), GoogleTest's failure lines, and wine-run's words for a status other than 0.
set(VDX_FAILURE_PATTERNS "Unhandled exception" "wine: Unhandled" "\\[  FAILED  \\]" "wine-run: ")

# vdx_gtest(<test> <target> [args...]): runs one GoogleTest program as one CTest test. It passes only
# when GoogleTest's closing summary counts at least one passed test and no line tells of a failure
# (CTest then ignores the exit status; wine-run puts a status other than 0 into words).
function(vdx_gtest test target)
    add_test(NAME ${test} COMMAND ${target} --gtest_brief=1 ${ARGN})
    set_tests_properties(${test} PROPERTIES
        TIMEOUT 900
        PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [1-9][0-9]* tests?\\."
        FAIL_REGULAR_EXPRESSION "${VDX_FAILURE_PATTERNS}")
endfunction()

# vdx_add_test(<name> SOURCES ... LIBRARIES ...): one GoogleTest program, one CTest test.
function(vdx_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest_main)
    vdx_gtest(${name} ${name})
endfunction()

# vdx_add_command_test(<name> [EXPECT_STATUS n] COMMAND ...): a Windows command run through wine-run.
# It passes when the command ends with status 0, or with exactly the status given, and prints no
# report of a crash.
function(vdx_add_command_test name)
    cmake_parse_arguments(ARG "" "EXPECT_STATUS" "COMMAND" ${ARGN})
    add_test(NAME ${name} COMMAND ${CMAKE_BINARY_DIR}/wine-run ${ARG_COMMAND})
    if(DEFINED ARG_EXPECT_STATUS)
        # wine-run names the status; only that one passes, so a crash of the command cannot.
        set_tests_properties(${name} PROPERTIES
            PASS_REGULAR_EXPRESSION "wine-run: .* exited with status ${ARG_EXPECT_STATUS}\\."
            FAIL_REGULAR_EXPRESSION "Unhandled exception;wine: Unhandled")
    else()
        set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "${VDX_FAILURE_PATTERNS}")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# vdx_add_com_server_fixture(<target> <fixture>): registers the test COM server DLL of target in the
# build tree's Wine prefix before the tests that require fixture, and unregisters it after them.
function(vdx_add_com_server_fixture target fixture)
    get_target_property(dir ${target} BINARY_DIR)
    string(REPLACE "/" "\\" path "Z:${dir}/${target}.dll")
    vdx_add_command_test(${target}_register COMMAND regsvr32 /s ${path})
    vdx_add_command_test(${target}_unregister COMMAND regsvr32 /u /s ${path})
    set_tests_properties(${target}_register PROPERTIES FIXTURES_SETUP ${fixture})
    set_tests_properties(${target}_unregister PROPERTIES FIXTURES_CLEANUP ${fixture})
endfunction()
