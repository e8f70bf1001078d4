# Fails when a source or header under src/ or tests/cpp/ includes a path that starts with "..",
# "./" or "/": components reach each other only through their include directories.
file(GLOB_RECURSE files ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tests/cpp/*.h
     ${ROOT}/tests/cpp/*.cpp)
set(offenders "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.|/)")
  foreach(line IN LISTS lines)
    list(APPEND offenders "${file}: ${line}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" report)
  message(FATAL_ERROR "includes that step around the include directories:\n${report}")
endif()
list(LENGTH files count)
message(STATUS "${count} files include only through include directories")
