# cmake -DSTAMP=file -DSOURCE_ROOT=src -P check_layers.cmake SOURCE...
#
# The layer table of src/: a file's folder says what it may include. Fails,
# naming every offending line, when a source includes a folder its layer may
# not reach, a Qt header outside the GUI, or a POSIX header in the core
# outside core/platform; touches STAMP otherwise.
#
# A file's layer is its folder under src/: core/<part> inside the core, the top
# folder elsewhere. Project headers are included by their path under src/.
cmake_policy(VERSION 3.25)

set(core_layers core/platform core/text core/xml core/matching core/sidecar core/intake
    core/metadata core/workspace)

# Inside the core the arrows point down: platform and text < xml < matching,
# sidecar, intake and metadata < workspace. Layers of one level do not include each other.
set(may_include_core/platform core/platform)
set(may_include_core/text core/text)
set(may_include_core/xml core/platform core/text core/xml)
set(may_include_core/matching core/platform core/text core/xml core/matching)
set(may_include_core/sidecar core/platform core/text core/xml core/sidecar)
set(may_include_core/intake core/platform core/text core/xml core/intake)
set(may_include_core/metadata core/platform core/text core/xml core/metadata)
set(may_include_core/workspace ${core_layers})
# The front ends: the command line proves that the core needs no GUI.
set(may_include_cli ${core_layers} cli)
set(may_include_gui ${core_layers} gui)
set(may_include_app ${core_layers} gui app)

# Layers that build without a GUI stack.
set(layers_without_qt ${core_layers} cli)
# Qt's headers: <QWidget>, <QtCore/...>, <qglobal.h>.
set(qt_header "^(Q[A-Za-z]+|Qt[A-Za-z]*/|q[a-z]+\\.h)")
# Headers of the operating system, which the core reaches only through core/platform.
set(posix_header
    "^(sys/|linux/|netinet/|arpa/|(unistd|fcntl|dirent|poll|pthread|termios|pwd|grp|dlfcn|spawn|sched|semaphore|netdb|libgen|fnmatch|glob|ftw|fts|mntent|syslog|utime|aio|mqueue|strings)\\.h$)")
# What AUTOMOC generates beside a source, included by its bare name.
set(generated_header "^(moc_[A-Za-z0-9_]+\\.cpp|[A-Za-z0-9_]+\\.moc)$")

# The layer of \p path (relative to src/, of a source or of an included header),
# or "" when it lies in none.
function(layer_of path out)
  set(layer "")
  if(path MATCHES "^(core/[a-z_]+)/[^/]+")
    set(layer "${CMAKE_MATCH_1}")
  elseif(path MATCHES "^(cli|gui|app)/")
    set(layer "${CMAKE_MATCH_1}")
  endif()
  if(layer AND NOT DEFINED may_include_${layer})
    set(layer "")
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(offenders "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 0 ${last})
  set(source "${CMAKE_ARGV${i}}")
  if(NOT source MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  file(RELATIVE_PATH relative "${SOURCE_ROOT}" "${source}")
  layer_of("${relative}" layer)
  if(NOT layer)
    string(APPEND offenders "  ${relative}: lies in no layer of the table\n")
    continue()
  endif()
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quoted "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    layer_of("${header}" included)
    if(header MATCHES "^(core|cli|gui|app)/" AND NOT included)
      string(APPEND offenders "  ${relative}: ${line} (${header} lies in no layer of the table)\n")
    elseif(included)
      if(NOT included IN_LIST may_include_${layer})
        string(APPEND offenders "  ${relative}: ${line} (${layer} may not include ${included})\n")
      endif()
    elseif(quoted STREQUAL "\"")
      if(NOT (layer STREQUAL "gui" AND header MATCHES "${generated_header}"))
        string(APPEND offenders "  ${relative}: ${line} (include project headers by their path under src/)\n")
      endif()
    elseif(header MATCHES "${qt_header}" AND layer IN_LIST layers_without_qt)
      string(APPEND offenders "  ${relative}: ${line} (${layer} builds without Qt)\n")
    elseif(header MATCHES "${posix_header}" AND layer IN_LIST core_layers
           AND NOT layer STREQUAL "core/platform")
      string(APPEND offenders "  ${relative}: ${line} (the core reaches the system through core/platform)\n")
    endif()
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "Includes that break the layer table of cmake/check_layers.cmake:\n${offenders}")
endif()
file(TOUCH "${STAMP}")
