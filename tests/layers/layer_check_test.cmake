# cmake -DCHECKER=check_layers.cmake -DWORK_DIR=dir -P layer_check_test.cmake
#
# Each case writes one source into a fresh src/ tree beside sources that keep
# to the table, runs the checker over the tree and expects it to pass or to
# fail naming that source.
cmake_policy(VERSION 3.25)

set(failures "")

# Sources that keep to the table, present in every case.
set(allowed
    "core/platform/a.cpp|#include \"core/platform/error.h\"\n#include <sys/stat.h>\n#include <unistd.h>\n"
    "core/text/a.cpp|#include \"core/text/unicode_text.h\"\n#include <unicode/utf8.h>\n"
    "core/xml/a.cpp|#include \"core/platform/error.h\"\n#include \"core/text/unicode_text.h\"\n#include <expat.h>\n"
    "core/matching/a.cpp|#include \"core/xml/xml_error.h\"\n#include \"core/platform/file_url.h\"\n"
    "core/sidecar/a.cpp|#include \"core/xml/xml_error.h\"\n#include <cerrno>\n#include <signal.h>\n"
    "core/intake/a.cpp|#include \"core/platform/file_system.h\"\n"
    "core/workspace/a.cpp|#include \"core/matching/match_selects.h\"\n#include \"core/sidecar/rating_run.h\"\n#include \"core/intake/drop_area.h\"\n"
    "cli/a.cpp|#include \"cli/arguments.h\"\n#include \"core/workspace/workspace.h\"\n#include <poll.h>\n"
    "gui/views/a.cpp|#include \"gui/window/b.h\"\n#include \"core/platform/file_url.h\"\n#include <QWidget>\n#include \"moc_a.cpp\"\n"
    "app/main.cpp|#include \"gui/window/quillmere_app.h\"\n#include <QApplication>\n")

# name | the source's path under src/ | its text | the reason expected, or PASS.
set(cases
    "KeepsToTheTable|core/platform/b.h|#pragma once\n|PASS"
    "LowerIncludesHigher|core/platform/b.cpp|#include \"core/xml/xml_error.h\"\n|core/platform may not include core/xml"
    "TextIncludesPlatform|core/text/b.cpp|#include \"core/platform/file_url.h\"\n|core/text may not include core/platform"
    "SiblingsIncludeEachOther|core/matching/b.cpp|#include \"core/sidecar/rating_run.h\"\n|core/matching may not include core/sidecar"
    "IntakeIncludesWorkspace|core/intake/b.h|#  include \"core/workspace/workspace.h\"\n|core/intake may not include core/workspace"
    "CoreIncludesGui|core/workspace/b.cpp|#include \"gui/views/stat.h\"\n|core/workspace may not include gui"
    "PosixOutsidePlatform|core/xml/b.cpp|#include <sys/random.h>\n|the core reaches the system through core/platform"
    "UnistdOutsidePlatform|core/sidecar/b.cpp|#include <unistd.h>\n|the core reaches the system through core/platform"
    "QtInTheCore|core/text/b.h|#include <QString>\n|core/text builds without Qt"
    "QtInTheCommandLine|cli/b.cpp|#include <QtCore/QFile>\n|cli builds without Qt"
    "CommandLineIncludesGui|cli/b.cpp|#include \"gui/views/stat.h\"\n|cli may not include gui"
    "GuiIncludesCommandLine|gui/window/b.cpp|#include \"cli/arguments.h\"\n|gui may not include cli"
    "AngleBracketsCountToo|core/platform/b.cpp|#include <core/sidecar/rating_run.h>\n|core/platform may not include core/sidecar"
    "BareProjectInclude|core/sidecar/b.cpp|#include \"rating_run.h\"\n|include project headers by their path under src/"
    "RelativeProjectInclude|gui/window/b.cpp|#include \"../views/stat.h\"\n|include project headers by their path under src/"
    "FolderOutsideTheTable|core/b.cpp|#pragma once\n|lies in no layer of the table"
    "HeaderOutsideTheTable|core/sidecar/b.cpp|#include \"core/extra/x.h\"\n|core/extra/x.h lies in no layer of the table")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  list(GET parts 2 text)
  list(GET parts 3 expected)
  set(root "${WORK_DIR}/${name}/src")
  file(REMOVE_RECURSE "${WORK_DIR}/${name}")
  set(sources "")
  foreach(source IN LISTS allowed)
    string(REPLACE "|" ";" source_parts "${source}")
    list(GET source_parts 0 source_path)
    list(GET source_parts 1 source_text)
    file(WRITE "${root}/${source_path}" "${source_text}")
    list(APPEND sources "${root}/${source_path}")
  endforeach()
  file(WRITE "${root}/${path}" "${text}")
  list(APPEND sources "${root}/${path}")

  set(stamp "${WORK_DIR}/${name}/stamp")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSTAMP=${stamp} -DSOURCE_ROOT=${root} -P ${CHECKER} ${sources}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0 OR NOT EXISTS "${stamp}")
      string(APPEND failures "${name}: expected to pass, but:\n${output}\n")
    endif()
    continue()
  endif()
  if(result EQUAL 0 OR EXISTS "${stamp}")
    string(APPEND failures "${name}: expected to fail for ${path}, but it passed\n")
    continue()
  endif()
  # Only the one source breaks the table: the message names it with its reason.
  string(FIND "${output}" " ${path}: " named)
  string(FIND "${output}" "${expected}" reason)
  set(others_named "")
  foreach(source IN LISTS allowed)
    string(REGEX MATCH "^[^|]+" source_path "${source}")
    string(FIND "${output}" " ${source_path}: " other)
    if(NOT other EQUAL -1)
      list(APPEND others_named "${source_path}")
    endif()
  endforeach()
  if(named EQUAL -1 OR reason EQUAL -1 OR others_named)
    string(APPEND failures "${name}: expected only ${path} (${expected}), got:\n${output}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
