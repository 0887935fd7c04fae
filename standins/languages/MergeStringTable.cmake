# Builds the complete string table of one language: the English table with each entry line that the
# language file also has replaced by the language's line, and the English LANGUAGE statement replaced
# by the language's. So a language file lists only the texts it changes and every other id keeps its
# English text, in a library that stands on its own.
#
#   cmake -DENGLISH=Strings_EN.rc -DLANGUAGE_FILE=Strings_XX.rc -DOUTPUT=Resources_XX.rc -P MergeStringTable.cmake
#
# Lines are walked by hand rather than as CMake lists, because texts may hold ";" and brackets.
cmake_minimum_required(VERSION 3.25)

foreach(argument ENGLISH LANGUAGE_FILE OUTPUT)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "MergeStringTable.cmake needs -D${argument}=...")
    endif()
endforeach()

set(entryPattern "^[ \t]*([0-9]+)[ \t]*,[ \t]*\".*\"[ \t]*$")
set(languagePattern "^[ \t]*LANGUAGE[ \t]")
# Everything else a table file may hold; any other line (a text split over lines, a stray word)
# would be copied or dropped unnoticed, so it stops the build.
set(framePattern "^[ \t]*(//.*|#pragma .*|#include .*|STRINGTABLE|BEGIN|END|\\{|\\})?[ \t]*$")

# Reads a table file; calls <handler>(line kind id) for each line, kind being ENTRY, LANGUAGE or FRAME.
macro(walk_table file handler)
    file(READ "${file}" content)
    string(REPLACE "\r" "" content "${content}")
    set(lineNumber 0)
    while(NOT content STREQUAL "")
        string(FIND "${content}" "\n" end)
        if(end EQUAL -1)
            set(line "${content}")
            set(content "")
        else()
            string(SUBSTRING "${content}" 0 ${end} line)
            math(EXPR end "${end} + 1")
            string(SUBSTRING "${content}" ${end} -1 content)
        endif()
        math(EXPR lineNumber "${lineNumber} + 1")
        if(line MATCHES "${entryPattern}")
            cmake_language(CALL ${handler} "${line}" ENTRY "${CMAKE_MATCH_1}")
        elseif(line MATCHES "${languagePattern}")
            cmake_language(CALL ${handler} "${line}" LANGUAGE "")
        elseif(line MATCHES "${framePattern}")
            cmake_language(CALL ${handler} "${line}" FRAME "")
        else()
            message(FATAL_ERROR "${file}:${lineNumber}: not a one-line string table entry: ${line}")
        endif()
    endwhile()
endmacro()

# The language's own lines, by id.
set(languageIds "")
set(languageStatement "")
function(collect_language line kind id)
    if(kind STREQUAL "ENTRY")
        if(DEFINED override_${id})
            message(FATAL_ERROR "${LANGUAGE_FILE}: id ${id} is listed twice")
        endif()
        set(override_${id} "${line}" PARENT_SCOPE)
        set(languageIds ${languageIds} ${id} PARENT_SCOPE)
    elseif(kind STREQUAL "LANGUAGE")
        set(languageStatement "${line}" PARENT_SCOPE)
    endif()
endfunction()
walk_table("${LANGUAGE_FILE}" collect_language)
if(languageStatement STREQUAL "")
    message(FATAL_ERROR "${LANGUAGE_FILE}: no LANGUAGE statement")
endif()

get_filename_component(englishName "${ENGLISH}" NAME)
get_filename_component(languageName "${LANGUAGE_FILE}" NAME)
set(merged "// Generated from ${englishName} and ${languageName}: edit those, not this file.\n")
set(englishIds "")
function(merge_english line kind id)
    if(kind STREQUAL "ENTRY")
        set(englishIds ${englishIds} ${id} PARENT_SCOPE)
        if(DEFINED override_${id})
            set(line "${override_${id}}")
        endif()
    elseif(kind STREQUAL "LANGUAGE")
        set(line "${languageStatement}")
    endif()
    set(merged "${merged}${line}\n" PARENT_SCOPE)
endfunction()
walk_table("${ENGLISH}" merge_english)

# A text for an id that English lacks would be a typing error in the id: the program never asks for it.
foreach(id IN LISTS languageIds)
    if(NOT id IN_LIST englishIds)
        message(FATAL_ERROR "${LANGUAGE_FILE}: id ${id} is not in ${ENGLISH}")
    endif()
endforeach()

# Rewrite only on change, so the library is not relinked for nothing.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
    if(previous STREQUAL merged)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${merged}")
