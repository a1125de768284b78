# Compiler flags shared by every target of the project.
add_compile_options(-Wall -Wextra)

# g++'s "undefined" leaves out float-cast-overflow (a double too large for
# the integer it is converted to): named on its own.
if(KORVEL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow -O1)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
elseif(KORVEL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=thread)
elseif(KORVEL_SANITIZE STREQUAL "fuzzer")
  # libFuzzer with clang (Scripts/fuzz.sh): coverage for libFuzzer plus
  # AddressSanitizer and UndefinedBehaviorSanitizer, every finding fatal.
  # Only the fuzz targets are built in this configuration.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVEL_SANITIZE=fuzzer needs clang (CMAKE_CXX_COMPILER=clang++-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/Tests/Fuzz/SanitizerIgnoreList.txt
                      -fno-omit-frame-pointer -gline-tables-only -O1)
  add_link_options(-fsanitize=address,undefined)
elseif(KORVEL_SANITIZE)
  message(FATAL_ERROR "KORVEL_SANITIZE must be empty, address, thread or fuzzer")
endif()

# Sanitizer builds exist to run the tests: line tables are all a report needs
# and cost far less to compile than full debug information.
if(KORVEL_SANITIZE)
  add_compile_options(-g1)
endif()

# mold links the many test programs several times faster than the default linker.
find_program(KORVEL_MOLD mold)
if(KORVEL_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

function(korvel_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Adds every folder whose CMakeLists.txt matches the pattern, in sorted order.
function(korvel_add_subdirectories_glob pattern)
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(dir ${l} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Adds every folder below root that has a CMakeLists.txt (leaf folders only
# carry one; intermediate folders have none).
function(korvel_add_subdirectories_glob_recurse root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${root}/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(dir ${l} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${dir})
    add_subdirectory(${dir} ${CMAKE_CURRENT_BINARY_DIR}/${rel})
  endforeach()
endfunction()
