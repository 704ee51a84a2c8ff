# vx_add_test(<name> SOURCES <files...> [LIBS <targets...>] [GUI] [LOCK <name>])
# One GoogleTest program per source folder; every test runs inside the sandbox of tests/support.
# GUI programs get a QApplication on the offscreen platform in their main.
function(vx_add_test name)
  # LOCK: a name the tests of this program share with no other test running at the same time
  # (they start or end processes by a fixed program name, say).
  cmake_parse_arguments(ARG "GUI" "LOCK" "SOURCES;LIBS" ${ARGN})
  set(vx_lock_properties)
  if(ARG_LOCK)
    set(vx_lock_properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE vx_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE vx_test_main)
  endif()
  target_link_libraries(${name} PRIVATE vx_test_support ${ARG_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${vx_lock_properties}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "VX_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}")
endfunction()
