# Fails when a file uses something of a family that comes after its own: a
# family builds on the ones before it. Three orders, each read from where the
# build already writes it:
#   the top-level folders   CMakeLists.txt        add_subdirectory(...) lines
#   the framework's         framework/CMakeLists.txt  add_subdirectory(...) lines
#   the lab's parts         lab/CMakeLists.txt    foreach(part ...)
# A fault is an #include "family/..." of a later family, a CMakeLists.txt that
# builds a later folder's source file, or a library linked from a later folder.
# Run as: cmake -DROOT=<source folder> -P family_order.cmake

set(faults 0)

function(fault text)
  message(SEND_ERROR "${text}")
  math(EXPR n "${faults} + 1")
  set(faults ${n} PARENT_SCOPE)
endfunction()

# The families of `cmake_file` in the order its lines name them.
function(read_order cmake_file out)
  file(STRINGS "${ROOT}/${cmake_file}" lines REGEX "^ *(add_subdirectory\\(|foreach\\(part )")
  set(order "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *add_subdirectory\\(([a-z_]+)\\)")
      list(APPEND order "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ *foreach\\(part ([a-z_ ]+)\\)")
      string(REPLACE " " ";" parts "${CMAKE_MATCH_1}")
      list(APPEND order ${parts})
    endif()
  endforeach()
  list(LENGTH order count)
  if(count LESS 2)
    message(FATAL_ERROR "no families found in ${cmake_file}")
  endif()
  set(${out} "${order}" PARENT_SCOPE)
endfunction()

# Every include of `prefix<family>/` in the files under `base/<family>/` must
# name a family of `order` no later than its own. Top-level folders other than
# the families (a header generated into the build) are not the check's.
function(check_includes base prefix order)
  foreach(family IN LISTS order)
    list(FIND order "${family}" rank)
    file(GLOB_RECURSE sources "${ROOT}/${base}${family}/*.h" "${ROOT}/${base}${family}/*.cpp"
         "${ROOT}/${base}${family}/*.inc" "${ROOT}/${base}${family}/*.c")
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" includes REGEX "^#include \"${prefix}[a-z_]+/")
      foreach(include IN LISTS includes)
        string(REGEX REPLACE "^#include \"${prefix}([a-z_]+)/.*" "\\1" used "${include}")
        list(FIND order "${used}" used_rank)
        if(used_rank GREATER rank)
          file(RELATIVE_PATH name "${ROOT}" "${source}")
          fault("${name} (${family}) includes ${include}: '${used}' is not below '${family}'")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

read_order(CMakeLists.txt top)
read_order(framework/CMakeLists.txt framework)
read_order(lab/CMakeLists.txt lab)

check_includes("" "" "${top}")
check_includes("framework/" "framework/" "${framework}")
check_includes("lab/" "lab/" "${lab}")

# The build files: which folder defines each library, and what each folder's
# build files name of another folder's.
file(GLOB_RECURSE cmake_files RELATIVE "${ROOT}" "${ROOT}/*/CMakeLists.txt")
list(FILTER cmake_files EXCLUDE REGEX "^(build|\\.)")
set(libraries "")
foreach(cmake_file IN LISTS cmake_files)
  string(REGEX MATCH "^[a-z_]+" folder "${cmake_file}")
  file(STRINGS "${ROOT}/${cmake_file}" defs REGEX "^ *add_library\\(")
  foreach(def IN LISTS defs)
    string(REGEX REPLACE "^ *add_library\\(([A-Za-z0-9_]+).*" "\\1" library "${def}")
    set(home_${library} "${folder}")
    list(APPEND libraries "${library}")
  endforeach()
endforeach()

foreach(cmake_file IN LISTS cmake_files)
  string(REGEX MATCH "^[a-z_]+" folder "${cmake_file}")
  list(FIND top "${folder}" rank)
  if(rank EQUAL -1)
    continue()
  endif()
  file(READ "${ROOT}/${cmake_file}" text)
  string(REGEX MATCHALL "\\\$\\{PROJECT_SOURCE_DIR\\}/[a-z_]+/" named "${text}")
  foreach(path IN LISTS named)
    string(REGEX REPLACE ".*/([a-z_]+)/$" "\\1" used "${path}")
    list(FIND top "${used}" used_rank)
    if(used_rank GREATER rank)
      fault("${cmake_file} (${folder}) builds a file of '${used}', which is not below '${folder}'")
    endif()
  endforeach()
  string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX MATCHALL "quorvex_[A-Za-z0-9_]+" used_libraries "${link}")
    list(POP_FRONT used_libraries user)
    foreach(used_library IN LISTS used_libraries)
      if(DEFINED home_${used_library})
        list(FIND top "${home_${used_library}}" used_rank)
        if(used_rank GREATER rank)
          fault("${cmake_file} (${folder}): ${user} links ${used_library} of '${home_${used_library}}', which is not below '${folder}'")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} uses point to a later family")
endif()
message(STATUS "top-level folders in order: ${top}")
message(STATUS "the framework's families in order: ${framework}")
message(STATUS "the lab's parts in order: ${lab}")
