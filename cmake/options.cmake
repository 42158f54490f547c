# Compiler options shared by every target of the project.
add_library(medoffice_options INTERFACE)
target_compile_options(medoffice_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wformat=2 -Wnon-virtual-dtor)
target_include_directories(medoffice_options INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
# Every function and variable in a section of its own, so that a program linked with
# --gc-sections keeps only what it uses (see app/CMakeLists.txt).
target_compile_options(medoffice_options INTERFACE -ffunction-sections -fdata-sections)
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

# One static library per subsystem, built from every source of its folder:
#     medoffice_library(name [libraries...] [EXCLUDE files...] [SOURCES files...])
# SOURCES names the sources of a further library of the folder, which the folder's own leaves
# out with EXCLUDE. The shared options reach the project's own targets only: an installed library
# carries its include folder (include, where a program writes <medoffice/ui/console.h>) and its
# libraries, never the build tree's paths or warning flags. The file is libmedoffice_<name>.a.
function(medoffice_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE;SOURCES")
  if(arg_SOURCES)
    list(TRANSFORM arg_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    foreach(file ${arg_EXCLUDE})
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_link_libraries(${name} ${scope} $<BUILD_INTERFACE:medoffice_options>
                        ${arg_UNPARSED_ARGUMENTS})
  target_include_directories(${name} ${scope} $<INSTALL_INTERFACE:include>)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME medoffice_${name} EXPORT_NAME ${name})
  # A library built with the sanitizers needs their run-time libraries in every program using it.
  if(MEDOFFICE_SANITIZE)
    target_link_options(${name} INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  endif()
endfunction()
