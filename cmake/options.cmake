# Compiler options shared by every target of the project.
add_library(medoffice_options INTERFACE)
target_compile_options(medoffice_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wformat=2 -Wnon-virtual-dtor)
target_include_directories(medoffice_options INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
if(MEDOFFICE_WERROR)
  target_compile_options(medoffice_options INTERFACE -Werror)
endif()
if(MEDOFFICE_SANITIZE)
  target_compile_options(medoffice_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(medoffice_options INTERFACE -fsanitize=address,undefined)
endif()
if(MEDOFFICE_FUZZ)
  # Libraries carry the fuzzer's coverage hooks; only the fuzz targets link libFuzzer's main.
  target_compile_options(medoffice_options INTERFACE
    -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  target_link_options(medoffice_options INTERFACE -fsanitize=address,undefined)
endif()

# One static library per subsystem, built from every source of its folder.
function(medoffice_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC medoffice_options ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE medoffice_options ${ARGN})
  endif()
endfunction()
