# Removes every file that `cmake --install` listed in its manifest and nothing
# else: the manifest lists no folders, and a folder left empty may have been
# there, empty, before.
#   [DESTDIR=stage] cmake -DMANIFEST=build/install_manifest.txt -P uninstall.cmake
#
# DESTDIR is honoured as `cmake --install` honours it: the manifest's paths
# leave it out, and each is removed under it. The build records the DESTDIR of
# the install the manifest lists (install_destdir.txt beside it); another one,
# or none where there was one, removes nothing, for those paths would be
# files the install never wrote: the system's own after a staged install.
# Nothing outside DESTDIR is removed, not even through a link to a folder.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} is missing: nothing was installed from this build")
endif()

set(destdir "$ENV{DESTDIR}")
set(shown_destdir "${destdir}")
if(NOT destdir STREQUAL "")
  if(NOT IS_DIRECTORY "${destdir}")
    message(FATAL_ERROR "DESTDIR ${destdir} is not a folder: nothing was installed there")
  endif()
  file(REAL_PATH "${destdir}" real_destdir)
  set(inside "${real_destdir}/")
  string(REGEX REPLACE "/+$" "/" inside "${inside}")
endif()

get_filename_component(manifest_folder "${MANIFEST}" DIRECTORY)
set(record "${manifest_folder}/install_destdir.txt")
if(EXISTS "${record}")
  file(READ "${record}" installed_into)
  if(NOT "${installed_into}" STREQUAL "${real_destdir}")
    if(installed_into STREQUAL "")
      set(where "without a DESTDIR")
    else()
      set(where "into DESTDIR=${installed_into}")
    endif()
    if(destdir STREQUAL "")
      set(asked "without a DESTDIR")
    else()
      set(asked "from DESTDIR=${shown_destdir}")
    endif()
    message(FATAL_ERROR "the files of ${MANIFEST} were installed ${where}; "
                        "nothing is removed ${asked}")
  endif()
endif()

file(STRINGS "${MANIFEST}" entries)
# Every path is checked before any file goes, so that a bad one removes nothing.
set(files "")
foreach(entry ${entries})
  if(NOT IS_ABSOLUTE "${entry}")
    message(FATAL_ERROR "${MANIFEST} lists ${entry}, which is not an absolute path: nothing is removed")
  endif()
  set(file "${destdir}${entry}")
  if(NOT destdir STREQUAL "")
    # The folder the file is in, as it really is: a link inside DESTDIR to a
    # folder outside it must not take the removal there.
    get_filename_component(folder "${file}" DIRECTORY)
    if(EXISTS "${folder}")
      file(REAL_PATH "${folder}" real_folder)
      string(FIND "${real_folder}/" "${inside}" at)
      if(NOT at EQUAL 0)
        message(FATAL_ERROR "${file} lies outside DESTDIR ${shown_destdir} (in ${real_folder}): nothing is removed")
      endif()
    endif()
  endif()
  list(APPEND files "${file}")
endforeach()

foreach(file ${files})
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "cannot remove ${file}")
    endif()
  else()
    message(STATUS "Already gone: ${file}")
  endif()
endforeach()
