# The options `quorvex --help` names and those the man page names are the same
# set. Both list them from the program's one table; this holds the rest of the
# page (its synopsis, outputs, examples) to the options that exist.
#   cmake -DPROGRAM=quorvex -DMAN_PAGE=quorvex.1 -P help_and_man_page.cmake

# Every word that starts with one or two dashes and a letter, after a space,
# a bracket, a bar, a comma or the start of a line, and "--" standing alone,
# the end of the options. (Brackets become spaces first: CMake does not split
# a list at a ';' inside one.)
function(option_names text out)
  string(REGEX REPLACE "[][()|,]" " " text "${text}")
  string(REGEX MATCHALL "(^|[\n \t])(--?[A-Za-z][A-Za-z0-9-]*|--[\n \t])" words "${text}")
  set(names)
  foreach(word ${words})
    string(REGEX REPLACE "^[\n \t]|[\n \t]$" "" word "${word}")
    list(APPEND names ${word})
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quorvex --help ended with status ${status}")
endif()
option_names("${help}" help_options)

file(READ ${MAN_PAGE} man)
# The page's source: comments out, "\-" is a dash, font changes go.
string(REGEX REPLACE "(^|\n)\\.\\\\\"[^\n]*" "\\1" man "${man}")
string(REPLACE "\\-" "-" man "${man}")
string(REGEX REPLACE "\\\\f[BIRP]" " " man "${man}")
string(REPLACE "\"" " " man "${man}")
option_names("${man}" man_options)

set(only_help ${help_options})
list(REMOVE_ITEM only_help ${man_options})
set(only_man ${man_options})
list(REMOVE_ITEM only_man ${help_options})
if(only_help OR only_man)
  message(FATAL_ERROR "--help and the man page disagree:\n"
    "  in --help only: ${only_help}\n  in the man page only: ${only_man}")
endif()
message(STATUS "--help and the man page name the same options: ${help_options}")
