# The core must build without a GUI stack. Every build checks that no file under
# the core's folder includes a Qt header, so the rule cannot rot silently.
function(quillmere_forbid_qt_includes target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.h" "${folder}/*.cpp")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_no_qt.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DSTAMP=${stamp} -P "${PROJECT_SOURCE_DIR}/cmake/check_no_qt_includes.cmake" ${sources}
    DEPENDS ${sources} "${PROJECT_SOURCE_DIR}/cmake/check_no_qt_includes.cmake"
    COMMENT "Checking that ${target} includes no Qt header"
    VERBATIM)
  add_custom_target(${target}_no_qt DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_no_qt)
endfunction()
