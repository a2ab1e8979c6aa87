# Compiler settings shared by every target of ours.

if(VUMO_SANITIZE)
  add_compile_options(-fsanitize=${VUMO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  # GCC's sanitizer link spec turns --as-needed off for the libraries after its runtime; turn it back on
  # so that a program links only the libraries it uses, as in the plain build.
  add_link_options(-fsanitize=${VUMO_SANITIZE} -Wl,--as-needed)
endif()

# Test builds run optimised, yet a broken invariant or a call off its thread must stop them: keep the
# checks that NDEBUG and QT_NO_DEBUG would compile out.
if(VUMO_CHECKS)
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    foreach(lang C CXX)
      string(REGEX REPLACE "(^| )-DNDEBUG( |$)" " " CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
  add_compile_definitions(QT_FORCE_ASSERTS)
endif()

# What ships is hardened: checked buffer functions, a stack protector and read-only relocations resolved at
# start. Instrumented builds leave it out (the sanitizers check more, and fortify hides calls from them).
if(NOT VUMO_SANITIZE)
  add_compile_options(-fstack-protector-strong
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# Our own code builds warning-free; third-party headers come in as system includes.
add_library(vumo_warnings INTERFACE)
target_compile_options(vumo_warnings INTERFACE -Wall -Wextra -Werror)
if(VUMO_SANITIZE)
  # GCC 12 reports false -Wmaybe-uninitialized inside <regex> and <functional> under instrumentation.
  target_compile_options(vumo_warnings INTERFACE -Wno-maybe-uninitialized)
endif()

# vumo_target(<target>): the defaults every target of ours gets.
function(vumo_target target)
  target_link_libraries(${target} PRIVATE vumo_warnings)
endfunction()

# vumo_add_test_program(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s]): a test executable of
# ours registered with ctest (default time-out 300 s).
function(vumo_add_test_program name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  vumo_target(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# vumo_add_gtest(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
function(vumo_add_gtest name)
  vumo_add_test_program(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
endfunction()

# vumo_add_qtest(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
function(vumo_add_qtest name)
  vumo_add_test_program(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE Qt5::Test)
endfunction()

# vumo_xcb_test_environment(<test>...): tests that connect Qt to a real X server. Under the sanitizers,
# libxkbcommon-x11 reads X replies with strndup past their end (harmless, but strict string checks stop
# the run at Qt's connection), and leaks of system libraries match their suppressions only with full
# malloc stacks.
function(vumo_xcb_test_environment)
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION
    "ASAN_OPTIONS=string_append::strict_string_checks=0;LSAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
endfunction()

# vumo_add_children(): add every sub-folder that has a CMakeLists.txt, "fixtures" first because
# other folders use it.
function(vumo_add_children)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  if("fixtures" IN_LIST children)
    list(REMOVE_ITEM children fixtures)
    list(PREPEND children fixtures)
  endif()
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# vumo_install_tool(<target>): a command of the capture library's tools package, with its manual page
# (man/<target>.1 beside its sources) and its bash completion (<target>.bash).
function(vumo_install_tool target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${target}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${target}.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME ${target} COMPONENT tools)
endfunction()
