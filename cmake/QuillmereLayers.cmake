# The layer table (cmake/check_layers.cmake) says which folders of src/ each
# folder may include. Every build checks it over each target's folder before
# compiling the target, so the rule cannot rot silently.
function(quillmere_enforce_layers target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.h" "${folder}/*.cpp")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_layers.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DSTAMP=${stamp} -DSOURCE_ROOT=${PROJECT_SOURCE_DIR}/src
            -P "${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake" ${sources}
    DEPENDS ${sources} "${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake"
    COMMENT "Checking the includes of ${target} against the layer table"
    VERBATIM)
  add_custom_target(${target}_layers DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_layers)
endfunction()
