# Writes the manual page of a viewer program from bookview's, which describes all three: its title
# and its name become the program's own, the rest is the same. For bookview itself, and for a page
# of its own such as docpack's, the page as it is.
# Run as: cmake -DSOURCE=<page.1> -DPROGRAM=<name> -DPAGE=<out.1> -P program_page.cmake
cmake_policy(VERSION 3.25)
file(READ ${SOURCE} text)
get_filename_component(described ${SOURCE} NAME_WE)
if(NOT PROGRAM STREQUAL described)
  string(TOUPPER ${described} describedTitle)
  string(TOUPPER ${PROGRAM} title)
  # Each part is replaced where it stands once: a page whose title or name line changed shape
  # fails the build rather than heading another program's page with bookview's name.
  foreach(pair ".TH ${describedTitle} |.TH ${title} " "\n${described} \\- |\n${PROGRAM} \\- ")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    string(FIND "${text}" "${from}" first)
    string(FIND "${text}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
      message(FATAL_ERROR "${SOURCE}: not one '${from}' to make the page of ${PROGRAM}")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
  endforeach()
endif()
file(WRITE ${PAGE} "${text}")
